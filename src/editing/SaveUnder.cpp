#include "editing/SaveUnder.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace quillmark::editing {

QRect spanning(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void saveUnder(const QImage& canvas, QRect rect, render::SaveUnderPatch& patch)
{
    const QRect onCanvas = rect.intersected(canvas.rect());
    patch.valid = !onCanvas.isEmpty();
    if (!patch.valid) {
        patch.pixels = QImage();
        return;
    }
    patch.pixels = canvas.copy(onCanvas);
    patch.destination = onCanvas;
    patch.source = QRect(QPoint(0, 0), onCanvas.size());
}

void restoreUnder(QImage& canvas, render::SaveUnderPatch& patch)
{
    if (!patch.valid || canvas.isNull() || patch.pixels.isNull()) {
        patch.valid = false;
        return;
    }
    patch.valid = false;
    // The canvas may have been rebuilt since (a zoom, a resize): only the part that still lies
    // on it goes back.
    const QRect target = QRect(patch.destination.topLeft(), patch.source.size()).intersected(canvas.rect());
    if (target.isEmpty())
        return;
    const QPoint from = patch.source.topLeft() + (target.topLeft() - patch.destination.topLeft());
    if (patch.pixels.format() != canvas.format() || canvas.depth() % 8 != 0) {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target.topLeft(), patch.pixels, QRect(from, target.size()));
        return;
    }
    // Thousands of handles go back at once when a selection changes: plain row copies, without
    // setting up a painter for each.
    const int bytesPerPixel = canvas.depth() / 8;
    const std::size_t rowBytes = std::size_t(target.width()) * bytesPerPixel;
    for (int y = 0; y < target.height(); ++y) {
        const uchar* src = patch.pixels.constScanLine(from.y() + y) + std::size_t(from.x()) * bytesPerPixel;
        uchar* dst = canvas.scanLine(target.top() + y) + std::size_t(target.left()) * bytesPerPixel;
        std::memcpy(dst, src, rowBytes);
    }
}

} // namespace quillmark::editing
