#include "render/VectorOutput.h"

#include "render/VectorPictures.h"

#include "document/itemList.h"
#include "document/BarcodeRecord.h"
#include "render/ItemEffects.h"
#include "render/PaintPipeline.h"
#include "render/PaintTarget.h"
#include "render/StandIns.h"
#include "render/barcode/BarcodeDrawing.h"
#include "render/clip/ClipDrawing.h"
#include "render/clip/ClipPicture.h"
#include "render/clip/ClipSource.h"
#include "render/effects/EffectArea.h"
#include "render/effects/Shadow.h"
#include "render/effects/Surface3D.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"
#include "render/text/TextDrawing.h"
#include "render/text/TextFit.h"
#include "render/text/TextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

// The most pixels an effect's bitmaps cover at once: 64 MiB each.
constexpr std::int64_t kMaxEffectPixels = std::int64_t(1) << 24;

bool isLineOrShape(std::int32_t k)
{
    return k >= kind::kLine && k <= kind::kCurve;
}

std::int64_t ceilTo64(double v)
{
    return static_cast<std::int64_t>(std::ceil(std::clamp(v, -1e15, 1e15)));
}

// How far beyond the pixels an item draws its shadow can reach: the offset, the spread of the
// soft edge over the item's size `extent` (a clip's mask grows with it), the pens and rounding.
// The pictures are cut to what the shadow darkened, so this only needs to hold it.
std::int64_t shadowReach(const itemRec_t& item, double scale, const document::ScreenMetrics& metrics,
                         std::int64_t extent, std::int64_t pen)
{
    const double o = std::abs(double(shadowOffset(item.item.shadowElevation, scale, metrics)));
    const double s = shadowSpread(item);
    return ceilTo64(2 * o * s + (s - 1) * double(extent)) + 2 * pen + 4;
}

// Degrees the page turns by for a clip turned by `radians` counter-clockwise on the screen.
double pageDegrees(double radians)
{
    return -radians * 180.0 / std::numbers::pi;
}

} // namespace

VectorOutput::VectorOutput(QPainter& page, const document::itemList_t& design, const CanvasMapping& mapping,
                           QRect pageRect, ItemEffects* effects, std::int64_t pictureLimit,
                           const document::ScreenMetrics& metrics)
    : m_page(page),
      m_design(design),
      m_effects(effects),
      m_pictureLimit(pictureLimit),
      m_metrics(metrics),
      m_pageRect(pageRect),
      // Cards repeat the design moved by up to the page's size: whatever can land on the page
      // from any of them is drawn.
      m_rasteriser(page, QRectF(pageRect).adjusted(-pageRect.width(), -pageRect.height(), pageRect.width(),
                                                   pageRect.height()))
{
    m_context = DrawContext{mapping, metrics, &design,
                            pageRect.adjusted(-pageRect.width(), -pageRect.height(), pageRect.width(), pageRect.height())};
    const itemRec_t* header = design.header();
    m_light = header && header->header.lightDirection <= 3 ? header->header.lightDirection : 0;
}

bool VectorOutput::drawDesign(const std::function<bool()>& keepGoing)
{
    for (const itemRec_t* item : paintOrder(m_design)) {
        if (keepGoing && !keepGoing())
            return false;
        m_current = item;
        m_next = 0;
        const itemRec_t& drawn = drawnAs(*item, m_standIns);
        m_drawingStandIn = &drawn != item;
        drawItem(drawn);
    }
    m_current = nullptr;
    m_drawingStandIn = false;
    return true;
}

void VectorOutput::keepPictures(bool keep)
{
    m_keep = keep;
    if (!keep) {
        m_pictures.clear();
        m_sources.clear();
        m_heldBytes = 0;
    }
}

bool VectorOutput::hold(const QImage& image)
{
    if (m_heldBytes + image.sizeInBytes() > kKeptBytes)
        return false;
    m_heldBytes += image.sizeInBytes();
    return true;
}

EffectPicture VectorOutput::remember(const std::function<EffectPicture()>& make)
{
    if (!m_keep || m_drawingStandIn)
        return make();
    std::vector<Kept>& made = m_pictures[m_current];
    if (m_next == made.size()) {
        Kept kept{make(), false};
        kept.held = hold(kept.picture.image);
        made.push_back(kept.held ? kept : Kept{});
        ++m_next;
        return kept.picture;
    }
    const Kept& kept = made[m_next++];
    return kept.held ? kept.picture : make();
}

void VectorOutput::lay(const EffectPicture& picture)
{
    if (picture.isNull())
        return;
    m_page.save();
    // Shadows and surfaces are pixels of the output resolution, one for one, kept exactly.
    m_page.setRenderHint(QPainter::LosslessImageRendering, true);
    m_page.drawImage(picture.origin, picture.image);
    m_page.restore();
}

