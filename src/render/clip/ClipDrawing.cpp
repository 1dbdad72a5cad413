#include "render/clip/ClipDrawing.h"

#include "document/itemList.h"
#include "render/Outline.h"
#include "render/PaintTarget.h"
#include "render/Resample.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/ClipCaches.h"
#include "render/clip/ClipPicture.h"
#include "render/effects/Surface3D.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmark::render::clip {

using document::itemRec_t;
using document::roundToInt;

namespace {

// FNV-1a over the bytes of values, for the fingerprints of prepared bitmaps.
class Fingerprint
{
public:
    template <typename T>
    Fingerprint& add(const T& value)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            m_hash ^= p[i];
            m_hash *= 0x100000001b3ull;
        }
        return *this;
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

constexpr std::int32_t kMaxFrameWidth = 1 << 14;

ClipResult tooLarge(std::int64_t w, std::int64_t h)
{
    return {ClipStatus::TooLarge, QStringLiteral("The clip is too large to draw (%1 x %2 pixels).").arg(w).arg(h)};
}

bool withinLimit(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxClipPixels && h <= kMaxClipPixels && w * h <= kMaxClipPixels;
}

void drawBitmap(PaintTarget& target, QPoint at, const QImage& bitmap)
{
    target.painter.save();
    // A transparent picture is laid over what lies beneath; an opaque one replaces it.
    target.painter.setCompositionMode(isTransparent(bitmap) ? QPainter::CompositionMode_SourceOver
                                                            : QPainter::CompositionMode_Source);
    target.painter.drawImage(at, bitmap);
    target.painter.restore();
}

// Rotation and round masking composite over what lies beneath, so they start from a copy of the
// target under the box. Parts beyond the target come out black and are cut off when drawn back.
QImage targetUnder(const PaintTarget& target, QRect box)
{
    QImage under = target.image.copy(box);
    toRgb32(under);
    return under;
}

void drawRotated(PaintTarget& target, const QImage& bitmap, QPoint at, QSize box, double angle)
{
    QImage under = targetUnder(target, QRect(at, box));
    if (under.isNull())
        return;
    rotateInto(bitmap, under, angle);
    drawBitmap(target, at, under);
}

void drawRoundFrame(PaintTarget& target, const itemRec_t& clip, const ClipPlacement& p, QSize bitmapSize)
{
    if (!p.framed)
        return;
    const std::int32_t f = p.frameWidth;
    if (wants3DFrame(target, clip, f)) {
        draw3DRoundFrame(target.image, QRect(p.anchor, bitmapSize), f, clip, target.lightDirection);
        return;
    }
    const std::int32_t k = std::max(0, roundToInt((f - 1) / 2.0));
    const QPoint a = p.anchor;
    target.rasteriser.draw(Primitive{Primitive::Form::Ellipse,
                                     {QPoint(a.x() - k, a.y() - k),
                                      QPoint(a.x() + bitmapSize.width() - 1 + k, a.y() + bitmapSize.height() - 1 + k)},
                                     Pen{f, clip.item.lineColor},
                                     std::nullopt});
}

void drawRound(PaintTarget& target, const itemRec_t& clip, const ClipPlacement& p, const QImage& bitmap)
{
    QImage under = targetUnder(target, QRect(p.anchor, bitmap.size()));
    if (under.isNull())
        return;
    roundMask(bitmap, under);
    drawBitmap(target, p.anchor, under);
    drawRoundFrame(target, clip, p, bitmap.size());
}

// A clip whose picture cannot be drawn shows on the screen as a crossed box where the picture
// would be, with the reason inside when there is room: the design stays whole and the user sees
// what is missing and why. Print and export leave it out; their callers say so beforehand.
void drawRefused(PaintTarget& target, const ClipPlacement& p, const QString& reason)
{
    constexpr std::int32_t kGrey = 0x808080;
    const double cx = p.anchor.x() + (p.width - 1) / 2.0, cy = p.anchor.y() + (p.height - 1) / 2.0;
    const double c = std::cos(p.rotation), s = std::sin(p.rotation);
    // Turned as the picture's pixels are: rotateInto looks a pixel up by the opposite turn.
    const auto corner = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        return QPoint(roundToInt(cx + c * dx + s * dy), roundToInt(cy - s * dx + c * dy));
    };
    const double left = p.anchor.x(), top = p.anchor.y();
    const double right = left + double(p.width) - 1, bottom = top + double(p.height) - 1;
    const QPoint a = corner(left, top), b = corner(right, top), d = corner(right, bottom), e = corner(left, bottom);
    const Pen pen{1, kGrey};
    target.rasteriser.draw(Primitive{Primitive::Form::Polygon, {a, b, d, e}, pen, std::nullopt});
    target.rasteriser.draw(Primitive{Primitive::Form::Polyline, {a, d}, pen, std::nullopt});
    target.rasteriser.draw(Primitive{Primitive::Form::Polyline, {b, e}, pen, std::nullopt});
    if (p.rotation != 0 || p.width < 60 || p.height < 24 || reason.isEmpty())
        return;
    QPainter& painter = target.painter;
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const QRect box(p.anchor.x() + 3, p.anchor.y() + 3, int(p.width) - 6, int(p.height) - 6);
    painter.setClipRect(box, Qt::IntersectClip);
    const QRect text = painter.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, reason).intersected(box);
    painter.fillRect(text.adjusted(-2, -1, 2, 1), Qt::white);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, reason);
    painter.restore();
}

