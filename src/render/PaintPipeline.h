#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/CanvasView.h"
#include "render/ItemIndex.h"
#include "render/ItemEffects.h"
#include "render/EditingOverlays.h"
#include "render/WindowChores.h"
#include "render/barcode/BarcodeCaches.h"
#include "render/clip/ClipCaches.h"
#include "render/PaintTarget.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

class StandIns;

// The items in the order they are painted: for each stacking position from 1 up, the first
// record in list order of record class 0, not hidden, at that position. Positions without one
// are left out. Items being extended are included (print shows them, the screen skips them).
std::vector<document::itemRec_t*> paintOrder(const document::itemList_t& design);
bool isPaintable(const document::itemRec_t& item);

// How a clip shows when it is not drawn in full.
enum class ClipMode { Picture, PlainOutline, SketchOutline, HiddenOutline };

// Application-wide colours of painting.
struct PaintSettings
{
    std::int32_t background = 0xFFFFFF;
    std::int32_t guideColor = 0xC0C0C0;             // silver
    std::int32_t hiddenClipPen = 0x000000;
    std::int32_t hiddenClipBrush = 0x00FFFF;        // yellow (red in the low byte)
    std::int32_t sketchClipPen = 0x0000FF;          // red
    std::int32_t sketchClipBrush = 0x00FFFF;
    std::int32_t sketchArgument = 1;                // effect argument for lifted items
};

struct SpeedOptions
{
    bool showPictures = true;
    bool showShadows = true;
    bool show3DEffects = true;
    friend bool operator==(const SpeedOptions&, const SpeedOptions&) = default;
};

// A rectangle of the canvas copied aside, to be put back after transient drawing.
struct SaveUnderPatch
{
    bool valid = false;
    QRect destination;     // on the canvas
    QRect source;          // in `pixels`
    QImage pixels;
};

enum class RepaintMode { All = 0, SkipSelected = 4 };

// A full repaint of items that only the rasteriser draws is shared between two threads, each
// painting every item that reaches its half of the canvas, clipped to that half; tests turn this
// off to paint on one thread and compare.
inline bool paintInBands = true;

// How long one slice of the progressive paint may hold the window before input is handled.
inline constexpr std::chrono::milliseconds kProgressiveSlice{15};

// Paints one item with the rules that screen and output share: what the effect argument, the
// quick-paint flag and the speed options leave of shadows, 3-D surface and pictures.
struct ItemPaintOptions
{
    bool shadows = true;
    std::int32_t level3D = 0;     // 0: flat
    ClipMode clips = ClipMode::Picture;
};
void paintItem(PaintTarget& target, const document::itemRec_t& item, const ItemPaintOptions& options,
               ItemEffects* effects, const PaintSettings& settings);

// The paint pipeline of one document window's canvas: what a repaint draws and in which order,
// partial repaints that grow as far as painted items reach, the progressive paint that redraws
// everything with the expensive effects item by item, out of sight until it is complete, and
// lifting the selection off the canvas for an edit.
//
// The design, the canvas view, the window's chores, the editing overlays and the effects are
// borrowed and must outlive it. The prepared clip bitmaps and encoded barcodes of the screen are
// its own.
class PaintPipeline
{
public:
    PaintPipeline(document::itemList_t& design, CanvasView& view,
                  const document::ScreenMetrics& metrics = document::screenMetrics());

    void setChores(WindowChores* chores) { m_chores = chores; }
    void setOverlays(EditingOverlays* overlays) { m_overlays = overlays; }
    void setEffects(ItemEffects* effects) { m_effects = effects; }
    // What the canvas shows in place of items (the texts of a merge's record), or null. Every
    // repaint measures an item with its stand-in together, so that what one drew the other's
    // repaint covers. The caller repaints after changing it.
    void setStandIns(StandIns* standIns)
    {
        m_standIns = standIns;
        m_index.remeasureAll();
    }
    StandIns* standIns() const { return m_standIns; }
    // The text being typed into shows itself, not its stand-in, so that the caret lies in its
    // characters.
    void setShownAsTyped(const document::itemRec_t* text)
    {
        if (m_shownAsTyped)
            m_index.remeasure(*m_shownAsTyped);
        if (text)
            m_index.remeasure(*text);
        m_shownAsTyped = text;
    }
    // Where the design's items are drawn, kept in step with the list.
    ItemIndex& index() { return m_index; }
    // The canvas units that a rectangle of canvas pixels may show at the current zoom, with
    // room for what rounding to pixels adds to an item's extent.
    UnitBox unitsUnder(QRect canvasRect) const;
    PaintSettings& settings() { return m_settings; }
    const SpeedOptions& speedOptions() const { return m_speed; }
    bool quickPaint() const { return m_quickPaint; }
    SaveUnderPatch& selectionPatch() { return m_selectionPatch; }
    SaveUnderPatch& secondPatch() { return m_secondPatch; }

