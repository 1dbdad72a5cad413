#pragma once

#include "editing/EditInput.h"
#include "editing/RulerGestures.h"
#include "render/FoldGuides.h"
#include "render/RulerScale.h"

#include <QWidget>

#include <functional>

namespace quillmark::render {
class CanvasView;
}

namespace quillmark::app {

// The canvas of a document window (Image1): shows the canvas bitmap as the paint pipeline left
// it. It draws nothing of the design itself; over it, only the fold guides of a folded card,
// which belong to no picture of the design.
class CanvasImage : public QWidget
{
public:
    enum class PointerEvent { Press, Move, Release };
    using PointerHandler = std::function<void(PointerEvent, const editing::PointerInput&)>;

    CanvasImage(const render::CanvasView& view, QWidget* parent);
    // Where presses, moves and releases go, in pixels of the canvas bitmap.
    void setPointerHandler(PointerHandler handler) { m_pointer = std::move(handler); }
    // Where a right-click (or the menu key) asks for the context menu, at a screen position.
    void setContextMenuHandler(std::function<void(QPoint globalPosition)> handler) { m_contextMenu = std::move(handler); }
    // The fold guides as they now lie on the bitmap, asked for at every paint.
    void setFoldGuidesSource(std::function<render::FoldGuides()> source) { m_foldGuides = std::move(source); }
    // Told when the pointer leaves the canvas.
    void setLeaveHandler(std::function<void()> handler) { m_leave = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void forward(PointerEvent kind, QMouseEvent* event);

    const render::CanvasView& m_view;
    PointerHandler m_pointer;
    std::function<void(QPoint)> m_contextMenu;
    std::function<render::FoldGuides()> m_foldGuides;
    std::function<void()> m_leave;
};

// A ruler beside the viewport. It shows the picture the editing layer makes of it (scale, card
// area, anchors) and the pointer's red mark, and passes the pointer on.
class RulerStrip : public QWidget
{
public:
    enum class PointerEvent { Press, Move, Release, Leave };
    using PointerHandler = std::function<void(PointerEvent, const editing::RulerInput&)>;

    RulerStrip(Qt::Orientation orientation, QWidget* parent);

    void setPicture(const render::RulerPicture& picture);
    // The red mark across the ruler where the pointer is, in the strip's pixels.
    void setPointerMark(int position);
    // Where presses, moves and releases go, in pixels of the strip.
    void setPointerHandler(PointerHandler handler) { m_pointer = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    render::RulerSide side() const;
    void forward(PointerEvent kind, QMouseEvent* event);

    Qt::Orientation m_orientation;
    render::RulerPicture m_picture;
    int m_pointerMark = -1;
    PointerHandler m_pointer;
};

} // namespace quillmark::app
