#include "app/CanvasImage.h"

#include "render/CanvasView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace quillmark::app {

CanvasImage::CanvasImage(const render::CanvasView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering shows what a handle would do, so moves count without a button too.
    setMouseTracking(true);
}

void CanvasImage::forward(PointerEvent kind, QMouseEvent* event)
{
    if (!m_pointer)
        return;
    editing::PointerInput input;
    input.position = event->position().toPoint();
    input.button = event->button();
    input.modifiers = event->modifiers();
    input.doubleClick = event->type() == QEvent::MouseButtonDblClick;
    m_pointer(kind, input);
    event->accept();
}

void CanvasImage::mousePressEvent(QMouseEvent* event) { forward(PointerEvent::Press, event); }
void CanvasImage::mouseDoubleClickEvent(QMouseEvent* event) { forward(PointerEvent::Press, event); }
void CanvasImage::mouseMoveEvent(QMouseEvent* event) { forward(PointerEvent::Move, event); }
void CanvasImage::mouseReleaseEvent(QMouseEvent* event) { forward(PointerEvent::Release, event); }

void CanvasImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& bitmap = m_view.bitmap();
    const QRect r = event->rect() & bitmap.rect();
    if (!r.isEmpty())
        painter.drawImage(r, bitmap, r);
    const QRegion outside = QRegion(event->rect()) - QRegion(bitmap.rect());
    for (const QRect& rest : outside)
        painter.fillRect(rest, Qt::white);
}

RulerStrip::RulerStrip(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerStrip::setScale(double pixelsPerUnit, int unitCode, int cardEdge, int cardLength)
{
    if (pixelsPerUnit == m_pixelsPerUnit && unitCode == m_unit && cardEdge == m_cardEdge && cardLength == m_cardLength)
        return;
    m_pixelsPerUnit = pixelsPerUnit;
    m_unit = unitCode;
    m_cardEdge = cardEdge;
    m_cardLength = cardLength;
    update();
}

void RulerStrip::setPointerMark(int position)
{
    if (position == m_pointerMark)
        return;
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Only the two lines change: the old mark goes, the new one comes.
    for (int at : {m_pointerMark, position})
        if (at >= 0)
            update(horizontal ? QRect(at, 0, 1, height()) : QRect(0, at, width(), 1));
    m_pointerMark = position;
}

void RulerStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const int thickness = horizontal ? height() : width();
    p.fillRect(rect(), QColor(236, 236, 230));
    // The card's extent is white, the rest stays the strip's colour.
    const QRect card = horizontal ? QRect(m_cardEdge, 0, m_cardLength, thickness)
                                  : QRect(0, m_cardEdge, thickness, m_cardLength);
    p.fillRect(card & rect(), Qt::white);
    p.setPen(QColor(120, 120, 120));
    if (horizontal)
        p.drawLine(0, thickness - 1, length, thickness - 1);
    else
        p.drawLine(thickness - 1, 0, thickness - 1, length);

    // Major ticks every inch, centimetre or hundred pixels, with subdivisions between. When the
    // zoom packs them too tightly, fewer subdivisions, then majors a power of ten apart.
    double major = m_unit == 3 ? 1.0 : m_unit == 2 ? 10.0 : 100.0;
    const int finest = m_unit == 3 ? 8 : 10;
    if (!(m_pixelsPerUnit > 0) || !std::isfinite(m_pixelsPerUnit))
        return;
    constexpr double kMinGap = 4.0;
    int parts = finest;
    while (major * m_pixelsPerUnit / parts < kMinGap) {
        if (parts > 2)
            parts /= 2;
        else if (parts == 2)
            parts = 1;
        else {
            major *= 10;
            parts = finest;
        }
        if (major > 1e9)
            return;
    }
    const double step = major * m_pixelsPerUnit / parts;
    const long first = long(std::floor(-m_cardEdge / step));
    const long last = long(std::ceil((length - m_cardEdge) / step));
    p.setPen(QColor(90, 90, 90));
    for (long i = first; i <= last; ++i) {
        const int at = m_cardEdge + int(std::lround(i * step));
        const bool half = parts % 2 == 0 && i % (parts / 2) == 0;
        const int tick = i % parts == 0 ? thickness - 1 : (half ? thickness / 2 : thickness / 4);
        if (horizontal)
            p.drawLine(at, thickness - 1 - tick, at, thickness - 1);
        else
            p.drawLine(thickness - 1 - tick, at, thickness - 1, at);
    }
    if (m_pointerMark >= 0) {
        p.setPen(QColor(255, 0, 0));
        if (horizontal)
            p.drawLine(m_pointerMark, 0, m_pointerMark, thickness - 1);
        else
            p.drawLine(0, m_pointerMark, thickness - 1, m_pointerMark);
    }
}

} // namespace quillmark::app
