#include "output/SheetRenderer.h"

#include "document/itemList.h"
#include "output/Bleed.h"
#include "output/SheetMarks.h"
#include "render/OutputRender.h"
#include "render/StandIns.h"
#include "render/picture/SvgPicture.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace quillmark::output {

namespace {

constexpr QImage::Format kSheetFormat = QImage::Format_RGB32;

// Fills the part of `rect` (picture coordinates) that lies in the band starting at row `top`.
void fillWhite(QImage& band, QRect rect, std::int32_t top)
{
    const QRect r = rect.translated(0, -top) & band.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(band.scanLine(y)) + r.left(), r.width(), 0xFFFFFFFFu);
}

} // namespace

render::StandIns* SheetCards::at(std::int64_t index) const
{
    const auto it = std::lower_bound(cards.begin(), cards.end(), index,
                                     [](const auto& card, std::int64_t key) { return card.first < key; });
    return it != cards.end() && it->first == index ? it->second.get() : nullptr;
}

SheetRenderer::SheetRenderer(const document::itemList_t& design, const SheetLayout& layout, QString selection,
                             render::ItemEffects* effects, const document::ScreenMetrics& metrics)
    : m_design(design), m_layout(layout), m_selection(std::move(selection)), m_effects(effects), m_metrics(metrics)
{
    m_sourceRect = m_layout.cardSource() & QRect(QPoint(0, 0), m_layout.picture);
    if (drawsBleed())
        m_bleedDesign = bleedDesign(m_design, m_layout.cardOnCanvas(), m_layout.bleedOnCanvas(m_metrics));
}

void SheetRenderer::layBleed(QImage& source)
{
    if (m_bleedLayer.isNull()) {
        m_bleedLayer = QImage(m_sourceRect.size(), kSheetFormat);
        if (m_bleedLayer.isNull())
            return;
        m_bleedLayer.fill(Qt::white);
        const auto mapping = render::CanvasMapping::output(m_layout.deviceScaleX, m_layout.deviceScaleY,
                                                           m_layout.originX - m_sourceRect.left(),
                                                           m_layout.originY - m_sourceRect.top());
        render::renderDesignForOutput(m_bleedLayer, m_bleedDesign, mapping, m_effects, m_metrics, render::OutputPass{},
                                      {&m_barcodes, {}});
    }
    const QRect card = QRect(m_layout.originX, m_layout.originY, m_layout.cardPxW, m_layout.cardPxH)
                           .translated(-m_sourceRect.topLeft()) & source.rect();
    for (int y = 0; y < source.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(source.scanLine(y));
        const QRgb* bleed = reinterpret_cast<const QRgb*>(m_bleedLayer.constScanLine(y));
        if (y < card.top() || y > card.bottom()) {
            std::memcpy(row, bleed, 4 * size_t(source.width()));
            continue;
        }
        std::memcpy(row, bleed, 4 * size_t(std::max(0, card.left())));
        if (card.right() + 1 < source.width())
            std::memcpy(row + card.right() + 1, bleed + card.right() + 1, 4 * size_t(source.width() - card.right() - 1));
    }
}

void SheetRenderer::drawDesign(QImage& image, QPoint shift) const
{
    drawDesign(image, shift, render::OutputPass{});
}

void SheetRenderer::drawDesign(QImage& image, QPoint shift, const render::OutputPass& pass) const
{
    const auto mapping = render::CanvasMapping::output(m_layout.deviceScaleX, m_layout.deviceScaleY,
                                                       m_layout.originX - shift.x(), m_layout.originY - shift.y());
    render::renderDesignForOutput(image, m_design, mapping, m_effects, m_metrics, pass, {&m_barcodes, {}});
}

