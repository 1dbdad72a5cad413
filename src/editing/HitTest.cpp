#include "editing/HitTest.h"

#include "document/itemList.h"
#include "editing/FontCellCache.h"
#include "editing/ItemOutline.h"
#include "editing/PickGeometry.h"
#include "editing/Selection.h"
#include "render/ItemIndex.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

constexpr double kWideLimit = 4.0e18;

std::int64_t wholeUnits(double v)
{
    if (!(v == v))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(document::roundHalfEven(v), -kWideLimit, kWideLimit));
}

// Whole-unit width of a weight in millimetres, as the width of a line at zoom 1. A weight that is
// no length at all (from a damaged file) gives no width rather than a stroke that covers
// everything.
std::int64_t weightUnits(double weightMm, const document::ScreenMetrics& metrics)
{
    const double units = weightMm * metrics.pixelsPerMmY();
    return std::isfinite(units) && units > 0 ? wholeUnits(units) : 0;
}

// Pen width at the zoom, halved toward zero.
std::int64_t halfPen(const itemRec_t& item, const PickContext& context)
{
    return render::penWidth(context.mapping.lengthScale(), item.item.lineWeight, context.metrics) / 2;
}

// Distance less half the width: a thick stroke is hit anywhere on it.
std::int64_t lessHalfWidth(double distance, std::int64_t width, bool clampAlways)
{
    std::int64_t d = wholeUnits(distance);
    if (width > 1 || clampAlways) {
        d -= width / 2;
        d = std::max<std::int64_t>(d, 1);
    }
    return d;
}

std::optional<std::int64_t> lineDistance(const itemRec_t& line, QPointF p, const PickContext& context)
{
    const document::itemBlock_t& b = line.item;
    const std::optional<double> foot = footDistance(p, QPointF(b.x1, b.y1), QPointF(b.x2, b.y2));
    if (!foot)
        return std::nullopt;
    return lessHalfWidth(*foot, weightUnits(b.lineWeight, context.metrics), false);
}

std::optional<std::int64_t> textDistance(const itemRec_t& text, QPointF p, QPoint imagePoint, const PickContext& context,
                                         FontCellCache& fonts)
{
    const document::itemBlock_t& b = text.item;
    const std::optional<double> foot = footDistance(p, QPointF(b.x1, b.y1), QPointF(b.x2, b.y2));
    if (!foot)
        return std::nullopt;
    // The box is measured in image pixels, with the font the text is drawn in at this zoom.
    if (insideQuad(imagePoint, textBoxCorners(text, context.mapping, context.metrics, fonts)))
        return 1;
    return wholeUnits(*foot);
}

std::optional<std::int64_t> edgesDistance(const itemRec_t& shape, QPointF p, const PickContext& context)
{
    // Straight from the point list: a pick visits every item, and most are far away.
    const std::vector<document::pointRec_t>& points = shape.points;
    const std::size_t first = shape.item.kind == kind::kPolygon || shape.item.kind == kind::kStar ? 1 : 0;
    if (points.size() < first + 2)
        return std::nullopt;
    const auto at = [&](std::size_t i) { return QPointF(points[i].x, points[i].y); };
    std::optional<double> best;
    const auto tryEdge = [&](std::size_t a, std::size_t b) {
        if (const std::optional<double> d = footDistance(p, at(a), at(b)); d && (!best || *d < *best))
            best = d;
    };
    for (std::size_t i = first + 1; i < points.size(); ++i)
        tryEdge(i - 1, i);
    if (hasClosingEdge(shape))
        tryEdge(points.size() - 1, first);
    if (!best)
        return std::nullopt;
    return lessHalfWidth(*best, weightUnits(shape.item.lineWeight, context.metrics), true);
}

// Whether the whole curve lies farther than `beyond` from p.
bool curveOutOfReach(const itemRec_t& curve, QPointF p, double beyond)
{
    const std::array<double, 4> box = curveBounds(curve);
    const double dx = std::max({box[0] - p.x(), 0.0, p.x() - box[2]});
    const double dy = std::max({box[1] - p.y(), 0.0, p.y() - box[3]});
    return length(dx, dy) > beyond;
}

