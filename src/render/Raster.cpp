#include "render/Raster.h"

#include "document/Geometry.h"
#include "render/FastFloor.h"
#include "render/PolygonFill.h"
#include "render/Units.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace quillmark::render {

namespace {

// One-pixel solid lines straight into the bitmap, as the platform draws them: every pixel of a
// segment but its last, so that a polyline's segments meet without overlap, a dash of one pixel
// is one pixel and a segment of no length draws nothing. Qt's cosmetic stroker costs several
// microseconds per call, which with thousands of outlines was most of a repaint.
class ThinLines
{
public:
    // Only pixels inside `bounds` (on the bitmap) are written.
    ThinLines(uchar* bits, qsizetype bytesPerLine, QRect bounds, QRgb color)
        : m_bits(bits), m_stride(bytesPerLine), m_bounds(bounds), m_color(color | 0xFF000000u)
    {
    }

    void segment(QPoint a, QPoint b)
    {
        const std::int64_t dx = std::int64_t(b.x()) - a.x(), dy = std::int64_t(b.y()) - a.y();
        const QRect& c = m_bounds;
        if (std::abs(dx) >= std::abs(dy))
            run(a.x(), a.y(), dx, dy, c.left(), c.right(), c.top(), c.bottom(), false);
        else
            run(a.y(), a.x(), dy, dx, c.top(), c.bottom(), c.left(), c.right(), true);
    }

private:
    // Steps along the major axis from `major0` by `dMajor` (excluding the end), placing the minor
    // coordinate by Bresenham's rounding. Only the steps within the bounds are taken, so a
    // segment of any length costs at most one bitmap side.
    void run(std::int64_t major0, std::int64_t minor0, std::int64_t dMajor, std::int64_t dMinor,
             std::int64_t majorMin, std::int64_t majorMax, std::int64_t minorMin, std::int64_t minorMax, bool swapped)
    {
        const std::int64_t steps = std::abs(dMajor);
        if (steps == 0)
            return;
        const std::int64_t sMajor = dMajor > 0 ? 1 : -1, sMinor = dMinor > 0 ? 1 : -1;
        const std::int64_t aMinor = std::abs(dMinor);
        // Steps i with majorMin ≤ major0 + sMajor · i ≤ majorMax.
        std::int64_t first = sMajor > 0 ? majorMin - major0 : major0 - majorMax;
        std::int64_t last = sMajor > 0 ? majorMax - major0 : major0 - majorMin;
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, steps - 1);
        if (first > last)
            return;
        // The minor offset of step i is (2·i·aMinor + steps) / (2·steps), rounded down. Segments
        // reach across the whole int32 range, so the first product needs 128 bits; after it the
        // quotient and remainder step on by 2·aMinor ≤ 2·steps, at most one carry a step.
        const std::int64_t divisor = 2 * steps, stepBy = 2 * aMinor;
        std::int64_t offset, remainder;
        if (first < (std::int64_t(1) << 30) && aMinor < (std::int64_t(1) << 31)) {
            // Within a bitmap's reach the product fits in 64 bits, and the division is cheaper.
            const std::int64_t start = 2 * first * aMinor + steps;
            offset = start / divisor;
            remainder = start % divisor;
        } else {
            const __int128 start = __int128(2) * first * aMinor + steps;
            offset = static_cast<std::int64_t>(start / divisor);
            remainder = static_cast<std::int64_t>(start % divisor);
        }
        for (std::int64_t i = first; i <= last; ++i) {
            const std::int64_t major = major0 + sMajor * i;
            const std::int64_t minor = minor0 + sMinor * offset;
            if (minor >= minorMin && minor <= minorMax) {
                const std::int64_t x = swapped ? minor : major, y = swapped ? major : minor;
                reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x] = m_color;
            }
            remainder += stepBy;
            if (remainder >= divisor) {
                remainder -= divisor;
                ++offset;
            }
        }
    }

    uchar* m_bits;
    qsizetype m_stride;
    QRect m_bounds;
    QRgb m_color;
};

QPoint rounded(QPointF q)
{
    return QPoint(document::roundToInt(q.x()), document::roundToInt(q.y()));
}

bool disjoint(const QPointF* p, std::size_t count, const QRectF& box)
{
    double left = p[0].x(), right = left, top = p[0].y(), bottom = top;
    for (std::size_t i = 1; i < count; ++i) {
        left = std::min(left, p[i].x());
        right = std::max(right, p[i].x());
        top = std::min(top, p[i].y());
        bottom = std::max(bottom, p[i].y());
    }
    return right < box.left() || left > box.right() || bottom < box.top() || top > box.bottom();
}

// The control points of the part t0..t1 of a cubic, by its blossom: f(t0,t0,t0), f(t0,t0,t1),
// f(t0,t1,t1), f(t1,t1,t1).
std::array<QPointF, 4> cubicPart(const QPointF* p, double t0, double t1)
{
    const auto blossom = [p](double a, double b, double c) {
        const QPointF q0 = (1 - a) * p[0] + a * p[1], q1 = (1 - a) * p[1] + a * p[2], q2 = (1 - a) * p[2] + a * p[3];
        const QPointF r0 = (1 - b) * q0 + b * q1, r1 = (1 - b) * q1 + b * q2;
        return (1 - c) * r0 + c * r1;
    };
    return {blossom(t0, t0, t0), blossom(t0, t0, t1), blossom(t0, t1, t1), blossom(t1, t1, t1)};
}

