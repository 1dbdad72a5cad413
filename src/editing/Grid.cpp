/*
 * Keeps the design's movable grid: reads and writes the six gridFlags bytes behind the Grid,
 * Anchors and Snap switches, draws the shown gridlines on the canvas bitmap, and places and
 * hit-tests anchor markers on the rulers. Gridline edits all go through replaceGrid, which swaps
 * the live grid record for a copy under an undo step. moveGridline first moves the items lying on
 * the old gridline by selecting them and calling beginChange, and the grid copy then joins that
 * same step. Resizing the card or moving its edge changes gridlines in place rather than through a
 * copy.
 */
#include "editing/Grid.h"

#include "document/NewDesign.h"
#include "editing/ItemOutline.h"
#include "editing/ShapeGeometry.h"
#include "editing/Transforms.h"
#include "render/PaintTarget.h"
#include "render/RulerScale.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace quillmark::editing {

using document::gridline_t;
using document::itemList_t;
using document::itemRec_t;
namespace kind = document::kind;

namespace {

constexpr std::int32_t kGridlineColor = 170 | (204 << 8) | (255 << 16);
// Items whose defining coordinate lies this close to a moved gridline (canvas units) go with it.
constexpr std::int64_t kFollowReach = 2;
// Half a marker: a gridline's position is the centre of its marker.
constexpr std::int32_t kMarkerHalf = document::kMarkerSize / 2;

bool horizontal(SnapAxis axis) { return axis == SnapAxis::Horizontal; }

// SnapAxis::Horizontal picks gridlinesX, the vertical gridlines that place things along x.
std::vector<gridline_t>& linesOf(itemRec_t& grid, SnapAxis axis)
{
    return horizontal(axis) ? grid.gridlinesX : grid.gridlinesY;
}

const std::vector<gridline_t>& linesOf(const itemRec_t& grid, SnapAxis axis)
{
    return horizontal(axis) ? grid.gridlinesX : grid.gridlinesY;
}

// Saturates instead of wrapping, so a 64-bit sum outside the int32 range lands on INT32_MIN or
// INT32_MAX.
std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounded into a range that sums of a few int32 values cannot leave; NaN gives 0.
std::int64_t roundWide(double v)
{
    // 2^52 keeps every clamped value exact as a double and far inside int64, so adding a few int32
    // values to the result cannot overflow.
    constexpr double kLimit = double(std::int64_t(1) << 52);
    // v == v is false only for NaN, which has no integer to round to; infinities are clamped to
    // ±2^52 below.
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(document::roundHalfEven(v), -kLimit, kLimit));
}

double zoomOf(const itemRec_t& header) { return render::validZoom(header.header.zoom); }

std::int32_t cardMin(const itemRec_t& header, SnapAxis axis)
{
    return horizontal(axis) ? header.header.minX : header.header.minY;
}

// round(minX / zoom): where the card begins among gridline positions.
std::int64_t cardOrigin(const itemRec_t& header, SnapAxis axis)
{
    // Example: minX 301 at zoom 2 gives 150.5, which rounds half-even to 150.
    return roundWide(cardMin(header, axis) / zoomOf(header));
}

// Pixels at the current zoom as the design's unit (NaN or infinite from a header that cannot
// convert).
double toUnits(const itemRec_t& header, SnapAxis axis, std::int32_t px)
{
    const double scale = horizontal(axis) ? header.header.scaleX : header.header.scaleY;
    // Example: 300 px with scale 10 at zoom 1.5 gives 20 units. A zero scale gives infinity or
    // NaN, and callers reject those with isfinite.
    return px / scale / zoomOf(header);
}

// The density of a set in canvas units.
std::int64_t densityOf(const itemRec_t& header, SnapAxis axis)
{
    const document::headerBlock_t& h = header.header;
    // Example: a gridStepX of 2.5 units at scaleX 40 gives 100 canvas units.
    return roundWide(horizontal(axis) ? h.gridStepX * h.scaleX : h.gridStepY * h.scaleY);
}

