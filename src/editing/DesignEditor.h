#pragma once

#include "document/BarcodeRecord.h"
#include "document/ClipField.h"

#include "document/Geometry.h"
#include "document/NewDesign.h"
#include "document/TextFit.h"
#include "document/itemList.h"
#include "editing/Arrange.h"
#include "editing/AreaSelection.h"
#include "editing/EditCodes.h"
#include "editing/EditInput.h"
#include "editing/FontCellCache.h"
#include "editing/HandlePatches.h"
#include "editing/Placement.h"
#include "editing/Handles.h"
#include "editing/RubberBand.h"
#include "editing/RulerGestures.h"
#include "editing/SmartGuides.h"
#include "editing/TextTyping.h"
#include "editing/ToolSequence.h"
#include "editing/ToolSettings.h"
#include "editing/Transforms.h"
#include "render/CanvasView.h"
#include "render/EditingOverlays.h"
#include "render/PaintPipeline.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quillmark::document {
class Clipboard;
struct ChangeResult;
struct Purged;
}

namespace quillmark::editing {

class ClipEditor;
struct ClipInsertResult;
struct ClipInsertSettings;

// Which commands of the main window the design's state allows.
struct CommandState
{
    bool canUndo = false;
    bool canRedo = false;
    bool anySelected = false;
    bool twoOrMoreUnits = false;     // two or more items, a group counting once
    bool threeOrMoreUnits = false;   // enough to distribute
    bool groupedSelected = false;
    document::Side shownSide = document::Side::Front;   // the side of the card on the canvas
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// One open design as the editing layer sees it: the item list, its canvas and paint pipeline, the
// selection and the state of the mouse and keyboard. Every change of records and of the
// selection goes through here, so that the history, the canvas and the main window's commands
// always agree. It knows no widgets: the document window turns Qt events into its inputs and
// applies what it answers.
class DesignEditor : private render::EditingOverlays
{
public:
    explicit DesignEditor(const document::ScreenMetrics& metrics = document::screenMetrics());
    ~DesignEditor() override;
    DesignEditor(const DesignEditor&) = delete;
    DesignEditor& operator=(const DesignEditor&) = delete;

    // The design as data. Reading is free; a caller that changes records behind the editor's back
    // must call designChanged() (the reader filling the list, tests building fixtures).
    document::itemList_t& design() { return m_design; }
    const document::itemList_t& design() const { return m_design; }
    render::CanvasView& view() { return m_view; }
    const render::CanvasView& view() const { return m_view; }
    render::PaintPipeline& pipeline() { return m_pipeline; }
    const document::ScreenMetrics& metrics() const { return m_metrics; }

    // --- the design's life -------------------------------------------------------------------
    // Empties the list and the canvas state and builds a new design with this window identifier.
    void startNew(std::int32_t windowId, const document::NewDesignSettings& settings);
    // After a design file was read into the list: nothing selected, text boxes measured on this
    // desktop, the window identifier and zoom made valid, the card rectangle recomputed.
    void designLoaded(std::int32_t windowId);
    // Forgets what the editor derived from records (after they were changed from outside).
    void designChanged();

    // --- selection ----------------------------------------------------------------------------
    void clearSelection();
    // Edit > Select All and Esc: every item selected, or none, with the handles and the page
    // that follow. Nothing while a gesture is under way (a tool's clicks, typing, a drag, pasted
    // items on the pointer), which keeps its own selection.
    EditOutcome selectAll();
    EditOutcome selectNone();
    // The live item appended last, alone; nothing when it is not selectable.
    void selectLast();
    bool hasSelection() const { return m_design.firstSelected() != nullptr; }
    // Not const: counting the selected units clears the records' `marked` bytes, as every
    // marking pass of the list does.
    CommandState commands();

    // Page history: a tag attached to the selected items, so that going back can select them again.
    void tagSelection(std::int32_t tag);
    bool anyTagged(std::int32_t tag) const;
    // Selects exactly the tagged items that can be selected again; false when none could be.
    bool selectTagged(std::int32_t tag);