std::optional<std::int64_t> curveDistance(const itemRec_t& curve, QPointF p, const PickContext& context, std::int64_t reach)
{
    const std::int64_t width = weightUnits(curve.item.lineWeight, context.metrics);
    const double beyond = double(reach) + double(std::max<std::int64_t>(width, 0) / 2) + 1;
    if (curveOutOfReach(curve, p, beyond))
        return std::nullopt;
    const CurvePath path = curvePath(curve);
    if (path.points.empty())
        return std::nullopt;
    const double d = path.straight ? segmentDistance(p, path.points[0], path.points[1])
                                   : bezierDistance(p, path.points.data(), path.points.size(), beyond);
    return lessHalfWidth(d, width, true);
}

std::int64_t lessHalfPen(double distance, std::int64_t half)
{
    return std::max<std::int64_t>(wholeUnits(distance) - half, 0);
}

std::optional<std::int64_t> circleDistance(const itemRec_t& circle, QPointF p, const PickContext& context)
{
    const std::optional<Round> round = circleOf(circle);
    if (!round)
        return std::nullopt;
    const double fromCentre = length(p.x() - round->centre.x(), p.y() - round->centre.y());
    return lessHalfPen(std::fabs(fromCentre - round->radius), halfPen(circle, context));
}

std::optional<std::int64_t> ellipseDistance(const itemRec_t& ellipse, QPointF p, const PickContext& context,
                                            std::int64_t reach)
{
    if (ellipse.points.size() < 3)
        return std::nullopt;
    const std::int64_t half = halfPen(ellipse, context);
    // Every point of the Bézier outline lies within √(a² + w²) of the centre, a and w the
    // distances of the axis end and the width point: the outline costs thirteen turns to build.
    const document::pointRec_t& c = ellipse.points[0];
    const double a = length(double(ellipse.points[1].x) - c.x, double(ellipse.points[1].y) - c.y);
    const double w = length(double(ellipse.points[2].x) - c.x, double(ellipse.points[2].y) - c.y);
    if (length(p.x() - c.x, p.y() - c.y) - length(a, w) > double(reach) + double(half) + 3)
        return std::nullopt;
    const std::optional<std::array<QPoint, 13>> path = ellipsePath(ellipse);
    if (!path)
        return std::nullopt;
    return lessHalfPen(bezierDistance(p, path->data(), path->size(), double(reach) + double(half) + 1), half);
}

std::optional<std::int64_t> arcDistance(const itemRec_t& item, QPointF p, const PickContext& context, std::int64_t reach)
{
    if (item.points.size() < 3)
        return std::nullopt;
    const std::int64_t half = halfPen(item, context);
    // Flattening costs up to 400 sines: not for arcs whose whole circle lies out of reach.
    const document::pointRec_t& c = item.points[0];
    const document::pointRec_t& s = item.points[1];
    const double radius = length(double(s.x) - c.x, double(s.y) - c.y);
    const double fromCentre = length(p.x() - c.x, p.y() - c.y);
    if (fromCentre - radius > double(reach) + double(half) + 2)
        return std::nullopt;
    const std::vector<QPoint> path = arcPath(item);
    return lessHalfPen(polylineDistance(p, path.data(), path.size()), half);
}

// A picture hides what lies under it: a click anywhere inside picks it, at distance 1 there as
// a text inside its box, so that an item drawn over the picture and as near still wins by its
// place in the stack.
std::optional<std::int64_t> clipDistance(const itemRec_t& clip, QPointF p)
{
    if (isRoundClip(clip)) {
        const Round round = roundClipOf(clip);
        const double fromCentre = length(p.x() - round.centre.x(), p.y() - round.centre.y());
        const std::int64_t d = wholeUnits(std::fabs(fromCentre - round.radius));
        return fromCentre <= round.radius ? std::min<std::int64_t>(d, 1) : d;
    }
    const std::array<QPoint, 4> corners = clipCorners(clip);
    std::optional<double> best;
    for (std::size_t i = 0; i < 4; ++i)
        if (const std::optional<double> d = footDistance(p, corners[i], corners[(i + 1) % 4]); d && (!best || *d < *best))
            best = d;
    if (insideQuad(p, {QPointF(corners[0]), QPointF(corners[1]), QPointF(corners[2]), QPointF(corners[3])}))
        return best ? std::min<std::int64_t>(wholeUnits(*best), 1) : 1;
    if (!best)
        return std::nullopt;
    return wholeUnits(*best);
}

