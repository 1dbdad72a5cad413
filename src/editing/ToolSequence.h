#pragma once

#include "editing/EditCodes.h"
#include "editing/PageCode.h"
#include "editing/ShapeGeometry.h"
#include "editing/ToolSettings.h"

#include <QChar>
#include <QPoint>
#include <Qt>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark::editing {

// A text to create: its baseline's two points (canvas units) and how it was started.
struct TextStart
{
    QPoint p1, p2;
    bool byBox = false;       // dragged or clicked twice; else typing after one click
};

// What one input did to a creation sequence. The design editor draws and creates from it; the
// sequence itself knows neither the canvas nor the item list.
struct ToolStep
{
    // Take the old preview, text box and guide off, and show those set here (none: nothing).
    bool previewChanged = false;
    // What to show now, as the item will look. The first side of a triangle or rectangle and the
    // first axis of an ellipse show as a line (kind line, two points) drawn with the shape pen.
    std::optional<ShapeDefinition> preview;
    std::optional<TextStart> textBox;                 // the text tool's box, anchor to pointer
    std::optional<std::pair<QPoint, QPoint>> guide;   // drawn in the rubber-band pen
    std::optional<ShapeDefinition> create;            // make this item now
    std::optional<TextStart> createText;              // make this text item now, selected, caret at 1,1
    // Appending to an open spline or curve ended: its new points (open), or given up, in which
    // case the item takes back its old outline and shows again.
    std::optional<ShapeDefinition> finishAppending;
    bool appendingCancelled = false;
    // What the main window shows next. A hint page (FirstHint..LastHint) is shown only while its
    // hint is switched on; otherwise `pageIfHintOff`, when there is one, and else nothing.
    std::optional<PageCode> page;
    std::optional<PageCode> pageIfHintOff;
    bool clearSelection = false;              // nothing stays selected
    bool eraseHandles = false;                // the selection's handles come off the canvas
    bool repaint = false;                     // the canvas is painted afresh
    bool consumed = false;                    // the input belonged to the sequence
};

// The click sequence of one creation tool: which clicks, presses, moves and keys give which
// points, what is previewed and when the item is made. Points are canvas units, already snapped.
// A click is taken at the release; a press held until holdElapsed() is itself the first click,
// so that press, drag and release give the first two points in one stroke.
class ToolSequence
{
public:
    // Starts the tool (a tool edit state; any other state leaves no tool) afresh with the
    // settings it creates with. A sequence under way is dropped, and the step says what to take off.
    ToolStep start(EditState tool, const ToolSettings& settings);
    EditState tool() const { return m_tool; }
    std::int32_t clickCount() const { return m_clickCount; }
    bool active() const { return m_clickCount > 0; }
    // The text tool made its item: typed characters go in at the caret until the next press.
    bool typing() const { return m_tool == EditState::TextTool && m_clickCount == 2; }
    bool appending() const
    {
        return m_tool == EditState::AddingSplinePoints || m_tool == EditState::AddingCurvePoints;
    }
    // After Esc, until the next press: moves and the release change nothing.
    bool ignoringPress() const { return m_ignorePress; }

    ToolStep press(QPoint at, Qt::KeyboardModifiers modifiers);
    // The press-and-hold timer (200 ms after a press) fired with the button still down.
    ToolStep holdElapsed();
    ToolStep move(QPoint at, Qt::KeyboardModifiers modifiers);
    ToolStep release(QPoint at, Qt::KeyboardModifiers modifiers);
    // Backspace, Enter, Esc and 'C' (Qt key codes) during a sequence; other keys, and keys held
    // with Ctrl or Alt, are not consumed.
    ToolStep key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A character typed. After a single click of the text tool the first printable character
    // creates the text at the click (`createText`); consumed means: insert it at the caret.
    ToolStep characterTyped(QChar character);
    // Drops the pending sequence (tool change, focus lost); the tool stays, appending ends.
    ToolStep cancel();

    // Appending points to an existing open spline or curve (its vertices, in order; at least
    // two); the sequence then works as the spline or curve tool with the follower at `pointer`.
    ToolStep startAppending(EditState appendState, const std::vector<QPoint>& vertices, QPoint pointer,
                            const ToolSettings& settings);

private:
    ToolStep releaseAt(QPoint at, bool shift);
    ToolStep releaseOutline(QPoint at, bool shift);
    ToolStep finishOutline(std::int32_t closedness);
    ToolStep giveUp(bool repaint);
    ToolStep created(ShapeDefinition shape);
    void showPreview(ToolStep& step) const;
    ShapeDefinition shape(std::vector<QPoint> points) const;
    PageCode toolPage() const;
    bool outlineTool() const;

    EditState m_tool = EditState::Pointer;
    ToolSettings m_settings;
    std::int32_t m_closedness = 0;            // of the spline and curve families
    std::int32_t m_clickCount = 0;
    QPoint m_anchor, m_secondAnchor, m_pressPoint, m_lastPointer;
    std::vector<QPoint> m_points;             // creationPoints; the last one follows the pointer
    bool m_buttonDown = false;
    bool m_ignorePress = false;
};

// What choosing a page of the main window does to the tool of the active design.
struct ToolChoice
{
    std::optional<EditState> state;   // the state to work in; none: it stays
    // The pending sequence is dropped even when `state` is the tool already running. Without it a
    // running sequence of that tool goes on (the text entry pages during typing).
    bool restart = false;
    bool removePreview = false;
    bool clearSelection = false;      // handles erased, nothing selected, canvas repainted
    bool eraseHandles = false;        // handles erased and the canvas repainted
    bool drawSelectionHandles = false;
    bool stopCaret = false;
};

// The page codes that choose tools and those that describe a selected item. The hint pages that
// follow a creation or a turning point leave the tool alone: they are shown in the middle of a
// sequence or right after it, while the tool is to stay.
ToolChoice toolChoice(std::int32_t page);
// Choosing a spline or curve page sets the tool's closedness: 109 and 111 take the stored state
// (`polystate`, `bpolystate`), 110 and 112 make it 2. Other pages change nothing.
void applyToolChoice(std::int32_t page, ToolSettings& settings);

} // namespace quillmark::editing
