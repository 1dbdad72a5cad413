#include "render/effects/Shadow.h"

#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "render/PaintTarget.h"
#include "render/Raster.h"
#include "render/Resample.h"
#include "render/Units.h"
#include "render/effects/EffectArea.h"
#include "render/effects/Profile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmark::render {

using document::roundToInt;
namespace kind = document::kind;

namespace {

bool isLineOrShape(std::int32_t k)
{
    return k >= kind::kLine && k <= kind::kCurve;
}

// k of the fade: the share of its size the mask is shrunk to. Print and export divide by the
// output scale, so a shadow fades over the same distance on paper as on the screen.
double fadeFactor(const ShadowGeometry& g)
{
    const double k = 10.0 / (g.fade + 10.0);
    return g.outputScale > 0 ? k / g.outputScale : k;
}

// How far the fade can carry a mask pixel: the B-spline reaches two shrunk pixels each way, once
// shrinking and once enlarging.
std::int64_t fadeReach(const ShadowGeometry& g)
{
    const double k = fadeFactor(g);
    return k >= 1.0 ? 0 : static_cast<std::int64_t>(std::ceil(4.0 / k)) + 4;
}

void drawSilhouette(ShadowMask& mask, const Drawing& drawing, QPoint shift)
{
    QPainter painter(&mask.image);
    PainterRasteriser rasteriser(painter);
    const std::int32_t ink = colorRef(0, 0, mask.ink.blue());
    for (Primitive p : drawing) {
        p.pen.color = ink;
        p.pen.dotted = false;
        p.pen.gapColor.reset();
        if (p.brush)
            p.brush = ink;
        moveBy(p, shift - mask.origin);
        rasteriser.draw(p);
    }
}

void castShadow(PaintTarget& target, ShadowMask& mask, const ShadowGeometry& geometry)
{
    fadeShadowMask(mask, geometry);
    darkenUnderMask(target.image, mask);
}

void drawLineOrShapeShadow(PaintTarget& target, const document::itemRec_t& item, const ShadowGeometry& g)
{
    const DrawContext& context = target.context;
    const CanvasMapping& mapping = context.mapping;
    const std::int64_t pen = item.item.kind == kind::kLine ? lineWidth(mapping.lengthScale(), item.item.lineWidthPx)
                                                           : shapePenWidth(item, context);
    const std::int64_t m = std::int64_t(roundToInt(2.0 * g.offset * g.spread)) + 2 * pen;
    // Only dashes whose shadow can fall on the target are drawn.
    DrawContext shadowed = context;
    shadowed.visible = Span::of(target.image.rect())
                           .moved(-g.shift.x(), -g.shift.y())
                           .widened(std::min<std::int64_t>(fadeReach(g), 1 << 20))
                           .clamped();
    const Drawing drawing = flatDrawing(item, shadowed);

    Span box = Span::corners(mapping.toCanvas(item.item.minX, item.item.minY),
                             mapping.toCanvas(item.item.maxX, item.item.maxY));
    box.right = std::max(box.right, box.left + 10);
    box.bottom = std::max(box.bottom, box.top + 10);
    // A stored box that misses part of the outline (a damaged file) must not cut the shadow off;
    // the pens are inside the margin already.
    box = box.united(pointExtent(drawing));
    ShadowMask mask = makeShadowMask(target, box.widened(m).clamped(), g);
    if (mask.isNull())
        return;
    drawSilhouette(mask, drawing, g.shift);
    castShadow(target, mask, g);
}

// Fills the mask from an unrotated framed box of Wf × Hf turned by `angle` about its centre, as
// the rotated clip is drawn: each mask pixel takes the box pixel that "rotate into" would copy
// to it.
void fillRotatedBox(ShadowMask& mask, const Span& turned, std::int64_t wf, std::int64_t hf, std::int64_t a,
                    std::int64_t b, double angle, QPoint shift)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const QRgb ink = mask.ink.rgb();
    for (int y = 0; y < mask.image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(mask.image.scanLine(y));
        const std::int64_t j = std::int64_t(y) + mask.origin.y() - shift.y() - turned.top;
        const double e = 2.0 * double(j - (b - hf) / 2 - hf / 2) + 1;
        for (int x = 0; x < mask.image.width(); ++x) {
            const std::int64_t i = std::int64_t(x) + mask.origin.x() - shift.x() - turned.left;
            const double h = 2.0 * double(i - (a - wf) / 2 - wf / 2) + 1;
            const std::int64_t m = (std::int64_t(document::roundHalfEven(c * h - s * e)) - 1) / 2;
            const std::int64_t n = (std::int64_t(document::roundHalfEven(s * h + c * e)) - 1) / 2;
            const std::int64_t sx = wf / 2 + m, sy = hf / 2 + n;
            if (sx >= 0 && sx < wf && sy >= 0 && sy < hf)
                row[x] = ink;
        }
    }
}

