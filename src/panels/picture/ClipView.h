#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace quillmark::panels {

// The clip editor's picture panel: shows the editor's view image pixel for pixel and reports the
// pointer in view pixels (the image's own). It draws nothing of its own. Screen readers know it
// as a graphic.
class ClipView : public QWidget
{
    Q_OBJECT

public:
    enum class PointerEvent { Press, Move, Release };
    using PointerHandler = std::function<void(PointerEvent kind, QPoint viewPixel, Qt::MouseButton button)>;

    explicit ClipView(QWidget* parent);

    // The view takes the image's size; a null image shows nothing.
    void showImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void setPointerHandler(PointerHandler handler) { m_handler = std::move(handler); }
    QSize sizeHint() const override { return m_image.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    PointerHandler m_handler;
};

} // namespace quillmark::panels
