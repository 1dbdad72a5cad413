/*
 * Makes a picture of the clipboard's items for other programs. It first bounds, generously, what
 * the items may draw: each paintable item's box widened by pen, text and shadow reach, with a
 * turned clip taken as its circle. It then refuses an extent that is empty, too large or off the
 * canvas. It renders onto white, shifted so the extent's corner lands at pixel (0, 0), and finally
 * crops to the pixels that are not white.
 */
#include "output/ClipboardPicture.h"

#include "document/itemList.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "render/OutputRender.h"
#include "render/PaintPipeline.h"
#include "render/Units.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillmark::output {

namespace {

using document::itemRec_t;

// A box of canvas units kept in 64 bits: the coordinates come from files.
struct Extent
{
    // The box starts inverted, so the first add sets all four sides and a box to which nothing was
    // added reports empty().
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;

    bool empty() const { return left > right || top > bottom; }
    void add(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, std::int64_t grow)
    {
        left = std::min(left, l - grow);
        top = std::min(top, t - grow);
        right = std::max(right, r + grow);
        bottom = std::max(bottom, b + grow);
    }
};

// Room enough for whatever an item draws beyond its box: its pen, a clip's frame, its shadow
// (cast to any side, depending on the light, and faded beyond its offset), a text's slant.
// Generous on purpose: the picture is cut to what was drawn afterwards.
std::int64_t reachBeyondBox(const itemRec_t& r, const document::ScreenMetrics& metrics)
{
    const document::itemBlock_t& b = r.item;
    // A NaN or infinite weight counts as zero, and every term is clamped, so values read from
    // files cannot blow up the reach.
    const double weight = std::isfinite(b.lineWeight) ? std::clamp(b.lineWeight, 0.0, 1000.0) : 0.0;
    std::int64_t reach = 2 + std::clamp(b.lineWidthPx, 0, 1000) + render::mmToPixels(weight, metrics);
    if (b.kind == document::kind::kText)
        reach += std::clamp(b.fontSize, 0, 1000);
    if (render::hasShadow(r))
        reach += 2 * std::int64_t(std::ceil(render::shadowOffset(b.shadowElevation, 1.0, metrics) * render::shadowSpread(r)));
    return reach;
}

Extent drawnExtent(const document::itemList_t& clipboard, const document::ScreenMetrics& metrics)
{
    Extent e;
    for (const itemRec_t* r : render::paintOrder(clipboard)) {
        if (!render::isPaintable(*r))
            continue;
        const document::itemBlock_t& b = r->item;
        std::int64_t l = b.minX, t = b.minY, rt = b.maxX, bt = b.maxY;
        if (b.kind == document::kind::kPictureClip && b.clipRotation != 0 && std::isfinite(b.clipRotation)) {
            // A turned clip covers at most the circle through its corners.
            const double cx = (double(b.x1) + b.x2) / 2, cy = (double(b.y1) + b.y2) / 2;
            // The radius is the distance from the centre to a corner. A clip from 0 to 100 by 0 to
            // 50 has centre (50, 25) and half ceil(55.9) = 56, giving the box -6..106 by -31..81.
            const std::int64_t half = std::int64_t(std::ceil(std::hypot(b.x2 - cx, b.y2 - cy)));
            l = std::int64_t(cx) - half;
            rt = std::int64_t(cx) + half;
            t = std::int64_t(cy) - half;
            bt = std::int64_t(cy) + half;
        }
        e.add(l, t, rt, bt, reachBeyondBox(*r, metrics));
    }
    return e;
}

// The smallest rectangle holding every pixel that is not white; empty when all are.
QRect nonWhiteArea(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced opaque, so only the colour decides whether a pixel is white.
            if ((row[x] | 0xff000000u) == white)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            // Rows are scanned downward, so the last row holding a non-white pixel is the bottom.
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage failed(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
    return {};
}

} // namespace

QImage clipboardPicture(const document::itemList_t& clipboard, render::ItemEffects* effects,
                        const document::ScreenMetrics& metrics, QString* problem)
{
    const Extent e = drawnExtent(clipboard, metrics);
    if (e.empty())
        return failed(problem, QStringLiteral("nothing was copied"));
    // Right and bottom are inclusive, hence the +1.
    const std::int64_t width = e.right - e.left + 1, height = e.bottom - e.top + 1;
    // The side limits come first, so the product of width and height cannot overflow 64 bits.
    if (width > kMaxSheetSide || height > kMaxSheetSide || width * height > kMaxPicturePixels)
        return failed(problem, QStringLiteral("the copied items would make a picture of %1 x %2 pixels, more than "
                                              "can be put on the clipboard")
                                   .arg(width)
                                   .arg(height));
    // The shift handed to the mapping is -left and -top as int32, so those values must fit.
    if (e.left < -std::int64_t(INT32_MAX) || e.top < -std::int64_t(INT32_MAX))
        return failed(problem, QStringLiteral("the copied items lie outside the canvas"));
    QImage image(int(width), int(height), QImage::Format_RGB32);
    // A null QImage here means the pixels could not be allocated.
    if (image.isNull())
        return failed(problem, QStringLiteral("not enough memory for the picture of the copied items"));
    image.fill(Qt::white);
    // Scale 1 and the negated corner place the extent's top-left at pixel (0, 0).
    const auto mapping = render::CanvasMapping::output(1.0, 1.0, std::int32_t(-e.left), std::int32_t(-e.top));
    render::renderDesignForOutput(image, clipboard, mapping, effects, metrics);
    const QRect drawn = nonWhiteArea(image);
    // An all-white picture, or one drawn out to every edge, is returned uncropped.
    return drawn.isEmpty() || drawn == image.rect() ? image : image.copy(drawn);
}

} // namespace quillmark::output