void drawClipShadow(PaintTarget& target, const document::itemRec_t& clip, const ShadowGeometry& g)
{
    const document::itemBlock_t& b = clip.item;
    const CanvasMapping& mapping = target.context.mapping;
    const bool round = b.clipShape == 2;
    const QPoint p1 = mapping.toCanvas(b.x1, b.y1), p2 = mapping.toCanvas(b.x2, b.y2);
    Span box;
    if (round) {
        const std::int64_t r = roundToInt(pointDistance(p1, p2));
        box = {p1.x() - r, p1.y() - r, p1.x() + r, p1.y() + r};
    } else {
        box = Span{std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), 0, 0};
        box.right = box.left + std::llabs(std::int64_t(p2.x()) - p1.x());
        box.bottom = box.top + std::llabs(std::int64_t(p2.y()) - p1.y());
    }
    std::int64_t frame = 0;
    if (b.frameOn) {
        frame = penWidth(mapping.lengthScale(), b.lineWeight, target.context.metrics);
        if (round)
            frame = std::max<std::int64_t>(0, frame - 1);
    }
    const bool rotated = !round && b.clipRotation != 0 && std::isfinite(b.clipRotation);
    if (rotated) {
        // The rotated picture is made of even size before its frame is added.
        box.right -= box.width() % 2;
        box.bottom -= box.height() % 2;
    }
    box = box.widened(frame);
    const std::int64_t wf = box.width(), hf = box.height();
    if (wf <= 0 || hf <= 0)
        return;
    const std::int64_t o = g.offset;

    if (rotated) {
        // The shadow of a turned clip is its turned frame moved away from the light like every
        // other shadow, so that it stays under the picture whatever the angle.
        const double angle = b.clipRotation;
        const std::int64_t a = std::llabs(std::llround(double(hf) * std::sin(angle))) + std::llabs(std::llround(double(wf) * std::cos(angle)));
        const std::int64_t bb = std::llabs(std::llround(double(wf) * std::sin(angle))) + std::llabs(std::llround(double(hf) * std::cos(angle)));
        const Span turned{box.left - (a - wf) / 2, box.top - (bb - hf) / 2, box.left - (a - wf) / 2 + a,
                          box.top - (bb - hf) / 2 + bb};
        const std::int64_t spread = std::llround((g.spread - 1.0) * double(std::max(a, bb)) / 2.0);
        const Span area = turned.moved(g.shift.x(), g.shift.y()).widened(spread + o);
        ShadowMask mask = makeShadowMask(target, area.clamped(), g);
        if (mask.isNull())
            return;
        fillRotatedBox(mask, turned, wf, hf, a, bb, angle, g.shift);
        castShadow(target, mask, g);
        return;
    }

    // The silhouette lies o pixels in from the mask's corner that faces the light, and that corner
    // is laid on the box's corner on the same side: the shadow falls away from the light.
    const std::int64_t maskW = o - frame + std::llround(double(wf) * g.spread);
    const std::int64_t maskH = o - frame + std::llround(double(hf) * g.spread);
    if (maskW <= 0 || maskH <= 0)
        return;
    const Light light = lightFrom(target.lightDirection);
    const bool fromLeft = lightSignX(light) < 0, fromTop = lightSignY(light) < 0;
    const std::int64_t maskLeft = fromLeft ? box.left : box.right - maskW;
    const std::int64_t maskTop = fromTop ? box.top : box.bottom - maskH;
    const std::int64_t silLeft = maskLeft + (fromLeft ? o : maskW - o - wf);
    const std::int64_t silTop = maskTop + (fromTop ? o : maskH - o - hf);
    ShadowMask mask = makeShadowMask(target, Span{maskLeft, maskTop, maskLeft + maskW, maskTop + maskH}.clamped(), g);
    if (mask.isNull())
        return;
    const QRect sil = Span{silLeft, silTop, silLeft + wf, silTop + hf}.clamped();
    const Primitive shape{round ? Primitive::Form::Ellipse : Primitive::Form::Polygon,
                          round ? std::vector<QPoint>{sil.topLeft(), sil.bottomRight() + QPoint(1, 1)}
                                : std::vector<QPoint>{sil.topLeft(), sil.topRight(), sil.bottomRight(), sil.bottomLeft()},
                          Pen{1, 0}, 0};
    // The silhouette is only the part of the mask inside it: clipped here by the mask itself.
    drawSilhouette(mask, Drawing{shape}, QPoint(0, 0));
    castShadow(target, mask, g);
}

} // namespace