// Cubic Bézier segments (start, then three points each) as integer points, each segment cut into
// n pieces of equal parameter steps, as many as keep it within a quarter pixel of the curve (from
// the size of its second differences), repeats left out. A one-pixel outline is no finer than
// that. With a `cull` rectangle, a run of pieces whose control points all lie outside it is its
// chord: the pieces and the chord all stay within those points' hull, so neither the fill nor the
// outline changes inside the rectangle, and a segment that only passes by costs a few points
// instead of thousands. The points that remain are the same as without it.
template <class Sink>
void flattenBezier(const QPointF* p, std::size_t count, const QRectF* cull, Sink&& add)
{
    constexpr double kTolerance = 0.25;
    add(rounded(p[0]));
    for (std::size_t i = 0; i + 3 < count; i += 3) {
        const QPointF p0 = p[i], p1 = p[i + 1], p2 = p[i + 2], p3 = p[i + 3];
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double d = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * d / kTolerance))), 1, 4096);
        const auto at = [&](int k) {
            const double t = double(k) / n, u = 1 - t;
            return rounded(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        };
        if (!cull) {
            for (int k = 1; k <= n; ++k)
                add(at(k));
            continue;
        }
        // Pieces first..last, halved until a run lies outside or is one piece.
        const auto pieces = [&](const auto& self, int first, int last) -> void {
            if (first < last && !disjoint(cubicPart(p + i, double(first - 1) / n, double(last) / n).data(), 4, *cull)) {
                const int middle = (first + last) / 2;
                self(self, first, middle);
                self(self, middle + 1, last);
                return;
            }
            add(at(last));
        };
        pieces(pieces, 1, n);
    }
}

// Collects flattened points, repeats left out.
struct PointList
{
    std::vector<QPoint>& out;
    void operator()(QPoint q)
    {
        if (out.empty() || out.back() != q)
            out.push_back(q);
    }
};

} // namespace

std::array<QPointF, 13> ellipseBeziers(QPoint corner, QPoint opposite)
{
    constexpr double k = 0.5522847498307936;   // handle length of a quarter circle
    const double left = std::min(corner.x(), opposite.x()), top = std::min(corner.y(), opposite.y());
    const double right = std::max<double>(left, std::max(corner.x(), opposite.x()) - 1.0);
    const double bottom = std::max<double>(top, std::max(corner.y(), opposite.y()) - 1.0);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    return {{
        {cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + k * rx, cy - ry}, {cx, cy - ry}, {cx - k * rx, cy - ry},
        {cx - rx, cy - k * ry}, {cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - k * rx, cy + ry}, {cx, cy + ry},
        {cx + k * rx, cy + ry}, {cx + rx, cy + k * ry}, {cx + rx, cy},
    }};
}

namespace {

// The outline of a primitive as the integer points it is stroked through, and whether it closes
// back to its start. Curves become the polylines the platform flattens them to; with `cull`, runs
// of them that lie wholly outside it are chords (see flattenBezier).
struct Outline
{
    std::vector<QPoint> flattened;
    const std::vector<QPoint>* points = nullptr;
    bool closed = false;

    Outline(const Primitive& p, const QRectF* cull)
        : points(&p.points), closed(p.form == Primitive::Form::Polygon)
    {
        switch (p.form) {
        case Primitive::Form::Ellipse: {
            closed = true;
            if (p.points.size() < 2) {
                points = &flattened;   // nothing to draw
                break;
            }
            const std::array<QPointF, 13> beziers = ellipseBeziers(p.points[0], p.points[1]);
            flattenBezier(beziers.data(), beziers.size(), cull, PointList{flattened});
            points = &flattened;
            break;
        }
        case Primitive::Form::Bezier:
        case Primitive::Form::ClosedBezier: {
            const std::vector<QPointF> controls(p.points.begin(), p.points.end());
            flattened.reserve(controls.size() * 4);
            flattenBezier(controls.data(), controls.size(), cull, PointList{flattened});
            points = &flattened;
            closed = p.form == Primitive::Form::ClosedBezier;
            break;
        }
        default:
            break;
        }
    }
};

// Sutherland and Hodgman's clipping to a rectangle, one point at a time, so that only what lies
// inside is ever kept. Each side in turn replaces the parts of the outline beyond it by a run
// along it: inside the rectangle the odd-even fill stays as it was, and the rectangle lies a pen's
// reach beyond the bitmap, so that a pen on those runs stays out of sight. The points made on the
// sides are not rounded: the edges through them are the very edges they cut. (Cut close to the
// bitmap, those edges also start near it, which Qt's fill steps along more exactly than from far
// away.)
class RectClipper
{
public:
    RectClipper(const QRectF& box, std::vector<QPointF>& out)
        : m_box(box), m_out(out)
    {
    }

    void add(QPointF p) { feed(0, p); }