    // --- pointer and keys ------------------------------------------------------------------------
    // Pointer positions are in pixels of the canvas bitmap. Only the left button edits; the
    // release after a press that grabbed nothing picks the item under the pointer.
    EditOutcome press(const PointerInput& input);
    EditOutcome move(const PointerInput& input);
    EditOutcome release(const PointerInput& input);
    // A key pressed while the canvas has the keyboard, with the text it types; a key the editor
    // does not use changes nothing and answers nothing. Alt+arrow nudges the selection by one
    // pixel of the canvas, Alt+Shift+arrow by ten; nudges in a row are one undo step.
    EditOutcome key(int key, Qt::KeyboardModifiers modifiers, const QString& text = {});
    // The press-and-hold timer fired (200 ms after a press in a tool).
    EditOutcome holdElapsed();
    // The caret's timer: the caret of the text being typed blinks.
    EditOutcome caretBlink();
    bool caretShown() const { return m_caretShown; }
    // Timer3 of the window: the selection marks again after a paint.
    void postPaint();

    EditState editState() const { return m_state; }
    HandleRole activeHandle() const { return m_activeHandle; }
    QPoint lastPointer() const { return m_lastPointer; }
    const HandlePatches& handlePatches() const { return m_patches; }
    // Erases every handle, then draws those of the selection (after the selection changed).
    void redrawHandles();

    // --- the sides of the card ------------------------------------------------------------------
    // Zoom > Front and Back: the canvas shows that side, a list of items of its own in the same
    // design, which every tool, command and panel then works on. A drag or pasted items on the
    // pointer are put down first and a text being typed is finished; nothing stays selected.
    document::Side shownSide() const { return m_design.shownSide(); }
    EditOutcome showSide(document::Side side);

    // --- history ----------------------------------------------------------------------------
    // One whole step back or forward; false when there was none. A step of the side not shown
    // shows that side first (commands() then says so). A step that applied a page setup gives
    // the design the page setup of the other side of the step: pageChanged() then says so, and
    // the window lays the design out again.
    bool undo();
    bool redo();
    bool pageChanged() const { return m_pageChanged; }
    // Forgets every step: hidden versions and erased items go for good, the live items are
    // numbered again from 1.
    void clearHistory();

