/*
 * Measures items as drawn and works out how far selected units must move to be aligned,
 * distributed or centred on the card. selectedUnits gathers the selected class-0 items and group
 * records into units, one per ungrouped item or per group id, and gives each unit the union of its
 * records' drawn extents. arrangeMoves turns those extents, a command and an optional card extent
 * into whole-unit offsets in the same order. Curves and ellipses are bounded by the extremes of
 * their cubic segments, collected by the local Bounds class. Nothing here moves a record: the
 * caller applies the offsets.
 */
#include "editing/Arrange.h"

#include "document/Geometry.h"
#include "editing/ItemOutline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

// Grows an extent point by point; empty until the first point.
class Bounds
{
public:
    void add(double x, double y)
    {
        // The first point has nothing to compare with, so it becomes an extent of zero size;
        // adding (3, 7) and then (1, 9) gives left 1, top 7, right 3, bottom 9.
        if (!m_extent) {
            m_extent = Extent{x, y, x, y};
            return;
        }
        m_extent->left = std::min(m_extent->left, x);
        m_extent->top = std::min(m_extent->top, y);
        m_extent->right = std::max(m_extent->right, x);
        m_extent->bottom = std::max(m_extent->bottom, y);
    }
    void add(QPoint p) { add(p.x(), p.y()); }
    void add(QPointF p) { add(p.x(), p.y()); }
    const std::optional<Extent>& extent() const { return m_extent; }

private:
    std::optional<Extent> m_extent;
};

// One axis of a cubic Bézier in Bernstein form: t = 0 gives p0 and t = 1 gives p3, while the two
// inner points only pull the curve towards them.
double cubicAt(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// A cubic's extremes on one axis lie at its ends or where its derivative is zero inside.
void addCubicExtremes(Bounds& bounds, const QPoint (&p)[4])
{
    bounds.add(p[0]);
    bounds.add(p[3]);
    for (const bool x : {true, false}) {
        const double p0 = x ? p[0].x() : p[0].y(), p1 = x ? p[1].x() : p[1].y();
        const double p2 = x ? p[2].x() : p[2].y(), p3 = x ? p[3].x() : p[3].y();
        // The derivative on this axis is a t² + b t + c. For 0, 10, 10, 0 this gives a = 0, b =
        // -60 and c = 30, so the one root is t = 0.5, and the extreme there is 7.5, which the end
        // points (both 0) would miss.
        const double a = 3 * (-p0 + 3 * p1 - 3 * p2 + p3);
        const double b = 6 * (p0 - 2 * p1 + p2);
        const double c = 3 * (p1 - p0);
        std::vector<double> roots;
        // With a near zero the derivative is linear and has one root, or none when b is near zero
        // too; a negative discriminant means the curve never turns back on this axis.
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) > 1e-12)
                roots.push_back(-c / b);
        } else if (const double d = b * b - 4 * a * c; d >= 0) {
            const double s = std::sqrt(d);
            roots.push_back((-b + s) / (2 * a));
            roots.push_back((-b - s) / (2 * a));
        }
        for (const double t : roots) {
            if (!(t > 0 && t < 1))
                continue;
            const QPointF at(cubicAt(p[0].x(), p[1].x(), p[2].x(), p[3].x(), t),
                             cubicAt(p[0].y(), p[1].y(), p[2].y(), p[3].y(), t));
            bounds.add(at);
        }
    }
}

// A start point and then three points per cubic segment.
void addBezierSequence(Bounds& bounds, const std::vector<QPoint>& points)
{
    // The start point is added even when no whole segment follows it.
    if (points.empty())
        return;
    bounds.add(points.front());
    // Segments start at every third point: seven points give segments 0–3 and 3–6, and a trailing
    // point or two that cannot complete a segment is not added.
    for (std::size_t i = 0; i + 3 < points.size(); i += 3) {
        const QPoint segment[4] = {points[i], points[i + 1], points[i + 2], points[i + 3]};
        addCubicExtremes(bounds, segment);
    }
}

bool needsCard(ArrangeCommand c)
{
    return c == ArrangeCommand::CentreOnCardHorizontally || c == ArrangeCommand::CentreOnCardVertically
        || c == ArrangeCommand::CentreOnCard;
}

bool isDistribute(ArrangeCommand c)
{
    return c == ArrangeCommand::DistributeHorizontally || c == ArrangeCommand::DistributeVertically;
}

std::int32_t wholeUnits(double v) { return document::roundToInt(v); }