void SheetRenderer::setCards(SheetCards cards)
{
    m_base = QImage();
    m_cardPictures.clear();
    m_lastRow.clear();
    // The items drawn alike on every card are those below the first one any card replaces.
    const std::vector<document::itemRec_t*> order = render::paintOrder(m_design);
    m_varyingFrom = order.size();
    std::vector<render::StandIns*> seen;
    for (const auto& [index, card] : cards.cards) {
        if (!card || std::find(seen.begin(), seen.end(), card.get()) != seen.end())
            continue;
        seen.push_back(card.get());
        for (std::size_t i = 0; i < std::min(m_varyingFrom, order.size()); ++i)
            if (card->standInFor(*order[i])) {
                m_varyingFrom = i;
                break;
            }
    }
    const SheetLayout& l = m_layout;
    const QRect picture(QPoint(0, 0), l.picture);
    const auto need = [&](std::int64_t index, QRect place) {
        render::StandIns* s = cards.at(index);
        const QRect onPicture = place & picture;
        if (!s || onPicture.isEmpty())
            return;
        std::int32_t& last = m_lastRow.try_emplace(s, onPicture.bottom()).first->second;
        last = std::max(last, onPicture.bottom());
    };
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    for (const auto& [index, card] : cards.cards) {
        if (index > gridCards) {
            const std::size_t k = std::size_t(index - gridCards - 1);
            if (k < l.extraCards.size())
                need(index, QRect(l.originX, l.originY, l.cardPxW, l.cardPxH).translated(l.extraCards[k]));
            continue;
        }
        const std::int32_t column = std::int32_t((index - 1) % l.cardsAcross) + 1;
        const std::int32_t row = std::int32_t((index - 1) / l.cardsAcross) + 1;
        need(index, m_sourceRect.translated(l.cardShift(row, column)));
    }
    m_cards = std::move(cards);
}

const QImage& SheetRenderer::cardPicture(render::StandIns* standIns)
{
    if (const auto known = m_cardPictures.find(standIns); known != m_cardPictures.end())
        return known->second;
    if (m_base.isNull()) {
        m_base = QImage(m_sourceRect.size(), kSheetFormat);
        m_base.fill(Qt::white);
        drawDesign(m_base, m_sourceRect.topLeft(), render::OutputPass{nullptr, 0, m_varyingFrom});
    }
    QImage card = m_base.copy();
    drawDesign(card, m_sourceRect.topLeft(), render::OutputPass{standIns, m_varyingFrom});
    if (drawsBleed())
        layBleed(card);
    return m_cardPictures.emplace(standIns, std::move(card)).first->second;
}

void SheetRenderer::takeCardSource(const QImage& band, std::int32_t top)
{
    if (m_sourceRect.isEmpty()) {
        m_source = QImage();
        return;
    }
    const QRect inBand = m_sourceRect.translated(0, -top);
    if (band.rect().contains(inBand) && !drawsBleed()) {
        m_source = band.copy(inBand);
    } else {
        // The first card lies outside this band: draw the design once more around it alone.
        QImage source(m_sourceRect.size(), kSheetFormat);
        source.fill(Qt::white);
        drawDesign(source, m_sourceRect.topLeft());
        m_source = std::move(source);
    }
    if (drawsBleed())
        layBleed(*m_source);
}

void SheetRenderer::copyCard(QImage& band, std::int32_t top, QRect part, QPoint shift, const QImage& card) const
{
    part &= m_sourceRect;
    const QRect d = part.translated(shift) & QRect(0, top, band.width(), band.height());
    if (card.isNull() || d.isEmpty())
        return;
    const int sourceLeft = d.left() - shift.x() - m_sourceRect.left();
    for (int y = d.top(); y <= d.bottom(); ++y) {
        const int sourceRow = y - shift.y() - m_sourceRect.top();
        std::memcpy(band.scanLine(y - top) + 4 * d.left(), card.constScanLine(sourceRow) + 4 * sourceLeft,
                    4 * static_cast<size_t>(d.width()));
    }
}

void SheetRenderer::placeCards(QImage& band, std::int32_t top)
{
    const SheetLayout& l = m_layout;
    const QRect source = l.cardSource();
    if (l.cardsDown > 1 || l.cardsAcross > 1) {
        for (std::int32_t i = 1; i <= l.cardsAcross; ++i) {
            if (source.left() + l.cardShift(1, i).x() >= l.picture.width())
                break;
            for (std::int32_t j = 1; j <= l.cardsDown; ++j) {
                if (i == 1 && j == 1)
                    continue;
                const QPoint shift = l.cardShift(j, i);
                if (source.top() + shift.y() >= l.picture.height())
                    break;
                if (!isCardSelected(j, i, m_selection, l.cardsAcross))
                    fillWhite(band, l.cardPart(j, i).translated(shift), top);
                else if (m_source)
                    copyCard(band, top, l.cardPart(j, i), shift, *m_source);
            }
        }
    }
    if (!isCardSelected(1, 1, m_selection, l.cardsAcross))
        fillWhite(band, QRect(QPoint(0, 0), l.cardPart(1, 1).bottomRight()), top);
    else if (l.extendsBleed && m_source)
        copyCard(band, top, l.cardPart(1, 1), QPoint(0, 0), *m_source);   // its bleed laid as the copies' is
    // Nothing of the design stays left of or above the first card, but a chosen bleed.
    const std::int32_t keepX = l.extendsBleed ? l.bleedLeft : 0, keepY = l.extendsBleed ? l.bleedTop : 0;
    fillWhite(band, QRect(0, 0, l.originX - keepX, l.picture.height()), top);
    fillWhite(band, QRect(0, 0, l.picture.width(), l.originY - keepY), top);

    // The further grids may lie anywhere, left of and above the first card too, so they come
    // after the blanking. Their neighbours are not the grid's: no bleed goes with them.
    const QRect card(l.originX, l.originY, l.cardPxW, l.cardPxH);
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    for (std::size_t k = 0; k < l.extraCards.size(); ++k) {
        const QPoint shift = l.extraCards[k];
        if (isCardSelected(gridCards + std::int64_t(k) + 1, m_selection)) {
            if (m_source)
                copyCard(band, top, card, shift, *m_source);
        } else {
            fillWhite(band, card.translated(shift), top);
        }
    }
    if (l.cropMarks)
        drawCropMarks(band, top);
}

