#include "render/Outline.h"

#include "document/itemList.h"
#include "render/Units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render {

using document::roundToInt;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAxisTolerance = 0.0001;

// roundToInt with the common case inline: the drawing routines round millions of coordinates.
inline std::int32_t roundPx(double v)
{
    if (!(v > -2147483647.0 && v < 2147483647.0))
        return roundToInt(v);   // beyond the range, and not a number
    const auto t = static_cast<double>(static_cast<std::int64_t>(v));
    const double f = t > v ? t - 1 : t;
    const double d = v - f;
    const double r = d < 0.5 ? f : d > 0.5 ? f + 1 : (std::fmod(f, 2.0) == 0 ? f : f + 1);
    return static_cast<std::int32_t>(r);
}

inline std::int32_t addPx(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = std::int64_t(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

QPoint offsetRounded(QPoint p, double dx, double dy)
{
    return {addPx(p.x(), roundPx(dx)), addPx(p.y(), roundPx(dy))};
}

std::int64_t patternTotal(const DashPattern& pattern)
{
    std::int64_t total = 0;
    for (std::int64_t v : pattern)
        total += v;
    return total;
}

} // namespace

namespace {

double distance(double px, double py, double qx, double qy)
{
    const float dx = static_cast<float>(qx - px);
    const float dy = static_cast<float>(qy - py);
    const float dx2 = dx * dx;
    const float dy2 = dy * dy;
    return std::sqrt(static_cast<double>(dx2) + static_cast<double>(dy2));
}

} // namespace

double pointDistance(QPoint p, QPoint q)
{
    return distance(p.x(), p.y(), q.x(), q.y());
}

QPoint pointAt(QPoint c, double r, double theta)
{
    return {addPx(c.x(), roundPx(r * std::cos(theta))), addPx(c.y(), -std::max(roundPx(r * std::sin(theta)), -INT32_MAX))};
}

double pointDirection(QPoint from, QPoint to)
{
    return document::direction(from.x(), from.y(), to.x(), to.y());
}

// --- lines ---------------------------------------------------------------------------------

DashPattern builtInDashPattern(std::int32_t pattern, std::int32_t u)
{
    const std::int64_t u64 = u;
    const std::int64_t two = u == 0 ? 2 : 2 * u64;     // 2u, read as 2 when u is 0
    const std::int64_t e = 2 * u64 > 2 ? 2 * u64 : 3;  // the gap of Center and Phantom
    switch (static_cast<LinePattern>(pattern)) {
    case LinePattern::Dot: return {std::max<std::int64_t>(u64, 1), std::max<std::int64_t>(2 * u64, 1)};
    case LinePattern::Dash: return {u == 0 ? 6 : 6 * u64, two};
    case LinePattern::Center: return {6 * u64, e, two, e};
    case LinePattern::Phantom: return {6 * u64, e, two, e, two, e};
    default: return {kSolidSegment, 0};
    }
}

DashPattern buildDashPattern(const document::itemRec_t& line, const document::itemList_t* design,
                             double zoom, const document::ScreenMetrics& metrics)
{
    const std::int32_t pattern = line.item.linePattern;
    if (pattern >= 1 && pattern <= 4) {
        const std::int32_t c = std::max(1, roundToInt(line.item.lineWeight * metrics.pixelsPerMmY()));
        return builtInDashPattern(pattern, roundToInt(c * zoom));
    }
    const DashPattern solid = builtInDashPattern(0, 0);
    if (pattern >= 0 || !design)
        return solid;
    const document::itemRec_t* custom = nullptr;
    for (const document::itemRec_t& r : *design)
        if (r.pattern.recordClass == document::recordClass::kLinePattern && r.pattern.kind == pattern) {
            custom = &r;
            break;
        }
    if (!custom)
        return solid;

    // The count and lengths come from a file: a count outside 1..12 is held to it, negative lengths
    // count as 0, and a pattern that would not advance draws solid instead of walking forever.
    const int count = std::clamp(custom->pattern.segmentCount, 0, 12);
    if (count == 0)
        return solid;
    const int slotCount = count % 2 == 1 && count < 12 ? count + 1 : count;
    DashPattern lengths;
    for (int i = 0; i < slotCount; ++i) {
        const double mm = custom->pattern.segmentMm[i];
        std::int64_t length = std::max(0, roundToInt(metrics.pixelsPerMmX() * (std::isfinite(mm) ? mm : 0.0)));
        if (zoom != 1.0)
            length = std::max(0, roundToInt(zoom * static_cast<double>(length)));
        lengths.push_back(length);
    }
    if (patternTotal(lengths) <= 0)
        return solid;
    return lengths;
}

SeenPattern patternAsSeen(const DashPattern& pattern)
{
    if (std::all_of(pattern.begin(), pattern.end(), [](std::int64_t v) { return v > 0; }))
        return {pattern, 0};
    const DashPattern solid = builtInDashPattern(0, 0);
    // The pattern as stretches of one kind: segments of no length are left out, so that what
    // stood either side of them becomes one stretch.
    struct Stretch
    {
        bool drawn;
        std::int64_t length;
    };
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] <= 0)
            continue;
        const bool drawn = i % 2 == 0;
        if (!stretches.empty() && stretches.back().drawn == drawn)
            stretches.back().length += pattern[i];
        else
            stretches.push_back({drawn, pattern[i]});
    }
    const bool anyDash = std::any_of(stretches.begin(), stretches.end(), [](const Stretch& t) { return t.drawn; });
    const bool anyGap = std::any_of(stretches.begin(), stretches.end(), [](const Stretch& t) { return !t.drawn; });
    // Nothing but dashes is a solid line. Nothing but gaps means every dash is finer than a
    // pixel: the eye sees a continuous line there, as it does for a pattern of nothing but
    // zeros, so it is drawn as one rather than left out.
    if (!anyDash || !anyGap)
        return {solid, 0};
    // The repeat starts with a whole dash: one whose stretch before it, round the repeat, is a
    // gap. A dash that ran over the end of the repeat joins the first one.
    const std::size_t n = stretches.size();
    std::size_t first = 0;
    std::int64_t before = 0;
    while (!(stretches[first].drawn && !stretches[(first + n - 1) % n].drawn)) {
        before += stretches[first].length;
        ++first;
    }
    SeenPattern seen;
    std::int64_t period = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const Stretch& t = stretches[(first + j) % n];
        const bool lastDrawn = seen.pattern.size() % 2 == 1;
        if (!seen.pattern.empty() && lastDrawn == t.drawn)
            seen.pattern.back() += t.length;
        else
            seen.pattern.push_back(t.length);
        period += t.length;
    }
    seen.phase = before == 0 ? 0 : before - period;
    return seen;
}

