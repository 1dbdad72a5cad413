#include "editing/PickGeometry.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmark::editing {

namespace {

double cross(QPointF o, QPointF a, QPointF b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

int sign(double v) { return (v > 0) - (v < 0); }

bool within(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

} // namespace

std::optional<double> footDistance(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0)
        return length(p.x() - a.x(), p.y() - a.y());
    const double t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2;
    const QPointF foot(a.x() + t * dx, a.y() + t * dy);
    // The foot is a whole-unit point like every position: one that rounds onto an end still
    // counts, so a click right beside an end of an edge is not lost to rounding.
    if (!within(document::roundHalfEven(foot.x()), a.x(), b.x()) || !within(document::roundHalfEven(foot.y()), a.y(), b.y()))
        return std::nullopt;
    return length(p.x() - foot.x(), p.y() - foot.y());
}

double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0);
    return length(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

double polylineDistance(QPointF p, const QPoint* points, std::size_t count)
{
    if (count == 0)
        return std::numeric_limits<double>::infinity();
    if (count == 1)
        return length(p.x() - points[0].x(), p.y() - points[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < count; ++i)
        best = std::min(best, segmentDistance(p, points[i - 1], points[i]));
    return best;
}

double boxDistance(QPointF p, const QPoint* points, std::size_t count)
{
    if (count == 0)
        return std::numeric_limits<double>::infinity();
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (std::size_t i = 1; i < count; ++i) {
        left = std::min<double>(left, points[i].x());
        right = std::max<double>(right, points[i].x());
        top = std::min<double>(top, points[i].y());
        bottom = std::max<double>(bottom, points[i].y());
    }
    const double dx = std::max({left - p.x(), 0.0, p.x() - right});
    const double dy = std::max({top - p.y(), 0.0, p.y() - bottom});
    return length(dx, dy);
}

namespace {

constexpr double kBezierTolerance = 0.05;
// A segment thousands of units long needs no finer chords than this to be hit or crossed where
// it is seen, and a curve from a damaged file cannot make a pick take seconds.
constexpr double kMaxPieces = 1024;

// Pieces that keep the chords of one segment within the tolerance: chords of n pieces stay
// within 3/4 · d / n² of the curve, d the larger second difference of the control points.
int bezierPieces(QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
    const double d = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
    return static_cast<int>(std::clamp(std::ceil(std::sqrt(0.75 * d / kBezierTolerance)), 1.0, kMaxPieces));
}

QPointF bezierAt(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

} // namespace

double bezierDistance(QPointF p, const QPoint* points, std::size_t count, double beyond)
{
    if (count == 0)
        return std::numeric_limits<double>::infinity();
    double best = length(p.x() - points[0].x(), p.y() - points[0].y());
    for (std::size_t i = 0; i + 3 < count; i += 3) {
        // A segment stays inside the box of its control points.
        if (boxDistance(p, points + i, 4) > std::min(best, beyond))
            continue;
        const QPointF p0 = points[i], p1 = points[i + 1], p2 = points[i + 2], p3 = points[i + 3];
        const int n = bezierPieces(p0, p1, p2, p3);
        QPointF previous = p0;
        for (int k = 1; k <= n; ++k) {
            const QPointF q = bezierAt(p0, p1, p2, p3, double(k) / n);
            best = std::min(best, segmentDistance(p, previous, q));
            previous = q;
        }
    }
    return best;
}

bool segmentsMeet(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b));
    const int d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    const auto onSegment = [](QPointF s, QPointF e, QPointF q) {
        return within(q.x(), s.x(), e.x()) && within(q.y(), s.y(), e.y());
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c))
        || (d4 == 0 && onSegment(a, b, d));
}

bool crossesSides(QPointF a, QPointF b, const UnitRect& r)
{
    const QPointF tl(r.left, r.top), tr(r.right, r.top), br(r.right, r.bottom), bl(r.left, r.bottom);
    return segmentsMeet(a, b, tl, tr) || segmentsMeet(a, b, tr, br) || segmentsMeet(a, b, br, bl)
        || segmentsMeet(a, b, bl, tl);
}

bool circleCrossesSides(QPointF c, double radius, const UnitRect& r)
{
    // The rim meets the boundary when the rectangle holds points both within and beyond the
    // radius: its nearest point no farther, its farthest corner no nearer.
    const double dx = std::max({r.left - c.x(), 0.0, c.x() - r.right});
    const double dy = std::max({r.top - c.y(), 0.0, c.y() - r.bottom});
    const double fx = std::max(std::fabs(c.x() - r.left), std::fabs(c.x() - r.right));
    const double fy = std::max(std::fabs(c.y() - r.top), std::fabs(c.y() - r.bottom));
    const double nearest = length(dx, dy), farthest = length(fx, fy);
    if (nearest > radius || farthest < radius)
        return false;
    // The circle lies wholly inside: no side is met.
    const bool inside = c.x() - radius > r.left && c.x() + radius < r.right && c.y() - radius > r.top
        && c.y() + radius < r.bottom;
    return !inside;
}

bool bezierCrossesSides(const QPoint* points, std::size_t count, const UnitRect& rect)
{
    for (std::size_t i = 0; i + 3 < count; i += 3) {
        const QPointF p0 = points[i], p1 = points[i + 1], p2 = points[i + 2], p3 = points[i + 3];
        const int n = bezierPieces(p0, p1, p2, p3);
        QPointF previous = p0;
        for (int k = 1; k <= n; ++k) {
            const QPointF q = bezierAt(p0, p1, p2, p3, double(k) / n);
            if (crossesSides(previous, q, rect))
                return true;
            previous = q;
        }
    }
    return false;
}

bool insideQuad(QPointF p, const std::array<QPointF, 4>& quad)
{
    // A quadrilateral without area (a text box of an empty line of no length) holds only the
    // points of its edges; the sign test below would take in the whole plane.
    const double area = cross(quad[0], quad[1], quad[2]) + cross(quad[0], quad[2], quad[3]);
    if (area == 0) {
        for (std::size_t i = 0; i < 4; ++i)
            if (segmentDistance(p, quad[i], quad[(i + 1) % 4]) == 0)
                return true;
        return false;
    }
    bool anyPositive = false, anyNegative = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const int s = sign(cross(quad[i], quad[(i + 1) % 4], p));
        anyPositive |= s > 0;
        anyNegative |= s < 0;
    }
    return !(anyPositive && anyNegative);
}

} // namespace quillmark::editing
