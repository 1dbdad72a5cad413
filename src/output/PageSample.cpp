/*
 * Draws the preview sheet of the page-setup window: a white picture with margin lines, card cells
 * or brochure panels in red and grey. drawPageSample takes the setup's current value set, turns
 * the typed lengths into millimetres, and picks a scale that makes the longer paper side 90 % of
 * the area's shorter side. It then hands one pixels-per-unit factor to drawMargins, drawCells or
 * drawPanels, chosen by the design family. Pixel setups skip the scaling and are drawn by
 * drawPixelSample at their own size. Values that do not parse count as 0, and every length passes
 * through px so that extreme typed values stay in int range.
 */
#include "output/PageSample.h"

#include "output/PageSetup.h"
#include "settings/NumberText.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmark::output {

using settings::miry_t;
namespace pageValue = settings::pageValue;
namespace units = settings::units;

namespace {

// Grey is used for the labels, panel lines and ordinary cells. Red marks the margins and the first
// card.
const QColor kGrey(192, 192, 192);
const QColor kRed(255, 0, 0);
// More cells than this along one side are past any sample area's resolution; stopping there keeps
// a typed 100000 rows from stalling every keystroke.
constexpr int kMaxSampleCells = 200;

// A length in sample pixels. Clamped first so that an absurd typed value cannot overflow.
int px(double value)
{
    // An lround of NaN or infinity has an unspecified result, so such values become 0 before
    // rounding.
    if (!std::isfinite(value))
        return 0;
    // The clamp keeps the result inside int: a typed 2.5e9 becomes 1000000.
    return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6)));
}

void drawText(QPainter& painter, const QString& text, int pointSize, int top)
{
    QFont font(QStringLiteral("Arial"));
    // The integer arithmetic maps 12 pt to 16 pixels and 18 pt to 24 pixels.
    font.setPixelSize(pointSize * 96 / 72);   // the sample is a screen picture at 96 pixels per inch
    painter.setFont(font);
    painter.setPen(kGrey);
    const QFontMetrics metrics(font);
    // QPainter::drawText places text by its baseline, so adding the ascent makes `top` the top of
    // the text. The 4 pixels keep it off the left edge.
    painter.drawText(QPoint(4, top + metrics.ascent()), text);
}

int textHeight(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pointSize * 96 / 72);
    // Gives the second label its place below an 18-pt heading, in both the scaled and the pixel
    // sample.
    return QFontMetrics(font).height();
}

void line(QPainter& painter, const QColor& color, bool dotted, int x0, int y0, int x1, int y1)
{
    // Width 0 gives a cosmetic one-pixel pen. The dotted style marks fold lines and panel
    // outlines.
    painter.setPen(QPen(color, 0, dotted ? Qt::DotLine : Qt::SolidLine));
    painter.drawLine(x0, y0, x1, y1);
}

// A value as the sample reads it: one that does not parse counts as 0.
double sampleValue(const miry_t& m, int index, std::int32_t unitCode)
{
    return settings::parseDimension(m.values[index], unitCode).value_or(0.0);
}

void drawMargins(QPainter& painter, const miry_t& m, std::int32_t unitCode, double toPx, QSize sheet)
{
    auto margin = [&](int i) { return sampleValue(m, i, unitCode); };
    // Right and bottom are measured in from the far edges: on a 200-pixel-wide sheet with a 10 mm
    // right margin at 0.9 pixels per mm, right is 200 − 9 = 191.
    const int left = px(margin(pageValue::kMarginLeft) * toPx);
    const int top = px(margin(pageValue::kMarginTop) * toPx);
    const int right = sheet.width() - px(margin(pageValue::kMarginRight) * toPx);
    const int bottom = sheet.height() - px(margin(pageValue::kMarginBottom) * toPx);
    const int w = sheet.width() - 1;
    const int h = sheet.height() - 1;
    // A line is drawn only strictly inside the sheet, so a zero margin, or one that reaches past
    // the sheet, draws nothing.
    if (left > 0 && left < sheet.width())
        line(painter, kRed, false, left, 0, left, h);
    if (right > 0 && right < sheet.width())
        line(painter, kRed, false, right, 0, right, h);
    if (top > 0 && top < sheet.height())
        line(painter, kRed, false, 0, top, w, top);
    if (bottom > 0 && bottom < sheet.height())
        line(painter, kRed, false, 0, bottom, w, bottom);
}

