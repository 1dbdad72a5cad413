/*
 * Decides which items an area drag selects and keeps the selection in step as the rectangle moves.
 * update gathers the items inside the rectangle, or also those crossing it when partial is set,
 * through the item index when one is given, along with the group ids they carry. settle then
 * selects each wanted item and unselects only those that this object selected earlier and that are
 * no longer wanted. m_added carries those items from one call to the next, so items selected
 * before the drag stay selected.
 */
#include "editing/AreaSelection.h"

#include "document/itemList.h"
#include "editing/ItemOutline.h"
#include "editing/PickGeometry.h"
#include "editing/Selection.h"
#include "render/ItemIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

QPointF anchorOf(const itemRec_t& item, std::size_t i) { return QPointF(item.points[i].x, item.points[i].y); }

// Puts two corners dragged in any direction in order: (30,5) and (10,20) give left 10, top 5,
// right 30, bottom 20.
UnitRect ordered(QPoint a, QPoint b)
{
    return {double(std::min(a.x(), b.x())), double(std::min(a.y(), b.y())), double(std::max(a.x(), b.x())),
            double(std::max(a.y(), b.y()))};
}

// The comparisons are inclusive, so a stored extent that touches a side still counts as inside.
bool boxInside(const itemRec_t& item, const UnitRect& r)
{
    const document::itemBlock_t& b = item.item;
    return b.minX >= r.left && b.maxX <= r.right && b.minY >= r.top && b.maxY <= r.bottom;
}

// Tests the edge from each point to the one before it. A closed outline adds the edge back to the
// first point only when there are more than two points, since with two points that edge would
// repeat the only one.
template <class Point>
bool polylineCrosses(const Point* points, std::size_t count, bool closed, const UnitRect& r)
{
    for (std::size_t i = 1; i < count; ++i)
        if (crossesSides(points[i - 1], points[i], r))
            return true;
    return closed && count > 2 && crossesSides(points[count - 1], points[0], r);
}

// Whether a disc lies wholly apart from the rectangle: an outline inside it cannot cross.
bool apart(const UnitRect& r, QPointF centre, double radius)
{
    // The distance from the centre to the rectangle along x is 0 when the centre lies between the
    // sides; for example, centre x 50 against sides 10..30 gives 20. Because the test is strict, a
    // disc that only touches the rectangle is not apart.
    const double dx = std::max({r.left - centre.x(), 0.0, centre.x() - r.right});
    const double dy = std::max({r.top - centre.y(), 0.0, centre.y() - r.bottom});
    return length(dx, dy) > radius;
}

bool curveApart(const itemRec_t& curve, const UnitRect& r)
{
    const std::array<double, 4> box = curveBounds(curve);
    // The bounds are read as left, top, right, bottom. A curve whose bounds lie wholly to one side
    // of the rectangle cannot cross it.
    return box[2] < r.left || box[0] > r.right || box[3] < r.top || box[1] > r.bottom;
}

// The distance of a point of the list from its first point.
double reach(const itemRec_t& item, std::size_t i)
{
    const document::pointRec_t& c = item.points[0];
    return length(double(item.points[i].x) - c.x, double(item.points[i].y) - c.y);
}

// Whether any edge of the item's outline crosses a side of the rectangle. The curved kinds are
// first held against a bound that needs no outline: building one costs turns and allocations,
// and an area drag asks again for every item on every move.
bool outlineCrosses(const itemRec_t& item, const UnitRect& r, const document::ScreenMetrics& metrics,
                    FontCellCache& fonts)
{
    // Straight-edged kinds are tested by their vertex list before any kind-specific case.
    const std::int32_t k = item.item.kind;
    if (hasStraightEdges(k)) {
        const std::vector<QPoint> v = edgeVertices(item);
        return polylineCrosses(v.data(), v.size(), true, r);
    }
    switch (k) {
    case kind::kText: {
        const std::array<QPointF, 4> box = textBoxCorners(item, render::CanvasMapping{}, metrics, fonts);
        return polylineCrosses(box.data(), box.size(), true, r);
    }
    case kind::kCurve: {
        if (curveApart(item, r))
            return false;
        const CurvePath path = curvePath(item);
        if (path.straight)
            return polylineCrosses(path.points.data(), path.points.size(), false, r);
        return bezierCrossesSides(path.points.data(), path.points.size(), r);
    }
    case kind::kCircle: {
        const std::optional<Round> round = circleOf(item);
        return round && circleCrossesSides(round->centre, round->radius, r);
    }
    case kind::kEllipse: {
        // A disc around point 0 whose radius comes from the reaches of points 1 and 2, plus 3
        // units, is taken as a bound. If that disc lies apart from the rectangle, the Bézier path
        // is never built.
        if (item.points.size() >= 3 && apart(r, anchorOf(item, 0), length(reach(item, 1), reach(item, 2)) + 3))
            return false;
        const std::optional<std::array<QPoint, 13>> path = ellipsePath(item);
        // A record that yields no ellipse path counts as not crossing.
        if (!path)
            return false;
        return bezierCrossesSides(path->data(), path->size(), r);
    }
    case kind::kPie:
    case kind::kArc: {
        // The reach of point 1 from point 0, plus 2 units, serves as the bounding radius of a pie
        // or arc.
        if (item.points.size() >= 3 && apart(r, anchorOf(item, 0), reach(item, 1) + 2))
            return false;
        const std::vector<QPoint> path = arcPath(item);
        return polylineCrosses(path.data(), path.size(), false, r);
    }
    case kind::kPictureClip: {
        if (isRoundClip(item)) {
            const Round round = roundClipOf(item);
            return circleCrossesSides(round.centre, round.radius, r);
        }
        const std::array<QPoint, 4> corners = clipCorners(item);
        return polylineCrosses(corners.data(), corners.size(), true, r);
    }
    case kind::kBarcode: {
        const document::itemBlock_t& b = item.item;
        // The barcode's box is taken as the axis-aligned rectangle of its defining points.
        const std::array<QPoint, 4> corners{QPoint(b.x1, b.y1), QPoint(b.x2, b.y1), QPoint(b.x2, b.y2), QPoint(b.x1, b.y2)};
        return polylineCrosses(corners.data(), corners.size(), true, r);
    }
    default:
        // Any other kind never crosses, so a partial drag takes it only through the box or
        // diagonal tests.
        return false;
    }
}

} // namespace

