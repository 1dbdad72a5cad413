#include "render/clip/ClipBitmap.h"

#include "document/Geometry.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quillmark::render::clip {

using document::roundToInt;

namespace {

inline int clampByte(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, 255));
}

// Round half to even, as roundToInt does, for values that are known to be small and finite:
// inline, because it runs twice for every pixel of a turned bitmap.
inline std::int64_t roundEven(double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v));
}

} // namespace

void toRgb32(QImage& bitmap)
{
    if (!bitmap.isNull() && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
}

void toClipFormat(QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    const QImage::Format format = bitmap.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (bitmap.format() != format)
        bitmap = bitmap.convertToFormat(format);
}

void adjustColors(QImage& bitmap, std::int32_t saturation, std::int32_t contrast, std::int32_t lightness)
{
    if (bitmap.isNull() || (saturation == 0 && contrast == 0 && lightness == 0))
        return;
    // A transparent picture's colours are adjusted as they are, not as premultiplied.
    const bool transparent = bitmap.hasAlphaChannel();
    bitmap = bitmap.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    // Contrast and lightness act on each channel alone: one table for both. Saturation depends
    // on the pixel's grey level, so it is tabulated by the channel's distance from it.
    std::array<std::uint8_t, 256> tone;
    for (int c = 0; c < 256; ++c) {
        std::int64_t v = c;
        if (contrast != 0)
            v = clampByte(v + std::int64_t(contrast) * (v - 128) / 256);
        if (lightness != 0)
            v = clampByte(v + lightness);
        tone[c] = static_cast<std::uint8_t>(v);
    }
    std::array<std::int32_t, 511> push{};   // index: c − g + 255
    for (int d = -255; d <= 255; ++d)
        push[d + 255] = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(saturation) * d / 128, -512, 512));

    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            if (saturation != 0) {
                const int grey = (std::max(r, std::max(g, b)) + std::min(r, std::min(g, b))) >> 1;
                r = std::clamp(r + push[r - grey + 255], 0, 255);
                g = std::clamp(g + push[g - grey + 255], 0, 255);
                b = std::clamp(b + push[b - grey + 255], 0, 255);
            }
            row[x] = qRgba(tone[r], tone[g], tone[b], qAlpha(row[x]));
        }
    }
    if (transparent)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void mirrorAndFlip(QImage& bitmap, double signX, double signY)
{
    const bool mirror = signX < 0, flip = signY < 0;
    if (bitmap.isNull() || (!mirror && !flip))
        return;
    bitmap.mirror(mirror, flip);
}

void rotateInto(const QImage& sourceImage, QImage& destination, double angle)
{
    if (sourceImage.isNull() || destination.isNull())
        return;
    // A transparent source turned into a transparent bitmap keeps its alpha; over an opaque
    // one (what lies beneath a clip) it is laid over it.
    toClipFormat(destination);
    QImage converted;
    const QImage* source = &sourceImage;
    const QImage::Format format = isTransparent(destination) ? QImage::Format_ARGB32_Premultiplied
                                  : sourceImage.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32;
    if (sourceImage.format() != format) {
        converted = sourceImage.convertToFormat(format);
        source = &converted;
    }
    const bool layOver = !isTransparent(destination) && isTransparent(*source);
    if (!std::isfinite(angle))
        angle = 0;
    const std::int64_t w = source->width(), h = source->height();
    const std::int64_t w2 = destination.width(), h2 = destination.height();
    const double cosA = std::cos(angle), sinA = std::sin(angle);
    // Doubled coordinates put the centre of an even-sized bitmap between pixels, so that a turn
    // by a quarter maps whole pixels onto whole pixels.
    const std::int64_t baseX = (w2 - w) / 2 + w / 2;
    const std::int64_t baseY = (h2 - h) / 2 + h / 2;
    for (std::int64_t j = 0; j < h2; ++j) {
        const double e = static_cast<double>(2 * (j - baseY) + 1);
        const double sinE = sinA * e, cosE = cosA * e;
        auto* out = reinterpret_cast<QRgb*>(destination.scanLine(static_cast<int>(j)));
        for (std::int64_t i = 0; i < w2; ++i) {
            const double hh = static_cast<double>(2 * (i - baseX) + 1);
            const std::int64_t m = (roundEven(cosA * hh - sinE) - 1) / 2;
            const std::int64_t n = (roundEven(sinA * hh + cosE) - 1) / 2;
            const std::int64_t sx = w / 2 + m, sy = h / 2 + n;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                const QRgb pixel = reinterpret_cast<const QRgb*>(source->constScanLine(static_cast<int>(sy)))[sx];
                out[i] = layOver ? over(pixel, out[i]) : pixel;
            }
        }
    }
}