    // Closes the outline side by side: each side's closing edge feeds the sides after it.
    void finish(bool closed)
    {
        for (int side = 0; side < 4; ++side) {
            const Side& s = m_sides[side];
            if (closed && s.started && s.lastInside != s.firstInside)
                feed(side + 1, crossing(side, s.last, s.first));
        }
    }

private:
    struct Side
    {
        bool started = false;
        QPointF first, last;
        bool firstInside = false, lastInside = false;
    };

    double edge(int side) const
    {
        switch (side) {
        case 0: return m_box.left();
        case 1: return m_box.right();
        case 2: return m_box.top();
        default: return m_box.bottom();
        }
    }

    bool inside(int side, QPointF p) const
    {
        switch (side) {
        case 0: return p.x() >= m_box.left();
        case 1: return p.x() <= m_box.right();
        case 2: return p.y() >= m_box.top();
        default: return p.y() <= m_box.bottom();
        }
    }

    // Where a→b meets the line of a side; a and b lie on opposite sides of it.
    QPointF crossing(int side, QPointF a, QPointF b) const
    {
        const double e = edge(side);
        if (side < 2)
            return QPointF(e, a.y() + (e - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
        return QPointF(a.x() + (e - a.y()) / (b.y() - a.y()) * (b.x() - a.x()), e);
    }

    void feed(int side, QPointF p)
    {
        if (side == 4) {
            if (m_out.empty() || m_out.back() != p)
                m_out.push_back(p);
            return;
        }
        Side& s = m_sides[side];
        const bool in = inside(side, p);
        if (!s.started) {
            s.started = true;
            s.first = p;
            s.firstInside = in;
        } else if (in != s.lastInside) {
            feed(side + 1, crossing(side, s.last, p));
        }
        if (in)
            feed(side + 1, p);
        s.last = p;
        s.lastInside = in;
    }

    QRectF m_box;
    std::vector<QPointF>& m_out;
    Side m_sides[4];
};

std::vector<QPointF> clippedToBox(const Outline& outline, const QRectF& box)
{
    std::vector<QPointF> out;
    RectClipper clip(box, out);
    for (const QPoint& q : *outline.points)
        clip.add(q);
    clip.finish(outline.closed);
    return out;
}

} // namespace

std::vector<QPointF> cutOutline(const Primitive& p, const QRectF& box)
{
    return clippedToBox(Outline(p, &box), box);
}

namespace {

// Sampling a hair below and right of each pixel centre breaks the ties of even widths the
// platform's way: a 2-pixel pen on a row covers that row and the one above.
constexpr double kNudge = 1.0 / 1024;

// The rows of a round pen's disc about a pixel corner, as WideLines works them out for the disc
// alone: for row k below the centre, the first and last column covered, relative to it. A pixel
// centre never falls within 2^-27 of the edge of such a disc (the nudge keeps it off), far more
// than the rounding of coordinates below 2^20 moves it, so the table's columns are the sums'.
class DiscRows
{
public:
    static constexpr std::int32_t kMostWidth = 256;

    explicit DiscRows(double r)
        : m_reach(static_cast<int>(r) + 2)
    {
        m_rows.resize(std::size_t(2 * m_reach + 1), {INT_MAX / 2, INT_MIN / 2});
        const double r2 = r * r;
        for (int k = -m_reach; k <= m_reach; ++k) {
            const double cy = k + kNudge, h = r2 - cy * cy;
            if (h >= 0) {
                const double w = std::sqrt(h);
                m_rows[std::size_t(k + m_reach)] = {static_cast<int>(std::ceil(-w - kNudge)),
                                                    static_cast<int>(std::floor(w - kNudge))};
            }
        }
    }

    // How many rows above and below its centre a disc may cover.
    int reach() const { return m_reach; }
    // Widens first..last by the disc about (cx, cy) on row y.
    void cover(std::int64_t cx, std::int64_t cy, std::int64_t y, std::int64_t& first, std::int64_t& last) const
    {
        const std::uint64_t k = std::uint64_t(y - cy + m_reach);
        if (k >= m_rows.size())
            return;
        const auto& [l, r] = m_rows[k];
        first = std::min(first, cx + l);
        last = std::max(last, cx + r);
    }

private:
    int m_reach;
    std::vector<std::pair<int, int>> m_rows;
};

// The rows of the short capsules of one pen, by their step, relative to their start: the
// segments of flattened curves are a few pixels long, and their rows, worked out once, are then
// only shifted. A row's columns shift with the segment wherever its ends are not within 2^-20 of
// a column boundary, far more than the rounding of coordinates below 2^20 moves them; a capsule
// with such a row is worked out where it lies. One table a pen width and thread, kept.
class CapsuleShapes
{
public:
    static constexpr int kMostStep = 8;
    static constexpr std::int32_t kMostWidth = 16;
    struct Row
    {
        std::int32_t y, first, last;
    };

    CapsuleShapes(std::int32_t penWidth, const DiscRows& discs)
        : m_penWidth(penWidth), m_discs(discs)
    {
        thread_local std::array<std::vector<Shape>, kMostWidth + 1> tables;
        m_table = &tables[std::size_t(std::clamp(penWidth, 0, kMostWidth))];
        if (m_table->empty())
            m_table->resize(std::size_t((2 * kMostStep + 1) * (2 * kMostStep + 1)));
    }