std::size_t liveCount(const std::vector<gridline_t>& lines)
{
    return std::size_t(std::count_if(lines.begin(), lines.end(), [](const gridline_t& g) { return !g.deleted; }));
}

GridAxes axesOf(bool horizontalOn, bool verticalOn)
{
    if (horizontalOn && verticalOn)
        return GridAxes::Both;
    if (horizontalOn)
        return GridAxes::Horizontal;
    return verticalOn ? GridAxes::Vertical : GridAxes::None;
}

bool includes(GridAxes axes, SnapAxis axis)
{
    switch (axes) {
    case GridAxes::None: return false;
    case GridAxes::Horizontal: return horizontal(axis);
    case GridAxes::Vertical: return !horizontal(axis);
    case GridAxes::Both: return true;
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

// The byte of gridFlags for a switch and a set: grid, anchors, snap for the vertical gridlines,
// then the same for the horizontal ones.
int flagIndex(GridSwitch which, SnapAxis axis)
{
    // Example: Snap (2) for SnapAxis::Vertical is byte 3 + 2 = 5; Grid for SnapAxis::Horizontal is
    // byte 0.
    return (horizontal(axis) ? 0 : 3) + static_cast<int>(which);
}

// --- items that follow a gridline --------------------------------------------------------------

// Calls `near` with every coordinate along the axis by which an item sits on a gridline.
template <typename Near>
bool anyDefiningCoordinate(const itemRec_t& r, SnapAxis axis, Near near)
{
    const bool h = horizontal(axis);
    const document::itemBlock_t& b = r.item;
    const auto of = [h](QPointF p) { return h ? p.x() : p.y(); };
    // Each case stops at the first coordinate `near` accepts, so later coordinates are not tested.
    switch (b.kind) {
    case kind::kLine:
    case kind::kText:
        return near(h ? b.x1 : b.y1) || near(h ? b.x2 : b.y2);
    case kind::kPie:
    case kind::kArc:
        return false;
    case kind::kCircle:
        // A circle whose centre and radius cannot be derived never follows a gridline.
        if (const std::optional<Round> c = circleOf(r)) {
            const double at = of(c->centre);
            return near(at) || near(at - c->radius) || near(at + c->radius);
        }
        return false;
    case kind::kEllipse:
        // Only the first point is tested; the rest of an ellipse's points are ignored.
        return !r.points.empty() && near(h ? r.points[0].x : r.points[0].y);
    case kind::kPictureClip:
        // A round clip is tested at its centre and centre ± radius; a rectangular clip at its two
        // corner coordinates, that is, its sides.
        if (document::isRoundClip(r)) {
            const Round c = roundClipOf(r);
            const double at = of(c.centre);
            return near(at) || near(at - c.radius) || near(at + c.radius);
        }
        return near(h ? b.x1 : b.y1) || near(h ? b.x2 : b.y2);
    case kind::kBarcode:
        return near(h ? b.x1 : b.y1) || near(h ? b.x2 : b.y2);
    default:
        break;
    }
    // Any other kind follows only when it is point-defined; then any vertex may catch the
    // gridline.
    if (!kind::isPointDefined(b.kind))
        return false;
    // Polygons and stars keep their centre first; it is not a vertex.
    const std::size_t first = (b.kind == kind::kPolygon || b.kind == kind::kStar) ? 1 : 0;
    for (std::size_t i = first; i < r.points.size(); ++i)
        if (near(h ? r.points[i].x : r.points[i].y))
            return true;
    return false;
}

bool followsGridline(const itemRec_t& r, SnapAxis axis, std::int64_t canvasAt)
{
    // Only live class-0 records of an item kind can follow; the header, the grid and every other
    // record are never moved.
    if (!r.isClass0() || !r.isLive() || !kind::isItem(r.item.kind))
        return false;
    // Example: with canvasAt 400, an end point at 402 follows, but one at 402.5 does not.
    return anyDefiningCoordinate(r, axis, [canvasAt](double c) { return std::fabs(c - double(canvasAt)) <= kFollowReach; });
}

// Moves a copy made by beginChange by `d` canvas units, as dragging its centre would, without
// snapping.
void moveBy(itemRec_t& r, QPoint d, const document::ScreenMetrics& metrics)
{
    const bool lineOrText = r.item.kind == kind::kLine || r.item.kind == kind::kText;
    // Lines and texts are moved through HandleRole::Third; every other kind through its Center
    // handle.
    const HandleRole role = lineOrText ? HandleRole::Third : HandleRole::Center;
    DragInput in;
    in.final = true;
    in.metrics = metrics;
    if (r.item.kind == kind::kPictureClip) {
        // A moved clip's centre jumps to the pointer: aim at its centre plus the distance.
        const document::itemBlock_t& b = r.item;
        const QPoint start(b.startX1, b.startY1);
        // A round clip's first start corner is used as its centre. A rectangular clip's centre is
        // the midpoint of its start corners, worked out in 64 bits: startX1 10 and startX2 31 give
        // 10 + 21 / 2 = 20, because the division truncates.
        const QPoint centre = document::isRoundClip(r)
                                  ? start
                                  : QPoint(clamp32(b.startX1 + (std::int64_t(b.startX2) - b.startX1) / 2),
                                           clamp32(b.startY1 + (std::int64_t(b.startY2) - b.startY1) / 2));
        in.anchor = centre;
        in.pointer = QPoint(clamp32(std::int64_t(centre.x()) + d.x()), clamp32(std::int64_t(centre.y()) + d.y()));
    } else {
        // Every other kind gets the distance itself as the pointer, with the anchor left at its
        // default.
        in.pointer = d;
    }
    applyHandleDrag(r, role, in);
    // The final drag is finished with the box widening for the drag's length scale, before the
    // unit fields are derived from the moved canvas coordinates.
    finishHandleDrag(r, role, boxWidening(r, in.mapping.lengthScale(), metrics), metrics);
    document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
    // A text's box is recomputed from its new place.
    if (r.item.kind == kind::kText)
        render::text::computeTextBox(r, metrics);
}

// The undo step of a grid edit: the live grid record replaced by a copy, under `step` when the
// edit already began one (the items that follow a gridline), so that one undo takes back both.
itemRec_t* replaceGrid(itemList_t& design, GridEdit& edit)
{
    document::ChangeResult change = document::beginGridChange(design);
    // Without a step or a replaced record there is nothing to change, and callers then leave the
    // edit empty.
    if (!change.step || change.replaced.empty())
        return nullptr;
    itemRec_t* copy = change.replaced.front().copy;
    // When moveGridline already began a step for the moved items, the grid copy is re-tagged with
    // that step so that one undo takes back both. Otherwise the edit adopts the grid change's own
    // step.
    if (edit.step)
        copy->setEditStep(edit.step);
    else
        edit.step = change.step;
    // Records cleared by this change are appended after any that the edit already purged.
    edit.purged.recordIds.insert(edit.purged.recordIds.end(), change.purged.recordIds.begin(),
                                 change.purged.recordIds.end());
    edit.purged.pictureKeys.insert(edit.purged.pictureKeys.end(), change.purged.pictureKeys.begin(),
                                   change.purged.pictureKeys.end());
    return copy;
}

struct Target
{
    itemRec_t* header = nullptr;
    itemRec_t* grid = nullptr;
};

// The header and live grid of a design when the set's anchors allow an edit of one gridline.
std::optional<Target> anchorTarget(itemList_t& design, SnapAxis axis)
{
    itemRec_t* header = design.header();
    itemRec_t* grid = design.findLiveByKind(kind::kGrid);
    // anchorsShown also requires the grid to show, so a hidden grid refuses every single-gridline
    // edit.
    if (!header || !grid || !anchorsShown(header, axis))
        return std::nullopt;
    return Target{header, grid};
}

bool usable(const itemRec_t& grid, SnapAxis axis, std::size_t index)
{
    const auto& lines = linesOf(grid, axis);
    // An index past the list or on a gridline flagged deleted cannot be edited.
    return index < lines.size() && !lines[index].deleted;
}

std::int32_t markerLeft(const itemRec_t& header, SnapAxis axis, std::int32_t viewOffset, std::int32_t p)
{
    // Example: zoom 2, position 100, viewOffset 50 and minX 20 give a centre of 200 + 50 − 20 =
    // 230, so the left edge is 230 − kMarkerHalf.
    return clamp32(std::int64_t(anchorCentre(header, axis, viewOffset, p)) - kMarkerHalf);
}

} // namespace

// --- switches ------------------------------------------------------------------------------------

GridAxes gridSwitch(const std::uint8_t (&flags)[6], GridSwitch which)
{
    const int i = static_cast<int>(which);
    // Byte i holds the switch for SnapAxis::Horizontal and byte 3 + i the switch for
    // SnapAxis::Vertical.
    return axesOf(flags[i] != 0, flags[3 + i] != 0);
}

GridMenuState gridMenuState(const std::uint8_t (&flags)[6])
{
    GridMenuState s;
    s.grid = gridSwitch(flags, GridSwitch::Grid);
    s.anchors = gridSwitch(flags, GridSwitch::Anchors);
    s.snap = gridSwitch(flags, GridSwitch::Snap);
    // Reset and the Anchors menu are enabled as soon as either set of gridlines shows.
    s.resetEnabled = s.anchorsEnabled = s.grid != GridAxes::None;
    s.resetHorizontalEnabled = s.grid == GridAxes::Horizontal || s.grid == GridAxes::Both;
    s.resetVerticalEnabled = s.grid == GridAxes::Vertical || s.grid == GridAxes::Both;
    s.resetBothEnabled = s.grid == GridAxes::Both;
    s.gridButtonOn = s.grid != GridAxes::None;
    s.snapButtonOn = s.snap != GridAxes::None;
    return s;
}

GridSwitchOutcome setGridSwitch(itemList_t& design, GridSwitch which, GridAxes axes)
{
    GridSwitchOutcome out;
    itemRec_t* header = design.header();
    if (!header)
        return out;
    // Both bytes of `which` are written, so None clears both. The design is marked modified even
    // when the bytes did not change.
    std::uint8_t (&flags)[6] = header->header.gridFlags;
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical})
        flags[flagIndex(which, axis)] = includes(axes, axis) ? 1 : 0;
    design.setModified(1);
    // Snapping shows nothing; the grid shows on the canvas and decides where anchors show.
    out.repaintCanvas = which == GridSwitch::Grid;
    // The rulers are redrawn for the Grid and Anchors switches, because markers show only where
    // the grid shows as well.
    out.redrawRulers = which != GridSwitch::Snap;
    // Turning a switch off shows no hint page.
    if (axes != GridAxes::None) {
        switch (which) {
        case GridSwitch::Grid: out.hintPage = kGridHintPage; break;
        case GridSwitch::Anchors: out.hintPage = kAnchorsHintPage; break;
        case GridSwitch::Snap: out.hintPage = kSnapHintPage; break;
        }
    }
    return out;
}

