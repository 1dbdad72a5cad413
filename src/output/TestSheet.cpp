#include "output/TestSheet.h"

#include "document/itemRec.h"
#include "output/PageSetup.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmark::output {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kScaleMm = 40.0;
constexpr double kInsetMm = 8.0;            // the scales' base lines from the paper's edges
constexpr double kTickMm = 1.5, kFiveMm = 2.5, kTenMm = 4.0;
// More cells than this are a damaged layout; the scales are what matters.
constexpr std::size_t kMaxCells = 10000;

} // namespace

TestSheet testSheet(const SheetDevice& device, const document::itemRec_t* header, const document::ScreenMetrics& metrics)
{
    TestSheet sheet;
    const double perMmX = device.dpiX / kMmPerInch;
    const double perMmY = device.dpiY / kMmPerInch;
    sheet.lineWidth = std::max(1.0, std::round(0.2 * std::min(perMmX, perMmY)));
    sheet.textHeight = std::max(6.0, 2.5 * perMmY);
    // Millimetres from the paper's corner to device pixels of the printable area.
    const auto x = [&](double mm) { return mm * perMmX - device.offsetX; };
    const auto y = [&](double mm) { return mm * perMmY - device.offsetY; };
    const double paperW = device.sheetWidth / perMmX;
    const double paperH = device.sheetHeight / perMmY;

    if (header) {
        const SheetLayout l = layoutSheet(*header, device, metrics);
        if (l.problem.isEmpty()) {
            if (l.copiesCards()) {
                const QRectF first(l.originX, l.originY, l.cardPxW, l.cardPxH);
                for (std::int32_t row = 1; row <= l.cardsDown && sheet.cells.size() < kMaxCells; ++row)
                    for (std::int32_t column = 1; column <= l.cardsAcross && sheet.cells.size() < kMaxCells; ++column)
                        sheet.cells.push_back(first.translated(l.cardShift(row, column)));
                for (const QPoint& shift : l.extraCards)
                    if (sheet.cells.size() < kMaxCells)
                        sheet.cells.push_back(first.translated(shift));
            }
        }
    }

    // Scales along both edges at the top-left corner and at the bottom-right one. A tick at k mm
    // lies k mm from the paper's edge it counts from.
    const double reachX = std::min(kScaleMm, std::floor(paperW / 2));
    const double reachY = std::min(kScaleMm, std::floor(paperH / 2));
    const auto length = [](int k) { return k % 10 == 0 ? kTenMm : k % 5 == 0 ? kFiveMm : kTickMm; };
    for (const bool farCorner : {false, true}) {
        // Measured from the left and top edges, or from the right and bottom ones.
        const auto atX = [&](double mm) { return farCorner ? paperW - mm : mm; };
        const auto atY = [&](double mm) { return farCorner ? paperH - mm : mm; };
        const double inward = farCorner ? -1 : 1;
        for (int k = 0; k <= int(reachX); ++k) {
            const double base = atY(kInsetMm);
            sheet.ticks.emplace_back(x(atX(k)), y(base), x(atX(k)), y(base + inward * length(k)));
            if (k % 10 == 0 && k > 0)
                sheet.labels.push_back({QPointF(x(atX(k)), y(base + inward * (kTenMm + 2.5))), QString::number(k)});
        }
        for (int k = 0; k <= int(reachY); ++k) {
            const double base = atX(kInsetMm);
            sheet.ticks.emplace_back(x(base), y(atY(k)), x(base + inward * length(k)), y(atY(k)));
            if (k % 10 == 0 && k > 0)
                sheet.labels.push_back({QPointF(x(base + inward * (kTenMm + 3.5)), y(atY(k))), QString::number(k)});
        }
        // The base lines the ticks stand on.
        sheet.ticks.emplace_back(x(atX(0)), y(atY(kInsetMm)), x(atX(reachX)), y(atY(kInsetMm)));
        sheet.ticks.emplace_back(x(atX(kInsetMm)), y(atY(0)), x(atX(kInsetMm)), y(atY(reachY)));
    }
    return sheet;
}

void paintTestSheet(QPainter& painter, const TestSheet& sheet)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, sheet.lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& cell : sheet.cells)
        painter.drawRect(cell);
    for (const QLineF& tick : sheet.ticks)
        painter.drawLine(tick);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(std::lround(sheet.textHeight))));
    painter.setFont(font);
    for (const TestSheet::Label& label : sheet.labels) {
        const QRectF box(label.at - QPointF(4 * sheet.textHeight, sheet.textHeight), QSizeF(8, 2) * sheet.textHeight);
        painter.drawText(box, Qt::AlignCenter, label.text);
    }
    painter.restore();
}

} // namespace quillmark::output
