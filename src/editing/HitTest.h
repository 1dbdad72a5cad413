#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Units.h"

#include <QPoint>

#include <cstdint>
#include <optional>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {
class ItemIndex;
}

namespace quillmark::editing {

class FontCellCache;

// Picking an item with the pointer, measured in canvas units. Shapes are hit on their outlines
// only: a click in the fill of a shape is on nothing ("To select another item, click on its
// edge."). Pictures and barcodes, which hide what lies under them, are hit anywhere inside.

// Handle size plus 2: how far from an outline a click may land and still pick it.
inline constexpr std::int64_t kPickTolerance = 10;

struct PickContext
{
    render::CanvasMapping mapping;                             // zoom and tile origin of the window
    document::ScreenMetrics metrics = document::screenMetrics();
    FontCellCache* fonts = nullptr;                            // kept between picks when given
    render::ItemIndex* index = nullptr;                        // when given, only items near are measured
};

// The item's distance from the pointer in whole canvas units, as picking compares it: lines and
// shape edges less half their width (at least 1), circles, ellipses, pies and arcs less half
// their pen width at the zoom (at least 0), a text 1 anywhere inside its box, picture clips by
// their sides or rim and at most 1 inside, a barcode 0 inside its box. None when the item is no candidate: a group record, a kind without an
// outline, or a pointer whose foot misses every straight edge. Results beyond `reach` may be
// reported as none, which lets the curved kinds skip their outline when it is plainly far.
// `imagePoint` is the pointer in image pixels and `canvasPoint` the same point in canvas units.
std::optional<std::int64_t> pickDistance(const document::itemRec_t& item, QPoint canvasPoint, QPoint imagePoint,
                                         const PickContext& context, FontCellCache& fonts,
                                         std::int64_t reach = INT64_MAX);

// The item under the pointer (image pixels), or none. Selectable items are measured in list
// order; the nearest within kPickTolerance wins, and of equal distances the one with the
// greater stackOrder (the topmost).
document::itemRec_t* pickItem(const document::itemList_t& list, QPoint imagePoint, const PickContext& context);

// The topmost live picture clip that covers the point (canvas units), or none, whatever lies
// over it: a double click anywhere on a clip opens it in the clip editor. A turned
// clip covers its turned rectangle, a round clip the square around its circle.
document::itemRec_t* clipAt(const document::itemList_t& list, QPoint canvasPoint);

} // namespace quillmark::editing
