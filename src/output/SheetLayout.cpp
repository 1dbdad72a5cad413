#include "output/SheetLayout.h"

#include "document/PrintMarks.h"
#include "document/StockRecord.h"
#include "document/itemRec.h"
#include "settings/Codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::output {

using document::roundToInt;
namespace units = settings::units;

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPreviewDpi = 200.0;
// More cards than any sheet holds; a layout beyond it comes from a damaged file.
constexpr std::int64_t kMaxCards = 10000;
// Keeps device pixel numbers far from the int32 edge, so sums of a few of them cannot overflow.
constexpr std::int32_t kPixelLimit = 1 << 24;

std::int32_t px(double value)
{
    return std::clamp(roundToInt(value), -kPixelLimit, kPixelLimit);
}

std::int32_t designTypeOf(const document::headerBlock_t& h)
{
    const std::int64_t t = h.pageSetupType;
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(t), 1000));
}

// Page value `index` as the header keeps it: rows and columns (8, 9) are integers of their own,
// so the numbers after them sit two places earlier.
double pageValue(const document::headerBlock_t& h, int index)
{
    return h.pageSetupValues[index < settings::pageValue::kRows ? index : index - 2];
}

double paperWidth(const document::headerBlock_t& h) { return pageValue(h, settings::pageValue::kPaperWidth); }
double paperHeight(const document::headerBlock_t& h) { return pageValue(h, settings::pageValue::kPaperHeight); }

// A length of the design's unit in inches; pixels count at the screen's resolution of that axis.
double inches(double value, std::int32_t unit, double screenDpi)
{
    switch (unit) {
    case units::kPixels: return value / screenDpi;
    case units::kMillimeters: return value / kMmPerInch;
    default: return value;
    }
}

std::int32_t clampSide(std::int32_t side, std::int32_t low, std::int32_t high)
{
    return std::clamp(side, low, high);
}

} // namespace

SheetDevice SheetDevice::picture(double dpiX, double dpiY, std::int32_t width, std::int32_t height)
{
    SheetDevice d;
    d.dpiX = dpiX;
    d.dpiY = dpiY;
    d.sheetWidth = width;
    d.sheetHeight = height;
    d.printable = QSize(width, height);
    return d;
}

SheetDevice SheetDevice::page(const QPageLayout& layout, std::int32_t dpi)
{
    const QRect full = layout.fullRectPixels(dpi);
    const QRect printable = layout.paintRectPixels(dpi);
    SheetDevice d;
    d.dpiX = d.dpiY = dpi;
    d.offsetX = printable.left() - full.left();
    d.offsetY = printable.top() - full.top();
    d.sheetWidth = full.width();
    d.sheetHeight = full.height();
    // The printable area as the printer reports it, which need not be centred on the page.
    d.printable = printable.size();
    return d;
}

DeviceSize previewDeviceSize(const document::itemRec_t* header, const document::ScreenMetrics& metrics)
{
    DeviceSize d;
    if (!header)
        return d;
    const document::headerBlock_t& h = header->header;
    const double w = paperWidth(h);
    const double ht = paperHeight(h);
    switch (h.unitsMode) {
    case units::kPixels:
        d.dpiX = metrics.dpiX;
        d.dpiY = metrics.dpiY;
        d.width = roundToInt(w);
        d.height = roundToInt(ht);
        break;
    case units::kMillimeters:
        d.width = roundToInt(w / kMmPerInch * kPreviewDpi);
        d.height = roundToInt(ht / kMmPerInch * kPreviewDpi);
        break;
    default:
        d.width = roundToInt(w * kPreviewDpi);
        d.height = roundToInt(ht * kPreviewDpi);
        // A paper too small to show (or not a number) is shown as a Letter sheet.
        if (!(w >= 2.0) || !(ht >= 2.0)) {
            const bool landscape = h.orientation == settings::orientation::kLandscape;
            d.width = landscape ? 3300 : 2550;
            d.height = landscape ? 2550 : 3300;
        }
        break;
    }
    d.width = clampSide(d.width, 10, 32000);
    d.height = clampSide(d.height, 10, 32000);
    return d;
}