bool gridShown(const itemRec_t* header, SnapAxis axis)
{
    return header && header->header.gridFlags[flagIndex(GridSwitch::Grid, axis)] != 0;
}

bool anchorsShown(const itemRec_t* header, SnapAxis axis)
{
    return gridShown(header, axis) && header->header.gridFlags[flagIndex(GridSwitch::Anchors, axis)] != 0;
}

// --- drawing -------------------------------------------------------------------------------------

void drawGridlines(render::PaintTarget& canvas, const itemRec_t* header, const itemRec_t* grid)
{
    // Drawing needs both a header and a grid record; without either, nothing is drawn.
    if (!header || !grid)
        return;
    const render::CanvasMapping& map = canvas.context.mapping;
    const int width = canvas.image.width(), height = canvas.image.height();
    const render::Pen pen{1, kGridlineColor, false, std::nullopt};
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        if (!gridShown(header, axis))
            continue;
        const bool h = horizontal(axis);
        for (const gridline_t& g : linesOf(*grid, axis)) {
            if (g.deleted)
                continue;
            // A gridline that maps outside the bitmap is skipped.
            const std::int32_t at = h ? gridlineImageX(*header, map, g.position) : gridlineImageY(*header, map, g.position);
            if (at < 0 || at >= (h ? width : height))
                continue;
            // A two-point polyline runs the full height for a vertical gridline or the full width
            // for a horizontal one.
            const std::vector<QPoint> line = h ? std::vector<QPoint>{{at, 0}, {at, height - 1}}
                                               : std::vector<QPoint>{{0, at}, {width - 1, at}};
            canvas.rasteriser.draw(render::Primitive{render::Primitive::Form::Polyline, line, pen, std::nullopt});
        }
    }
}