BoxSize rotatedBox(std::int64_t width, std::int64_t height, double angle)
{
    if (!std::isfinite(angle))
        angle = 0;
    const double s = std::sin(angle), c = std::cos(angle);
    const auto r = [](double v) { return std::llabs(static_cast<long long>(document::roundHalfEven(v))); };
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    return {r(h * s) + r(w * c), r(w * s) + r(h * c)};
}

bool insideRoundMask(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // The ellipse spans (0, 0) to (width − 1, height − 1) as a continuous box; a pixel belongs
    // to it when its centre does.
    const double rx = (width - 1) / 2.0, ry = (height - 1) / 2.0;
    if (rx <= 0 || ry <= 0)
        return false;
    const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
    return dx * dx + dy * dy <= 1.0;
}

QSize roundMask(const QImage& sourceImage, QImage& destination)
{
    const int w = sourceImage.width(), h = sourceImage.height();
    if (sourceImage.isNull() || destination.isNull())
        return {w - 1, h - 1};
    toRgb32(destination);
    const bool layOver = sourceImage.hasAlphaChannel();
    const QImage source =
        sourceImage.convertToFormat(layOver ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const double rx = (w - 1) / 2.0, ry = (h - 1) / 2.0;
    if (rx <= 0 || ry <= 0)
        return {w - 1, h - 1};
    const int rows = std::min(h, destination.height());
    for (int y = 0; y < rows; ++y) {
        // The row's span inside the ellipse, then only pixels of both bitmaps.
        const double dy = (y + 0.5 - ry) / ry;
        const double q = 1.0 - dy * dy;
        if (q < 0)
            continue;
        const double half = rx * std::sqrt(q);
        int from = static_cast<int>(std::ceil(rx - half - 0.5));
        int to = static_cast<int>(std::floor(rx + half - 0.5));
        // The span's ends by the same test as insideRoundMask, so the two never disagree.
        while (from <= to && !insideRoundMask(from, y, w, h))
            ++from;
        while (to >= from && !insideRoundMask(to, y, w, h))
            --to;
        while (from > 0 && insideRoundMask(from - 1, y, w, h))
            --from;
        while (to + 1 < w && insideRoundMask(to + 1, y, w, h))
            ++to;
        from = std::max(from, 0);
        to = std::min({to, w - 1, destination.width() - 1});
        if (from > to)
            continue;
        auto* out = reinterpret_cast<QRgb*>(destination.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        if (layOver) {
            for (int x = from; x <= to; ++x)
                out[x] = over(in[x], out[x]);
        } else {
            std::memcpy(out + from, in + from, std::size_t(to - from + 1) * sizeof(QRgb));
        }
    }
    return {w - 1, h - 1};
}

QImage evenSized(const QImage& bitmap)
{
    const int w = bitmap.width() & ~1, h = bitmap.height() & ~1;
    if (w == bitmap.width() && h == bitmap.height())
        return bitmap;
    return bitmap.copy(0, 0, w, h);
}

QImage cutRegion(const QImage& picture, const QRect& region)
{
    if (region.isEmpty())
        return {};
    const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(region.size(), format);
    if (out.isNull())
        return out;
    const QRect inside = region.intersected(picture.rect());
    if (inside != region)
        out.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
    if (!inside.isEmpty()) {
        const QImage source = picture.format() == format ? picture : picture.convertToFormat(format);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(out.scanLine(y - region.top())) + (inside.left() - region.left()),
                        reinterpret_cast<const QRgb*>(source.constScanLine(y)) + inside.left(),
                        std::size_t(inside.width()) * sizeof(QRgb));
    }
    return out;
}

} // namespace quillmark::render::clip