    // --- the operations of a document window -----------------------------------------------

    // Draws one item on the canvas; a non-zero effect argument draws it as a sketch.
    void paintItem(document::itemRec_t& item, std::int32_t effect);
    // Fills a canvas rectangle (pixels) with the background and draws the layout's guide lines.
    void eraseRegion(QRect canvasRect);
    // Paints every item whose bounds meet `unitsRect` (canvas units), growing the rectangle by
    // each painted item so that later items overlapping it are painted too. Returns the items
    // painted, in order.
    std::vector<document::itemRec_t*> repaintRegion(document::rect_t unitsRect, RepaintMode mode);
    void fullRepaint(bool startPostPaint);
    // Full repaint without shadows, 3-D and pictures, then the progressive paint adds them.
    void quickRepaint();
    // Timer7: starts a full repaint with every effect into a bitmap of its own, a slice at a time;
    // the canvas shows the quick picture until it is complete.
    void progressiveFullPaint(std::chrono::milliseconds budget = kProgressiveSlice);
    // Paints items until `budget` is spent; true while items remain (a ProgressiveSlice timer has
    // been asked for). When done, the canvas is pixel for pixel what one full repaint gives,
    // except over valid save-under patches, which an edit under way will put back. A full repaint
    // meanwhile ends the pass; any other painting of the canvas through the pipeline starts it
    // again.
    bool continueProgressivePaint(std::chrono::milliseconds budget = kProgressiveSlice);
    bool progressivePaintRunning() const { return m_progressiveNext > 0; }
    // Timer3: the selection marks, drawn by the editing overlays.
    void postPaintStep();

    // Takes the selected items off the canvas before an edit: erases and repaints the rest under
    // their extent and keeps that background in the selection patch. Returns the extent (canvas
    // pixels), which finishSelectionEdit takes back.
    QRect liftSelection(bool redrawAsSketch, std::int32_t handleHalfWidth = 4, std::int32_t handleHalfHeight = 4);
    // Repaints what an edit of the lifted selection touched.
    void finishSelectionEdit(QRect extent);
    // Repaints what a change of the selected items in place touched: the versions are the items
    // before and after the change, and the repaint covers what they covered.
    void repaintVersions(const std::vector<const document::itemRec_t*>& versions);
    // Erases a canvas rectangle (pixels) and paints the design over it exactly as a full repaint
    // paints it there; nothing outside it changes. SkipSelected leaves the selection out (the
    // background of a lifted selection). Every partial repaint comes down to this.
    void repaintArea(QRect canvasRect, RepaintMode mode = RepaintMode::All);
    // The canvas pixels that painting the item may change, its shadow aside (a little more is
    // fine, less is not).
    QRect itemReach(const document::itemRec_t& item) const;
    // The canvas pixels that paintItem(item, 0) may change now: its reach, and its shadow's when
    // shadows are shown. Transient drawing saves this much under an item it shows.
    QRect paintedArea(const document::itemRec_t& item);
    void applySpeedOptions(const SpeedOptions& options);
    void saveUnder(SaveUnderPatch& patch, QRect canvasRect);
    void restore(SaveUnderPatch& patch);

    // Stores a new zoom in the design and shows it: patches put back, caches dropped, the card
    // rectangle recomputed, a quick repaint now and the full one on Timer7.
    void applyZoom(double zoom);
    // Lays the window out for its client size; repaints when the canvas moved or was rebuilt.
    void layOut(QSize client);
    void scrollX(std::int32_t position);
    void scrollY(std::int32_t position);

    // Forgets the prepared bitmaps of every clip and the encoded barcodes, or those of one record
    // (after it changed).
    void discardClipCaches()
    {
        m_clipCaches.clear();
        m_barcodeCaches.clear();
    }
    void discardClipCache(std::int32_t recordId)
    {
        m_clipCaches.discard(recordId);
        m_barcodeCaches.discard(recordId);
    }
    clip::ClipCaches& clipCaches() { return m_clipCaches; }
    barcode::BarcodeCaches& barcodeCaches() { return m_barcodeCaches; }

