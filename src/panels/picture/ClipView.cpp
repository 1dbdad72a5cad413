#include "panels/picture/ClipView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace quillmark::panels {

namespace {

QAccessibleInterface* clipViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(ClipView::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

ClipView::ClipView(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(clipViewAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(0, 0);
}

void ClipView::showImage(const QImage& image)
{
    m_image = image;
    if (size() != m_image.size())
        setFixedSize(m_image.size());
    update();
}

void ClipView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_image.isNull())
        painter.fillRect(event->rect(), palette().window());
    else
        painter.drawImage(event->rect(), m_image, event->rect());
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
