#include "editing/RubberBand.h"

#include "editing/SaveUnder.h"
#include "render/CanvasView.h"
#include "render/Raster.h"

#include <QPainter>

#include <algorithm>

namespace quillmark::editing {

QRect RubberBand::savedArea(QRect band)
{
    QRect r = band.adjusted(-1, -1, 1, 1);
    // The canvas tile is never wider or taller than this: a longer band keeps 0..1600 of it.
    if (r.width() > render::kMaxCanvasSide)
        r = QRect(QPoint(0, r.top()), QPoint(render::kMaxCanvasSide, r.bottom()));
    if (r.height() > render::kMaxCanvasSide)
        r = QRect(QPoint(r.left(), 0), QPoint(r.right(), render::kMaxCanvasSide));
    return r;
}

void RubberBand::show(QImage& canvas, QPoint cornerA, QPoint cornerB)
{
    hide(canvas);
    m_cornerA = cornerA;
    m_cornerB = cornerB;
    // Far beyond any canvas, and far enough from the int limits for the rectangle's arithmetic.
    static constexpr int kFar = 1 << 28;
    const auto near = [](QPoint p) { return QPoint(std::clamp(p.x(), -kFar, kFar), std::clamp(p.y(), -kFar, kFar)); };
    const QRect band = spanning(near(cornerA), near(cornerB));
    saveUnder(canvas, savedArea(band), m_saved);
    if (!m_saved.valid)
        return;
    QPainter painter(&canvas);
    render::PainterRasteriser raster(painter);
    const std::int32_t red = render::colorRef(255, 0, 0), yellow = render::colorRef(255, 255, 0);
    raster.draw(render::Primitive{render::Primitive::Form::Polygon,
                                  {band.topLeft(), band.topRight(), band.bottomRight(), band.bottomLeft()},
                                  render::Pen{1, red, true, yellow}, std::nullopt});
}

void RubberBand::hide(QImage& canvas)
{
    restoreUnder(canvas, m_saved);
}

} // namespace quillmark::editing
