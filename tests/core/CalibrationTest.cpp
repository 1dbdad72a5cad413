// A printer's calibration: the test sheet's cells and scales where a ruler will find them, and a
// PDF printed with an offset moved by it.

#include "SheetFixtures.h"

#include "output/Export.h"
#include "output/TestSheet.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillmark::testing {
namespace {

namespace dt = settings::designType;
namespace un = settings::units;

constexpr std::int32_t kBlue = 0xFF0000;

// A4 at 300 dpi with a printer's unprintable margin of 50 and 60 pixels.
output::SheetDevice a4Printer()
{
    output::SheetDevice d;
    d.dpiX = d.dpiY = 300;
    d.offsetX = 50;
    d.offsetY = 60;
    d.sheetWidth = 2480;
    d.sheetHeight = 3508;
    d.printable = QSize(2480 - 100, 3508 - 120);
    return d;
}

bool hasTick(const output::TestSheet& sheet, QPointF from, double tolerance = 0.5)
{
    return std::any_of(sheet.ticks.begin(), sheet.ticks.end(), [&](const QLineF& t) {
        return std::abs(t.x1() - from.x()) <= tolerance && std::abs(t.y1() - from.y()) <= tolerance;
    });
}

// The first column from the left that holds blue; -1 for none.
int firstBlueColumn(const QImage& page)
{
    for (int x = 0; x < page.width(); ++x)
        for (int y = 0; y < page.height(); y += 2)
            if (qBlue(page.pixel(x, y)) > 200 && qRed(page.pixel(x, y)) < 60)
                return x;
    return -1;
}

int firstBlueRow(const QImage& page)
{
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); x += 2)
            if (qBlue(page.pixel(x, y)) > 200 && qRed(page.pixel(x, y)) < 60)
                return y;
    return -1;
}

} // namespace

// The cells are the cards where the design prints them; the scales count millimetres from the
// paper's edges (not the printable area's) at the top-left and bottom-right corners.
TEST(TestSheet, CellsAreTheCardsAndScalesCountFromThePapersEdges)
{
    const output::SheetDevice device = a4Printer();
    itemList_t design;
    buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);
    const output::SheetLayout l = output::layoutSheet(*design.header(), device, kScreen96);
    ASSERT_TRUE(l.problem.isEmpty());
    const output::TestSheet sheet = output::testSheet(device, design.header(), kScreen96);
    ASSERT_EQ(sheet.cells.size(), std::size_t(l.cardsAcross * l.cardsDown));
    EXPECT_EQ(sheet.cells.front(), QRectF(l.originX, l.originY, l.cardPxW, l.cardPxH));
    EXPECT_EQ(sheet.cells.back(), QRectF(l.originX, l.originY, l.cardPxW, l.cardPxH).translated(l.cardShift(l.cardsDown, l.cardsAcross)));

    const double perMm = 300 / 25.4;
    const double inset = 8 * perMm;   // the scales' base lines from the edges
    for (const int mm : {0, 5, 10, 40}) {
        SCOPED_TRACE(mm);
        // Top-left: across from the left edge, down from the top edge.
        EXPECT_TRUE(hasTick(sheet, QPointF(mm * perMm - 50, inset - 60)));
        EXPECT_TRUE(hasTick(sheet, QPointF(inset - 50, mm * perMm - 60)));
        // Bottom-right: from the right and the bottom edges.
        EXPECT_TRUE(hasTick(sheet, QPointF(2480 - mm * perMm - 50, 3508 - inset - 60)));
        EXPECT_TRUE(hasTick(sheet, QPointF(2480 - inset - 50, 3508 - mm * perMm - 60)));
    }
    EXPECT_FALSE(hasTick(sheet, QPointF(41 * perMm - 50, inset - 60)));
    EXPECT_EQ(std::count_if(sheet.labels.begin(), sheet.labels.end(), [](const auto& l) { return l.text == "40"; }), 4);

    // Without a design, the scales alone.
    const output::TestSheet scales = output::testSheet(device, nullptr, kScreen96);
    EXPECT_TRUE(scales.cells.empty());
    EXPECT_EQ(scales.ticks.size(), sheet.ticks.size());
}

// A calibration offset moves the whole printed page by whole device pixels; without one the page
// is as export writes it.
TEST(TestSheet, AnOffsetMovesThePrintedPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftoppm) are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    itemList_t design;
    buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);
    addBox(design, 10, 10, 100, 60, 1, kBlue);

    QImage pages[2];
    for (const bool moved : {false, true}) {
        output::PdfSheetOptions options(nullptr);
        options.metrics = kScreen96;
        options.dpi = 300;
        if (moved)
            options.offsetMm = QPointF(2, -1);
        const QString pdf = dir.filePath(moved ? "moved.pdf" : "plain.pdf");
        ASSERT_EQ(output::printToPdf(design, pdf, options), std::nullopt);
        QProcess process;
        process.start(QStringLiteral("pdftoppm"), {"-r", "300", "-singlefile", pdf, pdf});
        ASSERT_TRUE(process.waitForFinished(120000) && process.exitCode() == 0);
        pages[moved] = QImage(pdf + ".ppm").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pages[moved].isNull());
    }
    const int plainX = firstBlueColumn(pages[0]), plainY = firstBlueRow(pages[0]);
    ASSERT_GT(plainX, 0);
    // 2 mm right is 23.6 pixels at 300 dpi, 1 mm up 11.8: whole pixels of the device.
    EXPECT_EQ(firstBlueColumn(pages[1]) - plainX, 24);
    EXPECT_EQ(firstBlueRow(pages[1]) - plainY, -12);
}

} // namespace quillmark::testing