    // The rows of the capsule from (0, 0) to (dx, dy) with the columns it covers, or null when
    // it is longer than kMostStep either way or has a row whose columns may not shift.
    const std::vector<Row>* rows(int dx, int dy) const;

private:
    struct Shape
    {
        bool known = false, exact = false;
        std::vector<Row> rows;
    };
    std::int32_t m_penWidth;
    const DiscRows& m_discs;
    std::vector<Shape>* m_table;
};

// Pens wider than a pixel straight into the bitmap: every pixel whose centre lies within half the
// width of a segment, so each segment is a capsule and the stroke has the round ends and round
// joins of the platform's geometric pens. Qt's stroker builds an arc for every round join, which
// for a flattened arc of hundreds of points cost more than all the rest of a repaint.
class WideLines
{
public:
    // Segments with every coordinate below this, no longer than kMostStep each way, are worked out
    // row by row from sums that step on (see stepped()).
    static constexpr double kMostCoordinate = 1 << 20;
    static constexpr double kMostStep = 4096;

    // Only pixels inside `bounds` (on the bitmap) are covered. With `discs` (of this pen), short
    // segments are worked out with its table.
    WideLines(QRect bounds, std::int32_t penWidth, const DiscRows* discs = nullptr, const CapsuleShapes* shapes = nullptr)
        : m_bounds(bounds), m_r(penWidth / 2.0), m_discs(discs), m_shapes(shapes)
    {
    }

    // The pixel rows and columns a segment's capsule may cover within the bounds (none when left
    // exceeds right or top exceeds bottom): left, top, right, bottom.
    std::array<int, 4> reach(QPoint from, QPoint to) const
    {
        const auto clampTo = [](double v, int low, int high) {
            return static_cast<int>(std::clamp<double>(v, low, high));
        };
        const QRect& c = m_bounds;
        const double left = std::floor(std::min(from.x(), to.x()) - m_r), right = std::ceil(std::max(from.x(), to.x()) + m_r);
        const double top = std::floor(std::min(from.y(), to.y()) - m_r), bottom = std::ceil(std::max(from.y(), to.y()) + m_r);
        if (right < c.left() || left > c.right() || bottom < c.top() || top > c.bottom())
            return {1, 1, 0, 0};
        return {clampTo(left, c.left(), c.right()), clampTo(top, c.top(), c.bottom()), clampTo(right, c.left(), c.right()),
                clampTo(bottom, c.top(), c.bottom())};
    }

    // Whether a stepped row so far was too close to call and worked out by the quotients.
    bool doubted() const { return m_doubted; }

    // Calls span(y, left, right) for each row within the bounds that the capsule covers, with the
    // first and last column covered.
    template <class Span>
    void spans(QPoint from, QPoint to, Span&& span) const
    {
        const Segment s(from, to, m_r);
        const auto rows = rowRange(s);
        const bool near = std::abs(s.ax) < kMostCoordinate && std::abs(s.ay) < kMostCoordinate
            && std::abs(double(to.x())) < kMostCoordinate && std::abs(double(to.y())) < kMostCoordinate;
        if (m_shapes && near) {
            if (const std::vector<CapsuleShapes::Row>* shape = m_shapes->rows(int(s.dx), int(s.dy))) {
                for (const CapsuleShapes::Row& row : *shape) {
                    const std::int64_t y = std::int64_t(from.y()) + row.y;
                    if (y >= rows.first && y <= rows.second)
                        put(y, std::int64_t(from.x()) + row.first, std::int64_t(from.x()) + row.last, span);
                }
                return;
            }
        }
        if (m_discs && near && std::abs(s.dx) <= kMostStep && std::abs(s.dy) <= kMostStep) {
            stepped(s, from, to, rows, span);
            return;
        }
        for (std::int64_t y = rows.first; y <= rows.second; ++y) {
            std::int64_t first = INT64_MAX, last = INT64_MIN;
            byQuotients(s, y, first, last);
            put(y, first, last, span);
        }
    }

private:
    struct Segment
    {
        Segment(QPoint from, QPoint to, double r)
            : ax(from.x()), ay(from.y()), dx(double(to.x()) - ax), dy(double(to.y()) - ay), r(r)
        {
            length2 = dx * dx + dy * dy;
            length = std::sqrt(length2);
        }
        double ax, ay, dx, dy, r, length2 = 0, length = 0;
    };

    // The rows the capsule may cover within the bounds.
    std::pair<std::int64_t, std::int64_t> rowRange(const Segment& s) const
    {
        const double top = std::max(std::min(s.ay, s.ay + s.dy) - s.r, m_bounds.top() - 1.0);
        const double bottom = std::min(std::max(s.ay, s.ay + s.dy) + s.r, m_bounds.bottom() + 1.0);
        return {std::max<std::int64_t>(std::int64_t(std::ceil(top - kNudge)), m_bounds.top()),
                std::min<std::int64_t>(std::int64_t(std::floor(bottom - kNudge)), m_bounds.bottom())};
    }

    template <class Span>
    void put(std::int64_t y, std::int64_t first, std::int64_t last, Span& span) const
    {
        first = std::max<std::int64_t>(first, m_bounds.left());
        last = std::min<std::int64_t>(last, m_bounds.right());
        if (first <= last)
            span(int(y), int(first), int(last));
    }