// What a prepared bitmap depends on besides the clip's position: a cache made for other values
// is not used.
std::uint64_t fingerprintOf(const itemRec_t& clip, const PaintTarget& target, const ClipPlacement& p)
{
    const document::itemBlock_t& b = clip.item;
    Fingerprint f;
    f.add(target.context.mapping.scaleX).add(target.context.mapping.scaleY);
    f.add(target.show3DEffects).add(target.lightDirection);
    f.add(p.width).add(p.height).add(p.frameWidth).add(p.framed).add(p.rotation);
    f.add(b.clipShape).add(b.pictureKey).add(b.srcLeft).add(b.srcTop).add(b.srcRight).add(b.srcBottom);
    f.add(b.clipScaleX < 0).add(b.clipScaleY < 0);
    f.add(b.saturation).add(b.contrast).add(b.lightness);
    f.add(b.clipParamA).add(b.clipParamB).add(b.clipParamC);
    f.add(b.lineColor).add(b.plastic);
    return f.value();
}

// The bitmap rectangle a clip can touch, frame included, for leaving out clips that lie wholly
// outside the target.
QRect reach(const ClipPlacement& p)
{
    const std::int64_t f = p.frameWidth + 2;
    std::int64_t left = p.anchor.x() - f, top = p.anchor.y() - f;
    std::int64_t right = p.anchor.x() + p.width + f, bottom = p.anchor.y() + p.height + f;
    if (p.rotation != 0) {
        const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
        const double half = std::hypot(double(right - left), double(bottom - top)) / 2 + 2;
        left = std::int64_t(std::floor(cx - half));
        right = std::int64_t(std::ceil(cx + half));
        top = std::int64_t(std::floor(cy - half));
        bottom = std::int64_t(std::ceil(cy + half));
    }
    const auto c = [](std::int64_t v) {
        constexpr std::int64_t kLimit = std::int64_t(1) << 29;
        return static_cast<int>(std::clamp(v, -kLimit, kLimit));
    };
    return QRect(QPoint(c(left), c(top)), QPoint(c(right), c(bottom)));
}

} // namespace

ClipPlacement clipPlacement(const itemRec_t& clip, const CanvasMapping& mapping, const document::ScreenMetrics& metrics)
{
    const document::itemBlock_t& b = clip.item;
    ClipPlacement p;
    p.shape = document::clipShapeOf(clip);
    const QPoint p1 = mapping.toCanvas(b.x1, b.y1), p2 = mapping.toCanvas(b.x2, b.y2);
    if (p.shape == ClipShape::Rectangle) {
        p.anchor = QPoint(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()));
        p.width = std::llabs(std::int64_t(p2.x()) - p1.x());
        p.height = std::llabs(std::int64_t(p2.y()) - p1.y());
        p.sourceLeft = std::min(b.srcLeft, b.srcRight);
        p.sourceTop = std::min(b.srcTop, b.srcBottom);
        p.sourceWidth = std::llabs(std::int64_t(b.srcRight) - b.srcLeft);
        p.sourceHeight = std::llabs(std::int64_t(b.srcBottom) - b.srcTop);
    } else {
        p.anchor = mapping.toCanvas(b.minX, b.minY);
        const std::int64_t radius = roundToInt(pointDistance(p1, p2));
        p.width = p.height = 2 * radius;
        const std::int64_t r = roundToInt(pointDistance(QPoint(b.srcLeft, b.srcTop), QPoint(b.srcRight, b.srcBottom)));
        p.sourceLeft = std::int64_t(b.srcLeft) - r;
        p.sourceTop = std::int64_t(b.srcTop) - r;
        p.sourceWidth = p.sourceHeight = 2 * r;
    }
    p.framed = b.frameOn != 0;
    if (p.framed)
        p.frameWidth = std::clamp(penWidth(mapping.lengthScale(), b.lineWeight, metrics), 0, kMaxFrameWidth);
    p.rotation = std::isfinite(b.clipRotation) ? b.clipRotation : 0.0;
    return p;
}