std::vector<AnchorMarker> anchorMarkers(const itemRec_t* header, const itemRec_t* grid, SnapAxis axis,
                                        std::int32_t viewOffset, std::int32_t stripLength)
{
    std::vector<AnchorMarker> markers;
    if (!grid || !anchorsShown(header, axis))
        return markers;
    const auto& lines = linesOf(*grid, axis);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].deleted)
            continue;
        const std::int32_t left = markerLeft(*header, axis, viewOffset, lines[i].position);
        // A marker is kept only when its left edge lies in [0, stripLength), so one that starts
        // just before the strip is dropped even if part of it would show.
        if (left >= 0 && left < stripLength)
            markers.push_back({i, left});
    }
    return markers;
}

std::optional<std::size_t> anchorAt(const itemRec_t* header, const itemRec_t* grid, SnapAxis axis,
                                    std::int32_t viewOffset, std::int32_t along)
{
    if (!grid || !anchorsShown(header, axis))
        return std::nullopt;
    const auto& lines = linesOf(*grid, axis);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].deleted)
            continue;
        // Held as int64 so that left + kMarkerSize cannot overflow. The hit range is [left, left +
        // kMarkerSize), and where markers overlap the first in list order wins.
        const std::int64_t left = markerLeft(*header, axis, viewOffset, lines[i].position);
        if (along >= left && along < left + document::kMarkerSize)
            return i;
    }
    return std::nullopt;
}