    // Helpers the editing layer shares.
    CanvasMapping mapping() const;
    // The item's bounds in canvas units as repaints see them.
    document::rect_t itemBounds(const document::itemRec_t& item) const;
    // Where the item may draw at any zoom, shadow included, as the index keeps it.
    ItemExtent extentOf(const document::itemRec_t& item) const;

private:
    struct Session;
    QImage& canvas() { return m_view.bitmap(); }
    void eraseRegion(Session& s, QRect canvasRect);
    // Paints every item that may reach `area`, itself or by its shadow, into the session's
    // bitmap, whose `area` has been erased.
    void paintOver(Session& s, QRect area, RepaintMode mode);
    void paintOver(Session& s, QRect area, const std::vector<document::itemRec_t*>& near);
    // The items that may reach `area`, in paint order.
    std::vector<document::itemRec_t*> itemsOver(QRect area, RepaintMode mode);
    std::vector<document::itemRec_t*> repaintRegion(Session& s, document::rect_t r, RepaintMode mode);
    void fullRepaint(Session& s, bool startPostPaint);
    // The items a full repaint of the session's bitmap paints, in paint order.
    std::vector<document::itemRec_t*> fullPaintOrder(Session& s);
    // Paints `order` over the erased canvas in two halves at once; false (and nothing painted)
    // when one of the items cannot be painted so (HalfWork::Alone), or the canvas is small.
    bool paintHalvesAtOnce(Session& s, const std::vector<document::itemRec_t*>& order);
    // Whether painting the item now goes only through flat geometry and the rasteriser, which
    // read the design and write the bitmap and nothing else.
    bool drawnByRasteriserAlone(const document::itemRec_t& item) const;
    // How a repaint shared between two threads paints an item now.
    enum class HalfWork : std::uint8_t {
        Alone,                // it cannot: the repaint is not shared
        Nothing,              // draws nothing
        Geometry,             // flat geometry, worked out once and drawn by both threads
        GeometryAfterShadow,  // the same after its shadow, which each thread casts on its own pixels
        EachThread,           // painted whole by each thread, effects on its own pixels (texts, surfaces)
    };
    HalfWork halfWorkOf(const document::itemRec_t& item) const;
    // Erases the session's bitmap whole with its guides and gridlines; returns it in canvas units.
    document::rect_t eraseWhole(Session& s);
    void showProgressiveCanvas();
    void restartProgressivePaint() { m_progressiveCanvas = QImage(); }
    void paintItem(Session& s, document::itemRec_t& item, std::int32_t effect);
    // The stand-in drawn for an item, or null.
    const document::itemRec_t* standInOf(const document::itemRec_t& item) const;
    // The canvas pixels an item's shadow darkens, its stand-in's included.
    QRect shadowAreaOf(const PaintTarget& target, const document::itemRec_t& item) const;
    void afterPlacement(bool repaint);
    // After a scroll that moved the tile (`moved`) from `before`: moves what is drawn with it and
    // paints what the move cannot bring, or repaints in full.
    void afterScroll(bool moved, QPoint before, QSize size);
    bool anyPaintableShadow();
    void startTimer(PaintTimer timer);

    document::itemList_t& m_design;
    CanvasView& m_view;
    document::ScreenMetrics m_metrics;
    WindowChores* m_chores = nullptr;
    EditingOverlays* m_overlays = nullptr;
    clip::ClipCaches m_clipCaches;
    barcode::BarcodeCaches m_barcodeCaches;
    ItemEffects* m_effects = nullptr;
    StandIns* m_standIns = nullptr;
    const document::itemRec_t* m_shownAsTyped = nullptr;
    PaintSettings m_settings;
    SpeedOptions m_speed;
    bool m_quickPaint = false;
    bool m_quickShown = false;              // the canvas shows a quick repaint; its effects are due
    SaveUnderPatch m_selectionPatch;
    SaveUnderPatch m_secondPatch;
    ItemIndex m_index;
    std::int64_t m_progressiveNext = 0;     // next stacking position; 0 when not running
    QImage m_progressiveCanvas;             // the pass so far; null: it starts afresh
};

} // namespace quillmark::render