    // --- tools and commands ------------------------------------------------------------------
    // The tool (a page code) the pointer works with in this design.
    int tool() const { return m_tool; }
    // The main window switched its page: the tool or state the page stands for.
    EditOutcome selectTool(int page);
    // Where new items take their settings from (the main window's current tool settings).
    void setToolSettingsSource(std::function<ToolSettings()> source) { m_settingsSource = std::move(source); }
    const ToolSequence& sequence() const { return m_sequence; }
    // The clip editor's Insert into this design: handles off, the records written, render caches
    // of changed clips dropped and redo steps forgotten; `result` says what the window shows
    // next. Nothing changes without a design.
    EditOutcome insertClips(const ClipEditor& clipEditor, const ClipInsertSettings& settings, ClipInsertResult& result);
    // Delete, the erase button and Cut: the selected items go, in one step that undo brings back.
    EditOutcome eraseSelection();
    // The text being typed into, or null.
    document::itemRec_t* typingTarget() const;
    // Text typed now goes into a text: one is being typed, or a click of the text tool placed
    // the caret where the next character makes one.
    bool acceptsTypedText() const;
    // What the canvas shows in place of texts (the values of a merge's record), or null to show
    // them as they are; the canvas is painted afresh. The text being typed always shows itself.
    void showStandIns(render::StandIns* standIns);
    bool standInsShown() const;
    // Join Items, Split Group, place on top or behind: one step each over the selection.
    EditOutcome joinSelection();
    EditOutcome splitSelection();
    EditOutcome restackSelection(bool toFront);
    // Mirror, flip and the quarter turns of the shape panels, about each group's pivot.
    EditOutcome transformSelection(SelectionTransform transform);
    // Align, distribute and centre on the card: the selected units (an item, or a group whole)
    // move by whole canvas units, all in one step. A drag or pasted items on the pointer are put
    // down first, a text being typed is finished. Nothing happens, and no step is made, when the
    // command does not apply to the selection or would move nothing.
    EditOutcome arrangeSelection(ArrangeCommand command);
    // The position and size fields. The selection's box (the drawn extents of its units) in the
    // design's unit from the card's corner, with the angle of one line or text; none without a
    // selection or header, or when nothing selected draws anything.
    std::optional<Placement> selectionPlacement();
    // One field typed: the selection moves (by whole canvas units, as a nudge does) or stretches
    // from the box's top-left corner (as the handles stretch each kind), in one step. A gesture
    // under way is ended first. Nothing happens, and no step is made, for a value the box cannot
    // take or one that changes nothing.
    EditOutcome placeSelection(PlacementField field, double value);
    // One line or text turned to `degrees` about its start, one step; anything else is left alone.
    EditOutcome setSelectionAngle(double degrees);
    // A pixel of the canvas bitmap as the status bar shows it: the design's unit from the card's
    // corner; none without a header.
    std::optional<QPointF> designPosition(QPoint imagePoint) const;
    // --- attributes of the selected items (the fine-tune panels' item pages) ----------------
    // Each is one undo step over the whole selection, applied to the records the operation
    // accepts; a selection with no such record is left alone and makes no step.
    EditOutcome setLineColor(std::int32_t color, bool textsToo);     // texts take it as textColor
    EditOutcome setFrameColor(std::int32_t color);                    // picture clips
    // The field a merge takes each label's picture from, or none (picture clips).
    EditOutcome setClipPictureField(const std::optional<document::ClipPictureField>& field);
    EditOutcome setTextColor(std::int32_t color);
    EditOutcome setLineWeight(double weightMm);
    EditOutcome setFrameWidth(double widthMm);                        // 0 takes the frame away
    EditOutcome setOutlineWeight(double weightMm);
    EditOutcome setLinePattern(std::int32_t pattern);                 // a built-in pattern index
    // A custom pattern: the design gets its own copy of it, which the lines then name.
    EditOutcome setCustomLinePattern(std::span<const double> segmentsMm);
    // Lines: the preset direction in degrees (-1 any); with one set, each line turns about its
    // start to it, keeping its length.
    EditOutcome setLineDirection(double degrees);
    EditOutcome setFill(std::int32_t fill);
    EditOutcome setLevel3D(std::int32_t level);
    enum class ShadowTargets { All, Texts, Clips };
    EditOutcome setShadow(std::uint8_t elevation, std::uint8_t fade, std::uint8_t lightness,
                          ShadowTargets targets = ShadowTargets::All);
    // Square and rectangle, circle and ellipse, arc and pie: the selected shapes of the family of
    // `kind` become that kind.
    EditOutcome setShapeKind(std::int32_t kind);
    EditOutcome setShapeState(std::int32_t state);                    // splines and curves
    EditOutcome setTextWeight(std::int32_t weight);
    EditOutcome setTextFont(const QString& family);
    EditOutcome setTextCharset(std::int32_t charset);
    EditOutcome setTextSize(std::int32_t points);
    // Selected texts keep within a width (see document/TextFit.h), or no longer do with mode None.
    // A text without a width yet is given the card's, less its start's distance from the card's
    // edge along its baseline.
    EditOutcome setTextFit(document::FitMode mode, std::int32_t smallestPt, std::int32_t mostLines);
    // The fit width of the selected texts that have a fit, in canvas units.
    EditOutcome setTextFitWidth(std::int32_t widthUnits);
    // Texts turn about their start to the angle (tenths of a degree, 0..3599); a negative
    // angle (any) changes nothing.
    EditOutcome setTextAngle(std::int32_t tenths);
    // Stars and polygons are rebuilt with the number of spikes or sides, about the same centre
    // and radii.
    EditOutcome setSides(std::int32_t sides);
    // The selected barcodes take these options and data (one step); data longer than a barcode
    // holds changes nothing.
    EditOutcome setBarcode(const document::BarcodeOptions& options, const QString& data);
    // What the barcode tool gives the next barcode it makes (the panel sets it on the tool's page).
    void setNextBarcode(const document::BarcodeOptions& options, const QString& data);
    EditOutcome setTextOption(int option, std::uint8_t value);        // 0 italic .. 3 justification
    EditOutcome setClipAdjustments(std::int32_t saturation, std::int32_t contrast, std::int32_t lightness);
    // The general form: `accepts` picks the records, `change` edits their new versions.
    EditOutcome changeSelectedItems(const std::function<bool(const document::itemRec_t&)>& accepts,
                                    const std::function<void(document::itemRec_t&)>& change);

    // --- grid and rulers ------------------------------------------------------------------------
    // Tools > Grid, Anchors and Snap; Reset (after the user agreed) and the grid dialog.
    EditOutcome setGridSwitch(GridSwitch which, GridAxes axes);
    EditOutcome resetGrid(GridAxes axes);
    // The pointer over the rulers: anchors dragged, inserted and highlighted, card ends dragged.
    RulerOutcome rulerPress(const RulerInput& input);
    RulerOutcome rulerMove(const RulerInput& input);
    RulerOutcome rulerRelease(const RulerInput& input);
    RulerOutcome rulerLeave();
    const RulerGestures& rulers() const { return m_ruler; }