bool AreaSelection::inside(const itemRec_t& item, QPoint cornerA, QPoint cornerB, bool partial)
{
    const UnitRect r = ordered(cornerA, cornerB);
    if (boxInside(item, r))
        return true;
    // A box held wholly inside selects in either mode; only a partial drag goes on to look for
    // crossings.
    if (!partial)
        return false;
    const document::itemBlock_t& b = item.item;
    const bool byPoints = kind::isPointDefined(b.kind);
    // Point-defined kinds use the diagonal of their extent, and the others use the diagonal
    // between their defining points. A diagonal that crosses a side takes the item without
    // building its outline.
    const QPointF a = byPoints ? QPointF(b.minX, b.minY) : QPointF(b.x1, b.y1);
    const QPointF z = byPoints ? QPointF(b.maxX, b.maxY) : QPointF(b.x2, b.y2);
    return crossesSides(a, z, r) || outlineCrosses(item, r, m_metrics, m_fonts);
}

AreaSelection::Change AreaSelection::update(document::itemList_t& list, QPoint cornerA, QPoint cornerB, bool partial,
                                           render::ItemIndex* index)
{
    Change change;
    std::unordered_set<const itemRec_t*> in;
    std::unordered_set<std::int32_t> groups;
    const auto take = [&](const itemRec_t& r) {
        // Group records are never taken themselves: a member found inside brings its group along
        // through groupId.
        if (!isSelectable(r) || r.item.kind == kind::kGroup || !inside(r, cornerA, cornerB, partial))
            return;
        in.insert(&r);
        ++change.inside;
        if (r.item.groupId != 0)
            groups.insert(r.item.groupId);
    };
    std::vector<itemRec_t*> near;
    if (index) {
        // An item inside or crossing the rectangle meets it; its extent holds its box and outline.
        const UnitRect u = ordered(cornerA, cornerB);
        // The query is grown by 2 units so that an outline lying on the rectangle's edge is still
        // found.
        near = index->near(render::UnitBox{std::int64_t(u.left), std::int64_t(u.top), std::int64_t(u.right),
                                           std::int64_t(u.bottom)}.grown(2));
        for (const itemRec_t* r : near)
            take(*r);
        // In verify mode the full list scan must give the same set and count as the index, or the
        // program aborts. The scan's results then stand in for the indexed ones.
        if (render::ItemIndex::verify) {
            const std::unordered_set<const itemRec_t*> found = in;
            const int inside = change.inside;
            in.clear();
            groups.clear();
            change.inside = 0;
            for (const itemRec_t& r : list)
                take(r);
            if (found != in || inside != change.inside)
                qFatal("AreaSelection: the index missed an item in the area");
        }
    } else {
        for (const itemRec_t& r : list)
            take(r);
    }
    // Without groups to bring along, only the items near and those selected before can change;
    // they are visited in list order all the same.
    if (index && groups.empty()) {
        // The near items plus the previously added items that are no longer inside. After sorting
        // by list position, std::unique drops an item that appears in both.
        std::vector<itemRec_t*> visit = near;
        for (const itemRec_t* r : m_added)
            if (!in.count(r))
                visit.push_back(const_cast<itemRec_t*>(r));
        std::sort(visit.begin(), visit.end(), [index](const itemRec_t* a, const itemRec_t* b) {
            return index->listPosition(*a) < index->listPosition(*b);
        });
        visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
        for (itemRec_t* r : visit)
            settle(*r, in, groups, change);
        return change;
    }
    // Once a group is involved, any record in the list may be a member, so every record is
    // settled.
    for (itemRec_t& r : list)
        settle(r, in, groups, change);
    return change;
}

void AreaSelection::settle(itemRec_t& r, const std::unordered_set<const itemRec_t*>& in,
                           const std::unordered_set<std::int32_t>& groups, Change& change)
{
    {
        if (!isSelectable(r))
            return;
        // An item is wanted if it is inside, or if it shares a nonzero groupId with an item that
        // is inside.
        const bool wanted = in.count(&r) != 0 || (r.item.groupId != 0 && groups.count(r.item.groupId) != 0);
        if (wanted && r.item.selected == 0) {
            r.item.selected = 255;
            m_added.insert(&r);
            change.entered.push_back(&r);
        } else if (!wanted && m_added.erase(&r) != 0) {
            r.item.selected = 0;
            change.left.push_back(&r);
        }
    }
}

} // namespace quillmark::editing
