/*
 * Converts between design coordinates, canvas pixels and physical lengths, and decides an item's
 * shadow size. CanvasMapping maps forward by scaling and then adding the offset, and backward by
 * subtracting the offset and then dividing; both directions round to the nearest integer.
 */
#include "render/Units.h"

#include "document/itemList.h"

#include <algorithm>
#include <cmath>

namespace quillmark::render {

using document::roundToInt;
using document::saturatingAdd;

CanvasMapping CanvasMapping::screen(double zoom, std::int32_t tileOriginX, std::int32_t tileOriginY)
{
    // Screen scales always pass through validZoom, so they are never zero. Example: zoom 2 and
    // tile origin 1600 give an offset of -1600.
    const double z = validZoom(zoom);
    // -INT32_MIN does not exist; such a tile origin cannot come from a 1600-pixel tiling anyway.
    return {z, z, -std::max(tileOriginX, -INT32_MAX), -std::max(tileOriginY, -INT32_MAX)};
}

CanvasMapping CanvasMapping::output(double sx, double sy, std::int32_t offsetX, std::int32_t offsetY)
{
    return {sx, sy, offsetX, offsetY};
}

std::int32_t CanvasMapping::toCanvasX(std::int32_t x) const
{
    // With scale 2 and offset -1600, x = 1000 gives 2000 - 1600 = 400.
    return saturatingAdd(roundToInt(scaleX * x), offsetX);
}

std::int32_t CanvasMapping::toCanvasY(std::int32_t y) const
{
    return saturatingAdd(roundToInt(scaleY * y), offsetY);
}

std::int32_t CanvasMapping::fromCanvasX(std::int32_t px) const
{
    // The offset is subtracted in double, so the difference cannot overflow int32. With scale 2
    // and offset -1600, 400 maps back to (400 + 1600) / 2 = 1000.
    return roundToInt((static_cast<double>(px) - offsetX) / scaleX);
}

std::int32_t CanvasMapping::fromCanvasY(std::int32_t py) const
{
    return roundToInt((static_cast<double>(py) - offsetY) / scaleY);
}

document::rect_t CanvasMapping::toCanvas(const document::rect_t& r) const
{
    return {toCanvasX(r.left), toCanvasY(r.top), toCanvasX(r.right), toCanvasY(r.bottom)};
}

document::rect_t CanvasMapping::fromCanvas(const document::rect_t& r) const
{
    return {fromCanvasX(r.left), fromCanvasY(r.top), fromCanvasX(r.right), fromCanvasY(r.bottom)};
}

double validZoom(double zoom)
{
    // NaN and infinities fail isfinite; a zoom of exactly kMaxZoom is kept.
    return std::isfinite(zoom) && zoom > 0 && zoom <= kMaxZoom ? zoom : 1.0;
}

double designZoom(const document::itemList_t* design)
{
    const document::itemRec_t* header = design ? design->header() : nullptr;
    return header ? validZoom(header->header.zoom) : 1.0;
}

std::int32_t penWidth(double zoom, double weightMm, const document::ScreenMetrics& metrics)
{
    // With pixelsPerMmY 4, weight 0.3 mm and zoom 2, this is max(2, round(2.4)) = 2.
    return std::max(roundToInt(zoom), roundToInt(zoom * weightMm * metrics.pixelsPerMmY()));
}

std::int32_t lineWidth(double zoom, std::int32_t widthPx)
{
    // At zoom 0.3 a 1-pixel width rounds to 0, so the result is raised to 1.
    return std::max(1, roundToInt(zoom * widthPx));
}

std::int32_t mmToPixels(double mm, const document::ScreenMetrics& metrics)
{
    return roundToInt(mm * metrics.pixelsPerMmX());
}

std::int32_t inch96ToPixels(double v, const document::ScreenMetrics& metrics)
{
    // At dpiY 144, a length of 10 gives 15 pixels.
    return roundToInt(v / 96.0 * metrics.dpiY);
}

std::int32_t shadowOffset(std::uint8_t elevation, double zoom, const document::ScreenMetrics& metrics)
{
    // The elevation is rounded to 1/96 inch before zooming. Example: elevation 85 gives 10, which
    // is 10 pixels at dpiY 96 and 20 at zoom 2.
    return roundToInt(zoom * inch96ToPixels(roundToInt(elevation / 8.5), metrics));
}

double shadowSpread(const document::itemRec_t& item)
{
    // A clip's spread grows more slowly and stops at 2 (fade 85); other kinds reach 2 at fade 30
    // and stop at 5 (fade 120).
    if (item.item.kind == document::kind::kPictureClip)
        return std::clamp(1.0 + item.item.shadowFade / 85.0, 1.0, 2.0);
    return std::clamp(1.0 + item.item.shadowFade / 30.0, 1.0, 5.0);
}

bool hasShadow(const document::itemRec_t& item)
{
    // A barcode casts none, whatever a file says: a shadow beside the bars is a bar to a scanner.
    if (item.item.shadowElevation == 0 || item.item.kind == document::kind::kBarcode)
        return false;
    // A picture clip also needs a nonzero shadow lightness; any other kind casts a shadow whenever
    // its elevation is nonzero.
    return item.item.kind != document::kind::kPictureClip || item.item.shadowLightness != 0;
}

} // namespace quillmark::render