// Equal gaps along one axis: the two outermost units (by their middles) stay, the others are
// placed between them in the order of their middles.
std::vector<std::int32_t> distributed(std::span<const Extent> units, bool horizontal)
{
    const auto low = [horizontal](const Extent& e) { return horizontal ? e.left : e.top; };
    const auto size = [horizontal](const Extent& e) { return horizontal ? e.width() : e.height(); };
    const auto middle = [horizontal](const Extent& e) { return horizontal ? e.centreX() : e.centreY(); };
    // Indices are sorted instead of the extents, so moves[i] still answers to units[i]; ties on
    // the middle fall back to the low edge, and full ties keep their input order through the
    // stable sort.
    std::vector<std::size_t> order(units.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (middle(units[a]) != middle(units[b]))
            return middle(units[a]) < middle(units[b]);
        return low(units[a]) < low(units[b]);
    });
    const Extent& first = units[order.front()];
    const Extent& last = units[order.back()];
    double occupied = 0;
    for (const Extent& e : units)
        occupied += size(e);
    // Example: widths 10, 10 and 10 with left edges 0, 12 and 40 give a span of 50, 30 occupied
    // and a gap of 10, so the units go to 0, 20 and 40 and move by 0, +8 and 0. The gap is
    // negative when the sizes add up to more than the span.
    const double span = (low(last) + size(last)) - low(first);
    // Divides by one less than the count; arrangeMoves only calls this with three units or more.
    const double gap = (span - occupied) / double(units.size() - 1);
    std::vector<std::int32_t> moves(units.size(), 0);
    double at = low(first);
    // Positions accumulate in doubles and each is rounded only when its own move is taken, so
    // rounding does not build up along the row.
    for (const std::size_t i : order) {
        moves[i] = wholeUnits(at - low(units[i]));
        at += size(units[i]) + gap;
    }
    return moves;
}

} // namespace

Extent Extent::united(const Extent& o) const
{
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

std::optional<Extent> drawnExtent(const itemRec_t& item)
{
    const document::itemBlock_t& b = item.item;
    Bounds bounds;
    switch (b.kind) {
    // A text whose minimum lies above its maximum has no measured box and counts as drawing
    // nothing.
    case kind::kText:
        // The box the text is laid out in, as measured with its font: what its selection shows.
        if (b.minX > b.maxX || b.minY > b.maxY)
            return std::nullopt;
        return Extent{double(b.minX), double(b.minY), double(b.maxX), double(b.maxY)};
    case kind::kLine:
        bounds.add(b.x1, b.y1);
        bounds.add(b.x2, b.y2);
        break;
    case kind::kCircle:
        // The square around the circle; when circleOf gives no circle there is no extent.
        if (const std::optional<Round> c = circleOf(item))
            return Extent{c->centre.x() - c->radius, c->centre.y() - c->radius, c->centre.x() + c->radius,
                          c->centre.y() + c->radius};
        return std::nullopt;
    case kind::kEllipse:
        if (const auto path = ellipsePath(item))
            addBezierSequence(bounds, std::vector<QPoint>(path->begin(), path->end()));
        break;
    case kind::kCurve: {
        const CurvePath path = curvePath(item);
        // A straight curve is bounded by its points, a smooth one by the cubic segments that run
        // through them.
        if (path.straight)
            for (const QPoint& p : path.points)
                bounds.add(p);
        else
            addBezierSequence(bounds, path.points);
        break;
    }
    case kind::kPie:
    case kind::kArc:
        for (const QPoint& p : arcPath(item))
            bounds.add(p);
        break;
    case kind::kPictureClip:
        // A round clip gets the square around its circle, any other clip the box of its four
        // corners.
        if (isRoundClip(item)) {
            const Round r = roundClipOf(item);
            return Extent{r.centre.x() - r.radius, r.centre.y() - r.radius, r.centre.x() + r.radius,
                          r.centre.y() + r.radius};
        }
        for (const QPoint& p : clipCorners(item))
            bounds.add(p);
        break;
    case kind::kBarcode:
        // Its box, whichever corner was stored first: the symbol is fitted inside it at any turn.
        bounds.add(b.x1, b.y1);
        bounds.add(b.x2, b.y2);
        break;
    // Kinds not listed above and not point-defined, group records among them, add no point.
    default:
        if (kind::isPointDefined(b.kind))
            for (const QPoint& p : edgeVertices(item))
                bounds.add(p);
        break;
    }
    // Still empty when the kind added no point, which gives no extent.
    return bounds.extent();
}

std::optional<Extent> cardExtent(const document::headerBlock_t& h)
{
    // The stored size times the header's scale. A result that is not finite, not positive or
    // beyond INT32_MAX gives no card, and the commands that need one then give no moves.
    const double width = h.cardWidth * h.scaleX, height = h.cardHeight * h.scaleY;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0 || width > INT32_MAX
        || height > INT32_MAX)
        return std::nullopt;
    return Extent{0, 0, width, height};
}