    // Copy leaves the design as it is; Paste adds what the clipboard holds as one step, and the
    // pasted items then hang on the pointer, drawn as they will lie, until a press puts them
    // down. The page it asks for leaves them hanging; any other page puts them down first.
    void copySelection(document::Clipboard& clipboard);
    EditOutcome paste(const document::Clipboard& clipboard, const std::function<std::int32_t()>& drawPictureKey = {});

private:
    // render::EditingOverlays
    void drawGridlines(render::PaintTarget& canvas) override;
    void drawSelectionMarks(QImage& canvas) override;
    void restoreHandlePatches(QImage& canvas) override;
    void discardHandlePatches() override;
    void takeOffGestureMarks(QImage& canvas) override;
    void putBackGestureMarks(QImage& canvas) override;

    bool gestureUnderWay() const;
    QPoint snapped(QPoint imagePoint) const;
    QPoint canvasOf(QPoint imagePoint) const;
    bool inToolState() const;
    ToolSettings toolSettings() const;
    EditOutcome toolPress(QPoint canvasPoint, const PointerInput& input);
    EditOutcome applyToolStep(const ToolStep& step);
    // What the box of a new pie or arc grows by: the tool's pen at the current zoom, or the handles.
    std::int32_t newShapeWidening(const ToolSettings& settings) const;
    // The same for an existing record, by its own pen.
    std::int32_t boxWideningOf(const document::itemRec_t& record) const;
    void removePreview();
    void showPreview(const ToolStep& step);
    // The outline of a text box being dragged out, in canvas pixels.
    std::vector<QPoint> textBoxFrame(const TextStart& box, const ToolSettings& settings);
    // Typing: a new text item, the keys while typing, the end of typing.
    EditOutcome startText(const TextStart& start);
    EditOutcome typingKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    EditOutcome startEditingText();
    // After the text being typed changed: the canvas under what it covered before and covers now,
    // its shadow included, painted again.
    void showTypedChange(const document::rect_t& before, QRect paintedBefore);
    EditOutcome stopTyping();
    void drawCaret(bool shown);
    // Ctrl-A, Ctrl-D, Ctrl-I on a spline or curve; Esc during a line drag.
    EditOutcome startAppending();
    EditOutcome finishAppending(const std::vector<QPoint>& points);
    EditOutcome endAppending();
    EditOutcome clickWhileTyping(QPoint imagePoint);
    EditOutcome deletePointUnderPointer();
    EditOutcome insertPointAtPointer();
    EditOutcome abandonLineDrag();
    EditOutcome pick(QPoint imagePoint, bool shift);
    EditOutcome startDrag(const HandleHit& hit, QPoint at);
    // Where a drag from a press on a handle measures from (image pixels).
    QPoint dragAnchor(QPoint pointer, QPoint handle) const;
    DragInput dragInput(QPoint at, bool final) const;
    // `at` is the pointer snapped to the grid, `raw` as it is (image pixels); with `raw`, the
    // drag's smart guides may place the pointer instead.
    void dragTo(QPoint at, bool final, std::optional<QPoint> raw = std::nullopt);
    // Every dragged record from its snapshot to where the input puts it.
    void applyDrag(const DragInput& in);
    // The pointer of a drag as the smart guides place it; notes the lines they show.
    void guideDrag(DragInput& in, QPoint raw);
    // The guide lines across the canvas, over everything else a drag draws, and off again.
    void showGuideLines();
    void removeGuideLines();
    // After the canvas was zoomed or moved to another part of the design under a drag: the drag
    // is taken up again on the canvas as it is now. False when the canvas is as it was.
    bool followView();
    // Draws the dragged records where they are now, over the canvas as it was under them.
    void showDragged();
    // The selected items' sketches on the canvas, with room for their handles.
    QRect sketchExtent() const;
    // What a drag shows beside the sketches, in the rubber-band pen: an arc's radii, a curve's
    // turning points joined, a text's box, and from an end that slides along its preset direction
    // to the pointer (image pixels).
    render::Drawing dragGuides(QPoint pointer);
    EditOutcome finishDrag(QPoint at, std::optional<QPoint> raw = std::nullopt);
    void eraseHandles();
    // The boxes of selected texts, under their handles.
    void drawTextBoxes(QImage& canvas);
    void forgetPurged(const document::Purged& purged);
    bool stepHistory(bool forward);
    // After the sides changed places in the list.
    void sideSwapped();
    // Leaves a drag or an area selection under way without finishing it.
    void abandonPointer();
    // A drag or pasted items on the pointer.
    bool dragging() const;
    // Before a command that erases the selection: a drag or a paste is put down where it is, the
    // text being typed is finished, so that nothing later goes into what the command took away.
    EditOutcome endGesture();
    // Starts the drag of records already replaced for this step (a handle drag, a paste): the
    // selection is taken off the canvas, and drawn again as sketches when asked.
    void beginDrag(std::vector<document::itemRec_t*> records, QPoint anchor, bool asSketches);
    // After a change of the selection's records: caches of the old versions go, texts are
    // measured again, the canvas is painted afresh with the handles.
    EditOutcome selectionChanged(const document::ChangeResult& change);
    // The same for a change of the selected items' style in place: repaints only around the
    // items before and after the change.
    EditOutcome selectionRestyled(const document::ChangeResult& change);
    void acceptChange(const document::ChangeResult& change);

