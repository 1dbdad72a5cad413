#include "render/VectorRaster.h"

#include "render/Units.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quillmark::render {

namespace {

bool closes(Primitive::Form form)
{
    return form == Primitive::Form::Polygon || form == Primitive::Form::Ellipse || form == Primitive::Form::ClosedBezier;
}

// The step of a one-pixel run along its major axis: the platform's lines take one pixel per step
// of the longer coordinate, from the start's pixel to the one before the end's.
QPointF majorStep(QPoint from, QPoint to)
{
    const double dx = double(to.x()) - from.x(), dy = double(to.y()) - from.y();
    const double major = std::max(std::abs(dx), std::abs(dy));
    return major > 0 ? QPointF(dx / major, dy / major) : QPointF();
}

} // namespace

VectorRasteriser::VectorRasteriser(QPainter& painter, const QRectF& reach) : m_painter(painter), m_reach(reach)
{
    m_painter.setRenderHint(QPainter::Antialiasing, true);
}

void VectorRasteriser::fill(const QPainterPath& path, std::int32_t color)
{
    m_painter.fillPath(path, QColor::fromRgb(rgbFromColorRef(color)));
}

void VectorRasteriser::stroke(const QPainterPath& path, const Pen& pen, bool alongAxes)
{
    // Widths 0 and 1 are the one-pixel pen at every scale.
    const bool thin = pen.width <= 1;
    QPen qpen(QColor::fromRgb(rgbFromColorRef(pen.color)), thin ? 1.0 : double(pen.width), Qt::SolidLine,
              thin ? Qt::FlatCap : Qt::RoundCap, thin ? Qt::MiterJoin : Qt::RoundJoin);
    // The bitmap's pens cover the pixels whose corner (x, y) lies within half the width of the
    // outline, the pixels of a band centred half a pixel right of and below the points. Only an
    // even width along a row or a column puts the band's edges on pixel corners: there the bitmap
    // keeps the first row or column and leaves the last, which centres the band on the points.
    const double shift = thin || pen.width % 2 != 0 || !alongAxes ? 0.5 : 0.0;
    const QPainterPath centred = path.translated(shift, shift);
    if (pen.dotted) {
        if (pen.gapColor)
            m_painter.strokePath(centred, QPen(QColor::fromRgb(rgbFromColorRef(*pen.gapColor)), qpen.widthF(),
                                               Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        qpen.setDashPattern({1.0, 1.0});
    }
    m_painter.strokePath(centred, qpen);
}

void VectorRasteriser::draw(const Primitive& p)
{
    if (p.points.empty())
        return;
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const QPoint& q : p.points) {
        left = std::min<std::int64_t>(left, q.x());
        right = std::max<std::int64_t>(right, q.x());
        top = std::min<std::int64_t>(top, q.y());
        bottom = std::max<std::int64_t>(bottom, q.y());
    }
    const double penReach = std::max(p.pen.width, 1) / 2.0 + 2;
    const QRectF near = m_reach.adjusted(-penReach, -penReach, penReach, penReach);
    if (right < near.left() || bottom < near.top() || left > near.right() || top > near.bottom())
        return;

    const bool closed = closes(p.form);
    const bool thin = p.pen.width <= 1;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const QRectF farBox = near.adjusted(-kFarMargin, -kFarMargin, kFarMargin, kFarMargin);
    const bool far = left < farBox.left() || top < farBox.top() || right > farBox.right() || bottom > farBox.bottom();
    if (far) {
        // What lies beyond the page's surroundings is out of sight; a hostile file must not make
        // the page hold curves of astronomic size.
        const std::vector<QPointF> inside = cutOutline(p, near);
        if (inside.empty())
            return;
        path.moveTo(inside.front());
        for (std::size_t i = 1; i < inside.size(); ++i)
            path.lineTo(inside[i]);
        if (closed)
            path.closeSubpath();
    } else {
        const std::vector<QPoint>& q = p.points;
        switch (p.form) {
        case Primitive::Form::Polyline:
        case Primitive::Form::Polygon:
            if (q.size() == 1) {
                // A single point is a dot of a wide pen; a one-pixel run of no length is nothing.
                if (!thin) {
                    const double r = p.pen.width / 2.0;
                    QPainterPath dot;
                    dot.addEllipse(QPointF(q[0]) + QPointF(0.5, 0.5), r, r);
                    fill(dot, p.pen.color);
                }
                return;
            }
            if (thin && p.form == Primitive::Form::Polyline) {
                // The run's first pixel is whole and its last one left out: the centre line starts
                // and ends half a step back along the major axis of the first and the last segment.
                path.moveTo(QPointF(q.front()) - 0.5 * majorStep(q[0], q[1]));
                for (std::size_t i = 1; i + 1 < q.size(); ++i)
                    path.lineTo(q[i]);
                path.lineTo(QPointF(q.back()) - 0.5 * majorStep(q[q.size() - 2], q.back()));
            } else {
                path.moveTo(q.front());
                for (std::size_t i = 1; i < q.size(); ++i)
                    path.lineTo(q[i]);
            }
            if (closed)
                path.closeSubpath();
            break;
        case Primitive::Form::Ellipse: {
            if (q.size() < 2)
                return;
            const std::array<QPointF, 13> b = ellipseBeziers(q[0], q[1]);
            path.moveTo(b[0]);
            for (std::size_t i = 1; i + 2 < b.size(); i += 3)
                path.cubicTo(b[i], b[i + 1], b[i + 2]);
            path.closeSubpath();
            break;
        }
        case Primitive::Form::Bezier:
        case Primitive::Form::ClosedBezier:
            path.moveTo(q.front());
            for (std::size_t i = 1; i + 2 < q.size(); i += 3)
                path.cubicTo(q[i], q[i + 1], q[i + 2]);
            if (closed)
                path.closeSubpath();
            break;
        }
    }
    if (closed && p.brush)
        fill(path, *p.brush);
    bool alongAxes = !far && (p.form == Primitive::Form::Polyline || p.form == Primitive::Form::Polygon);
    for (std::size_t i = 0; alongAxes && i < p.points.size(); ++i) {
        const QPoint a = p.points[i], b = p.points[(i + 1) % p.points.size()];
        alongAxes = a.x() == b.x() || a.y() == b.y() || (i + 1 == p.points.size() && !closed);
    }
    stroke(path, p.pen, alongAxes);
}

} // namespace quillmark::render