// A barcode is hit anywhere in its box, where the whole of it is ink or background; outside,
// by the distance to the box.
std::optional<std::int64_t> barcodeDistance(const itemRec_t& barcode, QPointF p)
{
    const document::itemBlock_t& b = barcode.item;
    const double left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
    const double top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
    const double dx = std::max({left - p.x(), 0.0, p.x() - right}), dy = std::max({top - p.y(), 0.0, p.y() - bottom});
    return wholeUnits(std::hypot(dx, dy));
}

// --- Cheap floors under the distance, so that a pick measures few outlines exactly ----------

// Coordinates up to this size never reach the int32 clamp of the drawing routines, so their
// outlines lie where the geometry below says.
constexpr double kModest = double(1 << 28);

bool modest(const document::pointRec_t& q) { return std::fabs(double(q.x)) <= kModest && std::fabs(double(q.y)) <= kModest; }

// How far the outline of an ellipse of semi-axes 1 strays from the unit circle: its four Bézier
// segments, taken densely, widened well beyond what the sampling can miss.
struct Band
{
    double inner = 1, outer = 1;
};

const Band& bezierCircleBand()
{
    static const Band band = [] {
        const double k = 2 * document::kDefaultCurveTension;
        Band b{INFINITY, 0};
        constexpr int kSteps = 4096;
        for (int i = 0; i <= kSteps; ++i) {
            const double t = double(i) / kSteps, u = 1 - t;
            const double w1 = 3 * u * u * t, w2 = 3 * u * t * t;
            const double x = u * u * u + w1 + w2 * k, y = w1 * k + w2 + t * t * t;
            const double rho = length(x, y);
            b.inner = std::min(b.inner, rho);
            b.outer = std::max(b.outer, rho);
        }
        b.inner -= 1e-3;
        b.outer += 1e-3;
        return b;
    }();
    return band;
}

// A distance from p to the ellipse's outline in canvas units that the measured one never
// undercuts, or 0. Its outline is an affine image of the Bézier circle, so it lies between the
// ellipses of the band's radii, apart from the whole-unit rounding of its control points (under
// 0.71 for the turned points and 0.32 for the rounded tangent lengths) and the chords of its
// flattening (0.05). Outside a convex shape holding a disc of radius m about its centre, a point
// at scale s of it lies at least (s − 1)·m from it, and inside at least (1 − s)·m.
double ellipseFloor(const itemRec_t& ellipse, QPointF p)
{
    const document::pointRec_t& c = ellipse.points[0];
    const document::pointRec_t& a = ellipse.points[1];
    const document::pointRec_t& w = ellipse.points[2];
    if (!modest(c) || !modest(a) || !modest(w))
        return 0;
    const double ax = double(a.x) - c.x, ay = double(a.y) - c.y;
    const double axis = length(ax, ay);
    if (axis == 0)
        return 0;
    const double rx = document::roundToInt(axis);
    const double ry = document::roundToInt(std::fabs(ax * (double(w.y) - c.y) - ay * (double(w.x) - c.x)) / axis);
    const double m = std::min(rx, ry);
    if (!(m > 0))
        return 0;
    // The pointer in the frame of the first axis; the band is symmetric, so signs do not matter.
    const double px = p.x() - c.x, py = p.y() - c.y;
    const double along = (px * ax + py * ay) / axis, across = (px * ay - py * ax) / axis;
    const double scale = length(along / rx, across / ry);
    const Band& band = bezierCircleBand();
    const double apart = std::max({(scale - band.outer) * m, (band.inner - scale) * m, 0.0});
    return apart - 1.25;
}

