#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace quillmark::panels {

// The clip editor's picture panel: shows the editor's view bitmap pixel for pixel and reports
// the pointer in view pixels (the bitmap's own). It draws nothing of its own.
class ClipView : public QWidget
{
public:
    enum class PointerEvent { Press, Move, Release };
    using PointerHandler = std::function<void(PointerEvent kind, QPoint viewPixel, Qt::MouseButton button)>;

    explicit ClipView(QWidget* parent);

    // The view takes the bitmap's size; a null bitmap shows nothing.
    void showBitmap(const QImage* bitmap);
    void setPointerHandler(PointerHandler handler) { m_handler = std::move(handler); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage* m_bitmap = nullptr;
    PointerHandler m_handler;
};

} // namespace quillmark::panels
