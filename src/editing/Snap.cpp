/*
 * Moves canvas points, item vertices and clip boxes onto the grid record's gridlines, one axis at
 * a time, only on axes whose header flag turns snapping on. A canvas coordinate is shifted by the
 * card's origin (its min over the axis zoom) into gridline position space, the nearest live
 * gridline is found there, and the shift is undone. snapPoint instead sends the chosen position
 * through the mapping's scale and offset to image coordinates. Work is done in 64 bits and clamped
 * to int32 only when stored.
 */
#include "editing/Snap.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::editing {

using document::gridline_t;
using document::itemRec_t;

namespace {

// 2^52 stays below 2^53, so every clamped value is a whole number that a double holds exactly.
constexpr std::int64_t kWideLimit = std::int64_t(1) << 52;

std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds halves to even like every conversion, into a range that sums of a few int32 values
// cannot leave.
std::int64_t roundWide(double v)
{
    // NaN compares unequal to itself and gives 0 rather than an undefined cast.
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(document::roundHalfEven(v), -double(kWideLimit), double(kWideLimit)));
}

double axisScale(const render::CanvasMapping& mapping, SnapAxis axis)
{
    const double z = axis == SnapAxis::Horizontal ? mapping.scaleX : mapping.scaleY;
    return render::validZoom(z);
}

// round(minX / zoom): where the card starts, in canvas units of the design area.
std::int64_t cardOrigin(const itemRec_t& header, const render::CanvasMapping& mapping, SnapAxis axis)
{
    const std::int32_t min = axis == SnapAxis::Horizontal ? header.header.minX : header.header.minY;
    // Example: minX 250 at zoom 2 gives an origin of 125 (124.5 would round to the even 124).
    return roundWide(min / axisScale(mapping, axis));
}

std::int64_t position(const gridline_t& g) { return g.position; }

// The position p of the gridline nearest to `target` (design-area units), first on ties.
std::optional<std::int64_t> nearestPosition(const itemRec_t& grid, SnapAxis axis, std::int64_t target)
{
    const auto& lines = axis == SnapAxis::Horizontal ? grid.gridlinesX : grid.gridlinesY;
    std::optional<std::int64_t> best;
    // Only read once `best` is set, so its start value never decides anything.
    std::int64_t bestDistance = 0;
    for (const gridline_t& g : lines) {
        if (g.deleted)
            continue;
        const std::int64_t p = position(g);
        const std::int64_t d = std::llabs(target - p);
        // Strict < keeps the earlier gridline when two are equally near; deleted gridlines are
        // skipped, and with no live one the result is empty.
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

std::int32_t gridlineImage(const itemRec_t& header, const render::CanvasMapping& mapping, SnapAxis axis, std::int64_t p)
{
    const bool h = axis == SnapAxis::Horizontal;
    const std::int64_t offset = h ? mapping.offsetX : mapping.offsetY;      // minus the tile origin
    const std::int64_t min = h ? header.header.minX : header.header.minY;
    // The position is scaled before the offset and card min are applied, so the offset is in image
    // units, not gridline units.
    return clamp32(roundWide(axisScale(mapping, axis) * double(p)) + offset - min);
}

std::optional<std::int64_t> nearestWide(const itemRec_t* header, const itemRec_t* grid,
                                        const render::CanvasMapping& mapping, SnapAxis axis, std::int64_t coordinate,
                                        std::int64_t* positionOut = nullptr)
{
    if (!header || !grid)
        return std::nullopt;
    const std::int64_t origin = cardOrigin(*header, mapping, axis);
    // Example: origin 100 and coordinate 37 search at 137; a gridline at 140 comes back as 40.
    const std::optional<std::int64_t> p = nearestPosition(*grid, axis, coordinate + origin);
    if (!p)
        return std::nullopt;
    if (positionOut)
        *positionOut = *p;
    return *p - origin;
}

} // namespace

bool snapOn(const itemRec_t* header, SnapAxis axis)
{
    // Index 2 gates the horizontal axis and index 5 the vertical; a null header never snaps.
    return header && header->header.gridFlags[axis == SnapAxis::Horizontal ? 2 : 5] != 0;
}

std::optional<std::int32_t> nearestGridline(const itemRec_t* header, const itemRec_t* grid,
                                            const render::CanvasMapping& mapping, SnapAxis axis,
                                            std::int32_t canvasCoordinate)
{
    const std::optional<std::int64_t> at = nearestWide(header, grid, mapping, axis, canvasCoordinate);
    if (!at)
        return std::nullopt;
    // The 64-bit result can leave int32 when a gridline lies far past the card; it is clamped
    // rather than wrapped.
    return clamp32(*at);
}

std::int32_t gridlineImageX(const itemRec_t& header, const render::CanvasMapping& mapping, std::int32_t p)
{
    return gridlineImage(header, mapping, SnapAxis::Horizontal, p);
}

std::int32_t gridlineImageY(const itemRec_t& header, const render::CanvasMapping& mapping, std::int32_t p)
{
    return gridlineImage(header, mapping, SnapAxis::Vertical, p);
}

QPoint snapPoint(const itemRec_t* header, const itemRec_t* grid, const render::CanvasMapping& mapping, QPoint canvasPoint)
{
    // An axis that does not snap, or has no live gridline, keeps its plain mapped image
    // coordinate.
    QPoint image = mapping.toCanvas(canvasPoint.x(), canvasPoint.y());
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        if (!snapOn(header, axis))
            continue;
        const bool h = axis == SnapAxis::Horizontal;
        std::int64_t p = 0;
        // The search runs on the canvas coordinate; only the found position is mapped to image
        // space.
        if (!nearestWide(header, grid, mapping, axis, h ? canvasPoint.x() : canvasPoint.y(), &p))
            continue;
        if (h)
            image.setX(gridlineImage(*header, mapping, axis, p));
        else
            image.setY(gridlineImage(*header, mapping, axis, p));
    }
    return image;
}

