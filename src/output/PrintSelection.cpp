#include "output/PrintSelection.h"

#include "document/Geometry.h"
#include "document/StockRecord.h"
#include "document/itemRec.h"
#include "output/SheetGuides.h"
#include "output/SheetLayout.h"
#include "document/itemList.h"
#include "render/LabelGuides.h"
#include "render/OutputRender.h"
#include "render/Resample.h"
#include "settings/PageSetupRecord.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace quillmark::output {

namespace {

// A damaged header can ask for any number of cards; the selection text and the picture hold one
// entry per card, so the counts are kept to what a sheet could show.
constexpr std::int32_t kMaxCardsPerAxis = 100;
// Scaled lengths stay far below the int32 edge even summed over every card of a row.
constexpr std::int32_t kPixelLimit = 1 << 20;

std::int32_t px(double value)
{
    return std::clamp(document::roundToInt(value), -kPixelLimit, kPixelLimit);
}

const QColor kSelectedColor(255, 0, 0);
const QColor kExcludedColor(192, 192, 192);

} // namespace

SelectionSheet selectionSheet(const document::itemRec_t* header, QSize background)
{
    SelectionSheet s;
    if (!header) {
        s.sheetPxW = std::max(background.width(), 0);
        s.sheetPxH = std::max(background.height(), 0);
        s.cardSizePx = QSizeF(s.sheetPxW, s.sheetPxH);
        return s;
    }
    using namespace settings::pageValue;
    const document::headerBlock_t& h = header->header;
    const double sx = h.scaleX;
    const double sy = h.scaleY;
    const CardGrid grid = cardGrid(h);
    s.sheetPxW = px(headerPageValue(h, kPaperWidth) * sx);
    s.sheetPxH = px(headerPageValue(h, kPaperHeight) * sy);
    s.cardsDown = std::clamp(grid.cardsDown, 1, kMaxCardsPerAxis);
    s.cardsAcross = std::clamp(grid.cardsAcross, 1, kMaxCardsPerAxis);
    const auto finite = [](double v) { return std::isfinite(v) ? std::clamp(v, -double(kPixelLimit), double(kPixelLimit)) : 0.0; };
    s.firstCardPx = QPointF(finite(headerPageValue(h, kMarginLeft) * sx), finite(headerPageValue(h, kMarginTop) * sy));
    s.cardSizePx = QSizeF(finite(grid.cardWidth * sx), finite(grid.cardHeight * sy));
    s.stepPx = QSizeF(finite((grid.cardWidth + headerPageValue(h, kColumnGap)) * sx),
                      finite((grid.cardHeight + headerPageValue(h, kRowGap)) * sy));
    // The screen pixels per millimetre of the design's own scale, whatever its unit.
    const document::ScreenMetrics screen = document::screenMetrics();
    for (const QPointF& mm : stockCardCornersMm(*header, screen))
        s.extraCardsPx.emplace_back(mm.x() / 25.4 * screen.dpiX, mm.y() / 25.4 * screen.dpiY);
    // Other designs keep fold switches too (a brochure's panels); only a card is folded as one.
    const bool card = headerFamily(h) == DesignFamily::Card;
    s.rowFold = card && h.rowFold != 0;
    s.columnFold = card && h.columnFold != 0;
    const document::itemRec_t* record = document::stockRecordBeside(*header);
    if (const std::optional<document::StockRecord> stock = record ? document::readStockRecord(*record) : std::nullopt;
        stock && stock->widthMm > 0 && stock->heightMm > 0 && render::cardIsLabel(h, *stock, screen)) {
        const render::LabelGuides label = render::labelGuides(*stock);
        s.labelOutline = label.outline;
        s.labelSafeArea = label.safeArea;
        s.labelSizeMm = QSizeF(stock->widthMm, stock->heightMm);
    }
    return s;
}

// The stored selection replaces the all-blank one whole, short or empty as it is: the cards it
// does not reach are printed either way.
PrintSelection::PrintSelection(const SelectionSheet& sheet, const QString& stored)
    : m_sheet(sheet), m_selection(stored)
{
}