void VectorOutput::layEffect(EffectBlend blend, QRect area, const std::function<void(PaintTarget&, QPoint)>& draw)
{
    // Only the first card's own drawing needs all of the page; the others show parts of it.
    const QRect cut = area & m_pageRect;
    if (cut.isEmpty())
        return;
    // An effect as large as a big page is made in bands, as the sheet picture is: its bitmaps
    // stay within kMaxEffectPixels whatever the item's size, and the bands put together are the
    // whole effect.
    const int rows = int(std::clamp<std::int64_t>(kMaxEffectPixels / std::max(cut.width(), 1), 1, cut.height()));
    for (int top = cut.top(); top <= cut.bottom(); top += rows) {
        const QRect band(cut.left(), top, cut.width(), std::min(rows, cut.bottom() + 1 - top));
        lay(remember([&] {
            return effectPicture(m_context, band, m_light, blend, [&](PaintTarget& t) { draw(t, band.topLeft()); });
        }));
    }
}

void VectorOutput::drawItem(const itemRec_t& item)
{
    document::clearUpperVectorState();
    const std::int32_t k = item.item.kind;
    if (k == kind::kText) {
        if (m_effects)
            drawText(item);
        return;
    }
    const double scale = m_context.mapping.lengthScale();
    if (isLineOrShape(k)) {
        const Drawing flat = flatDrawing(item, m_context);
        if (m_effects && hasShadow(item)) {
            std::int64_t pen = 1;
            Span box = Span::corners(m_context.mapping.toCanvas(item.item.minX, item.item.minY),
                                     m_context.mapping.toCanvas(item.item.maxX, item.item.maxY));
            box = box.united(pointExtent(flat, &pen));
            const std::int64_t reach = shadowReach(item, scale, m_metrics, 0, pen) + 10;
            layEffect(EffectBlend::Darken, box.widened(reach).clamped(),
                      [&](PaintTarget& t, QPoint) { m_effects->drawShadow(t, item); });
        }
        if (m_effects && item.item.plastic >= 1) {
            // The surface covers what the flat drawing covers.
            layEffect(EffectBlend::Over, drawingExtent(flat).widened(2).clamped(),
                      [&](PaintTarget& t, QPoint) { m_effects->draw3D(t, item, item.item.plastic); });
            return;
        }
        m_rasteriser.draw(flat);
        return;
    }
    if (k == kind::kPictureClip && m_effects) {
        if (hasShadow(item)) {
            const clip::ClipPlacement p = clip::clipPlacement(item, m_context.mapping, m_metrics);
            const std::int64_t f = p.frameWidth;
            const double diagonal = std::hypot(double(p.width + 2 * f), double(p.height + 2 * f));
            // Whatever the angle, a turned clip stays within the circle of its diagonal.
            const Span turned{std::int64_t(p.anchor.x()) + p.width / 2 - ceilTo64(diagonal / 2) - f,
                              std::int64_t(p.anchor.y()) + p.height / 2 - ceilTo64(diagonal / 2) - f,
                              std::int64_t(p.anchor.x()) + p.width / 2 + ceilTo64(diagonal / 2) + f + 1,
                              std::int64_t(p.anchor.y()) + p.height / 2 + ceilTo64(diagonal / 2) + f + 1};
            const std::int64_t reach = shadowReach(item, scale, m_metrics, ceilTo64(diagonal), f);
            layEffect(EffectBlend::Darken, turned.widened(reach).clamped(),
                      [&](PaintTarget& t, QPoint) { m_effects->drawShadow(t, item); });
        }
        drawClip(item);
    }
    if (k == kind::kBarcode) {
        // Its bars, squares, hexagons and rings as shapes of the page, so that they stay sharp
        // at any resolution; refused data prints nothing, as on a bitmap.
        const document::BarcodeOptions options = document::barcodeOptions(item);
        const std::int32_t turns = document::barcodeTurns(item);
        const barcode::BarcodeEncoding& encoding =
            m_barcodes.encoding(item.item.recordId, options, barcode::resolvedData(item, m_barcodeData));
        if (encoding.refused() || turns > 3)
            return;
        const barcode::BarcodeVector placed = barcode::placeSymbol(*encoding.symbol, barcode::barcodeBox(item), turns,
                                                                   options.foreground, options.background);
        barcode::rasteriseVector(m_page, placed, m_context.mapping, m_pageRect);
        return;
    }
    // Groups and every other kind draw nothing themselves.
}