ShadowGeometry shadowGeometry(const PaintTarget& target, const document::itemRec_t& item)
{
    ShadowGeometry g;
    const double scale = target.context.mapping.lengthScale();
    g.offset = shadowOffset(item.item.shadowElevation, scale, target.context.metrics);
    g.spread = shadowSpread(item);
    const Light light = lightFrom(target.lightDirection);
    g.shift = QPoint(-lightSignX(light) * g.offset, -lightSignY(light) * g.offset);
    g.lightness = item.item.shadowLightness;
    g.fade = item.item.shadowFade;
    g.outputScale = target.output ? scale : 0;
    return g;
}

ShadowMask makeShadowMask(const PaintTarget& target, QRect area, const ShadowGeometry& geometry)
{
    ShadowMask mask;
    if (area.isEmpty() || target.image.isNull())
        return mask;
    const std::int64_t reach = std::min<std::int64_t>(fadeReach(geometry), 1 << 20);
    const Span reachable = Span::of(target.image.rect()).widened(reach);
    const Span cut = Span::of(area).intersected(reachable);
    if (cut.isEmpty())
        return mask;
    const QRect cutRect = cut.clamped();
    mask.image = QImage(cutRect.size(), QImage::Format_RGB32);
    if (mask.image.isNull())
        return mask;
    mask.image.fill(Qt::white);
    mask.origin = cutRect.topLeft();
    mask.nominal = area.size();
    mask.ink = QColor(0, 0, geometry.lightness);
    return mask;
}

void fadeShadowMask(ShadowMask& mask, const ShadowGeometry& geometry)
{
    if (mask.isNull())
        return;
    const double k = fadeFactor(geometry);
    const std::int64_t w = std::llround(k * mask.nominal.width()), h = std::llround(k * mask.nominal.height());
    if (!(w < mask.nominal.width() && h < mask.nominal.height()))
        return;
    // A mask cut to the target shrinks by the same factor, so its edge softens as the whole would.
    const QSize small(std::max(roundToInt(k * mask.image.width()), 6), std::max(roundToInt(k * mask.image.height()), 6));
    const QImage shrunk = resampled(mask.image, small, ResampleFilter::BSpline);
    resample(shrunk, mask.image, ResampleFilter::BSpline);
}

void darkenUnderMask(QImage& target, const ShadowMask& mask)
{
    if (mask.isNull() || target.isNull())
        return;
    const QRect over = QRect(mask.origin, mask.image.size()).intersected(target.rect());
    if (over.isEmpty())
        return;
    for (int y = over.top(); y <= over.bottom(); ++y) {
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.image.constScanLine(y - mask.origin.y())) + (over.left() - mask.origin.x());
        // Format_RGB32: bytes blue, green, red, unused; the painter draws into these same bytes.
        std::uint8_t* px = target.scanLine(y) + 4 * std::size_t(over.left());
        for (int x = 0, n = over.width(); x < n; ++x, px += 4) {
            const unsigned keep = qBlue(m[x]);
            if (keep == 255)
                continue;
            // c + round((b − 255) · c / 255): (255 − b) · c / 255 never ends in one half.
            const unsigned lose = 255 - keep;
            px[0] = static_cast<std::uint8_t>(px[0] - (lose * px[0] + 127) / 255);
            px[1] = static_cast<std::uint8_t>(px[1] - (lose * px[1] + 127) / 255);
            px[2] = static_cast<std::uint8_t>(px[2] - (lose * px[2] + 127) / 255);
        }
    }
}

void drawItemShadow(PaintTarget& target, const document::itemRec_t& item)
{
    if (!hasShadow(item))
        return;
    const ShadowGeometry g = shadowGeometry(target, item);
    if (isLineOrShape(item.item.kind))
        drawLineOrShapeShadow(target, item, g);
    else if (item.item.kind == kind::kPictureClip)
        drawClipShadow(target, item, g);
}

void drawTextLineShadow(PaintTarget& target, const document::itemRec_t& text, QPoint baselineStart,
                        std::int32_t lineWidthPx, const TextSilhouette& silhouette)
{
    if (!hasShadow(text) || !silhouette)
        return;
    const ShadowGeometry g = shadowGeometry(target, text);
    const CanvasMapping& mapping = target.context.mapping;
    const std::int64_t boxLength = roundToInt(pointDistance(mapping.toCanvas(text.item.x1, text.item.y1),
                                                            mapping.toCanvas(text.item.x2, text.item.y2)));
    const std::int64_t l = std::max<std::int64_t>(lineWidthPx, boxLength) + roundToInt(g.offset * g.spread);
    const Span area{baselineStart.x() - l, baselineStart.y() - l, baselineStart.x() + l, baselineStart.y() + l};
    ShadowMask mask = makeShadowMask(target, area.clamped(), g);
    if (mask.isNull())
        return;
    {
        QPainter painter(&mask.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        silhouette(painter, mask.toMask(baselineStart, g.shift), mask.ink);
    }
    castShadow(target, mask, g);
}

} // namespace quillmark::render