ClipResult preparePicture(const itemRec_t& clip, const document::itemList_t& design, const ClipPlacement& p,
                          QImage& bitmap, bool reducedDecode, bool output)
{
    bitmap = QImage();
    if (p.width <= 2 || p.height <= 2 || p.sourceWidth <= 2 || p.sourceHeight <= 2)
        return {ClipStatus::NothingToDraw, {}};
    if (!withinLimit(p.width, p.height))
        return tooLarge(p.width, p.height);
    const QSize size(int(p.width), int(p.height));

    if (isVectorPicture(clip, design)) {
        // Drawn from its vectors at the placed size: no bitmap of its natural size is made and
        // none is scaled up.
        ClipPicture drawn = renderClipRegion(
            clip, design, QRectF(double(p.sourceLeft), double(p.sourceTop), double(p.sourceWidth), double(p.sourceHeight)), size,
            output ? picture::SvgResolution::Full : picture::SvgResolution::WithinTime);
        if (!drawn.ok())
            return {ClipStatus::PictureFailed, drawn.error};
        bitmap = std::move(drawn.image);
        toClipFormat(bitmap);
        adjustColors(bitmap, clip.item.saturation, clip.item.contrast, clip.item.lightness);
        mirrorAndFlip(bitmap, clip.item.clipScaleX, clip.item.clipScaleY);
        return {};
    }

    // A JPEG decodes at 1/2, 1/4 or 1/8 of its size for little more than the cost of reading it:
    // take the smallest of those that still gives the placed size, so that the filter always
    // shrinks and the picture looks as it would from a full decode.
    std::int32_t scale = 1;
    if (reducedDecode)
        for (std::int32_t s : {8, 4, 2})
            if (p.sourceWidth / s >= p.width && p.sourceHeight / s >= p.height) {
                scale = s;
                break;
            }
    ClipPicture picture = decodeClipPicture(clip, design, scale);
    if (!picture.ok())
        return {ClipStatus::PictureFailed, picture.error};

    const double s = picture.scale;
    const std::int64_t left = std::llround(p.sourceLeft / s), top = std::llround(p.sourceTop / s);
    const std::int64_t width = std::max<std::int64_t>(1, std::llround(p.sourceWidth / s));
    const std::int64_t height = std::max<std::int64_t>(1, std::llround(p.sourceHeight / s));
    if (!withinLimit(width, height) || std::llabs(left) > INT32_MAX / 2 || std::llabs(top) > INT32_MAX / 2)
        return tooLarge(width, height);
    const QImage cut = cutRegion(picture.image, QRect(int(left), int(top), int(width), int(height)));
    picture.image = QImage();
    if (cut.isNull())
        return tooLarge(width, height);

    bitmap = cut.size() == size ? cut : resampled(cut, size, ResampleFilter::Mitchell);
    toClipFormat(bitmap);
    if (bitmap.isNull() || bitmap.size() != size) {
        bitmap = QImage();
        return tooLarge(p.width, p.height);
    }
    adjustColors(bitmap, clip.item.saturation, clip.item.contrast, clip.item.lightness);
    mirrorAndFlip(bitmap, clip.item.clipScaleX, clip.item.clipScaleY);
    return {};
}

QImage framedBitmap(const QImage& bitmap, std::int32_t f, const itemRec_t& clip, const PaintTarget& target)
{
    if (f <= 0)
        return bitmap;
    // The frame is opaque; inside it a transparent picture keeps its transparency.
    const QImage::Format format = isTransparent(bitmap) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage framed(bitmap.width() + 2 * f, bitmap.height() + 2 * f, format);
    if (framed.isNull())
        return {};
    framed.fill(QColor::fromRgb(rgbFromColorRef(clip.item.lineColor)));
    const QImage inner = bitmap.convertToFormat(format);
    for (int y = 0; y < inner.height(); ++y)
        std::memcpy(reinterpret_cast<QRgb*>(framed.scanLine(y + f)) + f, inner.constScanLine(y),
                    std::size_t(inner.width()) * sizeof(QRgb));
    if (wants3DFrame(target, clip, f))
        draw3DRectFrame(framed, f, clip, target.lightDirection);
    return framed;
}