SheetDevice previewDevice(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    const DeviceSize p = previewDeviceSize(&header, metrics);
    const int f = header.header.unitsMode == units::kPixels ? 2 : 1;
    return SheetDevice::picture(p.dpiX * f, p.dpiY * f, p.width * f, p.height * f);
}

SheetDevice exportDevice(const document::itemRec_t& header, std::optional<double> dpi,
                         const document::ScreenMetrics& metrics)
{
    const document::headerBlock_t& h = header.header;
    const double dpiX = dpi.value_or(metrics.dpiX);
    const double dpiY = dpi.value_or(metrics.dpiY);
    const double w = inches(paperWidth(h), h.unitsMode, metrics.dpiX);
    const double ht = inches(paperHeight(h), h.unitsMode, metrics.dpiY);
    // At the screen's resolution a pixel design is exactly its own size.
    const std::int32_t width = h.unitsMode == units::kPixels && !dpi ? roundToInt(paperWidth(h)) : px(w * dpiX);
    const std::int32_t height = h.unitsMode == units::kPixels && !dpi ? roundToInt(paperHeight(h)) : px(ht * dpiY);
    return SheetDevice::picture(dpiX, dpiY, std::max(width, 1), std::max(height, 1));
}

std::optional<QSizeF> paperSizeInches(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    const document::headerBlock_t& h = header.header;
    const double w = inches(paperWidth(h), h.unitsMode, metrics.dpiX);
    const double ht = inches(paperHeight(h), h.unitsMode, metrics.dpiY);
    if (!(w > 0) || !(ht > 0) || !std::isfinite(w) || !std::isfinite(ht))
        return std::nullopt;
    return QSizeF(w, ht);
}