std::vector<Dash> walkDashes(QPoint start, QPoint end, double theta, const DashPattern& pattern,
                             const std::optional<QRect>& visible, std::int32_t reach, std::int64_t phase)
{
    std::vector<Dash> dashes;
    if (pattern.empty() || patternTotal(pattern) <= 0) {
        dashes.push_back({start, end});
        return dashes;
    }
    const double length = pointDistance(start, end);
    const std::int64_t period = patternTotal(pattern);
    const std::size_t n = pattern.size();
    phase = std::clamp<std::int64_t>(phase, 1 - period, 0);

    // Along the direction, only distances within [lo, hi] can reach the visible rectangle.
    double lo = -INFINITY, hi = INFINITY;
    if (visible) {
        const QRect v = visible->adjusted(-reach, -reach, reach, reach);
        const double cx = std::cos(theta), sy = std::sin(theta);
        lo = INFINITY;
        hi = -INFINITY;
        for (const QPoint corner : {v.topLeft(), v.topRight(), v.bottomLeft(), v.bottomRight()}) {
            const double t = (double(corner.x()) - start.x()) * cx - (double(corner.y()) - start.y()) * sy;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    }

    std::int64_t s = phase;
    // Whole pattern periods that end before the visible part are skipped; never so far that the
    // walk would have reached the end point in between, so the dash that ends on it stays.
    if (lo > 2.0 * period) {
        const double limit = std::min(lo, length) - 2.0 * period;
        if (limit > 0)
            s += static_cast<std::int64_t>(limit / period) * period;
    }
    QPoint q = s <= 0 ? start : pointAt(start, static_cast<double>(s), theta);
    std::size_t i = 0;
    for (;;) {
        const std::int64_t dashStart = s;
        s += pattern[i];
        i = (i + 1) % n;
        // A dash that began before the start and ends there is not on the line at all.
        if (!(s <= 0 && dashStart < 0)) {
            QPoint dashEnd = pointAt(start, static_cast<double>(s), theta);
            bool stop = false;
            if (pointDistance(start, dashEnd) >= length) {
                dashEnd = end;
                stop = true;
            }
            dashes.push_back({q, dashEnd});
            if (stop)
                break;
        }
        s += pattern[i];
        i = (i + 1) % n;
        q = s <= 0 ? start : pointAt(start, static_cast<double>(s), theta);
        if (s > 0 && pointDistance(start, q) >= length)
            break;
        if (static_cast<double>(s) > hi + period)
            break;   // everything further along lies beyond the visible part
    }
    return dashes;
}

bool isAxisDirection(double theta)
{
    for (const double axis : {0.0, kPi, kPi / 2, 3 * kPi / 2})
        if (std::abs(theta - axis) < kAxisTolerance)
            return true;
    return false;
}

namespace {

// The unit normal and direction of an axis direction as whole steps.
QPoint axisNormal(double theta)
{
    if (std::abs(theta - kPi) < kAxisTolerance)
        return {0, 1};
    if (std::abs(theta - kPi / 2) < kAxisTolerance)
        return {-1, 0};
    if (std::abs(theta - 3 * kPi / 2) < kAxisTolerance)
        return {1, 0};
    return {0, -1};
}

} // namespace

Quad dashRectangle(QPoint a, QPoint b, double theta, std::int32_t width)
{
    if (isAxisDirection(theta)) {
        // Whole steps along the normal, held within int32 like every other offset here.
        const QPoint n = axisNormal(theta);
        const double near = roundToInt(width / 2.0);
        const QPoint p0 = offsetRounded(a, n.x() * near, n.y() * near);
        const QPoint p1 = offsetRounded(b, n.x() * near, n.y() * near);
        return {p0, p1, offsetRounded(p1, -n.x() * double(width), -n.y() * double(width)),
                offsetRounded(p0, -n.x() * double(width), -n.y() * double(width))};
    }
    const double nx = std::cos(theta + kPi / 2);
    const double ny = -std::sin(theta + kPi / 2);
    const double h = width / 2.0;
    const QPoint p0 = offsetRounded(a, h * nx, h * ny);
    const QPoint p1 = offsetRounded(b, h * nx, h * ny);
    return {p0, p1, offsetRounded(p1, -width * nx, -width * ny), offsetRounded(p0, -width * nx, -width * ny)};
}

std::array<Quad, 4> edgeBands(const Quad& r, double theta, std::int32_t band)
{
    double nx, ny, dx, dy;
    if (isAxisDirection(theta)) {
        const QPoint n = axisNormal(theta);
        nx = n.x();
        ny = n.y();
        dx = -ny;   // the direction is the normal turned a quarter clockwise on screen
        dy = nx;
    } else {
        nx = std::cos(theta + kPi / 2);
        ny = -std::sin(theta + kPi / 2);
        dx = std::cos(theta);
        dy = -std::sin(theta);
    }
    const double o = band;
    return {{
        {r[0], r[1], offsetRounded(r[1], -o * nx, -o * ny), offsetRounded(r[0], -o * nx, -o * ny)},
        {r[3], r[2], offsetRounded(r[2], o * nx, o * ny), offsetRounded(r[3], o * nx, o * ny)},
        {r[0], offsetRounded(r[0], o * dx, o * dy), offsetRounded(r[3], o * dx, o * dy), r[3]},
        {r[1], offsetRounded(r[1], -o * dx, -o * dy), offsetRounded(r[2], -o * dx, -o * dy), r[2]},
    }};
}

// --- closed shapes -------------------------------------------------------------------------

std::array<QPoint, 13> bezierEllipse(QPoint c, QPoint a, QPoint b)
{
    const double phi = pointDirection(c, a);
    const double axis = pointDistance(c, a);
    const std::int32_t rx = roundToInt(axis);
    // Distance of b from its foot on the line c–a; with c and a on one spot the foot is c.
    double foot;
    if (a == c) {
        foot = pointDistance(c, b);
    } else {
        const double ax = double(a.x()) - c.x(), ay = double(a.y()) - c.y();
        const double bx = double(b.x()) - c.x(), by = double(b.y()) - c.y();
        foot = std::abs(ax * by - ay * bx) / std::sqrt(ax * ax + ay * ay);
    }
    const std::int32_t ry = roundToInt(foot);
    const std::int32_t kx = roundToInt(2.0 * rx * document::kDefaultCurveTension);
    const std::int32_t ky = roundToInt(2.0 * ry * document::kDefaultCurveTension);
    // The unrotated points in doubles, where they are exact: on a hostile file's shape they lie
    // beyond int32, and only the rotated ones come back into it.
    const double cx = c.x(), cy = c.y();
    const double unrotated[13][2] = {
        {cx - rx, cy}, {cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}, {cx + kx, cy - ry},
        {cx + rx, cy - ky}, {cx + rx, cy}, {cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry},
        {cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy},
    };
    std::array<QPoint, 13> p;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto [x, y] = unrotated[i];
        p[i] = pointAt(c, distance(cx, cy, x, y), document::direction(cx, cy, x, y) + phi);
    }
    return p;
}

