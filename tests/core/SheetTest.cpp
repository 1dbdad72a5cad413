// The sheet: card counts and sizes, origins per family, the bleed, copies of the first card,
// blanking, the print selection, tiles and bands.

#include "SheetFixtures.h"

#include "output/SheetLayout.h"
#include "output/SheetRenderer.h"
#include "render/StandardEffects.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

using output::SheetDevice;
using output::SheetLayout;
using output::SheetRenderer;
namespace dt = settings::designType;
namespace un = settings::units;

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kBlue = 0xFF0000;
constexpr QRgb kWhite = 0xFFFFFF;

// A4 at 96 dpi, as a picture: no unprintable margin.
const SheetDevice kA4At96 = SheetDevice::picture(96, 96, 794, 1123);

bool sameRegion(const QImage& image, QRect a, QRect b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (image.pixel(a.x() + x, a.y() + y) != image.pixel(b.x() + x, b.y() + y))
                return false;
    return true;
}

TEST(SheetLayout, BusinessCardsPlaceEightCardsWithABleedOfHalfTheGapOrTheOffset)
{
    itemList_t design;
    buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);   // 4 x 2, 74 x 52, gaps 10
    // The bleed is half the 10 mm gap (38 px at 96 dpi) unless the card lies closer to the
    // printable area's edge than that.
    const struct { int offsetX; int originX; int bleedX; } cases[] = {{0, 98, 19}, {24, 74, 19}, {90, 8, 8}, {110, -12, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetX);
        SheetDevice device = kA4At96;
        device.offsetX = c.offsetX;
        const SheetLayout l = output::layoutSheet(*design.header(), device, kScreen96);
        EXPECT_TRUE(l.problem.isEmpty()) << l.problem.toStdString();
        EXPECT_EQ(l.cardsAcross, 2);
        EXPECT_EQ(l.cardsDown, 4);
        EXPECT_EQ(l.cardPxW, 280);
        EXPECT_EQ(l.cardPxH, 197);
        EXPECT_EQ(l.gapPxX, 38);
        EXPECT_EQ(l.originX, c.originX);
        EXPECT_EQ(l.originY, 94);
        EXPECT_EQ(l.bleedX, c.bleedX);
        EXPECT_EQ(l.bleedY, 19);
    }
}

TEST(SheetLayout, FoldsMakeOneCardOfTwoCellsAndHalveTheCount)
{
    const struct { int rows, columns; bool rowFold, columnFold; int down, across; double width, height; } cases[] = {
        {2, 2, false, true, 2, 1, 200, 50},    // greeting card, folded between two columns
        {4, 1, true, false, 2, 1, 100, 100},   // tent cards
        {3, 2, false, true, 3, 1, 200, 50},    // an odd count keeps whole cards only
        // One row with a row fold is still a card of two cells: the canvas holds both panels.
        {1, 2, true, false, 1, 2, 100, 100},
        {0, -3, false, false, 0, -3, 100, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " " << c.rowFold << c.columnFold);
        document::headerBlock_t h{};
        h.rows = c.rows;
        h.columns = c.columns;
        h.rowFold = c.rowFold;
        h.columnFold = c.columnFold;
        h.pageSetupValues[settings::pageValue::kCellWidth] = 100;
        h.pageSetupValues[settings::pageValue::kCellHeight] = 50;
        const output::CardGrid g = output::cardGrid(h);
        EXPECT_EQ(g.cardsDown, c.down);
        EXPECT_EQ(g.cardsAcross, c.across);
        EXPECT_EQ(g.cardWidth, c.width);
        EXPECT_EQ(g.cardHeight, c.height);
    }
}

TEST(SheetLayout, LengthsInEveryUnitBecomeTheSameDevicePixels)
{
    // One layout typed in three units: 2 x 1 cards of 4 x 3 inches, left margin 1/2, gap 1.
    const struct { std::int32_t units; std::initializer_list<const char16_t*> values; } cases[] = {
        {un::kInches, {u"8 1/2", u"11", u"4", u"3", u"1/2", u"1", u"", u"", u"2", u"1", u"1", u"0"}},
        {un::kMillimeters, {u"215.9", u"279.4", u"101.6", u"76.2", u"12.7", u"25.4", u"", u"", u"2", u"1", u"25.4", u"0"}},
        {un::kPixels, {u"816", u"1056", u"384", u"288", u"48", u"96", u"", u"", u"2", u"1", u"96", u"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        itemList_t design;
        buildValueDesign(design, dt::kPostcards, c.units, c.values);
        const SheetLayout l = output::layoutSheet(*design.header(), SheetDevice::picture(300, 300, 2550, 3300), kScreen96);
        EXPECT_EQ(l.originX, 150);
        EXPECT_EQ(l.originY, 300);
        EXPECT_EQ(l.cardPxW, 1200);
        EXPECT_EQ(l.cardPxH, 900);
        EXPECT_EQ(l.gapPxY, 300);
        EXPECT_EQ(l.cardsDown, 2);
        EXPECT_DOUBLE_EQ(l.deviceScaleX, 300.0 / 96.0);
    }
}

class BusinessCardSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);
        addBox(design, 10, 10, 100, 60, 1, kRed);
        itemRec_t* green = addBox(design, 250, 100, 320, 150, 2, kGreen);   // 40 px past the card's right edge
        green->item.shadowElevation = 40;   // a soft shadow reaches across bands
        green->item.shadowFade = 30;
        green->item.shadowLightness = 150;
        addBox(design, -15, 20, -5, 40, 3, kBlue);       // lies in the bleed left of the card
    }
    itemList_t design;
};