std::int32_t anchorCentre(const itemRec_t& header, SnapAxis axis, std::int32_t viewOffset, std::int32_t position)
{
    // Example: zoom 1.5, position 200, viewOffset 40 and minX 300 give 300 + 40 − 300 = 40.
    return clamp32(roundWide(zoomOf(header) * position) + viewOffset - cardMin(header, axis));
}

std::int32_t gridPositionAt(std::int32_t along, std::int32_t scroll, double zoom)
{
    // Example: along 90 with scroll 210 at zoom 1.5 gives 300 / 1.5 = 200.
    return clamp32(roundWide((double(along) + scroll) / render::validZoom(zoom)));
}

// --- edits ---------------------------------------------------------------------------------------

GridEdit moveGridline(itemList_t& design, SnapAxis axis, std::size_t index, std::int32_t position,
                      const document::ScreenMetrics& metrics)
{
    GridEdit edit;
    const std::optional<Target> t = anchorTarget(design, axis);
    if (!t || !usable(*t->grid, axis, index))
        return edit;
    const std::int32_t old = linesOf(*t->grid, axis)[index].position;
    // Moving a gridline to where it already is makes no edit and no undo step.
    if (old == position)
        return edit;

    // The redo steps go first, so that nothing remembered below is removed under us.
    edit.purged = document::purgeUndone(design);
    // The pointers in t may not outlive the purge, so the live grid is looked up and checked
    // again.
    itemRec_t* grid = design.findLiveByKind(kind::kGrid);
    if (!grid || !usable(*grid, axis, index))
        return edit;

    // The items on the gridline are found by selecting them: the change of a selection is what
    // makes their moved versions. The user's selection is put back afterwards.
    std::vector<itemRec_t*> remembered;
    // Every class-0 selection is cleared after the selected records are remembered, so that
    // beginChange copies only the followers.
    for (itemRec_t& r : design) {
        if (!r.isClass0())
            continue;
        if (document::isSelected(&r))
            remembered.push_back(&r);
        r.item.selected = 0;
    }
    // Example: a gridline at 250 with the card origin at 200 sits at canvas 50; items within 2 of
    // that follow it.
    const std::int64_t canvasAt = std::int64_t(old) - cardOrigin(*t->header, axis);
    bool any = false;
    for (itemRec_t& r : design) {
        if (followsGridline(r, axis, canvasAt)) {
            r.item.selected = 255;
            any = true;
        }
    }
    std::unordered_map<const itemRec_t*, itemRec_t*> copies;
    if (any) {
        // beginChange copies the selected followers under one new step.
        const document::ChangeResult change = document::beginChange(design);
        edit.step = change.step;
        // Example: moving the gridline from 250 to 280 moves each follower by 30 canvas units
        // along the axis.
        const std::int64_t by = std::int64_t(position) - old;
        const QPoint d = horizontal(axis) ? QPoint(clamp32(by), 0) : QPoint(0, clamp32(by));
        for (const document::Replacement& r : change.replaced) {
            moveBy(*r.copy, d, metrics);
            // Copies are deselected here, and the remembered selection is then put back.
            r.copy->item.selected = 0;
            copies.emplace(r.old, r.copy);
        }
        edit.moved = change.replaced;
    }
    for (itemRec_t* r : remembered) {
        const auto moved = copies.find(r);
        (moved != copies.end() ? moved->second : r)->item.selected = 255;
    }

    // The grid copy joins the items' step through replaceGrid.
    if (itemRec_t* copy = replaceGrid(design, edit))
        linesOf(*copy, axis)[index].position = position;
    return edit;
}

