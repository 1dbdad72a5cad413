#include "panels/custom/ShadowSample.h"

#include "document/itemList.h"
#include "render/CanvasView.h"
#include "render/PaintPipeline.h"
#include "render/PaintTarget.h"
#include "render/Raster.h"
#include "render/StandardEffects.h"

#include <QPainter>

#include <algorithm>

namespace quillmark::panels {

namespace {

constexpr std::int32_t kBoxColor = 0xC08040;     // a mid blue (red in the low byte)

std::uint8_t byteOf(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

QImage shadowSample(QSize size, std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                    std::int32_t lightDirection, const document::ScreenMetrics& metrics)
{
    QImage image(size, render::kCanvasFormat);
    image.fill(Qt::white);
    if (size.isEmpty())
        return image;

    // The box takes the middle half of the picture, so that the longest shadow still shows.
    const QRect box(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
    document::itemList_t design;
    document::itemRec_t* item = design.append(document::kind::kRectangle);
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        document::pointRec_t p;
        p.x = corner.x();
        p.y = corner.y();
        item->points.push_back(p);
    }
    item->item.minX = box.left();
    item->item.maxX = box.right();
    item->item.minY = box.top();
    item->item.maxY = box.bottom();
    item->item.lineColor = kBoxColor;
    item->item.fill = kBoxColor;
    item->item.lineWeight = 0;
    item->item.shapeState = 2;
    item->item.shadowElevation = byteOf(elevation);
    item->item.shadowFade = byteOf(fade);
    item->item.shadowLightness = byteOf(lightness);

    QPainter painter(&image);
    render::PainterRasteriser rasteriser(painter);
    const std::uint8_t light = lightDirection >= 0 && lightDirection <= 3 ? std::uint8_t(lightDirection) : 0;
    render::PaintTarget target{image, painter, rasteriser,
                               render::DrawContext{render::CanvasMapping::screen(1.0, 0, 0), metrics, &design, image.rect()},
                               false, true, light};
    render::ItemPaintOptions options;
    options.shadows = true;
    render::paintItem(target, *item, options, &render::standardEffects(), render::PaintSettings{});
    painter.end();
    return image;
}

} // namespace quillmark::panels