    // The columns row y covers, widening first..last: the two end discs and the band between
    // them, each piece's columns the ceiling and floor of its ends (so the least and greatest of
    // those are the ceiling and floor of the least and greatest end). This is the measure; the
    // stepped rows must come out the same.
    void byQuotients(const Segment& s, std::int64_t y, std::int64_t& first, std::int64_t& last) const
    {
        const double ax = s.ax, dx = s.dx, dy = s.dy, r = s.r, r2 = r * r, length2 = s.length2, length = s.length;
        const double v = y + kNudge - s.ay;   // row, relative to the segment's start
        const auto disc = [&](double cx, double cy) {
            const double h = r2 - cy * cy;
            if (h >= 0) {
                const double w = std::sqrt(h);
                first = std::min(first, std::int64_t(std::ceil(ax + (cx - w) - kNudge)));
                last = std::max(last, std::int64_t(std::floor(ax + (cx + w) - kNudge)));
            }
        };
        disc(0, v);
        disc(dx, v - dy);
        if (length2 > 0) {
            // The band between the ends: 0 ≤ (u, v)·d ≤ |d|² and |d × (u, v)| ≤ r·|d|.
            double bandLo = -INFINITY, bandHi = INFINITY;
            const auto limit = [&](double a, double from, double to) {   // from ≤ a·u ≤ to
                if (a == 0) {
                    if (from > 0 || to < 0)
                        bandLo = INFINITY;
                    return;
                }
                const double u1 = from / a, u2 = to / a;
                bandLo = std::max(bandLo, std::min(u1, u2));
                bandHi = std::min(bandHi, std::max(u1, u2));
            };
            limit(dx, -v * dy, length2 - v * dy);
            limit(-dy, -r * length - dx * v, r * length - dx * v);
            if (bandLo <= bandHi) {
                first = std::min(first, std::int64_t(std::ceil(ax + bandLo - kNudge)));
                last = std::max(last, std::int64_t(std::floor(ax + bandHi - kNudge)));
            }
        }
    }

    // A short segment near the bitmap: the ends come from the disc table, and each edge of the
    // band, a quotient (c − v·s)/a above, is taken as c/a − v·s/a, a product and a sum a row.
    // Over such segments the two differ by less than 2^-24; a row where an edge comes closer than
    // 2^-20 to a column boundary, or the band's ends to each other, is worked out by the
    // quotients.
    template <class Span>
    void stepped(const Segment& s, QPoint from, QPoint to, std::pair<std::int64_t, std::int64_t> rows, Span& span) const
    {
        constexpr double kDoubt = 0x1p-20;
        const double dx = s.dx, dy = s.dy, rl = s.r * s.length;
        // Along the segment (a = dx): from = −v·dy, to = |d|² − v·dy; across it (a = −dy):
        // from = −r|d| − v·dx, to = r|d| − v·dx. The lower edge is from/a when a > 0.
        double alongLo = 0, alongHi = 0, alongSlope = 0, acrossLo = 0, acrossHi = 0, acrossSlope = 0;
        if (dx != 0) {
            const double f = 0 / dx, t = s.length2 / dx;
            alongSlope = -dy / dx;
            alongLo = dx > 0 ? f : t;
            alongHi = dx > 0 ? t : f;
        }
        if (dy != 0) {
            const double f = -rl / -dy, t = rl / -dy;
            acrossSlope = -dx / -dy;
            acrossLo = -dy > 0 ? f : t;
            acrossHi = -dy > 0 ? t : f;
        }
        const bool band = s.length2 > 0;
        const double left0 = s.ax - kNudge;
        // The band's columns on a row from its edges, or false when they are too close to call.
        const auto bandColumns = [&](double lo, double hi, std::int64_t& first, std::int64_t& last) {
            const double tl = left0 + lo, th = left0 + hi;
            const double fl = fastFloor(tl), fh = fastFloor(th);
            if (hi - lo < kDoubt || tl - fl < kDoubt || tl - fl > 1 - kDoubt || th - fh < kDoubt || th - fh > 1 - kDoubt)
                return false;
            first = std::min(first, std::int64_t(fl) + 1);
            last = std::max(last, std::int64_t(fh));
            return true;
        };
        const auto row = [&](std::int64_t y) {
            const double v = y + kNudge - s.ay;
            std::int64_t first = INT64_MAX, last = INT64_MIN;
            m_discs->cover(from.x(), from.y(), y, first, last);
            m_discs->cover(to.x(), to.y(), y, first, last);
            if (band) {
                bool empty = false;
                double lo = -INFINITY, hi = INFINITY;
                if (dx == 0)
                    empty = -v * dy > 0 || s.length2 - v * dy < 0;
                else
                    lo = alongLo + alongSlope * v, hi = alongHi + alongSlope * v;
                if (dy == 0)
                    empty = empty || -rl - dx * v > 0 || rl - dx * v < 0;
                else
                    lo = std::max(lo, acrossLo + acrossSlope * v), hi = std::min(hi, acrossHi + acrossSlope * v);
                if (!empty && hi > lo - kDoubt && !bandColumns(lo, hi, first, last)) {
                    m_doubted = true;
                    first = INT64_MAX, last = INT64_MIN;
                    byQuotients(s, y, first, last);
                }
            }
            return std::pair(first, last);
        };

        // Rows beyond the reach of both ends meet the band alone.
        const std::int64_t reach = m_discs->reach();
        const std::int64_t middleFirst = std::max<std::int64_t>(rows.first, std::min(from.y(), to.y()) + reach + 1);
        const std::int64_t middleLast = std::min<std::int64_t>(rows.second, std::max(from.y(), to.y()) - reach - 1);
        std::int64_t y = rows.first;
        for (; y <= rows.second && y < middleFirst; ++y) {
            const auto [first, last] = row(y);
            put(y, first, last, span);
        }
        if (y <= middleLast) {
            if (dx == 0) {
                // Upright: every such row meets the band in the same columns.
                const auto [first, last] = row(y);
                for (; y <= middleLast; ++y)
                    put(y, first, last, span);
            } else {
                for (; y <= middleLast; ++y) {
                    const double v = y + kNudge - s.ay;
                    const double lo = std::max(alongLo + alongSlope * v, acrossLo + acrossSlope * v);
                    const double hi = std::min(alongHi + alongSlope * v, acrossHi + acrossSlope * v);
                    std::int64_t first = INT64_MAX, last = INT64_MIN;
                    if (hi > lo - kDoubt && !bandColumns(lo, hi, first, last)) {
                        m_doubted = true;
                        first = INT64_MAX, last = INT64_MIN;
                        byQuotients(s, y, first, last);
                    }
                    put(y, first, last, span);
                }
            }
        }
        for (; y <= rows.second; ++y) {
            const auto [first, last] = row(y);
            put(y, first, last, span);
        }
    }