void VectorOutput::drawText(const itemRec_t& item)
{
    const text::TextContext context{m_context.mapping, m_metrics, true};
    const std::unique_ptr<itemRec_t> fitted = text::fittedCopy(item, m_metrics);
    const itemRec_t& text = fitted ? *fitted : item;
    const std::int32_t level = text.item.plastic;
    for (const text::PlacedLine& line : text::placeLines(text, context)) {
        if (line.text.empty())
            continue;
        const text::LineGeometry g = text::lineGeometry(text, line.text, line.baselineStart, context);
        const TextSilhouette silhouette = [&](QPainter& painter, QPoint start, QColor ink) {
            text::drawTextLineAt(painter, ink, g, start, line.text);
        };
        if (hasShadow(text)) {
            // The line's mask: a square around its baseline start as wide as the line or the box.
            const std::int64_t boxLength = document::roundToInt(
                pointDistance(m_context.mapping.toCanvas(text.item.x1, text.item.y1),
                              m_context.mapping.toCanvas(text.item.x2, text.item.y2)));
            const std::int64_t l = std::max<std::int64_t>(g.width, boxLength) +
                                   shadowReach(text, m_context.mapping.lengthScale(), m_metrics, 0, 0);
            const Span area{g.start.x() - l, g.start.y() - l, g.start.x() + l + 1, g.start.y() + l + 1};
            layEffect(EffectBlend::Darken, area.clamped(), [&](PaintTarget& t, QPoint origin) {
                drawTextLineShadow(t, text, g.start - origin, g.width, silhouette);
            });
        }
        if (!text::lineBounds(g).intersects(m_context.visible.value_or(m_pageRect)))
            continue;
        if (level >= 1) {
            layEffect(EffectBlend::Over, text::lineBounds(g).adjusted(-2, -2, 2, 2), [&](PaintTarget& t, QPoint origin) {
                drawTextLine3D(t, text, g.start - origin, g.width, g.fontMetrics.ascent, g.fontMetrics.descent, level,
                               silhouette);
            });
        } else {
            text::drawTextLine(m_page, text.item.textColor, g, line.text);
        }
    }
}

void VectorOutput::drawClip(const itemRec_t& clip)
{
    const clip::ClipPlacement p = clip::clipPlacement(clip, m_context.mapping, m_metrics);
    const itemRec_t* data = clip::pictureRecordOf(clip, m_design);
    // A target of 2 pixels or less along a side, or beyond what a clip may be, draws nothing.
    if (p.width <= 2 || p.height <= 2 || p.width > clip::kMaxClipPixels || p.height > clip::kMaxClipPixels ||
        p.width * p.height > clip::kMaxClipPixels)
        return;
    const document::itemBlock_t& b = clip.item;
    const SourceKey key{data, b.clipShape, p.sourceLeft, p.sourceTop, p.sourceWidth, p.sourceHeight, b.saturation,
                        b.contrast, b.lightness, b.clipParamA, b.clipParamB, b.clipParamC, b.clipScaleX < 0,
                        b.clipScaleY < 0, b.pictureKey};
    EffectPicture source;
    source.image = vectorStandIn(clip, data, p);
    if (source.isNull()) {
        if (const auto known = m_sources.find(key); known != m_sources.end()) {
            source.image = known->second;
        } else {
            clip::prepareSourcePicture(clip, m_design, p, m_pictureLimit, source.image);
            // Clips of one picture (copies of a logo, every card) lay one picture while it may be held.
            if (!source.isNull() && hold(source.image))
                m_sources.emplace(key, source.image);
        }
    }
    // A clip whose picture cannot be had draws nothing, frame included, as on a bitmap.
    if (source.isNull())
        return;
    const bool photo = data && data->picture.pictureType == std::int32_t(picture::PictureType::Jpeg);

    m_page.save();
    // A photograph goes into the page compressed as one; every other picture keeps its pixels.
    m_page.setRenderHint(QPainter::LosslessImageRendering, !photo);
    m_page.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPointF anchor(p.anchor);
    if (p.shape == clip::ClipShape::Rectangle) {
        double w = double(p.width), h = double(p.height);
        if (p.rotation != 0) {
            // The picture turns about the centre of its even-sized box, as "rotate into" turns it.
            w = double(p.width & ~std::int64_t(1));
            h = double(p.height & ~std::int64_t(1));
            m_page.translate(anchor + QPointF(w / 2, h / 2));
            m_page.rotate(pageDegrees(p.rotation));
            const QRectF box(-w / 2, -h / 2, w, h);
            m_page.drawImage(box, source.image);
            drawClipFrame(clip, box, p.framed ? p.frameWidth : 0);
        } else {
            const QRectF box(anchor, QSizeF(w, h));
            m_page.drawImage(box, source.image);
            drawClipFrame(clip, box, p.framed ? p.frameWidth : 0);
        }
        m_page.restore();
        return;
    }

    const double w = double(p.width), h = double(p.height);
    // The mask keeps the pixels whose centres lie in the ellipse from the box's first pixel centre
    // to its last.
    QPainterPath circle;
    circle.addEllipse(QRectF(anchor, QSizeF(w - 1, h - 1)));
    m_page.setClipPath(circle, Qt::IntersectClip);
    if (p.rotation != 0) {
        m_page.translate(anchor + QPointF(w / 2, h / 2));
        m_page.rotate(pageDegrees(p.rotation));
        m_page.drawImage(QRectF(-w / 2, -h / 2, w, h), source.image);
    } else {
        m_page.drawImage(QRectF(anchor, QSizeF(w, h)), source.image);
    }
    m_page.restore();
    if (!p.framed)
        return;
    const std::int32_t f = p.frameWidth;
    const QRect box(p.anchor, QSize(int(p.width), int(p.height)));
    if (clip.item.plastic != 0 && f > 3) {
        layEffect(EffectBlend::Over, box.adjusted(-f - 2, -f - 2, f + 2, f + 2), [&](PaintTarget& t, QPoint origin) {
            draw3DRoundFrame(t.image, box.translated(-origin), f, clip, t.lightDirection);
        });
        return;
    }
    const std::int32_t k = std::max(0, document::roundToInt((f - 1) / 2.0));
    m_rasteriser.draw(Primitive{Primitive::Form::Ellipse,
                                {QPoint(box.left() - k, box.top() - k),
                                 QPoint(box.left() + box.width() - 1 + k, box.top() + box.height() - 1 + k)},
                                Pen{f, clip.item.lineColor},
                                std::nullopt});
}