std::optional<QPageLayout> paperPageLayout(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    const std::optional<QSizeF> paper = paperSizeInches(header, metrics);
    if (!paper || paper->width() > kMaxPaperInches || paper->height() > kMaxPaperInches)
        return std::nullopt;
    const bool landscape = paper->width() > paper->height();
    const QSizeF portrait = landscape ? paper->transposed() : *paper;
    const QPageSize size(portrait, QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

QRect SheetLayout::cardSource() const
{
    return QRect(originX - bleedX, originY - bleedY, cardPxW + 2 * bleedX, cardPxH + 2 * bleedY);
}

void applyPrintMarks(SheetLayout& l, const document::PrintMarks& marks)
{
    if (!l.copiesCards())
        return;
    l.cropMarks = marks.cropMarks;
    l.extendsBleed = false;
    l.bleedMm = 0;
    if (!(marks.bleedMm > 0))
        return;
    // As far as the bleed reaches, and no further than half a gap (the next card's bleed has the
    // other half) or the room the sheet leaves before the first card and after the last.
    const auto room = [](std::int32_t bleed, std::int32_t space) { return std::clamp(space, 0, bleed); };
    const std::int32_t lastRight = l.originX + l.cardShift(1, l.cardsAcross).x() + l.cardPxW;
    const std::int32_t lastBottom = l.originY + l.cardShift(l.cardsDown, 1).y() + l.cardPxH;
    const std::int32_t bx = px(l.dpiX * marks.bleedMm / kMmPerInch);
    const std::int32_t by = px(l.dpiY * marks.bleedMm / kMmPerInch);
    l.bleedLeft = room(bx, l.originX);
    l.bleedRight = room(bx, l.picture.width() - lastRight);
    l.bleedTop = room(by, l.originY);
    l.bleedBottom = room(by, l.picture.height() - lastBottom);
    l.bleedBetweenX = l.cardsAcross > 1 ? room(bx, l.gapPxX / 2) : 0;
    l.bleedBetweenY = l.cardsDown > 1 ? room(by, l.gapPxY / 2) : 0;
    l.bleedX = std::max({l.bleedLeft, l.bleedRight, l.bleedBetweenX});
    l.bleedY = std::max({l.bleedTop, l.bleedBottom, l.bleedBetweenY});
    l.bleedMm = marks.bleedMm;
    l.extendsBleed = true;
}

QRect SheetLayout::cardPart(std::int32_t row, std::int32_t column) const
{
    if (!extendsBleed)
        return cardSource();
    const std::int32_t left = column <= 1 ? bleedLeft : bleedBetweenX;
    const std::int32_t right = column >= cardsAcross ? bleedRight : bleedBetweenX;
    const std::int32_t top = row <= 1 ? bleedTop : bleedBetweenY;
    const std::int32_t bottom = row >= cardsDown ? bleedBottom : bleedBetweenY;
    return QRect(originX - left, originY - top, cardPxW + left + right, cardPxH + top + bottom);
}

QRectF SheetLayout::cardOnCanvas() const
{
    return QRectF(0, 0, exactCardW / deviceScaleX, exactCardH / deviceScaleY);
}

QSizeF SheetLayout::bleedOnCanvas(const document::ScreenMetrics& metrics) const
{
    return QSizeF(bleedMm * metrics.dpiX / kMmPerInch, bleedMm * metrics.dpiY / kMmPerInch);
}

namespace {

// Card `index` (from 1) of an axis, unrounded. The first is where the axis starts, whatever the
// step: a single card has none worth the name (a damaged file may hold no number there).
double cardStart(double start, double step, std::int32_t index)
{
    return index > 1 ? start + double(index - 1) * step : start;
}

} // namespace

QPoint SheetLayout::cardShift(std::int32_t row, std::int32_t column) const
{
    return QPoint(px(cardStart(startX, stepX, column)) - offsetX - originX,
                  px(cardStart(startY, stepY, row)) - offsetY - originY);
}

QPointF SheetLayout::exactCardShift(std::int32_t row, std::int32_t column) const
{
    const QPointF exact(cardStart(startX, stepX, column) - offsetX - originX,
                        cardStart(startY, stepY, row) - offsetY - originY);
    // A damaged header's numbers are no place; the rounded shift has made one of them.
    if (!std::isfinite(exact.x()) || !std::isfinite(exact.y()) || std::abs(exact.x()) > kPixelLimit
        || std::abs(exact.y()) > kPixelLimit)
        return QPointF(cardShift(row, column));
    return exact;
}

namespace {

QRect edgesAt(double left, double top, double width, double height)
{
    const std::int32_t x = px(left), y = px(top);
    return QRect(x, y, px(left + width) - x, px(top + height) - y);
}

} // namespace

QRect SheetLayout::cardEdges(std::int32_t row, std::int32_t column) const
{
    const QPointF at = QPointF(originX, originY) + exactCardShift(row, column);
    return edgesAt(at.x(), at.y(), exactCardW, exactCardH);
}

QRect SheetLayout::extraCardEdges(std::size_t k) const
{
    const QPointF at = QPointF(originX, originY) + extraCardsExact[k];
    return edgesAt(at.x(), at.y(), exactCardW, exactCardH);
}

namespace {

// How many of `count` places, ascending with the index (from 1), start before `extent`; the
// first always counts. A search, since a damaged header may ask for any count.
template <class Start>
std::int64_t startingBefore(std::int64_t count, std::int64_t extent, Start start)
{
    std::int64_t low = 1, high = std::max<std::int64_t>(count, 1);
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        if (start(middle) < extent)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

std::int64_t SheetLayout::columnsStartingOnPicture() const
{
    if (!(stepX > 0))
        return std::max(cardsAcross, 1);
    const std::int32_t left = cardSource().left();
    return startingBefore(cardsAcross, picture.width(),
                          [&](std::int64_t i) { return left + cardShift(1, std::int32_t(i)).x(); });
}

std::int64_t SheetLayout::rowsStartingOnPicture() const
{
    if (!(stepY > 0))
        return std::max(cardsDown, 1);
    const std::int32_t top = cardSource().top();
    return startingBefore(cardsDown, picture.height(),
                          [&](std::int64_t j) { return top + cardShift(std::int32_t(j), 1).y(); });
}

DesignFamily headerFamily(const document::headerBlock_t& header)
{
    return designFamily(designTypeOf(header));
}

double headerPageValue(const document::headerBlock_t& header, int index)
{
    return pageValue(header, index);
}

CardGrid cardGrid(const document::headerBlock_t& h)
{
    using namespace settings::pageValue;
    CardGrid g;
    g.cardsAcross = h.columns;
    g.cardsDown = h.rows;
    g.cardWidth = pageValue(h, kCellWidth);
    g.cardHeight = pageValue(h, kCellHeight);
    // The canvas of a folded design holds both panels, so a folded card is always two cells;
    // only the count along the fold needs more than one row or column to halve.
    if (h.columnFold) {
        g.cardWidth *= 2;
        if (h.columns > 1)
            g.cardsAcross = h.columns / 2;
    }
    if (h.rowFold) {
        g.cardHeight *= 2;
        if (h.rows > 1)
            g.cardsDown = h.rows / 2;
    }
    return g;
}

bool isOneLabelPage(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    using namespace settings::pageValue;
    const document::headerBlock_t& h = header.header;
    if (designFamily(designTypeOf(h)) != DesignFamily::Card || h.unitsMode == units::kPixels || h.rows != 1
        || h.columns != 1 || h.rowFold || h.columnFold)
        return false;
    const std::optional<QSizeF> paper = paperSizeInches(header, metrics);
    if (!paper)
        return false;
    const double cardW = inches(pageValue(h, kCellWidth), h.unitsMode, metrics.dpiX);
    const double cardH = inches(pageValue(h, kCellHeight), h.unitsMode, metrics.dpiY);
    // Within half a millimetre, as label sizes are written.
    constexpr double kSame = 0.5 / kMmPerInch;
    return std::abs(cardW - paper->width()) <= kSame && std::abs(cardH - paper->height()) <= kSame;
}

std::vector<QPointF> stockCardCornersMm(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    using namespace settings::pageValue;
    const document::headerBlock_t& h = header.header;
    if (designFamily(designTypeOf(h)) != DesignFamily::Card || h.rowFold || h.columnFold)
        return {};
    const document::itemRec_t* record = document::stockRecordBeside(header);
    const std::optional<document::StockRecord> stock = record ? document::readStockRecord(*record) : std::nullopt;
    if (!stock || stock->extraLayouts.empty())
        return {};
    // The page must still be the stock's: the same card and the same first grid. Typed values
    // keep a micrometre of a millimetre and less of an inch; anything further off is a page the
    // user has changed since, and the further grids would land beside the cards, not with them.
    constexpr double kToleranceMm = 0.01;
    const auto mmX = [&](int index) { return inches(pageValue(h, index), h.unitsMode, metrics.dpiX) * kMmPerInch; };
    const auto mmY = [&](int index) { return inches(pageValue(h, index), h.unitsMode, metrics.dpiY) * kMmPerInch; };
    const auto near = [](double a, double b) { return std::abs(a - b) <= kToleranceMm; };   // NaN is never near
    const document::StockLayout& first = stock->firstLayout;
    const bool same = near(mmX(kCellWidth), stock->widthMm) && near(mmY(kCellHeight), stock->heightMm)
                      && near(mmX(kMarginLeft), first.x0Mm) && near(mmY(kMarginTop), first.y0Mm)
                      && h.columns == first.across && h.rows == first.down
                      // The gap between a single column (or row) places nothing.
                      && (first.across == 1 || near(mmX(kColumnGap), first.stepXMm - stock->widthMm))
                      && (first.down == 1 || near(mmY(kRowGap), first.stepYMm - stock->heightMm));
    if (!same)
        return {};
    std::vector<QPointF> corners;
    for (const document::StockLayout& l : stock->extraLayouts)
        for (std::int32_t row = 0; row < l.down; ++row)
            for (std::int32_t column = 0; column < l.across; ++column)
                corners.emplace_back(l.x0Mm + column * l.stepXMm, l.y0Mm + row * l.stepYMm);
    return corners;
}

SheetLayout layoutSheet(const document::itemRec_t& header, const SheetDevice& device,
                        const document::ScreenMetrics& metrics)
{
    using namespace settings::pageValue;
    const document::headerBlock_t& h = header.header;
    SheetLayout l;
    l.family = headerFamily(h);
    l.picture = device.printable;
    l.deviceScaleX = device.dpiX / metrics.dpiX;
    l.deviceScaleY = device.dpiY / metrics.dpiY;
    l.dpiX = device.dpiX;
    l.dpiY = device.dpiY;

    // Lengths of the page in device pixels, unrounded.
    const auto deviceX = [&](double v) { return device.dpiX * inches(v, h.unitsMode, metrics.dpiX); };
    const auto deviceY = [&](double v) { return device.dpiY * inches(v, h.unitsMode, metrics.dpiY); };
    const CardGrid grid = cardGrid(h);
    l.cardPxW = px(deviceX(grid.cardWidth));
    l.cardPxH = px(deviceY(grid.cardHeight));
    l.gapPxX = px(deviceX(pageValue(h, kColumnGap)));
    l.gapPxY = px(deviceY(pageValue(h, kRowGap)));

    switch (l.family) {
    case DesignFamily::Card:
        l.cardsAcross = grid.cardsAcross;
        l.cardsDown = grid.cardsDown;
        l.offsetX = device.offsetX;
        l.offsetY = device.offsetY;
        if (h.unitsMode == units::kPixels) {
            // A page in pixels steps by whole pixels of the design, which the device repeats.
            l.startX = px(deviceX(pageValue(h, kMarginLeft)));
            l.startY = px(deviceY(pageValue(h, kMarginTop)));
            l.stepX = l.cardPxW + l.gapPxX;
            l.stepY = l.cardPxH + l.gapPxY;
            l.exactCardW = l.cardPxW;
            l.exactCardH = l.cardPxH;
        } else {
            l.startX = deviceX(pageValue(h, kMarginLeft));
            l.startY = deviceY(pageValue(h, kMarginTop));
            l.stepX = deviceX(grid.cardWidth + pageValue(h, kColumnGap));
            l.stepY = deviceY(grid.cardHeight + pageValue(h, kRowGap));
            l.exactCardW = std::isfinite(deviceX(grid.cardWidth)) ? deviceX(grid.cardWidth) : l.cardPxW;
            l.exactCardH = std::isfinite(deviceY(grid.cardHeight)) ? deviceY(grid.cardHeight) : l.cardPxH;
        }
        l.originX = px(l.startX) - device.offsetX;
        l.originY = px(l.startY) - device.offsetY;
        l.bleedX = l.gapPxX > 0 ? std::min(std::abs(l.originX), l.gapPxX / 2) : 0;
        l.bleedY = l.gapPxY > 0 ? std::min(std::abs(l.originY), l.gapPxY / 2) : 0;
        if (const std::optional<document::PrintMarks> marks = document::printMarksBeside(header))
            applyPrintMarks(l, *marks);
        for (const QPointF& mm : stockCardCornersMm(header, metrics)) {
            const QPointF exact(device.dpiX * mm.x() / kMmPerInch - device.offsetX - l.originX,
                                device.dpiY * mm.y() / kMmPerInch - device.offsetY - l.originY);
            l.extraCards.emplace_back(px(device.dpiX * mm.x() / kMmPerInch) - device.offsetX - l.originX,
                                      px(device.dpiY * mm.y() / kMmPerInch) - device.offsetY - l.originY);
            l.extraCardsExact.push_back(exact);
        }
        break;
    case DesignFamily::Image:
        break;
    default:
        // The design's top-left corner is the paper's: the printer's margin cuts it off.
        l.originX = -device.offsetX;
        l.originY = -device.offsetY;
        break;
    }

    if (l.picture.width() < 1 || l.picture.height() < 1)
        l.problem = QStringLiteral("the sheet is empty (%1 x %2 pixels)").arg(l.picture.width()).arg(l.picture.height());
    else if (l.picture.width() > kMaxSheetSide || l.picture.height() > kMaxSheetSide)
        l.problem = QStringLiteral("the sheet is too large (%1 x %2 pixels; at most %3 on a side)")
                        .arg(l.picture.width())
                        .arg(l.picture.height())
                        .arg(kMaxSheetSide);
    if (l.problem.isEmpty() && l.copiesCards()) {
        // Only cards that start on the sheet are drawn; count those.
        const std::int64_t across = l.columnsStartingOnPicture();
        const std::int64_t down = l.rowsStartingOnPicture();
        if ((l.cardsAcross > 1 && !(l.stepX > 0)) || (l.cardsDown > 1 && !(l.stepY > 0)))
            l.problem = QStringLiteral("the cards of the layout do not follow each other (card plus gap is not positive)");
        else if (across * down + std::int64_t(l.extraCards.size()) > kMaxCards)
            l.problem = QStringLiteral("the layout has more cards than a sheet can hold (%1 x %2)").arg(across).arg(down);
    }
    return l;
}

std::vector<std::int64_t> SheetLayout::cardsOnSheet() const
{
    if (!problem.isEmpty())
        return {};
    if (!copiesCards())
        return {1};
    // The same walk as the sheet renderer's: a column or row that starts beyond the picture
    // ends it.
    std::vector<std::int64_t> cards;
    const QRect source = cardSource();
    for (std::int32_t i = 1; i <= cardsAcross; ++i) {
        if (source.left() + cardShift(1, i).x() >= picture.width())
            break;
        for (std::int32_t j = 1; j <= cardsDown; ++j) {
            if (source.top() + cardShift(j, i).y() >= picture.height())
                break;
            cards.push_back(i + std::int64_t(cardsAcross) * (j - 1));
        }
    }
    const QRect card(originX, originY, cardPxW, cardPxH);
    const std::int64_t gridCards = std::int64_t(cardsAcross) * cardsDown;
    for (std::size_t k = 0; k < extraCards.size(); ++k)
        if (card.translated(extraCards[k]).intersects(QRect(QPoint(0, 0), picture)))
            cards.push_back(gridCards + std::int64_t(k) + 1);
    std::sort(cards.begin(), cards.end());
    return cards;
}

bool isMultiCardLayout(const document::itemRec_t* header)
{
    if (!header || headerFamily(header->header) != DesignFamily::Card)
        return false;
    const CardGrid g = cardGrid(header->header);
    return g.cardsDown > 1 || g.cardsAcross > 1 || !stockCardCornersMm(*header).empty();
}

bool isCardSelected(std::int32_t row, std::int32_t column, const QString& selection, std::int32_t cardsAcross)
{
    return isCardSelected(std::int64_t(column) + std::int64_t(cardsAcross) * (row - 1), selection);
}

bool isCardSelected(std::int64_t index, const QString& selection)
{
    if (index < 1 || selection.size() < index)
        return true;
    return selection.at(static_cast<qsizetype>(index - 1)) != QLatin1Char('x');
}

std::vector<QRect> sheetTiles(QSize picture, std::int32_t tileSize)
{
    std::vector<QRect> tiles;
    if (picture.isEmpty() || tileSize < 1)
        return tiles;
    for (int x = 0; x < picture.width(); x += tileSize)
        for (int y = 0; y < picture.height(); y += tileSize)
            tiles.emplace_back(QPoint(x, y), QPoint(std::min(x + tileSize, picture.width()) - 1,
                                                    std::min(y + tileSize, picture.height()) - 1));
    return tiles;
}

} // namespace quillmark::output