TEST_F(BusinessCardSheet, EveryCardIsAPixelCopyOfTheFirstWithItsBleed)
{
    const SheetLayout l = output::layoutSheet(*design.header(), kA4At96, kScreen96);
    const QImage sheet = SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
    ASSERT_EQ(sheet.size(), QSize(794, 1123));
    // The card with its right and bottom bleed; the left bleed of the first card is blanked.
    const QRect first(98, 94, 280 + 19, 197 + 19);
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 2; ++column) {
            SCOPED_TRACE(::testing::Message() << row << "," << column);
            EXPECT_TRUE(sameRegion(sheet, first, first.translated(l.cardShift(row, column))));
        }
    EXPECT_EQ(colorAt(sheet, 98 + 50, 94 + 30), rgbOf(kRed));
    // The green box shows as far as the bleed goes, and the next card's left bleed covers the rest.
    EXPECT_EQ(colorAt(sheet, 98 + 280 + 18, 94 + 120), rgbOf(kGreen));
    EXPECT_EQ(colorAt(sheet, 98 + 280 + 19 + 5, 94 + 120), kWhite);
    // The blue box comes with the copies into the left bleed of the second column; left of the
    // first column everything is blanked, the copies' bleed included.
    EXPECT_EQ(colorAt(sheet, 98 + 318 - 10, 94 + 30), rgbOf(kBlue));
    EXPECT_EQ(colorAt(sheet, 98 + 318 - 10, 94 + 3 * 235 + 30), rgbOf(kBlue));
    EXPECT_EQ(colorAt(sheet, 98 - 10, 94 + 30), kWhite);
    EXPECT_EQ(colorAt(sheet, 98 - 10, 94 + 235 + 30), kWhite);
}