std::vector<QPoint> regularPolygon(QPoint centre, QPoint first, std::int32_t sides)
{
    std::vector<QPoint> v;
    if (sides < 3 || sides > kMaxSides)
        return v;
    v.reserve(static_cast<std::size_t>(sides));
    const double r = pointDistance(centre, first);
    const double step = 2 * kPi / sides;
    double angle = pointDirection(centre, first);
    v.push_back(first);
    for (std::int32_t k = 1; k < sides; ++k) {
        angle += step;
        v.push_back(pointAt(centre, r, angle));
    }
    return v;
}

std::vector<QPoint> starPolygon(QPoint centre, QPoint inner, QPoint outer, std::int32_t spikes)
{
    std::vector<QPoint> v;
    if (spikes < 3 || spikes > kMaxSides)
        return v;
    const std::int32_t count = 2 * spikes;
    v.reserve(static_cast<std::size_t>(count));
    const double r2 = pointDistance(centre, inner);
    const double r3 = pointDistance(centre, outer);
    const double step = kPi / spikes;
    double angle = pointDirection(centre, inner);
    v.push_back(inner);
    for (std::int32_t k = 1; k < count; ++k) {
        angle += step;
        v.push_back(pointAt(centre, k % 2 == 1 ? r3 : r2, angle));
    }
    return v;
}

