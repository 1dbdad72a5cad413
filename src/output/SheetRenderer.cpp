#include "output/SheetRenderer.h"

#include "document/itemList.h"
#include "render/OutputRender.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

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

SheetRenderer::SheetRenderer(const document::itemList_t& design, const SheetLayout& layout, QString selection,
                             render::ItemEffects* effects, const document::ScreenMetrics& metrics)
    : m_design(design), m_layout(layout), m_selection(std::move(selection)), m_effects(effects), m_metrics(metrics)
{
    m_sourceRect = m_layout.cardSource() & QRect(QPoint(0, 0), m_layout.picture);
}

void SheetRenderer::drawDesign(QImage& image, QPoint shift) const
{
    const auto mapping = render::CanvasMapping::output(m_layout.deviceScaleX, m_layout.deviceScaleY,
                                                       m_layout.originX - shift.x(), m_layout.originY - shift.y());
    render::renderDesignForOutput(image, m_design, mapping, m_effects, m_metrics, {&m_barcodes, {}});
}

void SheetRenderer::takeCardSource(const QImage& band, std::int32_t top)
{
    if (m_sourceRect.isEmpty()) {
        m_source = QImage();
        return;
    }
    const QRect inBand = m_sourceRect.translated(0, -top);
    if (band.rect().contains(inBand)) {
        m_source = band.copy(inBand);
        return;
    }
    // The first card lies outside this band: draw the design once more around it alone.
    QImage source(m_sourceRect.size(), kSheetFormat);
    source.fill(Qt::white);
    drawDesign(source, m_sourceRect.topLeft());
    m_source = std::move(source);
}

// Copies the part `part` (picture coordinates) of the first card's snapshot to `part` moved by
// `shift`, where that lies in the band.
void SheetRenderer::copyCard(QImage& band, std::int32_t top, QRect part, QPoint shift) const
{
    part &= m_sourceRect;
    const QRect d = part.translated(shift) & QRect(0, top, band.width(), band.height());
    if (!m_source || m_source->isNull() || d.isEmpty())
        return;
    const int sourceLeft = d.left() - shift.x() - m_sourceRect.left();
    for (int y = d.top(); y <= d.bottom(); ++y) {
        const int sourceRow = y - shift.y() - m_sourceRect.top();
        std::memcpy(band.scanLine(y - top) + 4 * d.left(), m_source->constScanLine(sourceRow) + 4 * sourceLeft,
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
                    fillWhite(band, source.translated(shift), top);
                else
                    copyCard(band, top, m_sourceRect, shift);
            }
        }
    }
    if (!isCardSelected(1, 1, m_selection, l.cardsAcross))
        fillWhite(band, QRect(QPoint(0, 0), QPoint(source.right(), source.bottom())), top);
    // Nothing of the design stays left of or above the first card.
    fillWhite(band, QRect(0, 0, l.originX, l.picture.height()), top);
    fillWhite(band, QRect(0, 0, l.picture.width(), l.originY), top);

    // The further grids may lie anywhere, left of and above the first card too, so they come
    // after the blanking. Their neighbours are not the grid's: no bleed goes with them.
    const QRect card(l.originX, l.originY, l.cardPxW, l.cardPxH);
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    for (std::size_t k = 0; k < l.extraCards.size(); ++k) {
        const QPoint shift = l.extraCards[k];
        if (isCardSelected(gridCards + std::int64_t(k) + 1, m_selection))
            copyCard(band, top, card, shift);
        else
            fillWhite(band, card.translated(shift), top);
    }
}

void SheetRenderer::renderBand(QImage& band, std::int32_t top)
{
    Q_ASSERT(band.width() == m_layout.picture.width() && band.format() == kSheetFormat);
    band.fill(Qt::white);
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

PaintOutcome paintSheet(QPainter& painter, SheetRenderer& renderer, const SheetProgress& progress, std::int64_t bandBytes)
{
    const SheetLayout& l = renderer.layout();
    if (!l.problem.isEmpty())
        return PaintOutcome::CannotDraw;
    constexpr std::int32_t kTile = 512;
    const QSize picture = l.picture;
    const std::int32_t rows = bandRows(picture.width(), bandBytes, kTile);
    const std::int32_t total =
        ((picture.width() + kTile - 1) / kTile) * ((picture.height() + kTile - 1) / kTile);
    std::int32_t done = 0;
    // PDF output (files and the spool files of printers) would store the tiles as JPEG otherwise.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QImage band;
    for (std::int32_t top = 0; top < picture.height(); top += rows) {
        if (progress && !progress(done, total))
            return PaintOutcome::Cancelled;
        const std::int32_t height = std::min(rows, picture.height() - top);
        if (band.height() != height) {
            band = QImage();       // the old band goes before the new one comes
            band = QImage(picture.width(), height, kSheetFormat);
            if (band.isNull())
                return PaintOutcome::OutOfMemory;
        }
        renderer.renderBand(band, top);
        for (const QRect& tile : sheetTiles(band.size(), kTile)) {
            // Each tile is a picture of its own, drawn at its device position and size.
            painter.drawImage(QPoint(tile.x(), tile.y() + top), band.copy(tile));
            ++done;
            if (progress && !progress(done, total))
                return PaintOutcome::Cancelled;
        }
    }
    return PaintOutcome::Done;
}

} // namespace quillmark::output
