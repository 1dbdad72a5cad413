/*
 * Makes a picture of what an effect routine would do to part of a page, for surfaces where the
 * routine cannot read the pixels. effectPicture has drawnOn run the routine on an opaque white
 * bitmap of the area. For Over it runs it once more on black. Each run uses a copy of the page
 * context whose offsets make the area's corner bitmap pixel 0, with the bitmap as the visible
 * rect. Each pixel's coverage and premultiplied colour are then derived, and the result is cut to
 * the covered pixels. It comes back empty when the area is empty, a bitmap cannot be made or
 * nothing is covered.
 */
#include "render/EffectPicture.h"

#include "render/PaintTarget.h"
#include "render/Raster.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace quillmark::render {

namespace {

std::int32_t shifted(std::int32_t offset, int by)
{
    // Subtracts in 64 bits and clamps to int32, so an extreme offset saturates instead of
    // wrapping; offset 100 with the area at x 40 gives 60.
    const std::int64_t v = std::int64_t(offset) - by;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

QImage drawnOn(QRgb background, const DrawContext& page, QRect area, std::uint8_t light,
               const std::function<void(PaintTarget&)>& draw)
{
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(background);
    QPainter painter(&image);
    PainterRasteriser rasteriser(painter);
    DrawContext context = page;
    context.mapping.offsetX = shifted(page.mapping.offsetX, area.left());
    context.mapping.offsetY = shifted(page.mapping.offsetY, area.top());
    context.visible = image.rect();
    PaintTarget target{image, painter, rasteriser, context, true, true, light};
    draw(target);
    // Painting is ended before the image is returned and read pixel by pixel.
    painter.end();
    return image;
}

// The smallest rectangle holding every pixel with some coverage; empty when there is none.
QRect coveredPart(const QImage& picture)
{
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int first = 0;
        while (first < picture.width() && qAlpha(row[first]) == 0)
            ++first;
        if (first == picture.width())
            continue;
        // The row holds a covered pixel at first, so this scan from the right stops at or before
        // it.
        int last = picture.width() - 1;
        while (qAlpha(row[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

bool coversAll(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

EffectPicture effectPicture(const DrawContext& page, QRect area, std::uint8_t lightDirection, EffectBlend blend,
                            const std::function<void(PaintTarget&)>& draw)
{
    if (area.isEmpty())
        return {};
    const QImage onWhite = drawnOn(qRgb(255, 255, 255), page, area, lightDirection, draw);
    if (onWhite.isNull())
        return {};
    QImage onBlack;
    if (blend == EffectBlend::Over) {
        onBlack = drawnOn(qRgb(0, 0, 0), page, area, lightDirection, draw);
        if (onBlack.isNull())
            return {};
    }
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* w = reinterpret_cast<const QRgb*>(onWhite.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // The blue channel of the white drawing gives the grey g, which becomes black at alpha 255
        // − g: blue 64 gives alpha 191, leaving 64/255 of what lies beneath.
        if (blend == EffectBlend::Darken) {
            // What a shadow leaves of white is what it leaves of every colour.
            for (int x = 0; x < picture.width(); ++x)
                out[x] = qRgba(0, 0, 0, 255 - qBlue(w[x]));
            continue;
        }
        const QRgb* b = reinterpret_cast<const QRgb*>(onBlack.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The channel that lost most between white and black sets the coverage, floored at 0:
            // w = 200 and b = 100 in every channel give lost 100 and alpha 155.
            const int lost = std::max({qRed(w[x]) - qRed(b[x]), qGreen(w[x]) - qGreen(b[x]), qBlue(w[x]) - qBlue(b[x]), 0});
            const int alpha = 255 - std::min(lost, 255);
            // Capping colour at alpha keeps it premultiplied; colour 100 at alpha 155 gives 100 +
            // 255 · 100/255 = 200 over white and 100 over black, as drawn.
            out[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
        }
    }
    const QRect covered = coveredPart(picture);
    if (covered.isEmpty())
        return {};
    EffectPicture result;
    result.image = covered == picture.rect() ? picture : picture.copy(covered);
    result.origin = area.topLeft() + covered.topLeft();
    // Opaque pictures need no soft mask in the page.
    if (coversAll(result.image))
        result.image = result.image.convertToFormat(QImage::Format_RGB32);
    return result;
}

} // namespace quillmark::render
