#pragma once

#include <QWidget>

#include <functional>

namespace quillmark::panels {

// The clip editor's picture panel, as large as the shown picture inside its scroll box: has the
// editor paint the exposed part of the picture and its outlines straight onto the screen (no
// copy of the picture per pointer move) and reports the pointer in view pixels. It draws nothing of its own. Screen readers know it as a graphic.
class ClipView : public QWidget
{
    Q_OBJECT

public:
    enum class PointerEvent { Press, Move, Release };
    using PointerHandler = std::function<void(PointerEvent kind, QPoint viewPixel, Qt::MouseButton button)>;
    // Paints the view's pixels in the rectangle onto a painter whose origin is the view's top left.
    using Painter = std::function<void(QPainter& painter, const QRect& area)>;

    explicit ClipView(QWidget* parent);

    void setPainter(Painter painter) { m_painter = std::move(painter); }
    // The view takes this size (empty: nothing to show) and is painted again.
    void showPicture(QSize size);
    void setPointerHandler(PointerHandler handler) { m_handler = std::move(handler); }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Painter m_painter;
    PointerHandler m_handler;
};

} // namespace quillmark::panels
