#pragma once

#include <QWidget>

namespace quillmark::render {
class CanvasView;
}

namespace quillmark::app {

// The canvas of a document window (Image1): shows the canvas bitmap as the paint pipeline left
// it. It draws nothing of the design itself.
class CanvasImage : public QWidget
{
public:
    CanvasImage(const render::CanvasView& view, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const render::CanvasView& m_view;
};

// A ruler beside the viewport: the card's extent in the design's unit, from the card's edge.
class RulerStrip : public QWidget
{
public:
    RulerStrip(Qt::Orientation orientation, QWidget* parent);

    // Pixels per unit at the current zoom, the unit (1 pixels, 2 millimetres, 3 inches) and
    // where the card's edge lies in the strip.
    void setScale(double pixelsPerUnit, int unitCode, int cardEdge, int cardLength);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    double m_pixelsPerUnit = 96;
    int m_unit = 3;
    int m_cardEdge = 0;
    int m_cardLength = 0;
};

} // namespace quillmark::app
