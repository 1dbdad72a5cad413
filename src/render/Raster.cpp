#include "render/Raster.h"

#include "document/Geometry.h"
#include "render/Units.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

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
        for (std::int64_t i = first; i <= last; ++i) {
            const std::int64_t major = major0 + sMajor * i;
            // Segments reach across the whole int32 range: the product needs 128 bits.
            const auto rounded = static_cast<std::int64_t>((__int128(2) * i * aMinor + steps) / (__int128(2) * steps));
            const std::int64_t minor = minor0 + sMinor * rounded;
            if (minor < minorMin || minor > minorMax)
                continue;
            const std::int64_t x = swapped ? minor : major, y = swapped ? major : minor;
            reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x] = m_color;
        }
    }

    uchar* m_bits;
    qsizetype m_stride;
    QRect m_bounds;
    QRgb m_color;
};

// Cubic Bézier segments (start, then three points each) as integer points, each segment cut into
// as many pieces as keep it within a quarter pixel of the curve (from the size of its second
// differences), repeats left out. A one-pixel outline is no finer than that.
std::vector<QPoint> flattenBezier(const QPointF* p, std::size_t count)
{
    constexpr double kTolerance = 0.25;
    std::vector<QPoint> out;
    out.reserve(count * 4);
    const auto add = [&](QPointF q) {
        const QPoint r(document::roundToInt(q.x()), document::roundToInt(q.y()));
        if (out.empty() || out.back() != r)
            out.push_back(r);
    };
    add(p[0]);
    for (std::size_t i = 0; i + 3 < count; i += 3) {
        const QPointF p0 = p[i], p1 = p[i + 1], p2 = p[i + 2], p3 = p[i + 3];
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double d = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * d / kTolerance))), 1, 4096);
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n, u = 1 - t;
            add(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
    }
    return out;
}

std::vector<QPoint> flattenBezier(const std::vector<QPoint>& points)
{
    const std::vector<QPointF> p(points.begin(), points.end());
    return flattenBezier(p.data(), p.size());
}

// The ellipse inscribed in left, top .. right, bottom as four quarter Béziers, flattened. Right
// and bottom are one past it, as the platform draws ellipses: a circle of diameter d covers d
// pixels each way, the column and row at right and bottom are left out.
std::vector<QPoint> flattenEllipse(QPoint corner, QPoint opposite)
{
    constexpr double k = 0.5522847498307936;   // handle length of a quarter circle
    const double left = std::min(corner.x(), opposite.x()), top = std::min(corner.y(), opposite.y());
    const double right = std::max<double>(left, std::max(corner.x(), opposite.x()) - 1.0);
    const double bottom = std::max<double>(top, std::max(corner.y(), opposite.y()) - 1.0);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    const QPointF p[13] = {
        {cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + k * rx, cy - ry}, {cx, cy - ry}, {cx - k * rx, cy - ry},
        {cx - rx, cy - k * ry}, {cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - k * rx, cy + ry}, {cx, cy + ry},
        {cx + k * rx, cy + ry}, {cx + rx, cy + k * ry}, {cx + rx, cy},
    };
    return flattenBezier(p, 13);
}

// Pens wider than a pixel straight into the bitmap: every pixel whose centre lies within half the
// width of a segment, so each segment is a capsule and the stroke has the round ends and round
// joins of the platform's geometric pens. Qt's stroker builds an arc for every round join, which
// for a flattened arc of hundreds of points cost more than all the rest of a repaint.
class WideLines
{
public:
    // Only pixels inside `bounds` (on the bitmap) are written.
    WideLines(uchar* bits, qsizetype bytesPerLine, QRect bounds, QRgb color, std::int32_t penWidth)
        : m_bits(bits), m_stride(bytesPerLine), m_bounds(bounds), m_color(color | 0xFF000000u), m_r(penWidth / 2.0)
    {
    }