QImage VectorOutput::vectorStandIn(const itemRec_t& clip, const itemRec_t* data, const clip::ClipPlacement& p)
{
    // Colour adjustments are pixel work: a clip with them is laid as pixels.
    const document::itemBlock_t& b = clip.item;
    if (!m_vectorPictures || !data || data->picture.pictureType != std::int32_t(picture::PictureType::Svg)
        || b.saturation != 0 || b.contrast != 0 || b.lightness != 0)
        return {};
    const QRectF region(double(p.sourceLeft), double(p.sourceTop), double(p.sourceWidth), double(p.sourceHeight));
    const clip::VectorShowing showing = clip::showVector(clip, m_design, region, QSizeF(1, 1));
    if (!showing.svg)
        return {};
    // The unit square as the clip's bitmap shows it, mirrored and flipped by the signs of its
    // scale, then with y up as a PDF image fills it.
    QTransform toUnit = showing.place;
    if (b.clipScaleX < 0)
        toUnit *= QTransform(-1, 0, 0, 1, 1, 0);
    if (b.clipScaleY < 0)
        toUnit *= QTransform(1, 0, 0, -1, 0, 1);
    toUnit *= QTransform(1, 0, 0, -1, 0, 1);
    return m_vectorPictures->standIn(showing.svg, toUnit, showing.shown);
}

void VectorOutput::drawClipFrame(const itemRec_t& clip, QRectF picture, std::int32_t f)
{
    if (f <= 0)
        return;
    const QRectF outer = picture.adjusted(-f, -f, f, f);
    // The lit frame is a bitmap of the framed size; a frame width from a damaged file must not
    // make it larger than a clip may be, so such a frame keeps its colour without the light.
    if (clip.item.plastic != 0 && f > 3 && outer.width() * outer.height() <= double(clip::kMaxClipPixels)) {
        // The lit frame is pixel work: drawn round a blank picture of the same size, whose place
        // is then left open.
        const EffectPicture frame = remember([&] {
            QImage framed(int(outer.width()), int(outer.height()), QImage::Format_RGB32);
            if (framed.isNull())
                return EffectPicture{};
            framed.fill(rgbFromColorRef(clip.item.lineColor));
            draw3DRectFrame(framed, f, clip, m_light);
            QImage open = framed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = f; y < open.height() - f; ++y)
                std::fill_n(reinterpret_cast<QRgb*>(open.scanLine(y)) + f, open.width() - 2 * f, QRgb(0));
            return EffectPicture{open, QPoint()};
        });
        if (!frame.isNull()) {
            m_page.setRenderHint(QPainter::LosslessImageRendering, true);
            m_page.drawImage(outer.topLeft(), frame.image);
        }
        return;
    }
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(outer);
    band.addRect(picture);
    m_page.fillPath(band, QColor::fromRgb(rgbFromColorRef(clip.item.lineColor)));
}

} // namespace quillmark::render