// The marks are drawn last, over everything: a card's design never hides where to cut it.
void SheetRenderer::drawCropMarks(QImage& band, std::int32_t top)
{
    if (!m_marks)
        m_marks = sheetMarks(m_layout, m_selection);
    const int width = std::max(1, document::roundToInt(m_marks->lineWidth));
    const QRect bandRect(0, top, band.width(), band.height());
    for (const QLineF& mark : m_marks->cropMarks) {
        // Each mark is a bar of `width` pixels centred on its line, from end to end.
        const QRectF span = QRectF(mark.p1(), mark.p2()).normalized();
        const bool across = span.height() < span.width();
        const int first = int(std::floor((across ? span.top() : span.left()) - width / 2.0 + 0.5));
        const QRect bar = across ? QRect(QPoint(int(span.left()), first), QSize(int(span.width()) + 1, width))
                                 : QRect(QPoint(first, int(span.top())), QSize(width, int(span.height()) + 1));
        const QRect r = (bar & bandRect).translated(0, -top);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(band.scanLine(y)) + r.left(), r.width(), 0xFF000000u);
    }
}

void SheetRenderer::placeOwnCards(QImage& band, std::int32_t top)
{
    const SheetLayout& l = m_layout;
    const QRect source = l.cardSource();
    // In the order the copies of the first card go, so that overlapping bleeds end alike.
    const auto place = [&](std::int64_t index, QRect part, QRect blank, QPoint shift) {
        render::StandIns* s = isCardSelected(index, m_selection) ? m_cards->at(index) : nullptr;
        if (s)
            copyCard(band, top, part, shift, cardPicture(s));
        else
            fillWhite(band, blank.translated(shift), top);
    };
    for (std::int32_t i = 1; i <= l.cardsAcross; ++i) {
        if (source.left() + l.cardShift(1, i).x() >= l.picture.width())
            break;
        for (std::int32_t j = 1; j <= l.cardsDown; ++j) {
            const QPoint shift = l.cardShift(j, i);
            if (source.top() + shift.y() >= l.picture.height())
                break;
            place(i + std::int64_t(l.cardsAcross) * (j - 1), l.cardPart(j, i), l.cardPart(j, i), shift);
        }
    }
    const std::int32_t keepX = l.extendsBleed ? l.bleedLeft : 0, keepY = l.extendsBleed ? l.bleedTop : 0;
    fillWhite(band, QRect(0, 0, l.originX - keepX, l.picture.height()), top);
    fillWhite(band, QRect(0, 0, l.picture.width(), l.originY - keepY), top);
    const QRect card(l.originX, l.originY, l.cardPxW, l.cardPxH);
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    for (std::size_t k = 0; k < l.extraCards.size(); ++k)
        place(gridCards + std::int64_t(k) + 1, card, card, l.extraCards[k]);
    if (l.cropMarks)
        drawCropMarks(band, top);

    // A card's picture goes once the bands have passed the last place it is copied to.
    const std::int32_t bandBottom = top + band.height() - 1;
    for (auto it = m_lastRow.begin(); it != m_lastRow.end(); ++it)
        if (it->second <= bandBottom)
            m_cardPictures.erase(it->first);
}