// The same for an arc or pie: its flattened points are points of its circle rounded to whole
// units (0.71 off at most), at most 2.5 × 0.9° apart, so its chords keep within the circle's
// radius and dip under it by at most the sag of such a chord. A pie adds its two radii.
double arcFloor(const itemRec_t& item, QPointF p)
{
    const document::pointRec_t& c = item.points[0];
    const document::pointRec_t& s = item.points[1];
    const document::pointRec_t& e = item.points[2];
    if (!modest(c) || !modest(s) || !modest(e))
        return 0;
    constexpr double kOff = 0.75;
    constexpr double kSag = 0.9998;   // below cos(1.25 × 0.9°)
    const double radius = length(double(s.x) - c.x, double(s.y) - c.y);
    const double fromCentre = length(p.x() - c.x, p.y() - c.y);
    double floor = std::max({fromCentre - radius - kOff, radius * kSag - kOff - fromCentre, 0.0});
    if (item.item.kind == kind::kPie) {
        const QPointF centre(c.x, c.y);
        const double ex = double(e.x) - c.x, ey = double(e.y) - c.y;
        const double toEnd = length(ex, ey);
        // The end point is drawn on the circle toward e (to the right when e is the centre).
        const QPointF end = toEnd > 0 ? centre + QPointF(ex, ey) * (radius / toEnd) : centre + QPointF(radius, 0);
        floor = std::min({floor, segmentDistance(p, centre, QPointF(s.x, s.y)), segmentDistance(p, centre, end) - kOff});
    }
    return floor;
}

// The box of a curve's points holds every chord of its flattening.
double curveFloor(const itemRec_t& curve, QPointF p)
{
    const std::array<double, 4> box = curveBounds(curve);
    const double dx = std::max({box[0] - p.x(), 0.0, p.x() - box[2]});
    const double dy = std::max({box[1] - p.y(), 0.0, p.y() - box[3]});
    return length(dx, dy);
}

// A measured distance to a straight edge may fall short of the edge by the rounding that lets a
// foot just beside an end count.
constexpr double kFootSlack = 0.75;

// The distance from p to the axis-aligned box, 0 inside.
double toBox(QPointF p, double left, double top, double right, double bottom)
{
    const double dx = std::max({left - p.x(), 0.0, p.x() - right}), dy = std::max({top - p.y(), 0.0, p.y() - bottom});
    return length(dx, dy);
}

// Straight edges keep inside the box of their vertices.
double edgesFloor(const itemRec_t& shape, QPointF p)
{
    const std::vector<document::pointRec_t>& points = shape.points;
    const std::size_t first = shape.item.kind == kind::kPolygon || shape.item.kind == kind::kStar ? 1 : 0;
    if (points.size() <= first)
        return 0;
    double left = points[first].x, right = left, top = points[first].y, bottom = top;
    for (std::size_t i = first + 1; i < points.size(); ++i) {
        left = std::min<double>(left, points[i].x);
        right = std::max<double>(right, points[i].x);
        top = std::min<double>(top, points[i].y);
        bottom = std::max<double>(bottom, points[i].y);
    }
    const double dx = std::max({left - p.x(), 0.0, p.x() - right}), dy = std::max({top - p.y(), 0.0, p.y() - bottom});
    return length(dx, dy) - kFootSlack;
}

// A rectangular clip without building its frame: 0 inside, where it is hit, and outside the
// distance to its box, or for a turned clip with the pointer turned back about the same centre,
// the frame's corners being rounded to whole units.
double rectClipFloor(const itemRec_t& clip, QPointF p)
{
    const document::itemBlock_t& b = clip.item;
    if (!isRotatedClip(clip))
        return toBox(p, b.minX, b.minY, b.maxX, b.maxY) - kFootSlack;
    const double cx = double((std::int64_t(b.x1) + b.x2) / 2), cy = double((std::int64_t(b.y1) + b.y2) / 2);
    if (std::fabs(cx) > kModest || std::fabs(cy) > kModest || std::fabs(double(b.x1) - b.x2) > kModest
        || std::fabs(double(b.y1) - b.y2) > kModest)
        return 0;
    const double cosine = std::cos(b.clipRotation), sine = std::sin(b.clipRotation);
    const double dx = p.x() - cx, dy = p.y() - cy;
    const QPointF back(cx + dx * cosine - dy * sine, cy + dx * sine + dy * cosine);
    return toBox(back, std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2))
        - kFootSlack - 0.75;
}