bool snapVertices(const itemRec_t* header, const itemRec_t* grid, const render::CanvasMapping& mapping, itemRec_t& item,
                  SnapAxes axes)
{
    if (!header || !grid || item.points.empty())
        return false;
    // Example: a step of 100 at scale 1 gives a reach of 7, so a vertex 5 from its gridline moves
    // and one 8 away stays.
    const double reach = 0.07 * std::fabs(header->header.gridStepX * header->header.scaleX);
    bool moved = false;
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        if (!snapOn(header, axis) || !axes.allows(axis))
            continue;
        const bool h = axis == SnapAxis::Horizontal;
        for (document::pointRec_t& v : item.points) {
            std::int32_t& c = h ? v.x : v.y;
            const std::optional<std::int64_t> at = nearestWide(header, grid, mapping, axis, c);
            // The result depends only on the axis and not on the vertex, so one miss means every
            // vertex on this axis misses.
            if (!at)
                break;   // no gridline on this axis at all
            const std::int64_t off = std::llabs(*at - c);
            // A vertex already on its gridline stays; one farther than the reach is left free.
            if (off > 0 && double(off) < reach) {
                c = clamp32(*at);
                moved = true;
            }
        }
    }
    // True when at least one vertex moved on either axis.
    return moved;
}

QPoint snapClip(const itemRec_t* header, const itemRec_t* grid, const render::CanvasMapping& mapping,
                QPoint canvasCenter, std::int32_t halfWidth, std::int32_t halfHeight, SnapAxes axes)
{
    QPoint out = canvasCenter;
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        if (!snapOn(header, axis) || !axes.allows(axis))
            continue;
        const bool h = axis == SnapAxis::Horizontal;
        const std::int64_t c = h ? canvasCenter.x() : canvasCenter.y();
        const std::int64_t half = h ? halfWidth : halfHeight;
        // Each edge of the clip finds its own nearest gridline; the centre then follows whichever
        // edge moves it less.
        const std::optional<std::int64_t> low = nearestWide(header, grid, mapping, axis, c - half);
        const std::optional<std::int64_t> high = nearestWide(header, grid, mapping, axis, c + half);
        if (!low || !high)
            continue;
        const std::int64_t fromLow = *low + half, fromHigh = *high - half;
        const std::int64_t chosen = std::llabs(fromHigh - c) < std::llabs(fromLow - c) ? fromHigh : fromLow;
        if (h)
            out.setX(clamp32(chosen));
        else
            out.setY(clamp32(chosen));
    }
    return out;
}

} // namespace quillmark::editing