    QRect m_bounds;
    double m_r;
    const DiscRows* m_discs;
    const CapsuleShapes* m_shapes = nullptr;
    mutable bool m_doubted = false;   // a stepped row was worked out by the quotients
};

const std::vector<CapsuleShapes::Row>* CapsuleShapes::rows(int dx, int dy) const
{
    if (std::abs(dx) > kMostStep || std::abs(dy) > kMostStep)
        return nullptr;
    Shape& shape = (*m_table)[std::size_t((dy + kMostStep) * (2 * kMostStep + 1) + dx + kMostStep)];
    if (!shape.known) {
        shape.known = true;
        const WideLines lines(QRect(-4 * kMostStep, -4 * kMostStep, 8 * kMostStep + kMostWidth, 8 * kMostStep + kMostWidth),
                              m_penWidth, &m_discs);
        lines.spans(QPoint(0, 0), QPoint(dx, dy), [&](int y, int first, int last) {
            shape.rows.push_back({y, first, last});
        });
        shape.exact = !lines.doubted();
    }
    return shape.exact ? &shape.rows : nullptr;
}

// A wide outline through `o` (closed back to its start when `closed`; a single point is a dot of
// the pen's width), written only inside `bounds`. Segment by segment, each row a capsule covers
// is written; when the capsules would write the same pixels over and over (many wide segments
// across the bitmap, as a hostile file can ask), the rows are first counted up in a coverage table
// and written once, so that the cost follows the bitmap rather than the number of segments times
// their area.
void drawWideOutline(uchar* bits, qsizetype stride, QRect bounds, QRgb color, std::int32_t penWidth,
                     const std::vector<QPoint>& o, bool closed)
{
    const QRgb pixel = color | 0xFF000000u;
    const std::size_t count = o.size() - 1 + (o.size() == 1 || closed ? 1 : 0);
    const auto segment = [&o](std::size_t i) {
        return i + 1 < o.size() ? std::pair(o[i], o[i + 1]) : std::pair(o.back(), o.front());
    };

    std::optional<DiscRows> discs;
    std::optional<CapsuleShapes> shapes;
    if (quickWideRows && penWidth <= DiscRows::kMostWidth)
        discs.emplace(penWidth / 2.0);
    if (discs && penWidth <= CapsuleShapes::kMostWidth)
        shapes.emplace(penWidth, *discs);
    const WideLines lines(bounds, penWidth, discs ? &*discs : nullptr, shapes ? &*shapes : nullptr);
    const auto direct = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            const auto [from, to] = segment(i);
            lines.spans(from, to, [&](int y, int left, int right) {
                fillRow(reinterpret_cast<QRgb*>(bits + y * stride), left, right, pixel);
            });
        }
    };
    // Most outlines are small: what their capsules' boxes hold at most, counted in whole numbers,
    // settles it without finding where they meet the bitmap.
    double most = 0;
    for (std::size_t i = 0; i < count && most <= 65536; ++i) {
        const auto [from, to] = segment(i);
        most += (std::abs(double(to.x()) - from.x()) + penWidth + 3) * (std::abs(double(to.y()) - from.y()) + penWidth + 3);
    }
    if (most <= 65536) {
        direct();
        return;
    }
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    double writes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [from, to] = segment(i);
        const auto [l, t, r, b] = lines.reach(from, to);
        if (l > r || t > b)
            continue;
        left = std::min(left, l), top = std::min(top, t), right = std::max(right, r), bottom = std::max(bottom, b);
        writes += (double(r) - l + 1) * (double(b) - t + 1);
    }
    if (left > right || top > bottom)
        return;
    const QRect covered(QPoint(left, top), QPoint(right, bottom));
    const double area = double(covered.width()) * covered.height();
    if (writes <= 4 * area + 65536) {
        direct();
        return;
    }
    // Per row of the covered area, +1 where a span starts and −1 after it ends.
    const qsizetype columns = qsizetype(covered.width()) + 1;
    std::vector<std::int32_t> starts(std::size_t(columns) * std::size_t(covered.height()), 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [from, to] = segment(i);
        lines.spans(from, to, [&](int y, int left, int right) {
            // The reach of every segment bounds its spans; the clamps only keep rounding honest.
            if (y < covered.top() || y > covered.bottom())
                return;
            std::int32_t* row = starts.data() + qsizetype(y - covered.top()) * columns;
            ++row[std::clamp(left, covered.left(), covered.right()) - covered.left()];
            --row[std::clamp(right, covered.left(), covered.right()) + 1 - covered.left()];
        });
    }
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        const std::int32_t* counts = starts.data() + qsizetype(y - covered.top()) * columns;
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        std::int32_t depth = 0;
        for (int x = covered.left(); x <= covered.right(); ++x) {
            depth += counts[x - covered.left()];
            if (depth > 0)
                row[x] = pixel;
        }
    }
}

} // namespace

