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
#include <cstring>
#include <vector>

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
    darkenUnderMask(target.image, mask, target.writable());
}

// The silhouette of a line or shape, and the area of the mask it is cast through: the item's
// box widened by the spread and the pen.
struct LineOrShapeShadow
{
    Drawing drawing;
    QRect area;
};

LineOrShapeShadow lineOrShapeShadow(const PaintTarget& target, const document::itemRec_t& item, const ShadowGeometry& g)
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
    LineOrShapeShadow out;
    out.drawing = flatDrawing(item, shadowed);

    Span box = Span::corners(mapping.toCanvas(item.item.minX, item.item.minY),
                             mapping.toCanvas(item.item.maxX, item.item.maxY));
    box.right = std::max(box.right, box.left + 10);
    box.bottom = std::max(box.bottom, box.top + 10);
    // A stored box that misses part of the outline (a damaged file) must not cut the shadow off;
    // the pens are inside the margin already.
    box = box.united(pointExtent(out.drawing));
    out.area = box.widened(m).clamped();
    return out;
}

void drawLineOrShapeShadow(PaintTarget& target, const document::itemRec_t& item, const ShadowGeometry& g)
{
    const LineOrShapeShadow shadow = lineOrShapeShadow(target, item, g);
    // Nothing outside the mask's area is darkened.
    if (!shadow.area.intersects(target.writable()))
        return;
    ShadowMask mask = makeShadowMask(target, shadow.area, g);
    if (mask.isNull())
        return;
    drawSilhouette(mask, shadow.drawing, g.shift);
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
    const bool round = document::isRoundClip(clip);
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

namespace {

inline std::uint8_t clampWeighted(std::int32_t v)
{
    v = (v + AxisWeights::kWeightOne / 2) >> AxisWeights::kWeightBits;
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool isBlank(const std::uint8_t* row, int width)
{
    for (int x = 0; x < width; ++x)
        if (row[x] != 255)
            return false;
    return true;
}

// The separable two-pass resampling of the shared resampler on one 8-bit channel: the same
// filter weights, a horizontal pass into a work plane, then a vertical pass over whole rows. A
// blank (all 255) row stays blank, since the integer weights sum to exactly one; those rows are
// filled instead of filtered, which is most of a soft shadow's margin.
void resamplePlane(const QImage& source, QImage& destination)
{
    const int sw = source.width(), sh = source.height(), dw = destination.width(), dh = destination.height();
    const AxisWeights across = axisWeights(sw, dw, ResampleFilter::BSpline);
    const AxisWeights down = axisWeights(sh, dh, ResampleFilter::BSpline);
    QImage work(dw, sh, QImage::Format_Grayscale8);
    if (work.isNull())
        return;
    std::vector<bool> blank(static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* in = source.constScanLine(y);
        std::uint8_t* out = work.scanLine(y);
        blank[std::size_t(y)] = isBlank(in, sw);
        if (blank[std::size_t(y)]) {
            std::memset(out, 255, std::size_t(dw));
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            const std::int32_t* f = across.fixed.data() + across.offset[i];
            const std::uint8_t* p = in + across.first[i];
            std::int32_t sum = 0;
            for (std::int32_t k = 0, n = across.count[i]; k < n; ++k)
                sum += f[k] * p[k];
            out[x] = clampWeighted(sum);
        }
    }
    std::vector<std::int32_t> acc(static_cast<std::size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        const std::size_t i = static_cast<std::size_t>(y);
        const std::int32_t* f = down.fixed.data() + down.offset[i];
        const std::int32_t first = down.first[i], n = down.count[i];
        std::uint8_t* out = destination.scanLine(y);
        bool allBlank = true;
        for (std::int32_t k = 0; k < n && allBlank; ++k)
            allBlank = blank[std::size_t(first + k)];
        if (allBlank) {
            std::memset(out, 255, std::size_t(dw));
            continue;
        }
        std::fill(acc.begin(), acc.end(), 0);
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint8_t* in = work.constScanLine(first + k);
            const std::int32_t weight = f[k];
            std::int32_t* a = acc.data();
            for (int x = 0; x < dw; ++x)
                a[x] += weight * in[x];
        }
        for (int x = 0; x < dw; ++x)
            out[x] = clampWeighted(acc[static_cast<std::size_t>(x)]);
    }
}

// Cuts a drawn mask to where the silhouette lies, grown by `reachX` and `reachY` for the fade,
// and keeps only its blue bytes. A mask with nothing drawn becomes null.
bool cutToInk(ShadowMask& mask, std::int64_t reachX, std::int64_t reachY)
{
    const int width = mask.image.width(), height = mask.image.height();
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(mask.image.constScanLine(y));
        int first = 0;
        while (first < width && qBlue(row[first]) == 255)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (qBlue(row[last]) == 255)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0) {
        mask.image = QImage();
        return false;
    }
    const Span grown{left - reachX, top - reachY, right + 1 + reachX, bottom + 1 + reachY};
    const QRect cut = grown.intersected(Span{0, 0, width, height}).clamped();
    QImage plane(cut.size(), QImage::Format_Grayscale8);
    if (plane.isNull()) {
        mask.image = QImage();
        return false;
    }
    for (int y = 0; y < cut.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(mask.image.constScanLine(cut.top() + y)) + cut.left();
        std::uint8_t* out = plane.scanLine(y);
        for (int x = 0; x < cut.width(); ++x)
            out[x] = static_cast<std::uint8_t>(qBlue(in[x]));
    }
    mask.image = std::move(plane);
    mask.origin += cut.topLeft();
    return true;
}

} // namespace

