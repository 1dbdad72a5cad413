/*
 * Draws selection handles onto the canvas image and removes them again by pasting back the pixels
 * they covered. For each mark that handleLayout gives, HandlePainter saves the pixels under the
 * mark's area into HandlePatches under the item's record id, then rasterises the mark's glyph.
 * Erasing passes the work to HandlePatches, which pastes the saved pixels back.
 * drawSelectionHandles shares one painter across all selected items, drawing ordinary items first
 * and groups after them.
 */
#include "editing/HandleDrawing.h"

#include "document/itemList.h"
#include "editing/HandlePatches.h"
#include "editing/SaveUnder.h"
#include "editing/Selection.h"
#include "render/Raster.h"

#include <QPainter>

namespace quillmark::editing {

using document::itemRec_t;
using render::colorRef;
using render::Pen;
using render::Primitive;

namespace {

// The pen and fill colours: grey outlines, white in the rotation line's pen, a green dot, a red
// pivot and a yellow square.
const std::int32_t kGrey = colorRef(128, 128, 128);
const std::int32_t kYellow = colorRef(255, 255, 0);
const std::int32_t kRed = colorRef(255, 0, 0);
const std::int32_t kGreen = colorRef(0, 255, 0);
const std::int32_t kWhite = colorRef(255, 255, 255);

// Turns a mark into one raster primitive. The rotation line becomes a polyline from the mark's
// origin to its dot, and the dot becomes an ellipse in the handle square. Squares and pivots leave
// the switch and become a filled four-corner polygon.
Primitive glyph(const HandleMark& mark)
{
    const QRect a = handleArea(mark.at);
    // Outer edges: left, top and right, bottom are the handle's own platform rectangle.
    const QPoint tl = a.topLeft(), br(a.left() + 2 * kHandleHalfSize, a.top() + 2 * kHandleHalfSize);
    switch (mark.glyph) {
    case HandleGlyph::Line:
        return {Primitive::Form::Polyline, {mark.from, mark.at}, Pen{1, kGrey, true, kWhite}, std::nullopt};
    case HandleGlyph::Dot:
        return {Primitive::Form::Ellipse, {tl, br}, Pen{1, kGrey}, kGreen};
    case HandleGlyph::Pivot:
    case HandleGlyph::Square:
        break;
    }
    // The outline through the four corners takes both outer edges; the fill stays inside it.
    return {Primitive::Form::Polygon, {tl, {br.x(), tl.y()}, br, {tl.x(), br.y()}}, Pen{1, kGrey},
            mark.glyph == HandleGlyph::Pivot ? kRed : kYellow};
}

// Keeps one QPainter open on the canvas for as long as it lives. The members must stay in their
// declared order, because the rasteriser is built on the painter and the painter is built on the
// canvas.
class HandlePainter
{
public:
    explicit HandlePainter(QImage& canvas) : m_canvas(canvas), m_painter(&canvas), m_raster(m_painter) {}

    void draw(HandlePatches& patches, const itemRec_t& item, const std::vector<HandleMark>& layout)
    {
        for (const HandleMark& mark : layout) {
            HandlePatch patch;
            patch.role = mark.role;
            // markArea gives the line's bounding box or the handle square, so the patch saves
            // exactly the pixels the glyph will cover.
            patch.area = markArea(mark);
            // Saved before its own glyph but after the ones before it: put back newest first,
            // overlapping handles of one item come off cleanly.
            saveUnder(m_canvas, patch.area, patch.saved);
            // add stamps the patch with the next drawing order, and restoring later runs in the
            // reverse of that order.
            patches.add(item.item.recordId, std::move(patch));
            m_raster.draw(glyph(mark));
        }
    }

private:
    QImage& m_canvas;
    QPainter m_painter;
    render::PainterRasteriser m_raster;
};

} // namespace

void drawHandles(QImage& canvas, HandlePatches& patches, const itemRec_t& item, const std::vector<HandleMark>& layout)
{
    // A null image, or a kind with no marks, records nothing, so the item gains no patch entry.
    if (canvas.isNull() || layout.empty())
        return;
    HandlePainter(canvas).draw(patches, item, layout);
}

void drawItemHandles(QImage& canvas, HandlePatches& patches, const itemRec_t& item, const render::CanvasMapping& mapping,
                     bool soleSelection, const document::ScreenMetrics& metrics)
{
    drawHandles(canvas, patches, item, handleLayout(item, mapping, soleSelection, metrics));
}

void drawSelectionHandles(QImage& canvas, HandlePatches& patches, const document::itemList_t& list,
                          const render::CanvasMapping& mapping, const document::ScreenMetrics& metrics)
{
    if (canvas.isNull())
        return;
    // Counted once over the whole list, so every item's layout agrees on whether centre and
    // rotation marks appear.
    const bool sole = selectedCount(list) == 1;
    // One painter serves every item, keeping a single QPainter open on the canvas for the whole
    // pass.
    HandlePainter painter(canvas);
    // Non-group items come in the first pass and groups in the second. Group marks therefore get
    // later drawing orders: they are drawn over item marks and are put back before them.
    for (const bool groups : {false, true})
        for (const itemRec_t& r : list)
            if (isSelectedItem(r) && (r.item.kind == document::kind::kGroup) == groups)
                painter.draw(patches, r, handleLayout(r, mapping, sole, metrics));
}

void eraseHandles(QImage& canvas, HandlePatches& patches, const itemRec_t& item)
{
    // Pastes back this record's handles newest first and drops them, while any placeholders
    // recorded for it stay.
    patches.restore(canvas, item.item.recordId);
}

void eraseAllHandles(QImage& canvas, HandlePatches& patches)
{
    // Pastes back every record's handles newest first across all records, then discards every
    // handle patch.
    patches.restoreAll(canvas);
}

} // namespace quillmark::editing