GridEdit insertGridline(itemList_t& design, SnapAxis axis, std::int32_t position)
{
    GridEdit edit;
    const std::optional<Target> t = anchorTarget(design, axis);
    // The file keeps at most this many; more would be lost on saving.
    if (!t || liveCount(linesOf(*t->grid, axis)) >= document::kMaxGridlinesPerAxis)
        return edit;
    if (itemRec_t* copy = replaceGrid(design, edit))
        linesOf(*copy, axis).push_back(gridline_t{position});
    return edit;
}

GridEdit deleteGridline(itemList_t& design, SnapAxis axis, std::size_t index)
{
    GridEdit edit;
    const std::optional<Target> t = anchorTarget(design, axis);
    if (!t || !usable(*t->grid, axis, index))
        return edit;
    if (itemRec_t* copy = replaceGrid(design, edit))
        linesOf(*copy, axis)[index].deleted = 1;
    return edit;
}

GridEdit resetGrid(itemList_t& design, GridAxes axes)
{
    GridEdit edit;
    itemRec_t* header = design.header();
    // A live grid is needed, but not a shown one.
    if (!header || axes == GridAxes::None || !design.findLiveByKind(kind::kGrid))
        return edit;
    itemRec_t* copy = replaceGrid(design, edit);
    if (!copy)
        return edit;
    const document::headerBlock_t& h = header->header;
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        if (!includes(axes, axis))
            continue;
        const bool hor = horizontal(axis);
        const double size = hor ? h.cardWidth : h.cardHeight;
        const double density = hor ? h.gridStepX : h.gridStepY;
        std::vector<gridline_t>& lines = linesOf(*copy, axis);
        // The set is emptied even when no gridline fits, which leaves it empty.
        lines.clear();
        // Example: card size 10 with density 2.5 gives 4 gridlines, at origin + step through
        // origin + 4 · step.
        const double n = density > 0 ? std::trunc(size / density) : 0;
        // !(n >= 1) also turns away a NaN from a bad card size.
        if (!(n >= 1))
            continue;
        // A density of a hair on a huge card stops where a file stops reading.
        const auto count = static_cast<std::int64_t>(std::min(n, double(document::kMaxGridlinesPerAxis)));
        const std::int64_t origin = cardOrigin(*header, axis), step = densityOf(*header, axis);
        // The first gridline sits one step inside the card's origin and none sits on the origin
        // itself.
        for (std::int64_t k = 1; k <= count; ++k)
            lines.push_back(gridline_t{clamp32(origin + k * step)});
    }
    return edit;
}