void drawCells(QPainter& painter, const PageLayout& layout, double toPx, QSize sheet)
{
    // Cells past 200 along either axis are never drawn, whatever count was typed.
    const int rows = std::min(layout.rows, kMaxSampleCells);
    const int columns = std::min(layout.columns, kMaxSampleCells);
    // A folded card takes two cells along its fold, so the red first card covers two columns, two
    // rows, or both.
    const int firstCardRows = layout.rowFold ? 2 : 1;
    const int firstCardColumns = layout.columnFold ? 2 : 1;
    // Indexed by the 1-based column number, hence the extra slot at 0.
    std::vector<int> bottomAbove(columns + 1, 0);   // per column, the bottom edge of the row above
    for (int r = 1; r <= rows; ++r) {
        int previousRight = 0;
        for (int c = 1; c <= columns; ++c) {
            const CellRect cell = cellRect(layout, r, c);
            const int x0 = px(cell.x * toPx);
            const int y0 = px(cell.y * toPx);
            // An edge on the sheet's far side is drawn on its last pixel, where it can be seen.
            const auto farEdge = [](int edge, int side) { return edge == side ? side - 1 : edge; };
            const int x1 = farEdge(px((cell.x + cell.width) * toPx), sheet.width());
            const int y1 = farEdge(px((cell.y + cell.height) * toPx), sheet.height());
            // A cell that starts past the sheet ends the current row. The next row is still drawn.
            if (x0 > sheet.width() || y0 > sheet.height())
                break;
            // Only the cells of the first card are red. Every later card is grey.
            const bool firstCard = r <= firstCardRows && c <= firstCardColumns;
            const QColor color = firstCard ? kRed : kGrey;
            // Inside the first card the edge between its two cells is where it folds.
            const bool foldRight = firstCard && layout.columnFold && c == 1;
            const bool foldLeft = firstCard && layout.columnFold && c == 2;
            const bool foldBottom = firstCard && layout.rowFold && r == 1;
            const bool foldTop = firstCard && layout.rowFold && r == 2;
            // The cell before it already drew a shared edge; drawing it again in grey would paint
            // over the first card's red.
            if (c == 1 || std::abs(x0 - previousRight) > 1)
                line(painter, color, foldLeft, x0, y0, x0, y1);
            // The same test is made for the top edge against the bottom of the cell above in this
            // column. A difference of one pixel from rounding still counts as a shared edge, so a
            // grid with no gaps draws each edge once.
            if (r == 1 || std::abs(y0 - bottomAbove[c]) > 1)
                line(painter, color, foldTop, x0, y0, x1, y0);
            // Right and bottom edges are always drawn. The neighbours to the right and below then
            // skip them.
            line(painter, color, foldRight, x1, y0, x1, y1);
            line(painter, color, foldBottom, x0, y1, x1, y1);
            previousRight = x1;
            bottomAbove[c] = y1;
        }
    }
}

void drawPanels(QPainter& painter, const miry_t& m, std::int32_t unitCode, double toPx, QSize sheet)
{
    // Left and top come from the parsed layout. Right and bottom are read as the sample reads them
    // and measured in from the far edges. Both treat an unparsed value as 0.
    const PageLayout layout = layoutFromValues(m, unitCode);
    auto margin = [&](int i) { return sampleValue(m, i, unitCode); };
    const int left = px(layout.marginLeft * toPx);
    const int top = px(layout.marginTop * toPx);
    const int right = sheet.width() - px(margin(pageValue::kMarginRight) * toPx);
    const int bottom = sheet.height() - px(margin(pageValue::kMarginBottom) * toPx);
    auto insideX = [&](int x) { return x >= 0 && x < sheet.width(); };
    auto insideY = [&](int y) { return y >= 0 && y < sheet.height(); };
    // These four dotted lines outline the area inside the margins. Each is drawn only when it
    // falls on the sheet.
    if (insideX(left))
        line(painter, kGrey, true, left, top, left, bottom);
    if (insideX(right))
        line(painter, kGrey, true, right, top, right, bottom);
    if (insideY(top))
        line(painter, kGrey, true, left, top, right, top);
    if (insideY(bottom))
        line(painter, kGrey, true, left, bottom, right, bottom);

    // A brochure panel is one cell: the fold lines repeat every cell width or cell height from the
    // left or top margin.
    const double panelW = layout.cellWidth * toPx;
    const double panelH = layout.cellHeight * toPx;
    // Panels narrower than a pixel would draw a line on every pixel, so they are skipped. With
    // left 10, a panel of 60 and right 190, lines fall at 70 and 130; 190 is not left of right, so
    // the loop stops.
    if (layout.columnFold && panelW >= 1)
        for (int k = 1; k < kMaxSampleCells && left + px(k * panelW) < right; ++k)
            line(painter, kGrey, true, left + px(k * panelW), top, left + px(k * panelW), bottom);
    if (layout.rowFold && panelH >= 1)
        for (int k = 1; k < kMaxSampleCells && top + px(k * panelH) < bottom; ++k)
            line(painter, kGrey, true, left, top + px(k * panelH), right, top + px(k * panelH));
}