ClipResult drawClip(PaintTarget& target, const itemRec_t& clip)
{
    const ClipPlacement p = clipPlacement(clip, target.context.mapping, target.context.metrics);
    if (p.width <= 2 || p.height <= 2 || p.sourceWidth <= 2 || p.sourceHeight <= 2)
        return {ClipStatus::NothingToDraw, {}};
    if (!withinLimit(p.width, p.height))
        return tooLarge(p.width, p.height);
    if (target.context.visible && !reach(p).intersects(*target.context.visible))
        return {};

    const std::uint64_t fingerprint = fingerprintOf(clip, target, p);
    // Print and export prepare every clip afresh: their scale is not the screen's.
    ClipCaches* caches = target.output ? nullptr : target.clipCaches;
    if (caches) {
        if (const std::optional<CachedClip> cached = caches->find(clip.item.recordId, fingerprint)) {
            if (p.shape == ClipShape::Round)
                drawRound(target, clip, p, cached->bitmap);
            else if (p.rotation == 0)
                drawBitmap(target, p.anchor - cached->offset, cached->bitmap);
            else
                drawRotated(target, cached->bitmap, p.anchor - cached->offset, cached->box, p.rotation);
            return {ClipStatus::Drawn, {}, true};
        }
    }
    const document::itemList_t* design = target.context.design;
    if (!design)
        return {ClipStatus::PictureFailed, QStringLiteral("The clip is drawn without its design.")};

    QImage bitmap;
    if (ClipResult prepared = preparePicture(clip, *design, p, bitmap, true, target.output);
        prepared.status != ClipStatus::Drawn) {
        if (prepared.status == ClipStatus::PictureFailed && !target.output)
            drawRefused(target, p, prepared.reason);
        return prepared;
    }

    const std::int32_t f = p.frameWidth;
    // The frame grows the picture on every side; a frame weight from a damaged file must not
    // turn a small clip into gigabytes.
    if (f > 0 && !withinLimit(std::int64_t(bitmap.width()) + 2 * std::int64_t(f),
                              std::int64_t(bitmap.height()) + 2 * std::int64_t(f)))
        return tooLarge(std::int64_t(bitmap.width()) + 2 * std::int64_t(f),
                        std::int64_t(bitmap.height()) + 2 * std::int64_t(f));
    CachedClip cache;
    if (p.shape == ClipShape::Rectangle) {
        if (p.rotation == 0) {
            cache.bitmap = framedBitmap(bitmap, f, clip, target);
            cache.offset = QPoint(f, f);
            cache.box = cache.bitmap.size();
            drawBitmap(target, p.anchor - cache.offset, cache.bitmap);
        } else {
            // Even sides turn about a centre between pixels, so a quarter turn loses nothing.
            cache.bitmap = framedBitmap(evenSized(bitmap), f, clip, target);
            const std::int64_t w = cache.bitmap.width(), h = cache.bitmap.height();
            const BoxSize box = rotatedBox(w, h, p.rotation);
            if (!withinLimit(box.width, box.height))
                return tooLarge(box.width, box.height);
            cache.offset = QPoint(int((box.width - w) / 2 + f), int((box.height - h) / 2 + f));
            cache.box = QSize(int(box.width), int(box.height));
            drawRotated(target, cache.bitmap, p.anchor - cache.offset, cache.box, p.rotation);
        }
    } else {
        if (p.rotation != 0) {
            // The picture turns inside a circle that stays where it is.
            const BoxSize box = rotatedBox(bitmap.width(), bitmap.height(), p.rotation);
            if (!withinLimit(box.width, box.height))
                return tooLarge(box.width, box.height);
            QImage turned(int(box.width), int(box.height), QImage::Format_RGB32);
            if (turned.isNull())
                return tooLarge(box.width, box.height);
            turned.fill(Qt::white);
            rotateInto(bitmap, turned, p.rotation);
            bitmap = turned.copy(int((box.width - bitmap.width()) / 2), int((box.height - bitmap.height()) / 2),
                                 bitmap.width(), bitmap.height());
        }
        cache.bitmap = bitmap;
        cache.box = bitmap.size();
        drawRound(target, clip, p, cache.bitmap);
    }
    if (caches && !cache.bitmap.isNull())
        caches->store(clip.item.recordId, fingerprint, std::move(cache));
    return {};
}

} // namespace quillmark::render::clip
