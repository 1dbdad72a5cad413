/*
 * Builds the bitmap of a clip's source region for a page that scales pictures itself. It checks
 * the placed and source sizes, then works out a kept size within a pixel budget. It decodes the
 * picture at the largest JPEG reduction that still reaches that size, cuts the region at the
 * decoded scale, and resamples it down only if it still exceeds the budget. Last come the clip
 * format, the colour adjustment and the mirroring. Every failure returns a status and leaves
 * `bitmap` null, since it is cleared first.
 */
#include "render/clip/ClipSource.h"

#include "render/Resample.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/ClipPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::render::clip {

namespace {

bool withinLimit(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxClipPixels && h <= kMaxClipPixels && w * h <= kMaxClipPixels;
}

ClipResult tooLarge(std::int64_t w, std::int64_t h)
{
    return {ClipStatus::TooLarge, QStringLiteral("The clip is too large to draw (%1 x %2 pixels).").arg(w).arg(h)};
}

} // namespace

ClipResult prepareSourcePicture(const document::itemRec_t& clip, const document::itemList_t& design,
                                const ClipPlacement& p, std::int64_t maxPixels, QImage& bitmap)
{
    bitmap = QImage();
    if (p.width <= 2 || p.height <= 2 || p.sourceWidth <= 2 || p.sourceHeight <= 2)
        return {ClipStatus::NothingToDraw, {}};
    if (!withinLimit(p.width, p.height))
        return tooLarge(p.width, p.height);

    // The size kept: the region's own pixels, or as many as the limit allows in its proportions.
    maxPixels = std::clamp<std::int64_t>(maxPixels, 9, kMaxClipPixels);
    std::int64_t keepW = p.sourceWidth, keepH = p.sourceHeight;
    const double region = double(p.sourceWidth) * double(p.sourceHeight);
    // Example: a 4000 × 3000 region (12,000,000 pixels) with maxPixels 3,000,000 gives f = √0.25 =
    // 0.5 and keeps 2000 × 1500; flooring keeps the product within the budget.
    if (region > double(maxPixels)) {
        const double f = std::sqrt(double(maxPixels) / region);
        keepW = std::max<std::int64_t>(3, std::int64_t(std::floor(double(p.sourceWidth) * f)));
        keepH = std::max<std::int64_t>(3, std::int64_t(std::floor(double(p.sourceHeight) * f)));
    }
    std::int32_t scale = 1;
    // Takes the largest reduction whose whole-pixel sides still reach the kept size: for 4000 ×
    // 3000 kept at 2000 × 1500, 8 and 4 fall short and 2 gives exactly 2000 × 1500. The scale is
    // only a request.
    for (std::int32_t s : {8, 4, 2})
        if (p.sourceWidth / s >= keepW && p.sourceHeight / s >= keepH) {
            scale = s;
            break;
        }
    ClipPicture picture = decodeClipPicture(clip, design, scale);
    if (!picture.ok())
        return {ClipStatus::PictureFailed, picture.error};

    // The scale the picture reports is used, not the one asked for, since non-JPEG pictures come
    // back at 1; source coordinates are full-size pixels, so at scale 2 a left of 101 becomes
    // llround(50.5) = 51.
    const double s = picture.scale;
    const std::int64_t left = std::llround(p.sourceLeft / s), top = std::llround(p.sourceTop / s);
    const std::int64_t width = std::max<std::int64_t>(1, std::llround(p.sourceWidth / s));
    const std::int64_t height = std::max<std::int64_t>(1, std::llround(p.sourceHeight / s));
    // Bounding the position keeps the int casts of the cut rectangle below within range.
    if (!withinLimit(width, height) || std::llabs(left) > INT32_MAX / 2 || std::llabs(top) > INT32_MAX / 2)
        return tooLarge(width, height);
    bitmap = cutRegion(picture.image, QRect(int(left), int(top), int(width), int(height)));
    picture.image = QImage();
    if (bitmap.isNull())
        return tooLarge(width, height);
    // After a reduced decode the cut may already fit: 2000 × 1500 against 3,000,000 is not
    // resampled; the min() guards against rounding leaving the cut smaller than the kept size.
    if (width * height > maxPixels) {
        const QSize kept(int(std::min(keepW, width)), int(std::min(keepH, height)));
        bitmap = resampled(bitmap, kept, ResampleFilter::Mitchell);
        // A result of any other size is taken as a failed resample.
        if (bitmap.size() != kept) {
            bitmap = QImage();
            return tooLarge(keepW, keepH);
        }
    }
    toClipFormat(bitmap);
    if (bitmap.isNull())
        return tooLarge(width, height);
    adjustColors(bitmap, clip.item.saturation, clip.item.contrast, clip.item.lightness);
    // The source region is measured in the picture before this mirroring, so it comes after the
    // cut.
    mirrorAndFlip(bitmap, clip.item.clipScaleX, clip.item.clipScaleY);
    return {};
}

} // namespace quillmark::render::clip