std::optional<QImage> drawPixelSample(const miry_t& m)
{
    const auto w = settings::parseInteger(m.values[pageValue::kPaperWidth]);
    const auto h = settings::parseInteger(m.values[pageValue::kPaperHeight]);
    // Sizes that are not whole numbers, are below 1, or are above kMaxSamplePixels give no
    // picture.
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSamplePixels || *h > kMaxSamplePixels)
        return std::nullopt;
    // The sheet is drawn at one pixel per pixel, with no margins or cells, only the label.
    QImage sheet(*w, *h, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    drawText(painter, QStringLiteral("Actual size"), 12, textHeight(18));
    return sheet;
}

} // namespace

std::optional<QImage> drawPageSample(std::int32_t designType, const settings::pageset_t& setup, QSize area)
{
    const miry_t& m = setup.current();
    // Pixel setups are never scaled, so they take a path of their own.
    if (setup.units == units::kPixels)
        return drawPixelSample(m);

    const auto paperW = settings::parseDimension(m.values[pageValue::kPaperWidth], setup.units);
    const auto paperH = settings::parseDimension(m.values[pageValue::kPaperHeight], setup.units);
    if (!paperW || !paperH)
        return std::nullopt;
    // Lengths are drawn in millimetres whatever the unit, so that a sheet looks the same in both.
    const double toMm = setup.units == units::kInches ? 25.4 : 1.0;
    // Each side is rounded to whole millimetres before the larger is taken: a Letter sheet in
    // inches gives 215.9 → 216 and 279.4 → 279, so longest is 279.
    const double longest = std::max(std::round(*paperW * toMm), std::round(*paperH * toMm));
    // The negated test also refuses NaN. A sheet whose sides both round below 1 mm is refused too.
    if (!(longest >= 1) || !std::isfinite(longest))
        return std::nullopt;
    // s is pixels per millimetre. For a 400 × 300 area and longest 279, s = 0.9 × 300 / 279 ≈
    // 0.968, so Letter becomes 209 × 270 pixels, from the unrounded sides.
    const double s = 0.9 * std::min(area.width(), area.height()) / longest;
    const QSize size(px(*paperW * toMm * s), px(*paperH * toMm * s));
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;

    QImage sheet(size, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Turns a length in the setup's own unit straight into sample pixels.
    const double toPx = toMm * s;
    switch (designFamily(designType)) {
    case DesignFamily::Sheet:
        // Among the sheet types, only Illustrations get labels and margin lines. The other sheet
        // types stay plain white.
        if (designType == settings::designType::kIllustrations) {
            drawText(painter, QStringLiteral("Sample"), 18, 0);
            drawText(painter, QStringLiteral("Scaled to fit this window"), 12, textHeight(18));
            drawMargins(painter, m, setup.units, toPx, size);
        }
        break;
    // Cards are laid out from the typed values, not from a header, so the sample follows each
    // keystroke.
    case DesignFamily::Card: drawCells(painter, layoutFromValues(m, setup.units), toPx, size); break;
    case DesignFamily::Brochure: drawPanels(painter, m, setup.units, toPx, size); break;
    // An image design in millimetres or inches shows only the blank sheet.
    case DesignFamily::Image: break;
    }
    return sheet;
}

} // namespace quillmark::output
