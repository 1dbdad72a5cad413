/*
 * Draws the pictures for list entries by building a throwaway design in a local itemList_t with
 * one line or rectangle item, setting that item's fields, and painting it through
 * render::paintItem onto a white image the size of the entry. The geometry helpers fill in points
 * and extents, setWeight sets both weights and the pixel pen width at zoom 1, and paint sets up a
 * painter, rasteriser and target with shadows on. Each sample function gives one item's look.
 */
#include "panels/ItemSample.h"

#include "document/LinePatternRecord.h"
#include "document/itemList.h"
#include "render/CanvasView.h"
#include "render/FlatDrawing.h"
#include "render/PaintPipeline.h"
#include "render/PaintTarget.h"
#include "render/Raster.h"
#include "render/StandardEffects.h"

#include <QPainter>

#include <algorithm>

namespace quillmark::panels {

namespace {

std::uint8_t byteOf(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

QImage blank(QSize size)
{
    // A negative size becomes zero, which makes a null image that paint skips.
    QImage image(size.expandedTo(QSize(0, 0)), render::kCanvasFormat);
    image.fill(Qt::white);
    return image;
}

void setExtents(document::itemRec_t& item, QRect r)
{
    // QRect's right and bottom are inclusive: left + width - 1 and top + height - 1.
    item.item.minX = r.left();
    item.item.maxX = r.right();
    item.item.minY = r.top();
    item.item.maxY = r.bottom();
}

document::itemRec_t* appendBox(document::itemList_t& design, QRect box)
{
    document::itemRec_t* item = design.append(document::kind::kRectangle);
    // The corners go clockwise from the top-left.
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        document::pointRec_t p;
        p.x = corner.x();
        p.y = corner.y();
        item->points.push_back(p);
    }
    setExtents(*item, box);
    item->item.shapeState = 2;
    return item;
}

document::itemRec_t* appendLine(document::itemList_t& design, QPoint from, QPoint to)
{
    document::itemRec_t* item = design.append(document::kind::kLine);
    item->item.x1 = from.x();
    item->item.y1 = from.y();
    item->item.x2 = to.x();
    item->item.y2 = to.y();
    // The angle is taken from the two end points.
    item->item.angle = render::pointDirection(from, to);
    setExtents(*item, QRect(from, to).normalized());
    return item;
}

// Both weights get the same millimetres, and the pixel width is computed at zoom 1.0.
void setWeight(document::itemRec_t& item, double weightMm, const document::ScreenMetrics& metrics)
{
    item.item.lineWeight = weightMm;
    item.item.outlineWeight = weightMm;
    item.item.lineWidthPx = render::penWidth(1.0, weightMm, metrics);
}

// Paints one item of `design` onto the picture the way a window at zoom 1 with every effect on
// paints it.
void paint(QImage& image, const document::itemList_t& design, const document::itemRec_t& item,
           const document::ScreenMetrics& metrics, std::int32_t level3D = 0, std::int32_t lightDirection = 0)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    render::PainterRasteriser rasteriser(painter);
    // Light directions outside 0..3 fall back to 0.
    const std::uint8_t light = lightDirection >= 0 && lightDirection <= 3 ? std::uint8_t(lightDirection) : 0;
    render::PaintTarget target{image, painter, rasteriser,
                               render::DrawContext{render::CanvasMapping::screen(1.0, 0, 0), metrics, &design, image.rect()},
                               false, true, light};
    render::ItemPaintOptions options;
    options.shadows = true;
    options.level3D = level3D;
    render::paintItem(target, item, options, &render::standardEffects(), render::PaintSettings{});
}

} // namespace

QImage lineSample(QSize size, double weightMm, std::int32_t pattern, std::span<const double> customMm,
                  std::int32_t color, const document::ScreenMetrics& metrics)
{
    QImage image = blank(size);
    document::itemList_t design;
    const int midY = image.height() / 2;
    // The line runs from x = 2 to width - 3 on the middle row. std::max keeps the end at least at
    // 2: a width of 4 gives max(2, 1) = 2.
    document::itemRec_t* line = appendLine(design, QPoint(2, midY), QPoint(std::max(2, image.width() - 3), midY));
    setWeight(*line, weightMm, metrics);
    line->item.lineColor = color;
    line->item.fill = render::kFillSolid;
    // Patterns 0..4 are used as they are; any other value adds a custom pattern record to the
    // local design and uses the code that call returns.
    line->item.linePattern = pattern >= 0 && pattern <= 4 ? pattern : document::addLinePatternRecord(design, customMm);
    paint(image, design, *line, metrics);
    return image;
}

QImage swatchSample(QSize size, std::int32_t fill, std::int32_t lineColor, const document::ScreenMetrics& metrics)
{
    QImage image = blank(size);
    document::itemList_t design;
    // The box is inset 2 pixels on the left and top and 3 on the right and bottom. For a 40x20
    // image it spans (2, 2) to (36, 16).
    document::itemRec_t* box = appendBox(design, image.rect().adjusted(2, 2, -3, -3));
    setWeight(*box, 0, metrics);
    box->item.lineColor = lineColor;
    box->item.fill = fill;
    paint(image, design, *box, metrics);
    return image;
}

QImage surfaceSample(QSize size, std::int32_t level, std::int32_t color, const document::ScreenMetrics& metrics)
{
    QImage image = blank(size);
    document::itemList_t design;
    const int midY = image.height() / 2;
    document::itemRec_t* line = appendLine(design, QPoint(2, midY), QPoint(std::max(2, image.width() - 3), midY));
    // As thick as the picture allows, so that the rounding shows.
    const double mm = std::max(1, image.height() - 4) / metrics.pixelsPerMmY();
    setWeight(*line, mm, metrics);
    // Set after setWeight, which had given the outline the line's weight.
    line->item.outlineWeight = 0;
    line->item.lineColor = color;
    line->item.fill = render::kFillSolid;
    line->item.plastic = byteOf(level);
    // The item's clamped plastic level is passed as the 3-D level for painting.
    paint(image, design, *line, metrics, line->item.plastic);
    return image;
}

QImage shadowBoxSample(QSize size, std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                       std::int32_t lightDirection, std::int32_t color, const document::ScreenMetrics& metrics)
{
    QImage image = blank(size);
    // The box takes the middle half of the picture, so that the longest shadow still shows.
    const QRect r(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    document::itemList_t design;
    document::itemRec_t* box = appendBox(design, r);
    box->item.lineColor = color;
    box->item.fill = color;
    box->item.lineWeight = 0;
    box->item.shadowElevation = byteOf(elevation);
    box->item.shadowFade = byteOf(fade);
    box->item.shadowLightness = byteOf(lightness);
    paint(image, design, *box, metrics, 0, lightDirection);
    return image;
}

} // namespace quillmark::panels