void fadeShadowMask(ShadowMask& mask, const ShadowGeometry& geometry)
{
    if (mask.isNull())
        return;
    const double k = fadeFactor(geometry);
    const std::int64_t nominalW = mask.nominal.width(), nominalH = mask.nominal.height();
    const std::int64_t w = std::llround(k * double(nominalW)), h = std::llround(k * double(nominalH));
    if (!(w < nominalW && h < nominalH)) {
        cutToInk(mask, 0, 0);
        return;
    }
    // The whole mask would shrink to max(W', 6) × max(H', 6). Whatever part of it is worked on
    // (cut to the target, cut to where the silhouette lies) shrinks by the same ratio, so the
    // edge softens as the whole one would; beyond four shrunk pixels of the silhouette the fade
    // leaves the mask white.
    const double ratioX = double(std::max<std::int64_t>(w, 6)) / double(nominalW);
    const double ratioY = double(std::max<std::int64_t>(h, 6)) / double(nominalH);
    const auto reach = [](double ratio) { return std::min<std::int64_t>(std::llround(std::ceil(4.0 / ratio)) + 4, 1 << 20); };
    if (!cutToInk(mask, reach(ratioX), reach(ratioY)))
        return;
    const int width = mask.image.width(), height = mask.image.height();
    const QSize small(std::max(roundToInt(ratioX * width), 2), std::max(roundToInt(ratioY * height), 2));
    // Resampling needs two pixels each way on both sides.
    if (width < 2 || height < 2)
        return;
    QImage shrunk(small, QImage::Format_Grayscale8);
    if (shrunk.isNull())
        return;
    resamplePlane(mask.image, shrunk);
    resamplePlane(shrunk, mask.image);
}

void darkenUnderMask(QImage& target, const ShadowMask& mask, const QRect& within)
{
    if (mask.isNull() || target.depth() != 32)
        return;
    const QRect over = QRect(mask.origin, mask.image.size()).intersected(target.rect()).intersected(within);
    if (over.isEmpty())
        return;
    // The mask is either as drawn (the blue byte of each pixel) or as faded (one byte a pixel).
    const bool plane = mask.image.format() == QImage::Format_Grayscale8;
    // In Format_RGB32 the first byte of a pixel is its blue.
    const int step = plane ? 1 : 4;
    for (int y = over.top(); y <= over.bottom(); ++y) {
        const std::uint8_t* m = mask.image.constScanLine(y - mask.origin.y()) + step * (over.left() - mask.origin.x());
        // Format_RGB32: bytes blue, green, red, unused; the painter draws into these same bytes.
        std::uint8_t* px = target.scanLine(y) + 4 * std::size_t(over.left());
        for (int x = 0, n = over.width(); x < n; ++x, px += 4, m += step) {
            const unsigned keep = *m;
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

QRect shadowArea(const PaintTarget& target, const document::itemRec_t& item)
{
    if (!hasShadow(item))
        return {};
    if (isLineOrShape(item.item.kind))
        return lineOrShapeShadow(target, item, shadowGeometry(target, item)).area;
    if (item.item.kind == kind::kText) {
        // A text's shadow is its glyphs, which lie in its box, moved by the shift and softened
        // no further than the fade carries a pixel; the spread's reach is added as for shapes.
        const ShadowGeometry g = shadowGeometry(target, item);
        const CanvasMapping& mapping = target.context.mapping;
        const Span box = Span::corners(mapping.toCanvas(item.item.minX, item.item.minY),
                                       mapping.toCanvas(item.item.maxX, item.item.maxY));
        const std::int64_t m = std::int64_t(roundToInt(2.0 * g.offset * g.spread)) + std::abs(g.shift.x())
            + std::abs(g.shift.y()) + std::min<std::int64_t>(fadeReach(g), 1 << 20) + 4;
        return box.widened(m).intersected(Span::of(target.image.rect())).clamped();
    }
    // Clips lay out their masks as they draw; nothing beyond the target is darkened.
    return target.image.rect();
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
    if (!area.clamped().intersects(target.writable()))
        return;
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
