#include "render/PaintPipeline.h"

#include "document/NewDesign.h"
#include "document/StockRecord.h"
#include "document/itemList.h"
#include "render/FlatDrawing.h"
#include "render/LabelGuides.h"
#include "render/LayoutGuides.h"
#include "render/Outline.h"
#include "render/StandIns.h"
#include "render/barcode/BarcodeDrawing.h"
#include "render/effects/Shadow.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <atomic>
#include <exception>
#include <latch>
#include <thread>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace quillmark::render {

using document::itemRec_t;
using document::rect_t;
using document::roundToInt;
namespace kind = document::kind;

namespace {

// One thread kept for the second half of every shared full repaint: no thread is started per
// repaint, and its tables of pen shapes stay warm from one repaint to the next.
class HalfPainter
{
public:
    static HalfPainter& instance()
    {
        static HalfPainter painter;
        return painter;
    }
    // Held by whoever shares a repaint with the thread; another caller meanwhile paints alone.
    std::mutex& use() { return m_use; }
    // Waits for the job before, then hands the thread this one.
    void start(std::function<void()> job)
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
        m_job = std::move(job);
        m_done = false;
        m_wake.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
    }
    ~HalfPainter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    HalfPainter() : m_thread([this] { run(); }) {}
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || m_job; });
                if (m_quit)
                    return;
                job = std::move(m_job);
                m_job = nullptr;
            }
            job();   // catches what it throws
            {
                std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_wake.notify_all();
        }
    }

    std::mutex m_use, m_mutex;
    std::condition_variable m_wake;
    std::function<void()> m_job;
    bool m_done = true, m_quit = false;
    std::thread m_thread;   // last: it starts running once everything else is made
};

bool isLineOrShape(std::int32_t k)
{
    return k >= kind::kLine && k <= kind::kCurve;
}

