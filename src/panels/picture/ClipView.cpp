#include "panels/picture/ClipView.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillmark::panels {

ClipView::ClipView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClipView::showBitmap(const QImage* bitmap)
{
    m_bitmap = bitmap && !bitmap->isNull() ? bitmap : nullptr;
    const QSize size = m_bitmap ? m_bitmap->size() : QSize(0, 0);
    if (this->size() != size)
        setFixedSize(size);
    update();
}

QSize ClipView::sizeHint() const { return m_bitmap ? m_bitmap->size() : QSize(0, 0); }

void ClipView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_bitmap)
        painter.drawImage(event->rect(), *m_bitmap, event->rect());
    else
        painter.fillRect(event->rect(), palette().window());
}

void ClipView::mousePressEvent(QMouseEvent* event)
{
    if (m_handler)
        m_handler(PointerEvent::Press, event->position().toPoint(), event->button());
}

void ClipView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_handler)
        m_handler(PointerEvent::Move, event->position().toPoint(), Qt::NoButton);
}

void ClipView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_handler)
        m_handler(PointerEvent::Release, event->position().toPoint(), event->button());
}

} // namespace quillmark::panels