PainterRasteriser::PainterRasteriser(QPainter& painter)
    : m_painter(painter), m_target(painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize())
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    QPaintDevice* device = painter.device();
    if (device && device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(device);
        const QImage::Format f = image->format();
        if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) {
            // The painter detached the image when it began and draws into this very buffer;
            // bits() could detach again if someone took a shallow copy meanwhile, and then the
            // two would draw into different pictures.
            m_direct = const_cast<uchar*>(image->constBits());
            m_stride = image->bytesPerLine();
        }
    }
}

void PainterRasteriser::clipTo(const QRect& rect)
{
    m_painter.setClipRect(rect);
    m_clip = rect;
}

bool PainterRasteriser::offTarget(const Primitive& p, const QRect& area) const
{
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const QPoint& q : p.points) {
        left = std::min<std::int64_t>(left, q.x());
        right = std::max<std::int64_t>(right, q.x());
        top = std::min<std::int64_t>(top, q.y());
        bottom = std::max<std::int64_t>(bottom, q.y());
    }
    const std::int64_t reach = std::int64_t(std::max(p.pen.width, 1)) / 2 + 2;
    return right + reach < area.left() || bottom + reach < area.top() || left - reach > std::int64_t(area.right()) + 1
        || top - reach > std::int64_t(area.bottom()) + 1;
}

void PainterRasteriser::usePen(const Pen& pen)
{
    if (m_pen && *m_pen == pen)
        return;
    // Widths 0 and 1 are the cosmetic one-pixel pen: a pen of width 0 at a small zoom must still
    // leave a line on the canvas.
    QPen qpen(QColor::fromRgb(rgbFromColorRef(pen.color)));
    if (pen.width > 1) {
        qpen.setWidth(pen.width);
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::RoundJoin);
    } else {
        qpen.setWidth(0);
        qpen.setCapStyle(Qt::FlatCap);
    }
    if (pen.dotted) {
        qpen.setDashPattern({1.0, 1.0});
        m_painter.setBackgroundMode(pen.gapColor ? Qt::OpaqueMode : Qt::TransparentMode);
        if (pen.gapColor)
            m_painter.setBackground(QColor::fromRgb(rgbFromColorRef(*pen.gapColor)));
    } else if (m_pen && m_pen->dotted) {
        m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    m_painter.setPen(qpen);
    m_pen = pen;
}

void PainterRasteriser::useFill()
{
    if (!m_pen || m_pen->width >= 0) {
        m_painter.setPen(Qt::NoPen);
        m_pen = Pen{-1, 0};   // stands for "no pen"
    }
}

void PainterRasteriser::useBrush(std::optional<std::int32_t> brush)
{
    if (m_brushKnown && m_brush == brush)
        return;
    if (brush)
        m_painter.setBrush(QColor::fromRgb(rgbFromColorRef(*brush)));
    else
        m_painter.setBrush(Qt::NoBrush);
    m_brush = brush;
    m_brushKnown = true;
}