    void segment(QPoint from, QPoint to)
    {
        // Sampling a hair below and right of each pixel centre breaks the ties of even widths
        // the platform's way: a 2-pixel pen on a row covers that row and the one above.
        constexpr double kNudge = 1.0 / 1024;
        const double ax = from.x(), ay = from.y(), dx = double(to.x()) - ax, dy = double(to.y()) - ay;
        const double length2 = dx * dx + dy * dy, length = std::sqrt(length2);
        const double r = m_r, r2 = r * r;
        const double top = std::max(std::min(ay, ay + dy) - r, m_bounds.top() - 1.0);
        const double bottom = std::min(std::max(ay, ay + dy) + r, m_bounds.bottom() + 1.0);
        for (auto y = static_cast<std::int64_t>(std::ceil(top - kNudge)); y <= std::int64_t(std::floor(bottom - kNudge)); ++y) {
            if (y < m_bounds.top() || y > m_bounds.bottom())
                continue;
            const double v = y + kNudge - ay;   // row, relative to the segment's start
            double lo = INFINITY, hi = -INFINITY;
            const auto disc = [&](double cx, double cy) {
                const double h = r2 - cy * cy;
                if (h >= 0) {
                    const double w = std::sqrt(h);
                    lo = std::min(lo, cx - w);
                    hi = std::max(hi, cx + w);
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
                    lo = std::min(lo, bandLo);
                    hi = std::max(hi, bandHi);
                }
            }
            if (lo > hi)
                continue;
            const double left = std::max(std::ceil(ax + lo - kNudge), double(m_bounds.left()));
            const double right = std::min(std::floor(ax + hi - kNudge), double(m_bounds.right()));
            auto* row = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
            for (auto x = static_cast<std::int64_t>(left); x <= static_cast<std::int64_t>(right); ++x)
                row[x] = m_color;
        }
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    QRect m_bounds;
    QRgb m_color;
    double m_r;
};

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

bool PainterRasteriser::offTarget(const Primitive& p) const
{
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const QPoint& q : p.points) {
        left = std::min<std::int64_t>(left, q.x());
        right = std::max<std::int64_t>(right, q.x());
        top = std::min<std::int64_t>(top, q.y());
        bottom = std::max<std::int64_t>(bottom, q.y());
    }
    const std::int64_t reach = std::int64_t(std::max(p.pen.width, 1)) / 2 + 2;
    return right + reach < 0 || bottom + reach < 0 || left - reach > m_target.width() || top - reach > m_target.height();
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
    if (p.points.empty() || offTarget(p))
        return;
    const bool wide = p.pen.width > 1;
    // A painter clipped to one rectangle still draws straight into the bitmap, inside it: a shape
    // drawn under a clip has the same pixels as without one.
    QRect bounds(QPoint(0, 0), m_target);
    bool direct = m_direct && !p.pen.dotted && m_painter.worldTransform().isIdentity();
    if (direct && m_painter.hasClipping()) {
        const QRegion clip = m_painter.clipRegion();
        direct = clip.rectCount() <= 1;
        bounds &= clip.boundingRect();
    }
    if (!direct) {
        drawWithQt(p);
        return;
    }

    // Curves become the integer polylines the platform flattens them to; the interior is Qt's
    // fill of the same points, the outline is written into the bitmap.
    std::vector<QPoint> flattened;
    const std::vector<QPoint>* outline = &p.points;
    bool closed = p.form == Primitive::Form::Polygon;
    switch (p.form) {
    case Primitive::Form::Ellipse:
        if (p.points.size() < 2)
            return;
        flattened = flattenEllipse(p.points[0], p.points[1]);
        outline = &flattened;
        closed = true;
        break;
    case Primitive::Form::Bezier:
    case Primitive::Form::ClosedBezier:
        flattened = flattenBezier(p.points);
        outline = &flattened;
        closed = p.form == Primitive::Form::ClosedBezier;
        break;
    default:
        break;
    }
    if (closed && p.brush) {
        useFill();
        useBrush(p.brush);
        m_painter.drawPolygon(outline->data(), static_cast<int>(outline->size()), Qt::OddEvenFill);
    }
    const QRgb color = rgbFromColorRef(p.pen.color);
    const std::vector<QPoint>& o = *outline;
    if (wide) {
        WideLines lines(m_direct, m_stride, bounds, color, p.pen.width);
        for (std::size_t i = 1; i < o.size(); ++i)
            lines.segment(o[i - 1], o[i]);
        if (o.size() == 1 || closed)
            lines.segment(o.back(), o.front());   // a single point is a dot of the pen's width
        return;
    }
    ThinLines lines(m_direct, m_stride, bounds, color);
    for (std::size_t i = 1; i < o.size(); ++i)
        lines.segment(o[i - 1], o[i]);
    if (closed)
        lines.segment(o.back(), o.front());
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
    case Primitive::Form::Ellipse:
        if (p.points.size() >= 2) {
            const std::vector<QPoint> outline = flattenEllipse(p.points[0], p.points[1]);
            m_painter.drawPolygon(outline.data(), static_cast<int>(outline.size()), Qt::OddEvenFill);
        }
        break;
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
