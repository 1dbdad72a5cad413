#pragma once

// Small designs for the rendering tests: a header in pixel units and items placed by hand.

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "render/Units.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace quillmark::testing {

using document::itemList_t;
using document::itemRec_t;

inline const document::ScreenMetrics kScreen96{96.0, 96.0};

// A design in pixels with its card at the canvas origin.
inline void buildPixelDesign(itemList_t& design, double width = 1600, double height = 1600, double zoom = 1.0)
{
    document::NewDesignSettings s = document::NewDesignSettings::factory(kScreen96);
    s.unitsMode = 1;
    s.scaleX = s.scaleY = 1.0;
    s.originX = s.originY = 0;
    s.cardWidth = width;
    s.cardHeight = height;
    s.gridStepX = s.gridStepY = 100;
    document::buildNewDesign(design, 1, s);
    itemRec_t* header = design.header();
    header->header.zoom = zoom;
    document::recomputeCardRect(*header);
}

// Bounding box from the point list (or from x1..y2 for kinds without one).
inline void fitBox(itemRec_t& r)
{
    if (r.points.empty()) {
        document::deriveFields(r);
        return;
    }
    std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const auto& p : r.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    r.item.minX = minX;
    r.item.maxX = maxX;
    r.item.minY = minY;
    r.item.maxY = maxY;
}

inline itemRec_t* addShape(itemList_t& design, std::int32_t kind, std::initializer_list<std::pair<int, int>> points,
                           std::int32_t stack, std::int32_t lineColor = 0, std::int32_t fill = -2)
{
    itemRec_t* r = design.append(kind);
    for (const auto& [x, y] : points) {
        document::pointRec_t p;
        p.x = x;
        p.y = y;
        r->points.push_back(p);
    }
    r->item.lineColor = lineColor;
    r->item.fill = fill;
    r->item.lineWeight = 0.1;
    r->item.shapeState = 2;
    r->item.sides = 5;
    r->setStackOrder(stack);
    fitBox(*r);
    return r;
}

// A filled axis-aligned rectangle item.
inline itemRec_t* addBox(itemList_t& design, int left, int top, int right, int bottom, std::int32_t stack,
                         std::int32_t color)
{
    return addShape(design, document::kind::kRectangle, {{left, top}, {right, top}, {right, bottom}, {left, bottom}},
                    stack, color, -2);
}

inline itemRec_t* addLine(itemList_t& design, int x1, int y1, int x2, int y2, std::int32_t stack, std::int32_t color = 0)
{
    itemRec_t* r = design.append(document::kind::kLine);
    r->item.x1 = x1;
    r->item.y1 = y1;
    r->item.x2 = x2;
    r->item.y2 = y2;
    r->item.lineColor = color;
    r->item.lineWeight = 0.26;
    r->item.lineWidthPx = 1;
    r->setStackOrder(stack);
    document::deriveFields(*r);
    return r;
}

// Text is laid out with the bundled font, so that metrics and pixels do not depend on the fonts of
// the machine. Loaded once; false when it could not be.
inline bool loadTestFont()
{
    static const bool loaded =
        QFontDatabase::addApplicationFont(QStringLiteral(QUILLMARK_TEST_DATA "/fonts/LiberationSans-Regular.ttf")) >= 0;
    return loaded;
}

// Every pixel its own colour, so that where a pixel went can be read back.
inline QImage numbered(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 77));
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture data record that clips find by `key`.
inline itemRec_t* addPictureData(itemList_t& design, const QByteArray& bytes, std::int32_t type, std::int32_t key = 7)
{
    itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = type;
    data->picture.pictureKey = key;
    data->pictureStream = bytes;
    return data;
}

// A rectangular clip showing `source` of picture `key` over `target` (canvas units).
inline itemRec_t* addClip(itemList_t& design, QRect target, QRect source, std::int32_t key = 7)
{
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 1;
    clip->item.pictureKey = key;
    clip->item.x1 = target.left();
    clip->item.y1 = target.top();
    clip->item.x2 = target.left() + target.width();
    clip->item.y2 = target.top() + target.height();
    clip->item.srcLeft = source.left();
    clip->item.srcTop = source.top();
    clip->item.srcRight = source.left() + source.width();
    clip->item.srcBottom = source.top() + source.height();
    document::deriveFields(*clip);
    return clip;
}

inline QRgb colorAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

inline QRgb rgbOf(std::int32_t colorRef)
{
    return render::rgbFromColorRef(colorRef) & 0xFFFFFF;
}

} // namespace quillmark::testing