void PrintSelection::fitTo(QSize area)
{
    const std::int32_t side = std::max(m_sheet.sheetPxW, m_sheet.sheetPxH);
    const std::int32_t room = std::min(area.width(), area.height());
    m_viewScale = side > 0 && room > 0 ? 0.9 * room / side : 0.0;
}

QSize PrintSelection::pictureSize() const
{
    if (m_viewScale <= 0)
        return {};
    QSize size(px(m_viewScale * m_sheet.sheetPxW) + 2 * m_sheet.cardsAcross,
               px(m_viewScale * m_sheet.sheetPxH) + 2 * m_sheet.cardsDown);
    // The further grids' cards are placed without the spacing pixels: they fit the sheet as is,
    // unless the stock puts them past its edge.
    const std::vector<QRect> cards = cardRects();
    for (std::size_t i = std::size_t(m_sheet.cardsDown) * m_sheet.cardsAcross; i < cards.size(); ++i)
        size = size.expandedTo(QSize(cards[i].right() + 1, cards[i].bottom() + 1));
    return size;
}

std::vector<QRect> PrintSelection::cardRects() const
{
    std::vector<QRect> cards;
    if (m_viewScale <= 0)
        return cards;
    const double s = m_viewScale;
    const SelectionSheet& sheet = m_sheet;
    cards.reserve(std::size_t(sheet.cardCount()));
    // Each edge from its exact place: cards that touch on the sheet touch in the picture. The
    // outline covers both edges, and each card after the first in a row (column) lies one pixel
    // further on, so that neighbours' outlines do not fall on one line.
    for (std::int32_t row = 1; row <= sheet.cardsDown; ++row) {
        const double y = sheet.firstCardPx.y() + (row - 1) * sheet.stepPx.height();
        const std::int32_t top = px(y * s) + row - 1, bottom = px((y + sheet.cardSizePx.height()) * s) + row - 1;
        for (std::int32_t column = 1; column <= sheet.cardsAcross; ++column) {
            const double x = sheet.firstCardPx.x() + (column - 1) * sheet.stepPx.width();
            cards.emplace_back(QPoint(px(x * s) + column - 1, top),
                               QPoint(px((x + sheet.cardSizePx.width()) * s) + column - 1, bottom));
        }
    }
    for (const QPointF& corner : sheet.extraCardsPx)
        cards.emplace_back(QPoint(px(corner.x() * s), px(corner.y() * s)),
                           QPoint(px((corner.x() + sheet.cardSizePx.width()) * s),
                                  px((corner.y() + sheet.cardSizePx.height()) * s)));
    return cards;
}

std::optional<std::int32_t> PrintSelection::cardAt(QPoint point) const
{
    const std::vector<QRect> cards = cardRects();
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].contains(point))
            return static_cast<std::int32_t>(i + 1);
    return std::nullopt;
}

bool PrintSelection::toggleAt(QPoint point)
{
    const std::optional<std::int32_t> index = cardAt(point);
    if (!index)
        return false;
    if (m_selection.size() < *index)
        m_selection = m_selection.leftJustified(*index, QLatin1Char(' '));
    QChar& c = m_selection[*index - 1];
    c = c == QLatin1Char('x') ? QLatin1Char(' ') : QLatin1Char('x');
    return true;
}

void PrintSelection::selectAll()
{
    m_selection = QString(qsizetype(m_sheet.cardCount()), QLatin1Char(' '));
}

void PrintSelection::selectNone()
{
    m_selection = QString(qsizetype(m_sheet.cardCount()), QLatin1Char('x'));
}

bool PrintSelection::isSelected(std::int32_t index) const
{
    return isCardSelected(std::int64_t(index), m_selection);
}