void PainterRasteriser::draw(const Primitive& p)
{
    if (p.points.empty())
        return;
    // A painter clipped to one rectangle still draws straight into the bitmap, inside it: a shape
    // drawn under a clip has the same pixels as without one. What lies wholly outside the clip
    // is not drawn at all (each half of a shared repaint sees every item).
    QRect bounds(QPoint(0, 0), m_target);
    const bool identity = m_painter.worldTransform().isIdentity();
    bool oneRect = true;
    if (m_clip && identity) {
        bounds &= *m_clip;
    } else if (identity && m_painter.hasClipping()) {
        const QRegion clip = m_painter.clipRegion();
        oneRect = clip.rectCount() <= 1;
        bounds &= clip.boundingRect();
    }
    if (offTarget(p, identity ? bounds : QRect(QPoint(0, 0), m_target)))
        return;
    const std::optional<QRectF> cut = cutBox(p);
    bool direct = m_direct && !p.pen.dotted && identity && oneRect;
    if (!direct) {
        if (cut)
            drawCutWithQt(p, *cut);
        else
            drawWithQt(p);
        return;
    }

    // The interior is filled as Qt fills the outline's points, the outline is written into the
    // bitmap. An outline cut to the bitmap's surroundings has points off the pixel grid, and Qt
    // fills those.
    const Outline outline(p, cut ? &*cut : nullptr);
    const std::vector<QPoint>& o = *outline.points;
    if (o.empty())
        return;
    if (outline.closed && p.brush
        && (cut || !fillPolygon(m_direct, m_stride, bounds, rgbFromColorRef(*p.brush), o.data(), o.size()))) {
        useFill();
        useBrush(p.brush);
        if (cut) {
            const std::vector<QPointF> inside = clippedToBox(outline, *cut);
            m_painter.drawPolygon(inside.data(), static_cast<int>(inside.size()), Qt::OddEvenFill);
        } else {
            m_painter.drawPolygon(o.data(), static_cast<int>(o.size()), Qt::OddEvenFill);
        }
    }
    // The line writers take only the steps within the bounds, so outlines of any length go to
    // them whole, uncut.
    const QRgb color = rgbFromColorRef(p.pen.color);
    if (p.pen.width > 1) {
        drawWideOutline(m_direct, m_stride, bounds, color, p.pen.width, o, outline.closed);
        return;
    }
    ThinLines lines(m_direct, m_stride, bounds, color);
    for (std::size_t i = 1; i < o.size(); ++i)
        lines.segment(o[i - 1], o[i]);
    if (outline.closed)
        lines.segment(o.back(), o.front());
}

std::optional<QRectF> PainterRasteriser::cutBox(const Primitive& p) const
{
    // In the primitive's coordinates: the bitmap and the pen's reach around it, and that with the
    // far margin.
    const double reach = std::max(p.pen.width, 1) / 2.0 + 2;
    QRectF box = QRectF(0, 0, m_target.width(), m_target.height()).adjusted(-reach, -reach, reach, reach);
    QRectF far = box.adjusted(-kFarMargin, -kFarMargin, kFarMargin, kFarMargin);
    const QTransform& world = m_painter.worldTransform();
    if (!world.isIdentity()) {
        bool invertible = false;
        const QTransform back = world.inverted(&invertible);
        if (!invertible)
            return std::nullopt;
        box = back.mapRect(box);
        far = back.mapRect(far);
    }
    for (const QPoint& q : p.points)
        if (q.x() < far.left() || q.x() > far.right() || q.y() < far.top() || q.y() > far.bottom())
            return box;
    return std::nullopt;
}

// Qt's drawing of an outline cut to the bitmap's surroundings: a polygon when it closes, a
// polyline when not.
void PainterRasteriser::drawCutWithQt(const Primitive& p, const QRectF& box)
{
    const Outline outline(p, &box);
    const std::vector<QPointF> inside = clippedToBox(outline, box);
    if (inside.empty())
        return;
    usePen(p.pen);
    useBrush(p.form == Primitive::Form::Bezier ? std::nullopt : p.brush);
    if (outline.closed)
        m_painter.drawPolygon(inside.data(), static_cast<int>(inside.size()), Qt::OddEvenFill);
    else if (inside.size() == 1)
        m_painter.drawPoint(inside[0]);
    else
        m_painter.drawPolyline(inside.data(), static_cast<int>(inside.size()));
}

// Dotted pens, transformed painters, clips of more than one rectangle, and bitmaps of other
// layouts. Ellipses keep the direct path's vertices, so they cover the same box.
void PainterRasteriser::drawWithQt(const Primitive& p)
{
    usePen(p.pen);
    useBrush(p.form == Primitive::Form::Bezier ? std::nullopt : p.brush);
    switch (p.form) {
    case Primitive::Form::Polyline:
        if (p.points.size() == 1)
            m_painter.drawPoint(p.points[0]);
        else
            m_painter.drawPolyline(p.points.data(), static_cast<int>(p.points.size()));
        break;
    case Primitive::Form::Polygon:
        m_painter.drawPolygon(p.points.data(), static_cast<int>(p.points.size()), Qt::OddEvenFill);
        break;
    case Primitive::Form::Ellipse: {
        const Outline outline(p, nullptr);
        const std::vector<QPoint>& o = *outline.points;
        if (!o.empty())
            m_painter.drawPolygon(o.data(), static_cast<int>(o.size()), Qt::OddEvenFill);
        break;
    }
    case Primitive::Form::Bezier:
    case Primitive::Form::ClosedBezier: {
        QPainterPath path(p.points[0]);
        for (std::size_t i = 1; i + 2 < p.points.size(); i += 3)
            path.cubicTo(p.points[i], p.points[i + 1], p.points[i + 2]);
        if (p.form == Primitive::Form::ClosedBezier) {
            path.closeSubpath();
            path.setFillRule(Qt::OddEvenFill);
        }
        m_painter.drawPath(path);
        break;
    }
    }
}

} // namespace quillmark::render