void SheetRenderer::renderBand(QImage& band, std::int32_t top)
{
    Q_ASSERT(band.width() == m_layout.picture.width() && band.format() == kSheetFormat);
    band.fill(Qt::white);
    if (m_cards) {
        if (!m_layout.copiesCards()) {
            if (render::StandIns* s = m_cards->at(1))
                drawDesign(band, QPoint(0, top), render::OutputPass{s});
            return;
        }
        placeOwnCards(band, top);
        return;
    }
    // With a bleed every card, the first too, is its picture laid in place: the design as the
    // sheet would show it around the first card is not the bleed.
    if (!drawsBleed())
        drawDesign(band, QPoint(0, top));
    if (!m_layout.copiesCards())
        return;
    if (!m_source)
        takeCardSource(band, top);
    placeCards(band, top);
}

QImage SheetRenderer::render()
{
    if (!m_layout.problem.isEmpty())
        return {};
    QImage picture(m_layout.picture, kSheetFormat);
    if (picture.isNull())
        return {};
    renderBand(picture, 0);
    return picture;
}

QImage renderSheet(const document::itemList_t& design, SheetTarget target, const QString& selection,
                   render::ItemEffects* effects, QString* problem, const document::ScreenMetrics& metrics)
{
    const document::itemRec_t* header = design.header();
    if (!header) {
        if (problem)
            *problem = QStringLiteral("the design has no header record");
        return {};
    }
    const SheetDevice device =
        target == SheetTarget::Preview ? previewDevice(*header, metrics) : exportDevice(*header, std::nullopt, metrics);
    SheetRenderer renderer(design, layoutSheet(*header, device, metrics), selection, effects, metrics);
    QImage picture = renderer.render();
    if (problem)
        *problem = !renderer.layout().problem.isEmpty() ? renderer.layout().problem
                   : picture.isNull()                   ? QStringLiteral("not enough memory for the sheet picture")
                                                        : QString();
    return picture;
}

std::int32_t bandRows(std::int32_t width, std::int64_t bandBytes, std::int32_t tileSize)
{
    const std::int64_t rowBytes = std::max<std::int64_t>(1, std::int64_t(width) * 4);
    const std::int64_t tileRows = bandBytes / rowBytes / tileSize;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tileRows, 1, 1 << 16) * tileSize);
}

namespace {

constexpr std::int32_t kTile = 512;

// How the tiles of a sheet are counted, and sent band by band.
class TileSender
{
public:
    TileSender(QPainter& painter, QSize picture, const SheetProgress& progress)
        : m_painter(painter), m_progress(progress),
          m_total(((picture.width() + kTile - 1) / kTile) * ((picture.height() + kTile - 1) / kTile))
    {
        // PDF output (files and the spool files of printers) would store the tiles as JPEG
        // otherwise.
        m_painter.setRenderHint(QPainter::LosslessImageRendering);
    }

    // The progress callback with the tiles sent so far; false: cancelled.
    bool goOn() const { return !m_progress || m_progress(m_done, m_total); }

    // False when cancelled between two tiles.
    bool send(const QImage& band, std::int32_t top)
    {
        for (const QRect& tile : sheetTiles(band.size(), kTile)) {
            // Each tile is a picture of its own, drawn at its device position and size.
            m_painter.drawImage(QPoint(tile.x(), tile.y() + top), band.copy(tile));
            ++m_done;
            if (!goOn())
                return false;
        }
        return true;
    }

private:
    QPainter& m_painter;
    const SheetProgress& m_progress;
    std::int32_t m_total;
    std::int32_t m_done = 0;
};

// Draws the bands of a sheet in order on a thread of its own. It starts a band only once the one
// before has been taken, so that it never holds more than one band beside the caller's.
class BandsAhead
{
public:
    enum class Taken { Band, NotYet, Failed };

    BandsAhead(SheetRenderer& renderer, std::int32_t rows)
        : m_renderer(renderer), m_rows(rows), m_thread([this] { run(); })
    {
    }

    ~BandsAhead()
    {
        stop();
        m_thread.join();
    }

    // The next band into `band` with its first row, waiting at most `wait` (forever when unset).
    Taken take(QImage& band, std::int32_t& top, std::optional<std::chrono::milliseconds> wait)
    {
        std::unique_lock lock(m_mutex);
        const auto arrived = [this] { return m_ready || m_failed; };
        if (wait)
            m_changed.wait_for(lock, *wait, arrived);
        else
            m_changed.wait(lock, arrived);
        if (m_ready) {
            band = QImage();          // the old band goes before the new one is taken
            band = std::move(m_ready->image);
            top = m_ready->top;
            m_ready.reset();
            m_changed.notify_all();
            return Taken::Band;
        }
        return m_failed ? Taken::Failed : Taken::NotYet;
    }