std::vector<QPoint> arcPoints(QPoint centre, QPoint s, QPoint e)
{
    const double a = pointDirection(centre, s);
    const double b = pointDirection(centre, e);
    const double r = pointDistance(centre, s);
    const double g = a > b ? b + 2 * kPi : b;
    double h = g - a;
    if (h > 2 * kPi)
        h -= 2 * kPi;
    const std::int32_t n = std::max(2, roundToInt(h / (kPi / 200)));
    const double step = h / (n - 1);
    std::vector<QPoint> points;
    points.reserve(static_cast<std::size_t>(n));
    points.push_back(s);
    // The points in between by turning the first one step by step: a product and a sum a point
    // instead of a sine and a cosine. Over the at most 400 steps, turned coordinates stay within
    // 2^-40·r (below 2^-24 for the radii turned) of those from the sines of their angles; a
    // coordinate closer than 10^-6 to halfway between two pixels takes the sines, so every point
    // is the one pointAt gives.
    const bool turned = std::isfinite(r) && r < 65536 && std::isfinite(a) && std::isfinite(step);
    const double turnCos = turned ? std::cos(step) : 0, turnSin = turned ? std::sin(step) : 0;
    double c = turned ? std::cos(a + step) : 0, sn = turned ? std::sin(a + step) : 0;
    const auto nearHalf = [](double v) {
        const double d = v - std::floor(v);
        return std::abs(d - 0.5) < 1e-6;
    };
    for (std::int32_t k = 1; k <= n - 2; ++k) {
        QPoint p;
        const double x = r * c, y = r * sn;
        if (turned && !nearHalf(x) && !nearHalf(y))
            p = {addPx(centre.x(), roundPx(x)), addPx(centre.y(), -roundPx(y))};
        else
            p = pointAt(centre, r, a + k * step);
        if (p != points.back())
            points.push_back(p);
        const double next = c * turnCos - sn * turnSin;
        sn = sn * turnCos + c * turnSin;
        c = next;
    }
    points.push_back(pointAt(centre, r, g));
    return points;
}