std::vector<ArrangeUnit> selectedUnits(document::itemList_t& design)
{
    std::vector<ArrangeUnit> units;
    // Indices, not pointers, into units: emplace_back may move the vector's elements. The map also
    // keeps each group in one unit wherever its records lie in the list.
    std::map<std::int32_t, std::size_t> groups;   // groupId to its unit
    for (itemRec_t& r : design) {
        if (!r.isClass0() || !document::isSelected(&r))
            continue;
        const bool item = kind::isItem(r.item.kind);
        if (!item && r.item.kind != kind::kGroup)
            continue;
        ArrangeUnit* unit = nullptr;
        // Any record with a positive group id, member or group record, joins that group's unit,
        // which is made when its first record is met; so units come in the list order of their
        // first record.
        if (r.item.groupId > 0) {
            const auto [at, added] = groups.try_emplace(r.item.groupId, units.size());
            if (added)
                units.emplace_back();
            unit = &units[at->second];
        } else if (item) {
            unit = &units.emplace_back();
        } else {
            continue;   // a group record without a group
        }
        unit->records.push_back(&r);
    }
    std::vector<ArrangeUnit> drawn;
    // A unit's extent is the union of the extents its records have; a unit whose records all draw
    // nothing is dropped, and the rest are moved into the result in order.
    for (ArrangeUnit& u : units) {
        std::optional<Extent> extent;
        for (const itemRec_t* r : u.records)
            if (const std::optional<Extent> e = drawnExtent(*r))
                extent = extent ? extent->united(*e) : *e;
        if (!extent)
            continue;
        u.extent = *extent;
        drawn.push_back(std::move(u));
    }
    return drawn;
}

// Distributing needs three units since the two outermost stay put; aligning and centring work from
// one.
bool arrangeApplies(ArrangeCommand command, int units)
{
    return units >= (isDistribute(command) ? 3 : 1);
}

std::optional<std::vector<QPoint>> arrangeMoves(std::span<const Extent> units, ArrangeCommand command,
                                                const std::optional<Extent>& card)
{
    if (!arrangeApplies(command, int(units.size())))
        return std::nullopt;
    std::vector<QPoint> moves(units.size());
    if (isDistribute(command)) {
        const bool horizontal = command == ArrangeCommand::DistributeHorizontally;
        const std::vector<std::int32_t> along = distributed(units, horizontal);
        for (std::size_t i = 0; i < units.size(); ++i)
            moves[i] = horizontal ? QPoint(along[i], 0) : QPoint(0, along[i]);
        return moves;
    }
    Extent all = units.front();
    for (const Extent& e : units)
        all = all.united(e);
    if (needsCard(command)) {
        if (!card)
            return std::nullopt;
        // The selection moves as one piece: its layout is kept.
        const bool x = command != ArrangeCommand::CentreOnCardVertically;
        const bool y = command != ArrangeCommand::CentreOnCardHorizontally;
        // Example: a card 1000 wide has its middle at 500 and a selection from 100 to 300 has it
        // at 200, so every unit moves by +300 on x.
        const QPoint by(x ? wholeUnits(card->centreX() - all.centreX()) : 0,
                        y ? wholeUnits(card->centreY() - all.centreY()) : 0);
        std::fill(moves.begin(), moves.end(), by);
        return moves;
    }
    // One unit lines up with the card, several with the bounds they share.
    if (units.size() == 1) {
        if (!card)
            return std::nullopt;
        // A lone unit lines up with the card: AlignLeft then moves its left edge to 0, the card's
        // corner.
        all = *card;
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Extent& e = units[i];
        switch (command) {
        case ArrangeCommand::AlignLeft: moves[i] = {wholeUnits(all.left - e.left), 0}; break;
        case ArrangeCommand::AlignCentre: moves[i] = {wholeUnits(all.centreX() - e.centreX()), 0}; break;
        case ArrangeCommand::AlignRight: moves[i] = {wholeUnits(all.right - e.right), 0}; break;
        case ArrangeCommand::AlignTop: moves[i] = {0, wholeUnits(all.top - e.top)}; break;
        case ArrangeCommand::AlignMiddle: moves[i] = {0, wholeUnits(all.centreY() - e.centreY())}; break;
        case ArrangeCommand::AlignBottom: moves[i] = {0, wholeUnits(all.bottom - e.bottom)}; break;
        default: break;
        }
    }
    return moves;
}

} // namespace quillmark::editing
