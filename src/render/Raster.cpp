#include "render/Raster.h"

#include "render/Units.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace quillmark::render {

PainterRasteriser::PainterRasteriser(QPainter& painter) : m_painter(painter)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void PainterRasteriser::draw(const Primitive& p)
{
    if (p.points.empty())
        return;
    // Widths 0 and 1 are the cosmetic one-pixel pen: a pen of width 0 at a small zoom must still
    // leave a line on the canvas.
    QPen pen(QColor::fromRgb(rgbFromColorRef(p.pen.color)));
    if (p.pen.width > 1) {
        pen.setWidth(p.pen.width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setWidth(0);
        pen.setCapStyle(Qt::SquareCap);
    }
    if (p.pen.dotted) {
        pen.setDashPattern({1.0, 1.0});
        if (p.pen.gapColor) {
            m_painter.setBackgroundMode(Qt::OpaqueMode);
            m_painter.setBackground(QColor::fromRgb(rgbFromColorRef(*p.pen.gapColor)));
        }
    }
    m_painter.setPen(pen);
    if (p.brush)
        m_painter.setBrush(QColor::fromRgb(rgbFromColorRef(*p.brush)));
    else
        m_painter.setBrush(Qt::NoBrush);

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
        if (p.points.size() >= 2)
            m_painter.drawEllipse(QRect(p.points[0], p.points[1] - QPoint(1, 1)));
        break;
    case Primitive::Form::Bezier:
    case Primitive::Form::ClosedBezier: {
        QPainterPath path(p.points[0]);
        for (std::size_t i = 1; i + 2 < p.points.size(); i += 3)
            path.cubicTo(p.points[i], p.points[i + 1], p.points[i + 2]);
        if (p.form == Primitive::Form::ClosedBezier) {
            path.closeSubpath();
            path.setFillRule(Qt::OddEvenFill);
        } else {
            m_painter.setBrush(Qt::NoBrush);
        }
        m_painter.drawPath(path);
        break;
    }
    }
    if (p.pen.dotted && p.pen.gapColor)
        m_painter.setBackgroundMode(Qt::TransparentMode);
}

} // namespace quillmark::render