bool touches(const rect_t& a, const rect_t& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

rect_t united(const rect_t& a, const rect_t& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

rect_t toRect(const QRect& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Canvas rectangles come as two corners in either order. QRect::normalized() would move swapped
// corners inwards by a pixel; this keeps both corner pixels.
QRect corners(const QRect& r)
{
    return QRect(QPoint(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                 QPoint(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
}

QRect toQRect(const rect_t& r)
{
    return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                 QPoint(std::max(r.left, r.right), std::max(r.top, r.bottom)));
}

std::uint8_t lightDirectionOf(const document::itemList_t& design)
{
    const itemRec_t* header = design.header();
    const std::uint8_t light = header ? header->header.lightDirection : 0;
    return light <= 3 ? light : 0;
}

// Grows a canvas rectangle, saturating instead of wrapping at the int32 limits.
QRect grown(const QRect& r, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    const auto c = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return QRect(QPoint(c(std::int64_t(r.left()) - left), c(std::int64_t(r.top()) - top)),
                 QPoint(c(std::int64_t(r.right()) + right), c(std::int64_t(r.bottom()) + bottom)));
}

// Gridlines belong to the editing overlays, which leave the painter's pen and brush unknown.
void drawGridlines(EditingOverlays* overlays, PaintTarget& target)
{
    if (!overlays)
        return;
    overlays->drawGridlines(target);
    target.rasteriser.forget();
}

// The walk of a repaint: in paint order from stacking position `next` on, every paintable item
// whose bounds touch `reach` is painted and grows it, so that every later item overlapping a
// painted one is painted too. After each painted item but the last, `pause()` may stop the walk,
// and `next` holds the position to go on from; returns whether it stopped. The order is taken
// afresh on every call: items edited between calls are painted as they now stand.
template <typename Bounds, typename Paint, typename Pause>
bool walkPaintOrder(const document::itemList_t& design, rect_t& reach, std::int64_t& next, RepaintMode mode,
                    Bounds bounds, Paint paint, Pause pause)
{
    const std::vector<itemRec_t*> order = paintOrder(design);
    auto it = std::lower_bound(order.begin(), order.end(), next,
                               [](const itemRec_t* r, std::int64_t k) { return r->item.stackOrder < k; });
    for (; it != order.end(); ++it) {
        itemRec_t& item = **it;
        next = std::int64_t(item.item.stackOrder) + 1;
        if (!isPaintable(item) || (mode == RepaintMode::SkipSelected && item.item.selected != 0))
            continue;
        const rect_t itemBounds = bounds(item);
        if (!touches(itemBounds, reach))
            continue;
        paint(item);
        reach = united(reach, itemBounds);
        if (it + 1 != order.end() && pause())
            return true;
    }
    return false;
}

} // namespace

// --- shared between screen and output ----------------------------------------------------

bool isPaintable(const itemRec_t& item)
{
    return item.isClass0() && item.item.hidden == 0 && item.item.extending == 0;
}

std::vector<itemRec_t*> paintOrder(const document::itemList_t& design)
{
    // One pass and a sort instead of a list scan per stacking position: positions come from
    // files and may be sparse or huge.
    std::vector<itemRec_t*> order;
    for (itemRec_t& r : design)
        if (r.isClass0() && r.item.hidden == 0 && r.item.stackOrder >= 1)
            order.push_back(&r);
    std::stable_sort(order.begin(), order.end(),
                     [](const itemRec_t* a, const itemRec_t* b) { return a->item.stackOrder < b->item.stackOrder; });
    order.erase(std::unique(order.begin(), order.end(),
                            [](const itemRec_t* a, const itemRec_t* b) { return a->item.stackOrder == b->item.stackOrder; }),
                order.end());
    return order;
}

void paintItem(PaintTarget& target, const itemRec_t& item, const ItemPaintOptions& options, ItemEffects* effects,
               const PaintSettings& settings)
{
    // Qt's own image fills leave the vector registers in a state that makes every maths-library
    // call of the geometry below many times slower; one instruction per item undoes it.
    document::clearUpperVectorState();
    const std::int32_t k = item.item.kind;
    const bool shadow = options.shadows && hasShadow(item) && effects;
    // Whatever the effects draw leaves the painter's pen and brush unknown to the rasteriser.
    struct Forget
    {
        Rasteriser& r;
        bool used = false;
        ~Forget() { if (used) r.forget(); }
    } forget{target.rasteriser};
    if (k == kind::kText) {
        forget.used = effects != nullptr;
        if (effects)
            effects->drawText(target, item, options.shadows && hasShadow(item), options.level3D);
        return;
    }
    if (isLineOrShape(k)) {
        forget.used = shadow || (options.level3D >= 1 && effects);
        if (shadow)
            effects->drawShadow(target, item);
        if (options.level3D >= 1 && effects)
            effects->draw3D(target, item, options.level3D);
        else
            target.rasteriser.draw(flatDrawing(item, target.context));
        return;
    }
    if (k == kind::kBarcode) {
        // Drawn whole in every mode: the encoding and the picture are kept, and a sketch of a
        // code is no lighter than the code.
        forget.used = true;
        barcode::drawBarcode(target, item);
        return;
    }
    if (k == kind::kPictureClip) {
        switch (options.clips) {
        case ClipMode::PlainOutline:
            target.rasteriser.draw(clipOutline(item, target.context.mapping, Pen{1, settings.guideColor}));
            break;
        case ClipMode::SketchOutline:
            target.rasteriser.draw(clipOutline(item, target.context.mapping,
                                               Pen{1, settings.sketchClipPen, true, settings.sketchClipBrush}));
            break;
        case ClipMode::HiddenOutline:
            target.rasteriser.draw(clipOutline(item, target.context.mapping,
                                               Pen{1, settings.hiddenClipPen, true, settings.hiddenClipBrush}));
            break;
        case ClipMode::Picture:
            forget.used = effects != nullptr;
            if (shadow)
                effects->drawShadow(target, item);
            if (effects)
                effects->drawClip(target, item);
            break;
        }
    }
    // Groups and every other kind draw nothing themselves.
}

// --- the pipeline ---------------------------------------------------------------------------

struct PaintPipeline::Session
{
    QPainter painter;
    PainterRasteriser rasteriser;
    PaintTarget target;

    explicit Session(PaintPipeline& p) : Session(p, p.canvas()) {}
    // Painting as on the canvas, into a bitmap of the canvas's size.
    Session(PaintPipeline& p, QImage& bitmap)
        : painter(&bitmap),
          rasteriser(painter),
          target{bitmap, painter, rasteriser,
                 DrawContext{p.mapping(), p.m_metrics, &p.m_design, QRect(QPoint(0, 0), bitmap.size())},
                 false, p.m_speed.show3DEffects, lightDirectionOf(p.m_design), &p.m_clipCaches, &p.m_barcodeCaches}
    {
    }
};

PaintPipeline::PaintPipeline(document::itemList_t& design, CanvasView& view, const document::ScreenMetrics& metrics)
    : m_design(design), m_view(view), m_metrics(metrics),
      m_index(design, [this](const itemRec_t& item) { return extentOf(item); })
{
}

ItemExtent PaintPipeline::extentOf(const itemRec_t& item) const
{
    ItemExtent e;
    const document::itemBlock_t& b = item.item;
    if (!item.isClass0() || b.hidden != 0)
        return e;
    const itemRec_t* standIn = standInOf(item);
    e.castsShadow = isPaintable(item) && hasShadow(item);
    const bool drawn = b.kind == kind::kText || isLineOrShape(b.kind) || b.kind == kind::kPictureClip
        || b.kind == kind::kBarcode;
    if (!drawn)
        return e;
    const rect_t r = itemBounds(item);
    UnitBox box{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    // The pens about the outline, in units: at any zoom a pen's pixels are at most this many
    // units, give or take the rounding the queries add.
    const auto unitsOf = [this](double mm) {
        const double v = mm * m_metrics.pixelsPerMmY();
        return std::isfinite(v) && v > 0 ? static_cast<std::int64_t>(std::min(std::ceil(v), 1e9)) : 0;
    };
    const std::int64_t pen = std::max<std::int64_t>(2, unitsOf(b.lineWeight))
        + (b.kind == kind::kLine ? std::max<std::int64_t>(1, b.lineWidthPx) : 0);
    std::int64_t margin = pen + 2;
    if (b.kind == kind::kPictureClip) {
        if (b.frameOn)
            margin += pen;
        if (b.clipRotation != 0 && std::isfinite(b.clipRotation)) {
            const std::int64_t cx = (std::int64_t(b.x1) + b.x2) / 2, cy = (std::int64_t(b.y1) + b.y2) / 2;
            const std::int64_t half = std::int64_t(std::ceil(std::hypot(double(b.x1) - cx, double(b.y1) - cy))) + 2;
            box = {std::min(box.left, cx - half), std::min(box.top, cy - half), std::max(box.right, cx + half),
                   std::max(box.bottom, cy + half)};
        }
    }
    if (b.kind == kind::kText)
        margin += (box.bottom - box.top) / 2 + 4;   // fonts measure a little differently at each size
    if (hasShadow(item) || (standIn && hasShadow(*standIn))) {
        // Texts and clips lay their shadows out as they draw: they may fall anywhere.
        if (!isLineOrShape(b.kind) || standIn)
            e.everywhere = true;
        else
            margin += std::int64_t(std::ceil(2 * shadowSpread(item) * shadowOffset(b.shadowElevation, 1.0, m_metrics)))
                + 2 * pen + 4;
    }
    e.box = box.grown(margin);
    return e;
}

UnitBox PaintPipeline::unitsUnder(QRect canvasRect) const
{
    const QRect r = corners(canvasRect);
    const QPoint origin = m_view.tileOrigin();
    const double z = designZoom(&m_design);
    // Rounding to pixels adds up to a few pixels to an item (its pen, the least size of a
    // shadow's box, its spread): in units that is more the smaller the zoom.
    const std::int64_t slack = static_cast<std::int64_t>(std::ceil(24 / z)) + 2;
    const auto floorUnits = [&](std::int64_t px) { return static_cast<std::int64_t>(std::floor(double(px) / z)); };
    const auto ceilUnits = [&](std::int64_t px) { return static_cast<std::int64_t>(std::ceil(double(px) / z)); };
    return UnitBox{floorUnits(std::int64_t(r.left()) + origin.x()), floorUnits(std::int64_t(r.top()) + origin.y()),
                   ceilUnits(std::int64_t(r.right()) + origin.x()), ceilUnits(std::int64_t(r.bottom()) + origin.y())}
        .grown(slack);
}

CanvasMapping PaintPipeline::mapping() const
{
    return m_view.mapping(designZoom(&m_design));
}

const itemRec_t* PaintPipeline::standInOf(const itemRec_t& item) const
{
    if (!m_standIns || &item == m_shownAsTyped
        || (item.item.kind != kind::kText && item.item.kind != kind::kBarcode && item.item.kind != kind::kPictureClip))
        return nullptr;
    return m_standIns->standInFor(item);
}

QRect PaintPipeline::shadowAreaOf(const PaintTarget& target, const itemRec_t& item) const
{
    QRect area = shadowArea(target, item);
    if (const itemRec_t* s = standInOf(item))
        area = area.united(shadowArea(target, *s));
    return area;
}

rect_t PaintPipeline::itemBounds(const itemRec_t& item) const
{
    const document::itemBlock_t& b = item.item;
    rect_t r{b.minX, b.minY, b.maxX, b.maxY};
    if (b.kind == kind::kText) {
        if (const itemRec_t* s = standInOf(item)) {
            // Either may be on the canvas: the one now drawn, or the one drawn before the change.
            const rect_t t{s->item.minX, s->item.minY, s->item.maxX, s->item.maxY};
            r = united(toRect(toQRect(r)), toRect(toQRect(t)));
        }
        return r;
    }
    const std::int32_t g = mmToPixels(b.lineWeight, m_metrics);
    if (g > 1)
        r = {document::saturatingAdd(r.left, -g), document::saturatingAdd(r.top, -g),
             document::saturatingAdd(r.right, g), document::saturatingAdd(r.bottom, g)};
    return r;
}

bool PaintPipeline::anyPaintableShadow()
{
    return m_index.anyShadow();
}

void PaintPipeline::startTimer(PaintTimer timer)
{
    if (m_chores)
        m_chores->startTimer(timer);
}

void PaintPipeline::paintItem(itemRec_t& item, std::int32_t effect)
{
    if (!m_design.header() || canvas().isNull())
        return;
    restartProgressivePaint();
    Session s(*this);
    paintItem(s, item, effect);
}

void PaintPipeline::paintItem(Session& s, itemRec_t& item, std::int32_t effect)
{
    const bool full = effect == 0 && !m_quickPaint;
    ItemPaintOptions options;
    options.shadows = full && m_speed.showShadows;
    options.level3D = full && m_speed.show3DEffects ? item.item.plastic : 0;
    options.clips = m_quickPaint ? ClipMode::PlainOutline
        : effect != 0            ? ClipMode::SketchOutline
        : m_speed.showPictures   ? ClipMode::Picture
                                 : ClipMode::HiddenOutline;
    const itemRec_t* standIn = standInOf(item);
    render::paintItem(s.target, standIn ? *standIn : item, options, m_effects, m_settings);
}

void PaintPipeline::eraseRegion(QRect canvasRect)
{
    if (!m_design.header() || canvas().isNull())
        return;
    restartProgressivePaint();
    Session s(*this);
    eraseRegion(s, canvasRect);
}

void PaintPipeline::eraseRegion(Session& s, QRect r)
{
    const QRect limit(0, 0, kMaxCanvasSide + 1, kMaxCanvasSide + 1);
    const QRect area = corners(r).intersected(limit);
    if (area.isEmpty())
        return;
    s.painter.fillRect(area, QColor::fromRgb(rgbFromColorRef(m_settings.background)));
    const itemRec_t* header = m_design.header();
    if (!header)
        return;
    // The guides are drawn only where the background was renewed: elsewhere they would land on
    // top of items that are not repainted.
    s.painter.save();
    s.painter.setClipRect(area);
    std::vector<GuideLine> guides = layoutGuideLines(header->header, s.target.context.mapping, canvas().size());
    if (const std::optional<document::StockRecord> stock = document::designStock(m_design)) {
        std::vector<GuideLine> label = labelGuideLines(header->header, *stock, s.target.context.mapping, m_metrics);
        guides.insert(guides.end(), std::make_move_iterator(label.begin()), std::make_move_iterator(label.end()));
    }
    for (const GuideLine& line : guides)
        s.rasteriser.draw(Primitive{Primitive::Form::Polyline, line.points, Pen{1, m_settings.guideColor, line.dotted, std::nullopt}, std::nullopt});
    s.painter.restore();
    s.rasteriser.forget();
}

std::vector<itemRec_t*> PaintPipeline::repaintRegion(rect_t unitsRect, RepaintMode mode)
{
    if (!m_design.header() || canvas().isNull())
        return {};
    restartProgressivePaint();
    Session s(*this);
    return repaintRegion(s, unitsRect, mode);
}

std::vector<itemRec_t*> PaintPipeline::repaintRegion(Session& s, rect_t r, RepaintMode mode)
{
    drawGridlines(m_overlays, s.target);
    r = toRect(toQRect(r));
    std::vector<itemRec_t*> painted;
    std::int64_t next = 1;
    walkPaintOrder(
        m_design, r, next, mode, [this](const itemRec_t& item) { return itemBounds(item); },
        [&](itemRec_t& item) {
            paintItem(s, item, 0);
            painted.push_back(&item);
        },
        [] { return false; });
    return painted;
}

void PaintPipeline::fullRepaint(bool startPostPaint)
{
    if (!m_design.header() || canvas().isNull())
        return;
    Session s(*this);
    fullRepaint(s, startPostPaint);
}

rect_t PaintPipeline::eraseWhole(Session& s)
{
    const rect_t whole{0, 0, s.target.image.width() + 1, s.target.image.height() + 1};
    eraseRegion(s, toQRect(whole));
    drawGridlines(m_overlays, s.target);
    return s.target.context.mapping.fromCanvas(whole);
}

void PaintPipeline::fullRepaint(Session& s, bool startPostPaint)
{
    // This is the picture a progressive pass in progress would end with.
    m_progressiveNext = 0;
    m_progressiveCanvas = QImage();
    m_quickShown = false;
    m_selectionPatch.valid = false;
    // Gathered first, so that they can be shared between threads.
    const std::vector<itemRec_t*> order = fullPaintOrder(s);
    if (!paintHalvesAtOnce(s, order)) {
        eraseWhole(s);
        drawGridlines(m_overlays, s.target);   // as every repaint of a region begins
        for (itemRec_t* item : order)
            paintItem(s, *item, 0);
    }
    if (m_overlays)
        m_overlays->discardHandlePatches();
    if (m_chores)
        m_chores->drawRulerGridMarks();
    if (startPostPaint)
        startTimer(PaintTimer::PostPaint);
}

std::vector<itemRec_t*> PaintPipeline::fullPaintOrder(Session& s)
{
    // What a repaint of the whole canvas as an area paints: every item that reaches it, itself
    // or by its shadow, so that a full repaint and a partial one never disagree about an item
    // just off the canvas (growing a rectangle from the canvas by the items painted would take
    // such an item only when a chain of others reached it).
    const QRect whole(QPoint(0, 0), s.target.image.size());
    // An item whose box meets the canvas's own units is taken at once (what it draws outside the
    // canvas costs nothing there); only the others are measured in pixels, pen and shadow.
    const rect_t inside = s.target.context.mapping.fromCanvas(
        rect_t{2, 2, std::max(2, whole.width() - 3), std::max(2, whole.height() - 3)});
    std::vector<itemRec_t*> order = m_index.paintOrder();
    if (ItemIndex::verify && order != paintOrder(m_design))
        qFatal("fullPaintOrder: the index's paint order is not the list's");
    const bool shadows = m_speed.showShadows && !m_quickPaint;
    order.erase(std::remove_if(order.begin(), order.end(),
                               [&](const itemRec_t* item) {
                                   if (!isPaintable(*item))
                                       return true;
                                   if (touches(toRect(toQRect(itemBounds(*item))), inside))
                                       return false;
                                   return !itemReach(*item).intersects(whole)
                                       && !(shadows && hasShadow(*item) && shadowAreaOf(s.target, *item).intersects(whole));
                               }),
                order.end());
    return order;
}

bool PaintPipeline::drawnByRasteriserAlone(const itemRec_t& item) const
{
    if (!isLineOrShape(item.item.kind))
        return false;
    if (m_quickPaint || !m_effects)
        return true;
    return !(m_speed.showShadows && hasShadow(item)) && !(m_speed.show3DEffects && item.item.plastic >= 1);
}

PaintPipeline::HalfWork PaintPipeline::halfWorkOf(const itemRec_t& item) const
{
    const std::int32_t k = item.item.kind;
    // What paintItem asks of the effects for it.
    const bool full = !m_quickPaint && m_effects;
    const bool surface = full && m_speed.show3DEffects && item.item.plastic >= 1;
    const bool shadow = full && m_speed.showShadows && hasShadow(item);
    const bool shared = m_effects && m_effects->drawsOnAnyThread();
    if (isLineOrShape(k)) {
        if ((surface || shadow) && !shared)
            return HalfWork::Alone;
        return surface ? HalfWork::EachThread : shadow ? HalfWork::GeometryAfterShadow : HalfWork::Geometry;
    }
    if (k == kind::kText) {
        // Stand-ins are made as they are asked for, which one thread at a time may do.
        if (!m_effects)
            return HalfWork::Nothing;
        return m_standIns || !shared ? HalfWork::Alone : HalfWork::EachThread;
    }
    if (k == kind::kPictureClip || k == kind::kBarcode)
        return HalfWork::Alone;
    return HalfWork::Nothing;   // groups and kinds without a drawing
}

bool PaintPipeline::paintHalvesAtOnce(Session& s, const std::vector<itemRec_t*>& order)
{
    // Below these a second thread costs more than it saves.
    constexpr int kLeastRows = 256;
    constexpr std::size_t kLeastItems = 64;
    QImage& bitmap = s.target.image;
    if (!paintInBands || bitmap.height() < kLeastRows || order.size() < kLeastItems
        || std::thread::hardware_concurrency() < 2)
        return false;
    std::vector<HalfWork> work(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        if ((work[i] = halfWorkOf(*order[i])) == HalfWork::Alone)
            return false;
    HalfPainter& other = HalfPainter::instance();
    std::unique_lock use(other.use(), std::try_to_lock);
    if (!use.owns_lock())
        return false;
    // The halves meet at the row with as many items' middles above it as below, so that each
    // thread has about as much to draw; the boxes only guide the split, never what is drawn.
    const CanvasMapping map = mapping();
    std::vector<int> middles;
    middles.reserve(order.size());
    for (const itemRec_t* item : order) {
        const document::itemBlock_t& b = item->item;
        middles.push_back(map.toCanvasY(static_cast<std::int32_t>((std::int64_t(b.minY) + b.maxY) / 2)));
    }
    std::nth_element(middles.begin(), middles.begin() + std::ptrdiff_t(middles.size() / 2), middles.end());
    const int split = std::clamp(middles[middles.size() / 2], bitmap.height() / 4, bitmap.height() * 3 / 4);
    const QRect upper(0, 0, bitmap.width(), split), lower(0, split, bitmap.width(), bitmap.height() - split);

    // Each thread erases its half and works out the geometry of half the items; this thread
    // then draws the gridlines over both, as a repaint on one thread does; then each draws all
    // the geometry, clipped to its half of the canvas. The rasteriser passes over what lies
    // outside the clip by the drawing's own points, so nothing rests on the boxes a file stores.
    std::vector<Drawing> drawings(order.size());
    std::latch worked(2), gridded(1);
    std::atomic<bool> failed = false;
    std::exception_ptr otherFailure;
    const auto paint = [&](Session& b, QRect half, std::size_t from, std::size_t to, bool& arrived) {
        const bool first = from == 0;
        try {
            eraseRegion(b, half);
            for (std::size_t i = from; i < to; ++i) {
                if (work[i] != HalfWork::Geometry && work[i] != HalfWork::GeometryAfterShadow)
                    continue;
                document::clearUpperVectorState();
                drawings[i] = flatDrawing(*order[i], b.target.context);
            }
        } catch (...) {
            failed = true;
            arrived = true;
            worked.arrive_and_wait();
            if (first)
                gridded.count_down();
            throw;
        }
        arrived = true;
        worked.arrive_and_wait();
        if (first) {
            if (!failed) {
                try {
                    b.painter.save();
                    b.painter.setClipping(false);
                    drawGridlines(m_overlays, b.target);
                    drawGridlines(m_overlays, b.target);
                    b.painter.restore();
                    b.rasteriser.forget();
                } catch (...) {
                    failed = true;
                    gridded.count_down();
                    throw;
                }
            }
            gridded.count_down();
        } else {
            gridded.wait();
        }
        if (failed)
            return;
        // Texts are laid out by each thread for itself, their lines outside its half passed over;
        // shadows and surfaces are cast by each on its own pixels, from masks made whole.
        b.rasteriser.clipTo(half);
        b.target.context.visible = half;
        b.target.ownPixels = half;
        for (std::size_t i = 0; i < order.size(); ++i) {
            switch (work[i]) {
            case HalfWork::GeometryAfterShadow:
                document::clearUpperVectorState();
                m_effects->drawShadow(b.target, *order[i]);
                b.rasteriser.forget();
                b.rasteriser.clipTo(half);
                [[fallthrough]];
            case HalfWork::Geometry:
                b.rasteriser.draw(drawings[i]);
                break;
            case HalfWork::EachThread:
                // Text goes through the painter, under its clip; the drawing leaves the
                // rasteriser knowing nothing of the painter, clip included.
                paintItem(b, *order[i], 0);
                b.rasteriser.clipTo(half);
                break;
            case HalfWork::Nothing:
            case HalfWork::Alone:
                break;
            }
        }
    };
    // The painter has detached the bitmap; a second image over the same pixels gives the other
    // thread a painter of its own. The halves share no pixel.
    uchar* pixels = const_cast<uchar*>(bitmap.constBits());
    const QSize size = bitmap.size();
    const qsizetype stride = bitmap.bytesPerLine();
    const QImage::Format format = bitmap.format();
    // The other thread also makes its painter first: this one works out a little more of the
    // geometry.
    const std::size_t middle = order.size() * 11 / 20;
    other.start([&] {
        bool arrived = false;
        try {
            QImage half(pixels, size.width(), size.height(), stride, format);
            Session b(*this, half);
            paint(b, lower, middle, order.size(), arrived);
        } catch (...) {
            otherFailure = std::current_exception();
            if (!arrived) {
                failed = true;
                worked.count_down();
            }
        }
    });
    struct Join
    {
        HalfPainter& painter;
        bool waited = false;
        ~Join()
        {
            if (!waited)
                painter.wait();
        }
    } join{other};
    bool arrived = false;
    // The session paints the whole canvas again afterwards, as far as anyone may ask.
    const std::optional<QRect> visible = s.target.context.visible, ownPixels = s.target.ownPixels;
    s.painter.save();
    paint(s, upper, 0, middle, arrived);
    s.painter.restore();
    s.rasteriser.forget();
    s.target.context.visible = visible;
    s.target.ownPixels = ownPixels;
    other.wait();
    join.waited = true;
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    // The geometry is let go of on the other thread, while this one goes on; the next repaint
    // waits for it there.
    auto spent = std::make_shared<std::vector<Drawing>>(std::move(drawings));
    other.start([spent]() mutable { spent.reset(); });
    return true;
}

void PaintPipeline::quickRepaint()
{
    if (!m_design.header())
        return;
    m_progressiveNext = 0;
    m_quickPaint = true;
    m_view.relayOut(m_design.header());
    fullRepaint(false);
    m_quickPaint = false;
    m_quickShown = true;
    startTimer(PaintTimer::ProgressivePaint);
}

void PaintPipeline::progressiveFullPaint(std::chrono::milliseconds budget)
{
    if (!m_design.header() || canvas().isNull())
        return;
    m_progressiveNext = 1;
    restartProgressivePaint();
    continueProgressivePaint(budget);
}

bool PaintPipeline::continueProgressivePaint(std::chrono::milliseconds budget)
{
    if (m_progressiveNext <= 0)
        return false;
    if (!m_design.header() || canvas().isNull()) {
        m_progressiveNext = 0;
        m_progressiveCanvas = QImage();
        return false;
    }
    // The pass is a full repaint into a bitmap of its own, shown when it is complete. Painted
    // over the quick picture instead, it would leave the quick clip outlines wherever a picture
    // does not reach, and blend antialiased text a second time over the quick one.
    const bool fresh = m_progressiveCanvas.size() != canvas().size();
    if (fresh) {
        m_progressiveCanvas = QImage(canvas().size(), canvas().format());
        if (m_progressiveCanvas.isNull()) {
            // No memory for a second bitmap: the same picture in one go.
            fullRepaint(false);
            startTimer(PaintTimer::PostPaint);
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + budget;
    bool paused;
    {
        Session s(*this, m_progressiveCanvas);
        if (fresh) {
            m_progressiveNext = 1;
            eraseWhole(s);
            drawGridlines(m_overlays, s.target);   // as every repaint of a region begins
        }
        // The items of a full repaint from the next stacking position on.
        const std::vector<itemRec_t*> order = fullPaintOrder(s);
        auto it = std::lower_bound(order.begin(), order.end(), m_progressiveNext,
                                   [](const itemRec_t* r, std::int64_t k) { return r->item.stackOrder < k; });
        paused = false;
        for (; it != order.end(); ++it) {
            paintItem(s, **it, 0);
            m_progressiveNext = std::int64_t((*it)->item.stackOrder) + 1;
            if (it + 1 != order.end() && std::chrono::steady_clock::now() >= deadline) {
                paused = true;
                break;
            }
        }
    }
    if (paused) {
        startTimer(PaintTimer::ProgressiveSlice);
        return true;
    }
    m_progressiveNext = 0;
    showProgressiveCanvas();
    startTimer(PaintTimer::PostPaint);
    return false;
}

void PaintPipeline::showProgressiveCanvas()
{
    // An edit under way keeps what it drew over its save-under patches: the patches hold the
    // canvas as it was and will be put back over the same rectangles.
    if (m_overlays)
        m_overlays->takeOffGestureMarks(canvas());
    QRegion kept;
    for (const SaveUnderPatch* patch : {&m_selectionPatch, &m_secondPatch})
        if (patch->valid)
            kept += patch->destination;
    if (kept.isEmpty()) {
        canvas().swap(m_progressiveCanvas);
    } else {
        QPainter painter(&canvas());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(QRegion(QRect(QPoint(0, 0), canvas().size())) - kept);
        painter.drawImage(QPoint(0, 0), m_progressiveCanvas);
    }
    m_progressiveCanvas = QImage();
    m_quickShown = false;
    // The handle marks went with the old picture; their patches would bring its pixels back.
    if (m_overlays) {
        m_overlays->discardHandlePatches();
        m_overlays->putBackGestureMarks(canvas());
    }
}

void PaintPipeline::postPaintStep()
{
    if (!m_overlays || !m_design.header() || canvas().isNull())
        return;
    m_overlays->drawSelectionMarks(canvas());
}

QRect PaintPipeline::liftSelection(bool redrawAsSketch, std::int32_t handleHalfWidth, std::int32_t handleHalfHeight)
{
    if (!m_design.header() || canvas().isNull())
        return {};
    const CanvasMapping map = mapping();
    const double z = map.lengthScale();
    const std::int64_t hw = std::max(1, handleHalfWidth);
    const std::int64_t hh = std::max(1, handleHalfHeight);

    QRect extent;
    bool any = false;
    for (itemRec_t& r : m_design) {
        if (!document::isSelected(&r))
            continue;
        const document::itemBlock_t& b = r.item;
        // A text's stand-in may reach beyond the text itself.
        const rect_t bounds = b.kind == kind::kText ? itemBounds(r) : rect_t{b.minX, b.minY, b.maxX, b.maxY};
        const QRect box(map.toCanvas(bounds.left, bounds.top), map.toCanvas(bounds.right, bounds.bottom));
        QRect e;
        if (b.kind == kind::kText || isLineOrShape(b.kind)) {
            std::int64_t a;
            if (b.kind == kind::kText)
                a = m_effects ? roundToInt(m_effects->averageCharWidth(r, roundToInt(b.fontSize * z)) * std::max(z, 1.0)) : 0;
            else
                a = roundToInt(z * b.lineWidthPx);
            const std::int64_t wx = std::max(a, hw), wy = std::max(a, hh);
            e = grown(box, wx, wy, wx + 1, wy + 1);
        } else if (b.kind == kind::kPictureClip) {
            QRect base = box;
            if (b.clipRotation != 0 && std::isfinite(b.clipRotation)) {
                const QPoint p1 = map.toCanvas(b.x1, b.y1), p2 = map.toCanvas(b.x2, b.y2);
                const QPoint centre(static_cast<int>((std::int64_t(p1.x()) + p2.x()) / 2),
                                    static_cast<int>((std::int64_t(p1.y()) + p2.y()) / 2));
                const std::int64_t half = std::int64_t(roundToInt(pointDistance(centre, p1))) + 1;
                base = grown(QRect(centre, centre), half, half, half, half);
            }
            const std::int64_t round = document::isRoundClip(r) ? 1 : 0;
            e = grown(base, hw, hh, hw + round, hh + round);
            if (b.frameOn) {
                const std::int64_t f = std::int64_t(penWidth(z, b.lineWeight, m_metrics)) + 1;
                e = grown(e, f, f, f, f);
            }
            if (hasShadow(r)) {
                const std::int64_t s = roundToInt(z * shadowOffset(b.shadowElevation, 1.0, m_metrics) * shadowSpread(r));
                e = grown(e, 0, 0, s, s);
            }
        } else {
            e = grown(box, hw, hh, hw + 1, hh + 1);
        }
        extent = any ? extent.united(e) : e;
        any = true;
    }
    if (!any)
        return {};
    if (anyPaintableShadow())
        extent = QRect(QPoint(0, 0), canvas().size());
    repaintArea(extent, RepaintMode::SkipSelected);
    saveUnder(m_selectionPatch, extent);
    if (redrawAsSketch) {
        Session s(*this);
        for (itemRec_t& r : m_design)
            if (document::isSelected(&r))
                paintItem(s, r, m_settings.sketchArgument);
        if (m_overlays)
            for (itemRec_t& r : m_design)
                if (document::isSelected(&r) && r.item.kind == kind::kText) {
                    m_overlays->drawTextMarks(s.target, r);
                    s.rasteriser.forget();
                }
    }
    return extent;
}

void PaintPipeline::finishSelectionEdit(QRect extent)
{
    if (!m_design.header() || canvas().isNull())
        return;
    restartProgressivePaint();
    if (m_secondPatch.valid)
        restore(m_secondPatch);
    // The edit touched `extent`; the shadows of the edited items fall beyond it.
    bool shadow = false;
    for (const itemRec_t& r : m_design)
        shadow = shadow || (document::isSelected(&r) && isPaintable(r) && hasShadow(r));
    repaintArea(shadow ? QRect(QPoint(0, 0), canvas().size()) : corners(extent), RepaintMode::All);
    m_selectionPatch.valid = false;
    startTimer(PaintTimer::PostPaint);
}

void PaintPipeline::repaintVersions(const std::vector<const itemRec_t*>& versions)
{
    if (!m_design.header() || canvas().isNull() || versions.empty())
        return;
    // A shadow that went away reaches past its item as far as one that stays.
    QRect area;
    for (const itemRec_t* r : versions)
        area = area.united(paintedArea(*r));
    repaintArea(area, RepaintMode::All);
    m_selectionPatch.valid = false;
    if (m_overlays)
        m_overlays->discardHandlePatches();
    startTimer(PaintTimer::PostPaint);
}

void PaintPipeline::repaintArea(QRect canvasRect, RepaintMode mode)
{
    if (!m_design.header() || canvas().isNull())
        return;
    const QRect whole(QPoint(0, 0), canvas().size());
    const QRect area = corners(canvasRect).intersected(whole);
    if (area.isEmpty())
        return;
    restartProgressivePaint();
    if (area == whole) {
        Session s(*this);
        eraseRegion(s, area);
        paintOver(s, area, mode);
        return;
    }
    // Items that only the rasteriser draws change nothing outside a clip, and inside it what
    // they change without one.
    const std::vector<itemRec_t*> near = itemsOver(area, mode);
    if (std::all_of(near.begin(), near.end(), [this](const itemRec_t* r) { return drawnByRasteriserAlone(*r); })) {
        Session s(*this);
        s.painter.setClipRect(area);
        eraseRegion(s, area);
        paintOver(s, area, near);
        return;
    }
    // Items are painted whole, and most reach out of the area. Painted on the canvas, they would
    // land a second time on their own pixels outside it, where a shadow darkens again and
    // antialiased text blends again. So the area is painted in a bitmap of the canvas's size,
    // where every item draws exactly as in a full repaint, and only the area is copied back.
    // What lies outside the area in that bitmap is never looked at: drawing is pixel by pixel,
    // so nothing inside depends on it.
    QImage bitmap(canvas().size(), canvas().format());
    if (bitmap.isNull()) {
        fullRepaint(false);
        return;
    }
    {
        Session s(*this, bitmap);
        eraseRegion(s, area);
        paintOver(s, area, mode);
    }
    QPainter painter(&canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), bitmap, area);
}

std::vector<itemRec_t*> PaintPipeline::itemsOver(QRect area, RepaintMode mode)
{
    // The items near the area, in paint order: of those at one stacking position only the first
    // in list order is painted, wherever the others lie.
    std::vector<itemRec_t*> near = m_index.near(unitsUnder(area));
    near.erase(std::remove_if(near.begin(), near.end(),
                              [&](const itemRec_t* r) {
                                  return !isPaintable(*r) || r->item.stackOrder < 1 || !m_index.paintedAtItsPosition(*r)
                                      || (mode == RepaintMode::SkipSelected && r->item.selected != 0);
                              }),
               near.end());
    std::sort(near.begin(), near.end(),
              [](const itemRec_t* a, const itemRec_t* b) { return a->item.stackOrder < b->item.stackOrder; });
    return near;
}

void PaintPipeline::paintOver(Session& s, QRect area, RepaintMode mode)
{
    paintOver(s, area, itemsOver(area, mode));
}

void PaintPipeline::paintOver(Session& s, QRect area, const std::vector<itemRec_t*>& near)
{
    drawGridlines(m_overlays, s.target);
    const bool shadows = m_speed.showShadows && !m_quickPaint;
    for (itemRec_t* item : near) {
        // A shadow falls beyond its item's reach, as far as the mask it is cast through.
        if (itemReach(*item).intersects(area)
            || (shadows && hasShadow(*item) && shadowAreaOf(s.target, *item).intersects(area)))
            paintItem(s, *item, 0);
    }
}

QRect PaintPipeline::itemReach(const itemRec_t& item) const
{
    const CanvasMapping map = mapping();
    const double z = map.lengthScale();
    const document::itemBlock_t& b = item.item;
    const rect_t units = itemBounds(item);
    QRect box = toQRect(map.toCanvas(units));
    // Room for the pen about the outline, and a pixel or two of rounding.
    std::int64_t margin = 2;
    if (b.kind == kind::kLine)
        margin += lineWidth(z, b.lineWidthPx);
    else if (isLineOrShape(b.kind))
        margin += penWidth(z, b.lineWeight, m_metrics);
    else if (b.kind == kind::kPictureClip) {
        if (b.clipRotation != 0 && std::isfinite(b.clipRotation)) {
            // A turned clip reaches as far as its corners turn: the circle through them.
            const QPoint p1 = map.toCanvas(b.x1, b.y1), p2 = map.toCanvas(b.x2, b.y2);
            const QPoint centre(static_cast<int>((std::int64_t(p1.x()) + p2.x()) / 2),
                                static_cast<int>((std::int64_t(p1.y()) + p2.y()) / 2));
            const std::int64_t half = std::int64_t(roundToInt(pointDistance(centre, p1))) + 1;
            box = box.united(grown(QRect(centre, centre), half, half, half, half));
        }
        if (b.frameOn)
            margin += penWidth(z, b.lineWeight, m_metrics);
    }
    return grown(box, margin, margin, margin, margin);
}

QRect PaintPipeline::paintedArea(const itemRec_t& item)
{
    QRect area = itemReach(item);
    if (!m_speed.showShadows || m_quickPaint || !hasShadow(item) || !m_design.header() || canvas().isNull())
        return area;
    Session s(*this);
    return area.united(shadowAreaOf(s.target, item));
}

void PaintPipeline::applySpeedOptions(const SpeedOptions& options)
{
    if (options == m_speed)
        return;
    if (options.show3DEffects != m_speed.show3DEffects)
        discardClipCaches();
    m_speed = options;
    fullRepaint(true);
}

void PaintPipeline::saveUnder(SaveUnderPatch& patch, QRect canvasRect)
{
    QRect r = corners(canvasRect);
    if (r.width() > kMaxCanvasSide)
        r = QRect(QPoint(std::max(r.left(), 0), r.top()), QPoint(std::min(r.right(), kMaxCanvasSide), r.bottom()));
    if (r.height() > kMaxCanvasSide)
        r = QRect(QPoint(r.left(), std::max(r.top(), 0)), QPoint(r.right(), std::min(r.bottom(), kMaxCanvasSide)));
    // Only what lies on the bitmap can be saved and put back.
    r = r.intersected(QRect(QPoint(0, 0), canvas().size()));
    if (r.isEmpty()) {
        patch.valid = false;
        return;
    }
    patch.pixels = QImage(r.width() + 2, r.height() + 2, canvas().format());
    patch.pixels.fill(Qt::white);
    {
        QPainter painter(&patch.pixels);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), canvas(), r);
    }
    patch.destination = r;
    patch.source = QRect(QPoint(0, 0), r.size());
    patch.valid = true;
}

void PaintPipeline::restore(SaveUnderPatch& patch)
{
    if (!patch.valid || canvas().isNull())
        return;
    QPainter painter(&canvas());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(patch.destination.topLeft(), patch.pixels, patch.source);
    patch.valid = false;
}

void PaintPipeline::afterPlacement(bool repaint)
{
    if (!repaint)
        return;
    fullRepaint(false);
    startTimer(PaintTimer::PostPaint);
}

void PaintPipeline::layOut(QSize client)
{
    afterPlacement(m_view.layOut(client, m_design.header()));
}

void PaintPipeline::scrollX(std::int32_t position)
{
    if (!m_design.header())
        return;
    if (m_chores)
        m_chores->restoreRulerMarks();
    const QPoint before = m_view.tileOrigin();
    const QSize size = canvas().size();
    afterScroll(m_view.scrollX(position, m_design.header()), before, size);
}

void PaintPipeline::scrollY(std::int32_t position)
{
    if (!m_design.header())
        return;
    if (m_chores)
        m_chores->restoreRulerMarks();
    const QPoint before = m_view.tileOrigin();
    const QSize size = canvas().size();
    afterScroll(m_view.scrollY(position, m_design.header()), before, size);
}

void PaintPipeline::afterScroll(bool moved, QPoint before, QSize size)
{
    if (!moved)
        return;
    QImage& bitmap = canvas();
    const QPoint shift = m_view.tileOrigin() - before;
    const QRect whole(QPoint(0, 0), size);
    // What is drawn moves with the tile only when it is the design as a full repaint at the old
    // place draws it: not a quick picture waiting for its effects, not under an edit's patches.
    if (bitmap.isNull() || bitmap.size() != size || m_quickShown || m_progressiveNext > 0 || m_selectionPatch.valid
        || m_secondPatch.valid || std::abs(shift.x()) >= size.width() || std::abs(shift.y()) >= size.height()
        || bitmap.depth() != 32) {
        afterPlacement(true);
        return;
    }
    // Everything a full repaint at the new place would draw differently from the moved pixels:
    // the strips that come into view, and wherever an item's drawing depends on where the bitmap
    // ends (a soft shadow's mask is cut at its edge, an outline far off it is cut before it is
    // filled).
    QRegion stale = QRegion(whole) - QRegion(whole.translated(-shift));
    bool farOff = false;
    {
        Session s(*this);
        const bool shadows = m_speed.showShadows && m_effects && anyPaintableShadow();
        const QRect far = whole.adjusted(-int(kFarMargin) / 2, -int(kFarMargin) / 2, int(kFarMargin) / 2,
                                         int(kFarMargin) / 2);
        // Most items lie well within that: their boxes within half as far, their pens narrow.
        const UnitBox within = unitsUnder(whole.adjusted(-int(kFarMargin) / 4, -int(kFarMargin) / 4,
                                                         int(kFarMargin) / 4, int(kFarMargin) / 4));
        const double zoom = std::max(1e-9, designZoom(&m_design));
        const double mostPenMm = kFarMargin / 8 / (zoom * m_metrics.pixelsPerMmY());
        const double mostLineWidth = kFarMargin / 8 / zoom;
        // Only the items painted matter; the index keeps them in a vector, quicker to go through
        // than the list.
        for (itemRec_t* painted : m_index.paintOrder()) {
            itemRec_t& item = *painted;
            if (!isPaintable(item))
                continue;
            const document::itemBlock_t& b = item.item;
            const bool surelyWithin = b.kind != kind::kText && b.kind != kind::kPictureClip && b.minX <= b.maxX
                && b.minY <= b.maxY && within.contains(UnitBox{b.minX, b.minY, b.maxX, b.maxY})
                && b.lineWeight < mostPenMm && b.lineWidthPx < mostLineWidth;
            if (!surelyWithin && !far.contains(itemReach(item))) {
                farOff = true;
                break;
            }
            if (shadows && hasShadow(item)) {
                const QRect now = shadowAreaOf(s.target, item);
                if (!whole.contains(now) || !whole.contains(now.translated(shift)))
                    stale += now & whole;
            }
        }
    }
    // Past a third of the canvas, a full repaint (shared between threads) costs less.
    std::int64_t staleArea = 0;
    for (const QRect& r : stale)
        staleArea += std::int64_t(r.width()) * r.height();
    if (farOff || staleArea * 3 > std::int64_t(size.width()) * size.height()) {
        afterPlacement(true);
        return;
    }
    if (m_overlays) {
        m_overlays->restoreHandlePatches(bitmap);
        m_overlays->takeOffGestureMarks(bitmap);
    }
    // New pixel (x, y) is the old pixel (x + shift).
    uchar* bits = bitmap.bits();
    const qsizetype stride = bitmap.bytesPerLine();
    const int w = size.width(), h = size.height();
    const int columns = w - std::abs(shift.x());
    const int fromX = std::max(shift.x(), 0), toX = std::max(-shift.x(), 0);
    const auto moveRow = [&](int y) {
        std::memmove(bits + qsizetype(y) * stride + qsizetype(toX) * 4,
                     bits + qsizetype(y + shift.y()) * stride + qsizetype(fromX) * 4, std::size_t(columns) * 4);
    };
    if (shift.y() >= 0)
        for (int y = 0; y + shift.y() < h; ++y)
            moveRow(y);
    else
        for (int y = h - 1; y + shift.y() >= 0; --y)
            moveRow(y);
    m_selectionPatch.valid = false;
    for (const QRect& area : stale)
        repaintArea(area);
    if (m_overlays) {
        m_overlays->discardHandlePatches();
        m_overlays->putBackGestureMarks(bitmap);
    }
    if (m_chores)
        m_chores->drawRulerGridMarks();
    startTimer(PaintTimer::PostPaint);
}

void PaintPipeline::applyZoom(double zoom)
{
    itemRec_t* header = m_design.header();
    if (!header)
        return;
    if (m_overlays)
        m_overlays->restoreHandlePatches(canvas());
    if (m_chores)
        m_chores->restoreRulerMarks();
    header->header.zoom = validZoom(zoom);
    discardClipCaches();
    document::recomputeCardRect(*header);
    quickRepaint();
    if (m_chores)
        m_chores->redrawRulers();
}

} // namespace quillmark::render