render::FoldGuides PrintSelection::foldGuides() const
{
    render::FoldGuides guides;
    if (!m_sheet.rowFold && !m_sheet.columnFold)
        return guides;
    const std::vector<QRect> cards = cardRects();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (!isSelected(static_cast<std::int32_t>(i + 1)))
            continue;
        // Inside the outline, which takes the card's edge pixels; the fold halves the card.
        const QRect& r = cards[i];
        const QRect inside = r.adjusted(1, 1, -1, -1);
        const QPoint fold(r.left() + (r.width() - 1) / 2, r.top() + (r.height() - 1) / 2);
        guides.append(render::cardFolds(inside, fold, m_sheet.rowFold, m_sheet.columnFold));
    }
    return guides;
}

QImage PrintSelection::picture() const
{
    const QSize size = pictureSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    const std::vector<QRect> cards = cardRects();
    if (!m_cardPicture.isNull()) {
        // Scaled once per size: the cards differ by a pixel at most, from rounding.
        std::map<std::pair<int, int>, QImage> scaled;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const QRect& r = cards[i];
            if (r.width() < 1 || r.height() < 1)
                continue;
            QImage& small = scaled[{r.width(), r.height()}];
            if (small.isNull())
                small = render::resampled(m_cardPicture, r.size(), render::ResampleFilter::Triangle);
            // A card left out shows what it would print, faded under its cross.
            painter.setOpacity(isSelected(static_cast<std::int32_t>(i + 1)) ? 1.0 : 0.3);
            painter.drawImage(r.topLeft(), small);
        }
        painter.setOpacity(1.0);
    }
    // The label guides first: where a rectangular label's outline is the card's edge, the card's
    // colour says whether it is printed.
    if (!m_sheet.labelSizeMm.isEmpty()) {
        QPen guide(kSheetGuideColor, 0);
        for (const QRect& r : cards) {
            // The outline spans the card's drawn edges: left .. left + width − 1.
            painter.setTransform(QTransform(std::max(r.width() - 1, 1) / m_sheet.labelSizeMm.width(), 0, 0,
                                            std::max(r.height() - 1, 1) / m_sheet.labelSizeMm.height(), r.left(),
                                            r.top()));
            guide.setStyle(Qt::SolidLine);
            painter.setPen(guide);
            painter.drawPath(m_sheet.labelOutline);
            guide.setStyle(Qt::DotLine);
            painter.setPen(guide);
            painter.drawPath(m_sheet.labelSafeArea);
        }
        painter.resetTransform();
    }
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const QRect& r = cards[i];
        // The int overload outlines left..left + width, which is the card with both edges.
        const int w = r.width() - 1;
        const int h = r.height() - 1;
        if (isSelected(static_cast<std::int32_t>(i + 1))) {
            painter.setPen(kSelectedColor);
            painter.drawRect(r.left(), r.top(), w, h);
        } else {
            painter.setPen(kExcludedColor);
            painter.drawRect(r.left(), r.top(), w, h);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.bottomLeft(), r.topRight());
        }
    }
    render::paintFoldGuides(painter, foldGuides());
    return image;
}

QImage selectionCardPicture(const document::itemList_t& design, render::ItemEffects* effects,
                            std::int32_t longestSide, const document::ScreenMetrics& metrics)
{
    const document::itemRec_t* header = design.header();
    if (!header || longestSide < 1)
        return {};
    const document::headerBlock_t& h = header->header;
    // The card in canvas units: its corner is canvas position 0.
    const double width = h.cardWidth * h.scaleX, height = h.cardHeight * h.scaleY;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return {};
    const double scale = longestSide / std::max(width, height);
    const QSize size(std::max(1, document::roundToInt(width * scale)), std::max(1, document::roundToInt(height * scale)));
    QImage card(size, QImage::Format_RGB32);
    if (card.isNull())
        return {};
    card.fill(Qt::white);
    // Print draws the front whichever side the window shows.
    std::optional<document::itemList_t> frontCopy;
    if (design.shownSide() != document::Side::Front)
        frontCopy.emplace(document::liveCopy(design));
    render::renderDesignForOutput(card, frontCopy ? *frontCopy : design, render::CanvasMapping::output(scale, scale, 0, 0),
                                  effects, metrics);
    return card;
}

} // namespace quillmark::output