// --- the card area -------------------------------------------------------------------------------

void extendGrid(itemRec_t& grid, const itemRec_t& header)
{
    const double z = zoomOf(header);
    for (const SnapAxis axis : {SnapAxis::Horizontal, SnapAxis::Vertical}) {
        const std::int64_t step = densityOf(header, axis);
        // A zero or negative step would never reach the end, so that set is left alone.
        if (step <= 0)
            continue;
        std::vector<gridline_t>& lines = linesOf(grid, axis);
        std::optional<std::int64_t> largest;
        for (const gridline_t& g : lines)
            if (!g.deleted)
                largest = std::max<std::int64_t>(largest.value_or(g.position), g.position);
        // The card's far edge among gridline positions, with the same rounding as the origin.
        const std::int64_t end = roundWide((horizontal(axis) ? header.header.maxX : header.header.maxY) / z);
        std::int64_t d = cardOrigin(header, axis) + step;
        // Start past the last gridline rather than walking up to it from the card's edge.
        if (largest && *largest >= d)
            d += (*largest - d) / step * step;
        std::size_t live = liveCount(lines);
        // The loop ends before reaching end and stops once the set holds the file's maximum of
        // live gridlines.
        for (; d < end && live < document::kMaxGridlinesPerAxis; d += step) {
            if (largest && d <= *largest)
                continue;
            lines.push_back(gridline_t{clamp32(d)});
            ++live;
        }
    }
}

bool resizeCard(itemList_t& design, SnapAxis axis, std::int32_t lengthPx)
{
    itemRec_t* header = design.header();
    if (!header)
        return false;
    document::headerBlock_t& h = header->header;
    // The length is raised to kMinCardPixels first, so a drag to zero or below still gives a
    // positive card.
    const double units = toUnits(*header, axis, std::max(lengthPx, render::kMinCardPixels));
    // The header is left unchanged when the units are not finite or not positive.
    if (!std::isfinite(units) || !(units > 0))
        return false;
    (horizontal(axis) ? h.cardWidth : h.cardHeight) = units;
    design.setModified(1);
    // The card rectangle is recomputed before extendGrid, which reads the card's far edge from the
    // header.
    document::recomputeCardRect(*header);
    if (itemRec_t* grid = design.findLiveByKind(kind::kGrid))
        extendGrid(*grid, *header);
    return true;
}

bool moveCardEdge(itemList_t& design, SnapAxis axis, std::int32_t edgePx)
{
    itemRec_t* header = design.header();
    if (!header)
        return false;
    document::headerBlock_t& h = header->header;
    // Pixels before the design area's origin are clamped to 0.
    const double units = toUnits(*header, axis, std::max(edgePx, 0));
    if (!std::isfinite(units))
        return false;
    // Taken before the origin changes, so the difference below is exactly how far the card moved
    // among gridline positions.
    const std::int64_t before = cardOrigin(*header, axis);
    (horizontal(axis) ? h.originX : h.originY) = units;
    design.setModified(1);
    document::recomputeCardRect(*header);
    // The gridlines keep their places on the card: shifted by exactly what the card's origin
    // moved among gridline positions.
    std::int64_t shift = cardOrigin(*header, axis) - before;
    if (const itemRec_t* live = design.findLiveByKind(kind::kGrid)) {
        for (const gridline_t& g : linesOf(*live, axis))
            if (!g.deleted && g.position + shift < 0)
                shift = -std::int64_t(g.position);
    }
    // The header is already modified even when no gridline has to move.
    if (shift == 0)
        return true;
    // Every class-0 grid record is shifted, including replaced ones, so an undo brings back a grid
    // in the same frame as the card. Deleted gridlines shift too.
    for (itemRec_t& r : design) {
        if (r.isClass0() && r.item.kind == kind::kGrid)
            for (gridline_t& g : linesOf(r, axis))
                g.position = clamp32(g.position + shift);
    }
    return true;
}

} // namespace quillmark::editing
