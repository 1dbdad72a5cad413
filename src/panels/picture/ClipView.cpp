/*
 * Implements the picture view. The first view built registers an accessibility factory, so that
 * every ClipView is reported as a graphic. Each view starts at zero size with mouse tracking on.
 * showPicture resizes the view, paintEvent hands each exposed rectangle to the installed painter,
 * and the three mouse handlers pass the pointer on to the installed handler.
 */
#include "panels/picture/ClipView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

namespace quillmark::panels {

namespace {

QAccessibleInterface* clipViewAccessible(const QString& className, QObject* object)
{
    // Only widgets whose class name is ClipView's get the graphic role; returning null leaves
    // every other object to Qt's other factories.
    if (className == QLatin1String(ClipView::staticMetaObject.className()) && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

} // namespace

ClipView::ClipView(QWidget* parent) : QWidget(parent)
{
    // The static is initialised on the first construction only, so the factory is installed once
    // however many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(clipViewAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    // Each paint covers its whole exposed rectangle, through the painter or with the window
    // colour, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(0, 0);
}

void ClipView::showPicture(QSize size)
{
    if (this->size() != size)
        setFixedSize(size);
    update();
}

void ClipView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // With no painter, or at zero size, the exposed area is filled with the window colour.
    if (m_painter && !size().isEmpty())
        m_painter(painter, event->rect());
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
