#pragma once

#include "editing/EditInput.h"

#include <QWidget>

#include <functional>

namespace quillmark::render {
class CanvasView;
}

namespace quillmark::app {

// The canvas of a document window (Image1): shows the canvas bitmap as the paint pipeline left
// it. It draws nothing of the design itself.
class CanvasImage : public QWidget
{
public:
    enum class PointerEvent { Press, Move, Release };
    using PointerHandler = std::function<void(PointerEvent, const editing::PointerInput&)>;

    CanvasImage(const render::CanvasView& view, QWidget* parent);
    // Where presses, moves and releases go, in pixels of the canvas bitmap.
    void setPointerHandler(PointerHandler handler) { m_pointer = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void forward(PointerEvent kind, QMouseEvent* event);

    const render::CanvasView& m_view;
    PointerHandler m_pointer;
};

// A ruler beside the viewport: the card's extent in the design's unit, from the card's edge.
class RulerStrip : public QWidget
{
public:
    RulerStrip(Qt::Orientation orientation, QWidget* parent);

    // Pixels per unit at the current zoom, the unit (1 pixels, 2 millimetres, 3 inches) and
    // where the card's edge lies in the strip.
    void setScale(double pixelsPerUnit, int unitCode, int cardEdge, int cardLength);
    // The red mark across the ruler where the pointer is, in the strip's pixels.
    void setPointerMark(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_pixelsPerUnit = 96;
    int m_unit = 3;
    int m_cardEdge = 0;
    int m_cardLength = 0;
    int m_pointerMark = -1;
};

} // namespace quillmark::app