    // The thread stops after the band it is drawing.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }

    // Waits at most `wait` for the thread to have stopped.
    bool stopped(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, wait, [this] { return m_finished; });
    }

private:
    struct Band
    {
        QImage image;
        std::int32_t top = 0;
    };

    void run()
    {
        const QSize picture = m_renderer.layout().picture;
        for (std::int32_t top = 0; top < picture.height(); top += m_rows) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || !m_ready; });
                if (m_stop)
                    break;
            }
            QImage band;
            try {
                band = QImage(picture.width(), std::min(m_rows, picture.height() - top), kSheetFormat);
                // A picture that takes long to draw is given up when the sheet is stopped.
                const render::picture::SvgStopCheck check([this] {
                    const std::lock_guard lock(m_mutex);
                    return !m_stop;
                });
                if (!band.isNull())
                    m_renderer.renderBand(band, top);
            } catch (...) {
                // Nothing may leave a thread: a failed allocation inside the drawing ends the sheet.
                band = QImage();
            }
            std::lock_guard lock(m_mutex);
            if (band.isNull()) {
                m_failed = true;
                m_changed.notify_all();
                break;
            }
            m_ready = Band{std::move(band), top};
            m_changed.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }

    SheetRenderer& m_renderer;
    const std::int32_t m_rows;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Band> m_ready;
    bool m_stop = false;
    bool m_failed = false;
    bool m_finished = false;
    std::thread m_thread;             // last: it starts once everything above is set up
};

} // namespace

PaintOutcome paintSheet(QPainter& painter, SheetRenderer& renderer, const SheetProgress& progress, std::int64_t bandBytes)
{
    const SheetLayout& l = renderer.layout();
    if (!l.problem.isEmpty())
        return PaintOutcome::CannotDraw;
    const QSize picture = l.picture;
    const std::int32_t rows = bandRows(picture.width(), bandBytes, kTile);
    TileSender tiles(painter, picture, progress);
    // A picture that takes long to draw hears of a cancel while it is drawn.
    const render::picture::SvgStopCheck check([&tiles] { return tiles.goOn(); });
    QImage band;
    for (std::int32_t top = 0; top < picture.height(); top += rows) {
        if (!tiles.goOn())
            return PaintOutcome::Cancelled;
        const std::int32_t height = std::min(rows, picture.height() - top);
        if (band.height() != height) {
            band = QImage();       // the old band goes before the new one comes
            band = QImage(picture.width(), height, kSheetFormat);
            if (band.isNull())
                return PaintOutcome::OutOfMemory;
        }
        renderer.renderBand(band, top);
        if (!tiles.send(band, top))
            return PaintOutcome::Cancelled;
    }
    return PaintOutcome::Done;
}

PaintOutcome paintSheetDrawingAhead(QPainter& painter, SheetRenderer& renderer, const SheetProgress& progress,
                                    std::int64_t bandBytes)
{
    const SheetLayout& l = renderer.layout();
    if (!l.problem.isEmpty())
        return PaintOutcome::CannotDraw;
    const QSize picture = l.picture;
    const std::int32_t rows = bandRows(picture.width(), bandBytes, kTile);
    TileSender tiles(painter, picture, progress);
    BandsAhead ahead(renderer, rows);
    // Without a progress callback nobody waits for events: the bands are awaited in one go.
    const std::optional<std::chrono::milliseconds> slice =
        progress ? std::optional(std::chrono::milliseconds(kAwaitMs)) : std::nullopt;
    const auto end = [&](PaintOutcome outcome) {
        // The band being drawn is finished first; the caller's events go on meanwhile.
        ahead.stop();
        while (!ahead.stopped(std::chrono::milliseconds(kAwaitMs)))
            tiles.goOn();
        return outcome;
    };
    QImage band;
    for (std::int32_t sent = 0; sent < picture.height(); sent += rows) {
        if (!tiles.goOn())
            return end(PaintOutcome::Cancelled);
        std::int32_t top = 0;
        for (;;) {
            const BandsAhead::Taken taken = ahead.take(band, top, slice);
            if (taken == BandsAhead::Taken::Band)
                break;
            if (taken == BandsAhead::Taken::Failed)
                return end(PaintOutcome::OutOfMemory);
            if (!tiles.goOn())
                return end(PaintOutcome::Cancelled);
        }
        if (!tiles.send(band, top))
            return end(PaintOutcome::Cancelled);
    }
    return PaintOutcome::Done;
}

} // namespace quillmark::output