// What pickDistance would say of an item, or a floor under it when saying it exactly costs an
// outline built and flattened.
struct Estimate
{
    std::optional<std::int64_t> distance;   // the exact answer, or a floor under it
    bool exact = true;
};

Estimate estimate(const itemRec_t& item, QPoint canvasPoint, QPoint imagePoint, const PickContext& context,
                  FontCellCache& fonts)
{
    const QPointF p = canvasPoint;
    if (hasStraightEdges(item.item.kind))
        return {std::max<std::int64_t>(wholeUnits(edgesFloor(item, p)) - weightUnits(item.item.lineWeight, context.metrics) / 2, 1),
                false};
    switch (item.item.kind) {
    case kind::kPictureClip:
        if (isRoundClip(item))
            break;
        return {std::max<std::int64_t>(wholeUnits(rectClipFloor(item, p)), 0), false};
    case kind::kCurve: {
        const std::int64_t width = weightUnits(item.item.lineWeight, context.metrics);
        return {std::max<std::int64_t>(wholeUnits(curveFloor(item, p)) - std::max<std::int64_t>(width, 0) / 2, 1), false};
    }
    case kind::kEllipse:
        if (item.points.size() < 3)
            return {std::nullopt, true};
        return {std::max<std::int64_t>(wholeUnits(ellipseFloor(item, p)) - halfPen(item, context), 0), false};
    case kind::kPie:
    case kind::kArc:
        if (item.points.size() < 3)
            return {std::nullopt, true};
        return {std::max<std::int64_t>(wholeUnits(arcFloor(item, p)) - halfPen(item, context), 0), false};
    default:
        break;
    }
    return {pickDistance(item, canvasPoint, imagePoint, context, fonts), true};
}

} // namespace

std::optional<std::int64_t> pickDistance(const itemRec_t& item, QPoint canvasPoint, QPoint imagePoint,
                                         const PickContext& context, FontCellCache& fonts, std::int64_t reach)
{
    const QPointF p = canvasPoint;
    const std::int32_t k = item.item.kind;
    if (hasStraightEdges(k))
        return edgesDistance(item, p, context);
    switch (k) {
    case kind::kLine: return lineDistance(item, p, context);
    case kind::kText: return textDistance(item, p, imagePoint, context, fonts);
    case kind::kCurve: return curveDistance(item, p, context, reach);
    case kind::kCircle: return circleDistance(item, p, context);
    case kind::kEllipse: return ellipseDistance(item, p, context, reach);
    case kind::kPie:
    case kind::kArc: return arcDistance(item, p, context, reach);
    case kind::kPictureClip: return clipDistance(item, p);
    case kind::kBarcode: return barcodeDistance(item, p);
    default: return std::nullopt;   // group records and anything without an outline
    }
}

