/*
 * Turns the Qt events of the canvas and of the two rulers into calls on handlers set from outside,
 * and paints what the render layer has already prepared. The canvas copies the damaged part of the
 * CanvasView bitmap, fills whatever lies beyond the bitmap with white, then draws the fold guides
 * over it, clipped to the bitmap. A ruler strip keeps its last picture and pointer mark and
 * repaints only when one of them changes. When a handler is unset, its events do nothing here.
 */
#include "app/CanvasImage.h"

#include "render/CanvasView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>


namespace quillmark::app {

CanvasImage::CanvasImage(const render::CanvasView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    // Every paint covers the whole damaged rectangle, either with the bitmap or with white, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering shows what a handle would do, so moves count without a button too.
    setMouseTracking(true);
}

void CanvasImage::forward(PointerEvent kind, QMouseEvent* event)
{
    if (!m_pointer)
        return;
    // The position is rounded to whole bitmap pixels. A double-click is flagged here so the
    // handler can tell it apart from a single press.
    editing::PointerInput input;
    input.position = event->position().toPoint();
    input.button = event->button();
    input.modifiers = event->modifiers();
    input.doubleClick = event->type() == QEvent::MouseButtonDblClick;
    m_pointer(kind, input);
    event->accept();
}

void CanvasImage::mousePressEvent(QMouseEvent* event) { forward(PointerEvent::Press, event); }
// Qt sends a double-click in place of the second press. Forwarding it as a Press keeps the
// press/release alternation that the handler sees.
void CanvasImage::mouseDoubleClickEvent(QMouseEvent* event) { forward(PointerEvent::Press, event); }
void CanvasImage::mouseMoveEvent(QMouseEvent* event) { forward(PointerEvent::Move, event); }
void CanvasImage::mouseReleaseEvent(QMouseEvent* event) { forward(PointerEvent::Release, event); }

void CanvasImage::leaveEvent(QEvent* event)
{
    // The base class runs first, then the outside handler is told.
    QWidget::leaveEvent(event);
    if (m_leave)
        m_leave();
}

void CanvasImage::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_contextMenu)
        return;
    // The handler gets screen coordinates, ready for QMenu::popup.
    m_contextMenu(event->globalPos());
    event->accept();
}

void CanvasImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& bitmap = m_view.bitmap();
    // Only the part of the damaged rectangle inside the bitmap is copied, at the same coordinates
    // in source and target. For example, a 300x200 bitmap and damage (250,150,100,100) give r =
    // (250,150,50,50).
    const QRect r = event->rect() & bitmap.rect();
    if (!r.isEmpty())
        painter.drawImage(r, bitmap, r);
    // The rest of the damage, possibly L-shaped, is split by the region into rectangles, and each
    // is filled white.
    const QRegion outside = QRegion(event->rect()) - QRegion(bitmap.rect());
    for (const QRect& rest : outside)
        painter.fillRect(rest, Qt::white);
    if (m_foldGuides && !r.isEmpty()) {
        // Clipping to r keeps the guides off the white fill and inside the damaged area.
        painter.setClipRect(r);
        render::paintFoldGuides(painter, m_foldGuides());
    }
}

RulerStrip::RulerStrip(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering highlights anchors and offers the card's ends.
    setMouseTracking(true);
}

render::RulerSide RulerStrip::side() const
{
    return m_orientation == Qt::Horizontal ? render::RulerSide::Top : render::RulerSide::Left;
}

void RulerStrip::setPicture(const render::RulerPicture& picture)
{
    // Comparing first avoids a repaint when the same picture is handed over again.
    if (picture == m_picture)
        return;
    m_picture = picture;
    update();
}

void RulerStrip::setPointerMark(int position)
{
    if (position == m_pointerMark)
        return;
    // For example, a mark moving from 40 to 42 on the top ruler repaints the one-pixel columns
    // x=40 and x=42; -1 means no mark, so that side is skipped.
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Only the two lines change: the old mark goes, the new one comes.
    for (int at : {m_pointerMark, position})
        if (at >= 0)
            update(horizontal ? QRect(at, 0, 1, height()) : QRect(0, at, width(), 1));
    m_pointerMark = position;
}

void RulerStrip::forward(PointerEvent kind, QMouseEvent* event)
{
    if (!m_pointer)
        return;
    editing::RulerInput input;
    input.side = side();
    input.position = event->position().toPoint();
    input.button = event->button();
    input.modifiers = event->modifiers();
    m_pointer(kind, input);
    event->accept();
}

void RulerStrip::mousePressEvent(QMouseEvent* event) { forward(PointerEvent::Press, event); }
void RulerStrip::mouseMoveEvent(QMouseEvent* event) { forward(PointerEvent::Move, event); }
void RulerStrip::mouseReleaseEvent(QMouseEvent* event) { forward(PointerEvent::Release, event); }

void RulerStrip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A Leave carries no position, button or modifier, only the ruler's side.
    if (m_pointer)
        m_pointer(PointerEvent::Leave, editing::RulerInput{side(), {}, Qt::NoButton, Qt::NoModifier});
}

void RulerStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    render::paintRuler(p, m_picture, side(), size());
    // The mark is drawn after the ruler picture, so it stays on top of it; a negative value draws
    // none.
    if (m_pointerMark >= 0) {
        p.setPen(QColor(255, 0, 0));
        if (m_orientation == Qt::Horizontal)
            p.drawLine(m_pointerMark, 0, m_pointerMark, height() - 1);
        else
            p.drawLine(0, m_pointerMark, width() - 1, m_pointerMark);
    }
}

} // namespace quillmark::app