    // A drag of the selection: where it began and what the records were, so that every move
    // works from the same start.
    struct Drag
    {
        QPoint anchor;                          // image pixels, snapped
        QPoint anchorUnits;                     // the same in canvas units
        render::CanvasMapping mapping;          // of the canvas the pixels belong to
        QRect extent;                           // the lifted selection's extent on the canvas
        QRect touched;                          // everything the sketches covered so far
        std::optional<QPoint> pointer;          // image pixels of the last move applied
        std::vector<document::itemRec_t*> records;
        document::itemRec_t* centreGrabbed = nullptr;   // a clip dragged by its own centre
        // What the smart guides line the dragged unit up with; none when this drag has no
        // guides (turning, pasted items on the pointer, the setting off, Alt held).
        std::optional<GuideTargets> guides;
        std::optional<QPoint> raw;              // image pixels of the last move, not snapped
        std::optional<double> lineX, lineY;     // the lines the last move met (canvas units)
    };
    // Alt+arrow: a nudge of the selection. A run of them is one step, kept while its records are
    // still the latest step and exactly the selection.
    EditOutcome nudge(int key, Qt::KeyboardModifiers modifiers);
    struct NudgeRun
    {
        std::int32_t step = 0;
        std::vector<std::int32_t> recordIds;
    };
    std::optional<NudgeRun> m_nudgeRun;
    // Whether the run's records can take the next nudge in place.
    bool nudgeRunGoesOn();

    document::ScreenMetrics m_metrics;
    document::itemList_t m_design;
    render::CanvasView m_view;
    render::PaintPipeline m_pipeline;
    int m_tool = 20;

    HandlePatches m_patches;
    FontCellCache m_fonts;
    EditState m_state = EditState::Pointer;
    HandleRole m_activeHandle = HandleRole::Placeholder;
    std::int32_t m_clickCount = 0;
    QPoint m_lastPointer;
    QPoint m_pressPoint;
    bool m_pressed = false;                   // the left button went down on the canvas
    bool m_ignorePress = false;               // Esc: the rest of the press is ignored
    bool m_pageChanged = false;               // by the last undo or redo
    std::optional<AreaSelection> m_area;
    RubberBand m_band;
    std::optional<Drag> m_drag;
    GuideExtents m_guideExtents;   // the extents smart guides line up with, kept between drags

    std::function<ToolSettings()> m_settingsSource;
    document::BarcodeOptions m_nextBarcodeOptions;
    QString m_nextBarcodeData;
    ToolSequence m_sequence;
    render::SaveUnderPatch m_previewPatch;    // under the preview of the item being made
    render::SaveUnderPatch m_guidePatch;      // under the guide of a preset direction
    std::optional<ToolStep> m_shownPreview;   // what the two show
    // Under the smart guides' vertical and horizontal line, in the order they were drawn.
    render::SaveUnderPatch m_guideLinePatches[2];
    // The marks taken off while the progressive paint's picture replaced the canvas.
    struct MarksOff
    {
        std::optional<ToolStep> preview;
        bool band = false;
        bool caret = false;
        bool guideLines = false;
    };
    MarksOff m_marksOff;
    // The text being typed into, with its caret.
    std::optional<TextTyping> m_typing;
    bool m_caretShown = false;
    render::SaveUnderPatch m_caretPatch;
    char16_t m_firstTyped = 0;                // the character that made a text after one click
    std::int32_t m_appendTarget = 0;
    RulerGestures m_ruler;
    // After a grid edit: caches of moved items go, the canvas is painted afresh.
    RulerOutcome gridEdited(RulerOutcome outcome);          // record id of the spline or curve being extended
};

} // namespace quillmark::editing
