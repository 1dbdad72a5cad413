#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"

#include <QPoint>
#include <QRgb>

#include <cstdint>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

// How canvas units (pixels of the screen at 100 %) become pixels of a bitmap. On screen both
// scales are the design's zoom and the offset is minus the tile origin; in print and export they
// are output resolution over screen resolution and the output offset. Every drawing routine maps
// through this one type, so the two cases cannot drift apart.
struct CanvasMapping
{
    double scaleX = 1.0;
    double scaleY = 1.0;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;

    static CanvasMapping screen(double zoom, std::int32_t tileOriginX, std::int32_t tileOriginY);
    static CanvasMapping output(double sx, double sy, std::int32_t offsetX, std::int32_t offsetY);

    // The factor that lengths follow (pen widths, line widths, dash patterns): the zoom on
    // screen, the vertical output scale in print.
    double lengthScale() const { return scaleY; }

    std::int32_t toCanvasX(std::int32_t x) const;
    std::int32_t toCanvasY(std::int32_t y) const;
    QPoint toCanvas(std::int32_t x, std::int32_t y) const { return {toCanvasX(x), toCanvasY(y)}; }
    std::int32_t fromCanvasX(std::int32_t px) const;
    std::int32_t fromCanvasY(std::int32_t py) const;
    QPoint fromCanvas(std::int32_t px, std::int32_t py) const { return {fromCanvasX(px), fromCanvasY(py)}; }
    // Each of the four edges on its own.
    document::rect_t toCanvas(const document::rect_t& r) const;
    document::rect_t fromCanvas(const document::rect_t& r) const;
};

// The header's zoom, or 1.0 without a header. A zoom that no menu or slider can produce (zero,
// negative, not a number, or beyond kMaxZoom) from a damaged file also reads as 1.0, so that
// mapping never divides by zero and a design cannot ask for a bitmap of astronomic scale.
inline constexpr double kMaxZoom = 64.0;
double designZoom(const document::itemList_t* design);
double validZoom(double zoom);

// Pen width of a weight in millimetres at zoom z: max(round(z), round(z · w · px/mm Y)). It is 0
// at small zooms, which the rasteriser draws as one pixel.
std::int32_t penWidth(double zoom, double weightMm, const document::ScreenMetrics& metrics);
// Stroke width of a line from its width in canvas pixels: never below 1.
std::int32_t lineWidth(double zoom, std::int32_t widthPx);
// Millimetres to pixels at zoom 1 along x (bounding-box growth, pattern lengths).
std::int32_t mmToPixels(double mm, const document::ScreenMetrics& metrics);
// A length in 1/96 inch to vertical screen pixels.
std::int32_t inch96ToPixels(double v, const document::ScreenMetrics& metrics);

// Shadows: the offset in pixels at a scale, and whether an item casts one at all.
std::int32_t shadowOffset(std::uint8_t elevation, double zoom, const document::ScreenMetrics& metrics);
double shadowSpread(const document::itemRec_t& item);
bool hasShadow(const document::itemRec_t& item);

// Colours are stored with red in the low byte.
inline QRgb rgbFromColorRef(std::int32_t c)
{
    return qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}
inline std::int32_t colorRef(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

} // namespace quillmark::render
