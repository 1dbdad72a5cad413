/*
 * Converts between the selection's box in canvas units and the position and size fields in the
 * design's unit. To show the box it divides by the header's per-axis scale; to apply a typed value
 * it multiplies by that scale. Scales pass through usable first, so a damaged header never divides
 * by zero or by a non-finite number.
 */
#include "editing/Placement.h"

#include <cmath>

namespace quillmark::editing {

namespace {

// Nothing is placed further than this from the card (canvas units, about 26 m at 96 dpi): far
// inside the int32 positions, so that no sum of them overflows.
constexpr double kFarthest = 1e6;

// A NaN, infinite, zero or negative scale falls back to 1, so the fields then read in canvas
// units.
double usable(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

} // namespace

QPointF unitScale(const document::headerBlock_t& h) { return {usable(h.scaleX), usable(h.scaleY)}; }

Placement placementOf(const Extent& box, const document::headerBlock_t& header)
{
    const QPointF s = unitScale(header);
    return {box.left / s.x(), box.top / s.y(), box.width() / s.x(), box.height() / s.y(), std::nullopt};
}

std::optional<QRectF> placedBox(const Extent& box, PlacementField field, double value,
                                const document::headerBlock_t& header)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const QPointF s = unitScale(header);
    QRectF to(box.left, box.top, box.width(), box.height());
    switch (field) {
    case PlacementField::X: to.moveLeft(value * s.x()); break;
    case PlacementField::Y: to.moveTop(value * s.y()); break;
    case PlacementField::Width:
        if (!(value > 0) || !(box.width() > 0))
            return std::nullopt;
        to.setWidth(value * s.x());
        break;
    case PlacementField::Height:
        if (!(value > 0) || !(box.height() > 0))
            return std::nullopt;
        to.setHeight(value * s.y());
        break;
    }
    // Checked after the change, on all four edges: with scale 1, a typed X of 2e6 puts the left
    // edge beyond kFarthest and is refused.
    if (std::abs(to.left()) > kFarthest || std::abs(to.top()) > kFarthest || std::abs(to.right()) > kFarthest
        || std::abs(to.bottom()) > kFarthest)
        return std::nullopt;
    return to;
}

} // namespace quillmark::editing