// --- curves --------------------------------------------------------------------------------

std::vector<QPoint> curveBezierPoints(const std::vector<CurveNode>& nodes, bool closed)
{
    std::vector<QPoint> seq;
    if (nodes.empty())
        return seq;
    seq.reserve(nodes.size() * 3 + 3);
    bool dangling = false;   // the sequence ends in control points that wait for an anchor
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i > 0 && seq[seq.size() - (dangling ? 3 : 1)] == nodes[i].anchor)
            continue;
        seq.push_back(nodes[i].anchor);
        dangling = false;
        if (i + 1 < nodes.size()) {
            seq.push_back(nodes[i].c1);
            seq.push_back(nodes[i].c2);
            dangling = true;
        }
    }
    // The last node repeated the anchor before it: its segment is empty, and the control points
    // left hanging would make the sequence no whole number of segments.
    if (dangling)
        seq.resize(seq.size() - 2);
    if (closed) {
        seq.push_back(nodes.back().c1);
        seq.push_back(nodes.back().c2);
        seq.push_back(nodes.front().anchor);
    }
    return seq;
}

void recomputeCurveControlPoints(std::vector<document::pointRec_t>& points, double tension,
                                 std::int32_t shapeState)
{
    const std::size_t n = points.size();
    if (n < 2)
        return;
    const bool closed = shapeState == 1 || shapeState == 2;
    const auto anchor = [&](std::size_t i) { return QPoint(points[i].x, points[i].y); };
    const double f = tension;

    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i + 1 == n))
            continue;
        const std::size_t prev = (i + n - 1) % n;
        const std::size_t next = (i + 1) % n;
        const QPoint p = anchor(i), a = anchor(prev), nx = anchor(next);
        const double da = pointDirection(p, a);
        const double db = pointDirection(p, nx);
        double turn = db - da;
        if (turn < 0)
            turn += 2 * kPi;
        const double m = da + turn / 2;
        const QPoint first = pointAt(p, f * pointDistance(p, nx), m + kPi / 2);
        const QPoint second = pointAt(p, f * pointDistance(a, p), m - kPi / 2);
        points[i].inX = first.x();
        points[i].inY = first.y();
        points[prev].outX = second.x();
        points[prev].outY = second.y();
    }
    if (!closed) {
        const QPoint a0 = anchor(0), a1 = anchor(1);
        const QPoint first = pointAt(a0, f * pointDistance(a0, a1), pointDirection(a0, a1));
        points[0].inX = first.x();
        points[0].inY = first.y();
        const QPoint last = anchor(n - 1), before = anchor(n - 2);
        const QPoint second = pointAt(last, f * pointDistance(last, before), pointDirection(last, before));
        points[n - 2].outX = second.x();
        points[n - 2].outY = second.y();
    }
}

} // namespace quillmark::render