namespace {

template <class Records>
itemRec_t* nearest(const Records& records, QPoint canvasPoint, QPoint imagePoint, const PickContext& context,
                   FontCellCache& fonts)
{
    itemRec_t* picked = nullptr;
    std::int64_t best = kPickTolerance;
    std::int64_t tie = 0;
    for (itemRec_t& r : records) {
        if (!isSelectable(r))
            continue;
        const std::optional<std::int64_t> d = pickDistance(r, canvasPoint, imagePoint, context, fonts, best);
        if (!d)
            continue;
        // An item at the best distance so far wins when it lies above the one found.
        if (*d < best || (*d == best && r.item.stackOrder > tie)) {
            picked = &r;
            best = *d;
            tie = r.item.stackOrder;
        }
    }
    return picked;
}

// The item nearest to the point of the few found near it: the same as nearest() over them in
// list order, but most kinds are first held against a floor under their distance and measured
// exactly only when that floor does not already lose, nearest floors first, so that the best
// distance falls early and turns the rest away.
itemRec_t* nearestOf(const std::vector<itemRec_t*>& records, QPoint canvasPoint, QPoint imagePoint,
                     const PickContext& context, FontCellCache& fonts, const render::ItemIndex& index)
{
    struct Candidate
    {
        std::int64_t distance;
        itemRec_t* record;
        bool exact;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(records.size());
    for (itemRec_t* r : records) {
        if (!isSelectable(*r))
            continue;
        const Estimate e = estimate(*r, canvasPoint, imagePoint, context, fonts);
        if (e.distance && *e.distance <= kPickTolerance)
            candidates.push_back({*e.distance, r, e.exact});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    itemRec_t* picked = nullptr;
    std::int64_t best = kPickTolerance;
    for (const Candidate& c : candidates) {
        if (c.distance > best)
            break;
        std::int64_t d = c.distance;
        if (!c.exact) {
            const std::optional<std::int64_t> measured = pickDistance(*c.record, canvasPoint, imagePoint, context, fonts, best);
            if (!measured)
                continue;
            d = *measured;
        }
        // As in list order: nearer wins, then higher in the stack, then earlier in the list.
        const std::int32_t stack = c.record->item.stackOrder;
        bool wins = d < best;
        if (d == best)
            wins = !picked ? stack > 0
                           : stack > picked->item.stackOrder
                    || (stack == picked->item.stackOrder && index.listPosition(*c.record) < index.listPosition(*picked));
        if (wins) {
            picked = c.record;
            best = d;
        }
    }
    return picked;
}

} // namespace

itemRec_t* pickItem(const document::itemList_t& list, QPoint imagePoint, const PickContext& context)
{
    FontCellCache localFonts;
    FontCellCache& fonts = context.fonts ? *context.fonts : localFonts;
    const QPoint canvasPoint = context.mapping.fromCanvas(imagePoint.x(), imagePoint.y());
    if (!context.index)
        return nearest(list, canvasPoint, imagePoint, context, fonts);
    // Nothing farther than the tolerance from its outline is picked, and an item's extent holds
    // its outline with its pen; the rest is the rounding of pixels at this zoom.
    const double z = context.mapping.lengthScale() > 0 ? context.mapping.lengthScale() : 1.0;
    const std::int64_t reach = kPickTolerance + static_cast<std::int64_t>(std::ceil(24 / z)) + 2;
    const render::UnitBox box = render::UnitBox{canvasPoint.x(), canvasPoint.y(), canvasPoint.x(), canvasPoint.y()}.grown(reach);
    const std::vector<itemRec_t*> near = context.index->nearAnyOrder(box);
    itemRec_t* picked = nearestOf(near, canvasPoint, imagePoint, context, fonts, *context.index);
    if (render::ItemIndex::verify && picked != nearest(list, canvasPoint, imagePoint, context, fonts))
        qFatal("pickItem: the index missed the item under the pointer");
    return picked;
}

itemRec_t* clipAt(const document::itemList_t& list, QPoint canvasPoint)
{
    itemRec_t* top = nullptr;
    for (const itemRec_t& r : list) {
        if (r.item.kind != kind::kPictureClip || !r.isLive())
            continue;
        const document::itemBlock_t& b = r.item;
        bool inside = false;
        if (isRotatedClip(r)) {
            const std::array<QPoint, 4> corners = clipCorners(r);
            inside = QPolygon({corners[0], corners[1], corners[2], corners[3]}).containsPoint(canvasPoint, Qt::OddEvenFill);
        } else if (document::isRoundClip(r)) {
            const Round circle = roundClipOf(r);
            inside = std::abs(canvasPoint.x() - circle.centre.x()) <= circle.radius
                && std::abs(canvasPoint.y() - circle.centre.y()) <= circle.radius;
        } else {
            inside = canvasPoint.x() >= std::min(b.x1, b.x2) && canvasPoint.x() <= std::max(b.x1, b.x2)
                && canvasPoint.y() >= std::min(b.y1, b.y2) && canvasPoint.y() <= std::max(b.y1, b.y2);
        }
        if (inside && (!top || b.stackOrder > top->item.stackOrder))
            top = const_cast<itemRec_t*>(&r);
    }
    return top;
}

} // namespace quillmark::editing