TEST_F(BusinessCardSheet, BandsPutTogetherAreTheWholePicture)
{
    SheetDevice device = kA4At96;
    device.offsetX = 12;
    device.offsetY = 9;
    device.printable = QSize(794 - 24, 1123 - 18);
    const SheetLayout l = output::layoutSheet(*design.header(), device, kScreen96);
    const QString selection = QStringLiteral(" x  x");
    // Without effects the bands are exact; a soft shadow cut at a band's edge may come out a level
    // or two lighter or darker in its faint tail.
    const struct { render::ItemEffects* effects; int tolerance; } cases[] = {{nullptr, 0}, {&render::standardEffects(), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        const QImage whole = SheetRenderer(design, l, selection, c.effects, kScreen96).render();
        // Bands of 70 rows: the first card lies across several, so its copy is drawn on its own,
        // and the green box's shadow crosses from one band into the next.
        SheetRenderer banded(design, l, selection, c.effects, kScreen96);
        QImage joined(l.picture, QImage::Format_RGB32);
        for (int top = 0; top < l.picture.height(); top += 70) {
            QImage band(l.picture.width(), std::min(70, l.picture.height() - top), QImage::Format_RGB32);
            banded.renderBand(band, top);
            QPainter(&joined).drawImage(0, top, band);
        }
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = joined.pixel(x, y), b = whole.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(BusinessCardSheet, TilesSentToAPagedDeviceRebuildTheSheet)
{
    const SheetLayout l = output::layoutSheet(*design.header(), kA4At96, kScreen96);
    const QImage whole = SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
    SheetRenderer renderer(design, l, QString(), nullptr, kScreen96);
    QImage page(l.picture, QImage::Format_RGB32);
    page.fill(Qt::black);
    std::vector<std::pair<int, int>> steps;
    {
        QPainter painter(&page);
        // A band budget of one tile row: three bands of 512, 512 and 99 rows.
        EXPECT_EQ(output::paintSheet(painter, renderer,
                                     [&](int done, int total) {
                                         steps.emplace_back(done, total);
                                         return true;
                                     },
                                     1),
                  output::PaintOutcome::Done);
    }
    EXPECT_EQ(page, whole);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(6, 6));

    int calls = 0;
    QPainter painter(&page);
    EXPECT_EQ(output::paintSheet(painter, renderer, [&](int, int) { return ++calls < 3; }), output::PaintOutcome::Cancelled);
    EXPECT_EQ(calls, 3);
}

// The print of a window draws its bands on a thread of their own from a copy of the design: the
// tiles rebuild the same sheet with and without a progress callback, and a cancel at any point
// ends the print without waiting for bands nobody will send.
TEST_F(BusinessCardSheet, BandsDrawnAheadOnAThreadFromACopyRebuildTheSheet)
{
    const SheetLayout l = output::layoutSheet(*design.header(), kA4At96, kScreen96);
    const QImage whole = SheetRenderer(design, l, QStringLiteral("x"), &render::standardEffects(), kScreen96).render();
    const itemList_t copy = document::liveCopy(design);
    // What the window does after the copy was made reaches the print no more.
    for (itemRec_t& r : design)
        if (r.isClass0() && r.item.kind == document::kind::kRectangle)
            r.item.lineColor = kBlue;
    for (const bool withProgress : {true, false}) {
        SCOPED_TRACE(withProgress);
        SheetRenderer renderer(copy, l, QStringLiteral("x"), &render::standardEffects(), kScreen96);
        QImage page(l.picture, QImage::Format_RGB32);
        page.fill(Qt::black);
        std::pair<int, int> last;
        {
            QPainter painter(&page);
            // A band budget of one tile row: three bands of 512, 512 and 99 rows.
            const output::SheetProgress progress = [&](int done, int total) {
                last = {done, total};
                return true;
            };
            EXPECT_EQ(output::paintSheetDrawingAhead(painter, renderer, withProgress ? progress : output::SheetProgress(), 1),
                      output::PaintOutcome::Done);
        }
        EXPECT_EQ(page, whole);
        if (withProgress)
            EXPECT_EQ(last, std::make_pair(6, 6));
    }
    for (const int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        SheetRenderer renderer(copy, l, QString(), &render::standardEffects(), kScreen96);
        QImage page(l.picture, QImage::Format_RGB32);
        QPainter painter(&page);
        int calls = 0, tilesAtStop = -1;
        const auto progress = [&](int done, int) {
            if (++calls == stopAt)
                tilesAtStop = done;
            return calls < stopAt;
        };
        EXPECT_EQ(output::paintSheetDrawingAhead(painter, renderer, progress, 1), output::PaintOutcome::Cancelled);
        EXPECT_LE(tilesAtStop, 6);
    }
}

TEST(SheetRenderer, SelectionBlanksTheCardsMarkedWithAnX)
{
    itemList_t design;
    buildPresetDesign(design, dt::kPostcards, un::kMillimeters, 1);   // 2 x 2 of 105 x 148, no gaps
    addBox(design, 0, 0, 390, 550, 1, kRed);
    const SheetLayout l = output::layoutSheet(*design.header(), kA4At96, kScreen96);
    ASSERT_EQ(l.cardPxW, 397);
    ASSERT_EQ(l.cardPxH, 559);
    // First and third character "x", the second a blank, the fourth missing.
    const QImage sheet = SheetRenderer(design, l, QStringLiteral("x x"), nullptr, kScreen96).render();
    EXPECT_EQ(colorAt(sheet, 200, 300), kWhite) << "the first card is white although it was drawn";
    EXPECT_EQ(colorAt(sheet, 397 + 200, 300), rgbOf(kRed));
    EXPECT_EQ(colorAt(sheet, 200, 559 + 300), kWhite);
    EXPECT_EQ(colorAt(sheet, 397 + 200, 559 + 300), rgbOf(kRed));
}

TEST(SheetRenderer, FoldedGreetingCardPrintsBothPanelsOfEachCard)
{
    itemList_t design;
    buildPresetDesign(design, dt::kGreetingCards, un::kMillimeters, 0);   // 2 x 2 cells, column fold
    addBox(design, 350, 100, 450, 200, 1, kRed);                           // across the fold at 397
    const SheetLayout l = output::layoutSheet(*design.header(), kA4At96, kScreen96);
    EXPECT_EQ(l.cardsAcross, 1);
    EXPECT_EQ(l.cardsDown, 2);
    EXPECT_EQ(l.cardPxW, 794);
    const QImage sheet = SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
    for (int y : {150, 559 + 150})
        for (int x : {360, 397, 440})
            EXPECT_EQ(colorAt(sheet, x, y), rgbOf(kRed)) << x << "," << y;
}

TEST(SheetRenderer, IllustrationsStartAtThePhysicalCornerOfThePaper)
{
    itemList_t design;
    buildPresetDesign(design, dt::kIllustrations, un::kInches, 0);   // Letter
    addBox(design, 0, 0, 60, 60, 1, kRed);
    // A printer that cannot print the outer 20 and 30 pixels.
    const SheetDevice printer{96, 96, 20, 30, 816, 1056, QSize(776, 996)};
    const SheetLayout l = output::layoutSheet(*design.header(), printer, kScreen96);
    EXPECT_EQ(QPoint(l.originX, l.originY), QPoint(-20, -30));
    const QImage sheet = SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
    EXPECT_EQ(sheet.size(), QSize(776, 996));
    EXPECT_EQ(colorAt(sheet, 0, 0), rgbOf(kRed));
    EXPECT_EQ(colorAt(sheet, 38, 28), rgbOf(kRed));
    EXPECT_EQ(colorAt(sheet, 45, 35), kWhite);
}

TEST(SheetRenderer, DamagedLayoutsAreRefusedInsteadOfDrawn)
{
    const struct { const char* what; int rows, columns; double cellWidth, columnGap; } cases[] = {
        {"more cards than a sheet holds", 1000000000, 1000000000, 1, 0},
        {"cards that do not advance", 1, 3, 10, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
        document::headerBlock_t& h = design.header()->header;
        h.rows = c.rows;
        h.columns = c.columns;
        h.pageSetupValues[settings::pageValue::kCellWidth] = c.cellWidth;
        h.pageSetupValues[settings::pageValue::kCellHeight] = c.cellWidth;
        h.pageSetupValues[settings::pageValue::kColumnGap - 2] = c.columnGap;   // rows and columns are kept apart
        QString problem;
        EXPECT_TRUE(output::renderSheet(design, output::SheetTarget::Export, QString(), nullptr, &problem, kScreen96).isNull());
        EXPECT_FALSE(problem.isEmpty());
    }
}

TEST(SheetLayout, CardSelection)
{
    const struct { int row, column; const char* selection; bool selected; } cases[] = {
        {1, 1, "x x", false}, {1, 2, "x x", true}, {2, 1, "x x", false}, {2, 2, "x x", true},
        {1, 1, "", true}, {2, 1, "xxX", true}, {1, 2, "-x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " '" << c.selection << "'");
        EXPECT_EQ(output::isCardSelected(c.row, c.column, QString::fromLatin1(c.selection), 2), c.selected);
    }
}

TEST(SheetLayout, PicturesGoToThePrinterInTilesColumnByColumn)
{
    const std::vector<QRect> expected = {
        QRect(0, 0, 512, 512), QRect(0, 512, 512, 88),  QRect(512, 0, 512, 512),
        QRect(512, 512, 512, 88), QRect(1024, 0, 76, 512), QRect(1024, 512, 76, 88),
    };
    EXPECT_EQ(output::sheetTiles(QSize(1100, 600)), expected);
    EXPECT_EQ(output::bandRows(5100, 48ll << 20), 2048);
    EXPECT_EQ(output::bandRows(40000, 1), 512);
}

TEST(SheetLayout, PreviewDeviceSize)
{
    const struct { const char* what; std::int32_t units; double width, height; std::int32_t orientation; output::DeviceSize size; } cases[] = {
        {"A4", un::kMillimeters, 210, 297, 1, {200, 200, 1654, 2339}},
        {"Letter", un::kInches, 8.5, 11, 1, {200, 200, 1700, 2200}},
        {"too small in inches", un::kInches, 1.5, 11, 1, {200, 200, 2550, 3300}},
        {"too small, landscape", un::kInches, 11, 1, 2, {200, 200, 3300, 2550}},
        {"pixels at the screen's resolution", un::kPixels, 728, 90, 2, {96, 96, 728, 90}},
        {"sides kept within 10 and 32000", un::kPixels, 3, 90000, 1, {96, 96, 10, 32000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen96));
        document::headerBlock_t& h = design.header()->header;
        h.unitsMode = c.units;
        h.orientation = c.orientation;
        h.pageSetupValues[0] = c.width;
        h.pageSetupValues[1] = c.height;
        EXPECT_EQ(output::previewDeviceSize(design.header(), kScreen96), c.size);
    }
    EXPECT_EQ(output::previewDeviceSize(nullptr, kScreen96), (output::DeviceSize{200, 200, 1600, 1600}));
}

} // namespace
} // namespace quillmark::testing
