// A design made for a stock: its record in the file and the dump, records that are damaged,
// the page setup a sheet gives, the further grids on the printed sheet and in the print
// selection, and the label's real outline as guides.
#include "DesignBytes.h"
#include "SheetFixtures.h"

#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/PrintMarks.h"
#include "document/StockRecord.h"
#include "output/PrintSelection.h"
#include "output/SheetLayout.h"
#include "output/SheetMarks.h"
#include "output/SheetRenderer.h"
#include "output/PageSetupForm.h"
#include "output/Preview.h"
#include "output/SheetGuides.h"
#include "render/LabelGuides.h"
#include "render/PaintPipeline.h"
#include "stock/StockPageSetup.h"
#include "stock/StockTemplate.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace quillmark::testing {
namespace {

using document::LabelShape;
using document::StockLayout;
using document::StockRecord;
namespace dt = settings::designType;
namespace un = settings::units;

constexpr std::int32_t kRed = 0x0000FF;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr double kPt = stock::kPointsPerMm;

bool readBytes(const QByteArray& bytes, itemList_t& design)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    document::ReadOptions options;
    options.metrics = kScreen96;
    return document::readDesign(buffer, design, options).ok();
}

// Lengths in whole micrometres, so that the record gives them back exactly.
StockRecord sampleRecord()
{
    StockRecord r;
    r.brand = QStringLiteral("Zweckform");
    r.part = QStringLiteral("Ä-3490 (round)");
    r.shape = LabelShape::Disc;
    r.widthMm = 117;
    r.heightMm = 117;
    r.radiusMm = 58.5;
    r.holeRadiusMm = 20.6;
    r.safeMarginMm = 3.175;
    r.wasteXMm = r.wasteYMm = 1.5;
    r.firstLayout = {1, 2, 46.5, 20, 0, 130};
    r.extraLayouts = {{1, 1, 46.5, 160.25, 0, 0}, {2, 3, 5, 6.001, 100, 40}};
    return r;
}

// Byte ranges of a stock block that a reader keeps exactly: all but the history fields, which it
// renumbers in every record it reads.
QByteArray keptBytes(const QByteArray& block)
{
    return block.left(229) + block.mid(253);
}

QByteArray stockBlockIn(const QByteArray& file)
{
    // New designs hold their header and grid record before it; the stock record comes last.
    return file.right(qsizetype(document::kBlockSize));
}

} // namespace

TEST(StockRecord, ADesignWithoutStockWritesTheSameBytesAndOneWithItOneBlockMore)
{
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    addBox(design, 10, 10, 50, 40, 1, kRed);
    const QByteArray before = writeToBytes(design);

    ASSERT_TRUE(document::setDesignStock(design, sampleRecord()));
    const QByteArray with = writeToBytes(design);
    ASSERT_EQ(with.size(), before.size() + qsizetype(document::kBlockSize));
    EXPECT_TRUE(with.startsWith(before));
    const QByteArray block = stockBlockIn(with);
    std::int32_t payloadSize = -1;
    std::memcpy(&payloadSize, block.constData() + 112, 4);
    EXPECT_EQ(payloadSize, 0) << "a reader that does not know the kind must find no payload to skip";

    document::removeDesignStock(design);
    EXPECT_EQ(writeToBytes(design), before);
}

// A reader steps over the record as over any kind it does not draw, so it comes back as it was
// written, through the file and through --dump/--build, and a second save writes it again.
TEST(StockRecord, TheRecordSurvivesReadingWritingAndTheDump)
{
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    ASSERT_TRUE(document::setDesignStock(design, sampleRecord()));
    const QByteArray written = writeToBytes(design);

    itemList_t read;
    ASSERT_TRUE(readBytes(written, read));
    EXPECT_EQ(document::designStock(read), sampleRecord());
    const QByteArray again = writeToBytes(read);
    EXPECT_EQ(keptBytes(stockBlockIn(again)), keptBytes(stockBlockIn(written)));

    itemList_t built;
    ASSERT_EQ(document::buildDesign(document::dumpDesign(read), built), std::nullopt);
    EXPECT_EQ(writeToBytes(built), again);
    EXPECT_EQ(document::designStock(built), sampleRecord());

    // It takes no part in what items do.
    EXPECT_EQ(read.topStackPosition(), design.topStackPosition());
    EXPECT_EQ(read.selectionCount(false), 0);
}

TEST(StockRecord, OnlyWhatTheRecordCanHoldIsStored)
{
    const struct { const char* what; std::function<void(StockRecord&)> edit; } cases[] = {
        {"a part name of 64 bytes", [](StockRecord& r) { r.part = QString(64, u'P'); }},
        {"a brand of 32 two-byte letters", [](StockRecord& r) { r.brand = QString(32, u'Ä'); }},
        {"six further grids", [](StockRecord& r) { r.extraLayouts.resize(6); }},
        {"a grid of no labels", [](StockRecord& r) { r.extraLayouts[0].across = 0; }},
        {"more labels than a sheet holds", [](StockRecord& r) { r.extraLayouts[1] = {100, 100, 0, 0, 1, 1}; }},
        {"a first grid of no labels", [](StockRecord& r) { r.firstLayout.down = 0; }},
        {"a negative length", [](StockRecord& r) { r.safeMarginMm = -1; }},
        {"a length beyond 2 m", [](StockRecord& r) { r.extraLayouts[1].stepYMm = 2000.5; }},
        {"not a number", [](StockRecord& r) { r.widthMm = std::nan(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
        StockRecord r = sampleRecord();
        c.edit(r);
        EXPECT_FALSE(document::stockRecordProblem(r).isEmpty());
        EXPECT_FALSE(document::setDesignStock(design, r));
        EXPECT_EQ(document::findStockRecord(design), nullptr);
    }
    StockRecord longest = sampleRecord();
    longest.part = QString(63, u'P');
    longest.firstLayout = {1, 1, 0, 0, 0, 0};
    longest.extraLayouts.assign(5, {10, 10, 0, 0, 1, 1});
    longest.extraLayouts[0] = {100, 96, 0, 0, 2000, 2000};
    longest.extraLayouts[4] = {9, 11, 0, 0, 1, 1};             // 10000 labels in all
    EXPECT_EQ(document::stockRecordProblem(longest), QString()) << "the bounds themselves are allowed";
}

// A damaged record (a hostile file) is read, kept and written back as it is, but nothing is drawn
// or printed from it.
TEST(StockRecord, DamagedRecordsAreKeptButNotUsed)
{
    const struct { const char* what; std::size_t offset; std::vector<std::uint8_t> bytes; } cases[] = {
        {"brand length beyond the field", 156, {64}},
        {"part length 255", 253, {255}},
        {"six further grids", 317, {6}},
        {"a grid of no labels", 318, {0, 0}},
        {"a grid of 32767 labels across", 318, {0xFF, 0x7F}},
        {"a negative grid corner", 322, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a first grid of no labels down", 420, {0, 0}},
        {"a first grid's step beyond 2 m", 434, {0x81, 0x84, 0x1E, 0x00}},
        {"a width beyond 2 m", 124, {0x81, 0x84, 0x1E, 0x00}},   // 2000001 µm
        {"an unknown shape", 120, {9}},
        {"version 0", 116, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
        ASSERT_TRUE(document::setDesignStock(design, sampleRecord()));
        QByteArray file = writeToBytes(design);
        const qsizetype at = file.size() - qsizetype(document::kBlockSize) + qsizetype(c.offset);
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            file[at + qsizetype(i)] = char(c.bytes[i]);

        itemList_t read;
        ASSERT_TRUE(readBytes(file, read));
        ASSERT_NE(document::findStockRecord(read), nullptr);
        EXPECT_EQ(document::designStock(read), std::nullopt);
        EXPECT_TRUE(output::stockCardCornersMm(*read.header(), kScreen96).empty());
        EXPECT_EQ(keptBytes(stockBlockIn(writeToBytes(read))), keptBytes(stockBlockIn(file)));
    }
}

namespace {

// A sheet of A4 with a grid of 1 x 2 labels of 40 x 30 mm at (100, 150) mm, 40 mm apart, and a
// further grid of 2 x 1 at (10, 10) mm, 50 mm apart: above and left of the first card.
stock::StockTemplate twoGridSheet()
{
    stock::StockTemplate t;
    t.brand = QStringLiteral("Test");
    t.part = QStringLiteral("TWO-GRIDS");
    t.paper = {QStringLiteral("A4"), QStringLiteral("A4"), 210 * kPt, 297 * kPt, un::kMillimeters};
    t.shape = LabelShape::Rectangle;
    t.widthPt = 40 * kPt;
    t.heightPt = 30 * kPt;
    t.cornerRadiusPt = 2 * kPt;
    t.grids = {{1, 2, 100 * kPt, 150 * kPt, 0, 40 * kPt}, {2, 1, 10 * kPt, 10 * kPt, 50 * kPt, 0}};
    t.categories = {QStringLiteral("label")};
    t.units = un::kMillimeters;
    return t;
}

void buildStockDesign(itemList_t& design, const stock::StockTemplate& t, std::int32_t units = un::kMillimeters)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen96));
    ASSERT_TRUE(stock::applyStock(design, stock::toPageSetup(t, units), true, kSetupContext));
}

QPoint mmToPx(double x, double y) { return QPoint(int(std::lround(x / 25.4 * 96)), int(std::lround(y / 25.4 * 96))); }

} // namespace

TEST(StockPageSetup, ASheetAppliedToADesignSetsItsPageAndRemembersTheStock)
{
    for (const std::int32_t units : {un::kMillimeters, un::kInches}) {
        SCOPED_TRACE(units);
        itemList_t design;
        buildStockDesign(design, twoGridSheet(), units);
        const document::headerBlock_t& h = design.header()->header;
        const double perMm = units == un::kInches ? 1 / 25.4 : 1;
        EXPECT_EQ(h.pageSetupType, dt::kLabels);
        EXPECT_EQ(h.unitsMode, units);
        EXPECT_NEAR(h.cardWidth, 40 * perMm, 1e-5);
        EXPECT_NEAR(h.cardHeight, 30 * perMm, 1e-5);
        EXPECT_EQ(h.rows, 2);
        EXPECT_EQ(h.columns, 1);
        const output::PageLayout l = output::layoutFromHeader(h);
        EXPECT_NEAR(l.marginLeft, 100 * perMm, 1e-5);
        EXPECT_NEAR(l.rowGap, 10 * perMm, 1e-5);
        EXPECT_EQ(l.columnGap, 0);
        const std::optional<StockRecord> s = document::designStock(design);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->part, u"TWO-GRIDS");
        ASSERT_EQ(s->extraLayouts.size(), 1u);
        EXPECT_EQ(s->extraLayouts[0], (StockLayout{2, 1, 10, 10, 50, 0}));
        EXPECT_EQ(s->firstLayout, (StockLayout{1, 2, 100, 150, 0, 40}));
        // Inch values written to a hundred-thousandth still show the stock's own page.
        EXPECT_EQ(output::stockCardCornersMm(*design.header(), kScreen96).size(), 2u);
        // The page-setup window reads it back as typed.
        settings::pageset_t back;
        EXPECT_EQ(output::pageSetupFromHeader(*design.header(), back), dt::kLabels);
        EXPECT_EQ(back.current().values[settings::pageValue::kRowGap], units == un::kInches ? u"0.3937" : u"10");
    }
}

// The page-setup window takes a sheet of the catalogue as a whole form; Apply keeps the stock
// for a card design, and forgets it when a quick-select entry or a design type of the whole sheet
// took its place.
TEST(StockPageSetup, TheFormTakesASheetAndApplyKeepsOrForgetsTheStock)
{
    using settings::pageValue::kCellWidth;
    const stock::StockPageSetup sheet = stock::toPageSetup(twoGridSheet(), un::kMillimeters);
    output::PageSetupForm form(settings::defaultPageSetups(un::kInches), nullptr);
    ASSERT_TRUE(form.chooseStock(sheet.designType, sheet.setup, sheet.record));
    EXPECT_EQ(form.designType(), dt::kLabels);
    EXPECT_EQ(form.entry().units, un::kMillimeters);
    EXPECT_EQ(form.entry().current().values[kCellWidth], u"40");
    EXPECT_EQ(form.stockText(), u"Test TWO-GRIDS");
    form.setValue(kCellWidth, QStringLiteral("41"));
    EXPECT_EQ(form.stockText(), u"Test TWO-GRIDS (the card has been changed since)");
    form.setValue(kCellWidth, QStringLiteral("40"));
    EXPECT_EQ(form.stockText(), u"Test TWO-GRIDS") << "a margin tuned to a printer is still the stock";

    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    ASSERT_TRUE(output::applyPageSetup(design, form.entry(), form.chosenType(), form.stock(), false, kSetupContext));
    ASSERT_TRUE(document::designStock(design));
    EXPECT_EQ(document::designStock(design)->part, u"TWO-GRIDS");
    EXPECT_EQ(output::stockCardCornersMm(*design.header(), kScreen96).size(), 2u);
    // The window opened again shows what the design was made for.
    EXPECT_EQ(output::PageSetupForm(settings::defaultPageSetups(un::kInches), design.header()).stockText(),
              u"Test TWO-GRIDS");

    ASSERT_TRUE(output::applyPageSetup(design, form.entry(), dt::kIllustrations, form.stock(), false, kSetupContext));
    EXPECT_EQ(document::findStockRecord(design), nullptr) << "a whole sheet is no stock of cards";

    ASSERT_TRUE(form.choosePreset(0));
    EXPECT_FALSE(form.stock());
    ASSERT_TRUE(output::applyPageSetup(design, form.entry(), form.chosenType(), sheet.record, false, kSetupContext));
    ASSERT_NE(document::findStockRecord(design), nullptr);
    ASSERT_TRUE(output::applyPageSetup(design, form.entry(), form.chosenType(), form.stock(), false, kSetupContext));
    EXPECT_EQ(document::findStockRecord(design), nullptr);
}

TEST(StockPageSetup, DesignTypeFromCategoriesThenDescription)
{
    const struct { QStringList categories; const char* description; std::int32_t type; } cases[] = {
        {{"card", "business-card"}, "Business Cards", dt::kBusinessCards},
        {{"card"}, "Tent Cards", dt::kTentCards},
        {{"card", "mail"}, "Post cards", dt::kPostcards},
        {{"card", "media"}, "CD/DVD Tray", dt::kPostcards},
        {{"foldable"}, "Half-fold cards", dt::kGreetingCards},
        {{"label", "name-badge"}, "Name Badges", dt::kPostcards},
        {{"label", "round-label"}, "Round labels", dt::kLabels},
        {{"label", "media"}, "CD/DVD Labels", dt::kLabels},
        {{}, "Binder Spine Inserts", dt::kLabels},
        {{}, "Greeting cards, quarter fold", dt::kGreetingCards},
        {{"user-defined"}, "Business card magnets", dt::kLabels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        stock::StockTemplate t;
        t.categories = c.categories;
        t.description = QString::fromUtf8(c.description);
        EXPECT_EQ(stock::designTypeFor(t), c.type);
    }
}

// Every label of the sheet is printed: the further grid's cards are copies of the first card,
// even where they lie left of and above it (where the design itself is blanked), and the print
// selection reaches them after the grid's cards.
TEST(StockSheet, FurtherGridsArePrintedAsCopiesOfTheFirstCard)
{
    itemList_t design;
    buildStockDesign(design, twoGridSheet());
    addBox(design, 5, 5, 140, 100, 1, kRed);   // inside the 151 x 113 px card

    const QPoint first = mmToPx(100, 150);
    const QPoint cards[] = {first, mmToPx(100, 190), mmToPx(10, 10), mmToPx(60, 10)};
    const struct { const char* selection; bool printed[4]; } cases[] = {
        {"", {true, true, true, true}},
        {"  x", {true, true, false, true}},
        {"x  x", {false, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        const output::SheetLayout l = output::layoutSheet(*design.header(), output::SheetDevice::picture(96, 96, 794, 1123), kScreen96);
        ASSERT_EQ(l.extraCards.size(), 2u);
        EXPECT_EQ(l.cardCount(), 4);
        EXPECT_EQ(QPoint(l.originX, l.originY), first);
        const QImage picture = output::SheetRenderer(design, l, QString::fromLatin1(c.selection), nullptr, kScreen96).render();
        ASSERT_FALSE(picture.isNull());
        // The vector PDF lays out the same cards.
        for (const bool vector : {false, true}) {
            SCOPED_TRACE(vector ? "vector" : "picture");
            const QImage sheet = vector ? vectorSheet(design, l, QString::fromLatin1(c.selection)) : picture;
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(colorAt(sheet, cards[i].x() + 60, cards[i].y() + 50), c.printed[i] ? rgbOf(kRed) : kWhite);
                EXPECT_EQ(colorAt(sheet, cards[i].x() + 145, cards[i].y() + 50), kWhite) << "the card's right margin";
            }
            EXPECT_EQ(colorAt(sheet, mmToPx(35, 25).x() + 60, 80), kWhite) << "between the further grid's cards";
        }
    }

    // Bands put together are the whole picture here too.
    const output::SheetLayout l = output::layoutSheet(*design.header(), output::SheetDevice::picture(96, 96, 794, 1123), kScreen96);
    const QImage whole = output::SheetRenderer(design, l, QStringLiteral("  x"), nullptr, kScreen96).render();
    output::SheetRenderer banded(design, l, QStringLiteral("  x"), nullptr, kScreen96);
    QImage joined(l.picture, QImage::Format_RGB32);
    for (int top = 0; top < l.picture.height(); top += 100) {
        QImage band(l.picture.width(), std::min(100, l.picture.height() - top), QImage::Format_RGB32);
        banded.renderBand(band, top);
        QPainter(&joined).drawImage(0, top, band);
    }
    EXPECT_EQ(joined, whole);
}

// The further grids belong to the stock's labels: once the page setup shows other cards, they
// are not printed (a reader that does not know them prints the grid alone, too).
TEST(StockSheet, FurtherGridsGoWhenThePageNoLongerShowsTheStock)
{
    const struct { const char* what; std::function<void(document::headerBlock_t&)> edit; std::size_t cards; } cases[] = {
        {"as applied", [](document::headerBlock_t&) {}, 2},
        {"a card 1 mm wider", [](document::headerBlock_t& h) { h.pageSetupValues[settings::pageValue::kCellWidth] += 1; }, 0},
        {"a left margin 1 mm more", [](document::headerBlock_t& h) { h.pageSetupValues[settings::pageValue::kMarginLeft] += 1; }, 0},
        {"a row gap 0.1 mm less", [](document::headerBlock_t& h) { h.pageSetupValues[settings::pageValue::kRowGap - 2] -= 0.1; }, 0},
        {"three rows", [](document::headerBlock_t& h) { h.rows = 3; }, 0},
        // Rows and columns are kept apart from the numbers, so the gaps sit two places earlier.
        {"a column gap for the single column", [](document::headerBlock_t& h) { h.pageSetupValues[settings::pageValue::kColumnGap - 2] = 7; }, 2},
        {"folded", [](document::headerBlock_t& h) { h.columnFold = 1; }, 0},
        {"an illustration", [](document::headerBlock_t& h) { h.pageSetupType = dt::kIllustrations; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildStockDesign(design, twoGridSheet());
        c.edit(design.header()->header);
        EXPECT_EQ(output::layoutSheet(*design.header(), output::SheetDevice::picture(96, 96, 794, 1123), kScreen96).extraCards.size(),
                  c.cards);
        EXPECT_EQ(output::selectionSheet(design.header(), QSize()).extraCardsPx.size(), c.cards);
    }

    // One label in the grid and one more elsewhere is a sheet of two cards: Print asks which.
    stock::StockTemplate single = twoGridSheet();
    single.grids = {{1, 1, 100 * kPt, 150 * kPt, 0, 0}, {1, 1, 10 * kPt, 10 * kPt, 0, 0}};
    itemList_t design;
    buildStockDesign(design, single);
    EXPECT_TRUE(output::isMultiCardLayout(design.header()));
    document::removeDesignStock(design);
    EXPECT_FALSE(output::isMultiCardLayout(design.header()));
}

// Crop marks go with every card of the sheet, the further grids' too: a jewel-case sheet of four
// grids of three spines that touch (7 x 119 mm) gets marks at both long edges of all twelve,
// above and below them, and none in any card's clearance, on the picture and the vector page.
TEST(StockSheet, CropMarksGoWithTheCardsOfEveryGrid)
{
    stock::StockTemplate spines = twoGridSheet();
    spines.widthPt = 7 * kPt;
    spines.heightPt = 119 * kPt;
    spines.grids.clear();
    for (const auto& [x, y] : {std::pair{15.5, 15.0}, {173.5, 15.0}, {15.5, 163.0}, {173.5, 163.0}})
        spines.grids.push_back({3, 1, x * kPt, y * kPt, 7 * kPt, 119 * kPt});
    itemList_t design;
    buildStockDesign(design, spines);
    ASSERT_TRUE(document::setDesignPrintMarks(design, document::PrintMarks{true, 0}));
    const output::SheetLayout l =
        output::layoutSheet(*design.header(), output::SheetDevice::picture(300, 300, 2480, 3508), kScreen96);
    ASSERT_EQ(l.cardCount(), 12);
    const output::SheetMarks marks = output::sheetMarks(l, QString());
    std::vector<QRect> cards;
    for (std::int32_t column = 1; column <= 3; ++column)
        cards.push_back(l.cardEdges(1, column));
    for (std::size_t k = 0; k < l.extraCards.size(); ++k)
        cards.push_back(l.extraCardEdges(k));
    const int mm = 12;       // a millimetre at 300 dpi, rounded
    const QImage picture = output::SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
    const QImage vector = vectorSheet(design, l);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect& card = cards[i];
        for (const int x : {card.left(), card.left() + card.width()})
            for (const bool above : {true, false}) {
                const auto found = std::find_if(marks.cropMarks.begin(), marks.cropMarks.end(), [&](const QLineF& m) {
                    return m.x1() == x && m.x2() == x && (above ? m.y2() < card.top() : m.y1() > card.bottom());
                });
                ASSERT_NE(found, marks.cropMarks.end()) << "x " << x << (above ? " above" : " below");
                const QPoint middle = found->center().toPoint();
                EXPECT_EQ(colorAt(picture, middle.x(), middle.y()), 0x000000u);
                EXPECT_EQ(colorAt(vector, middle.x(), middle.y()), 0x000000u);
            }
    }
    for (const QLineF& m : marks.cropMarks)
        for (const QRect& card : cards)
            EXPECT_FALSE(QRectF(card.adjusted(-mm + 1, -mm + 1, mm - 1, mm - 1))
                             .intersects(QRectF(m.p1(), m.p2()).normalized().adjusted(-0.1, -0.1, 0.1, 0.1)));
}

TEST(StockSheet, ThePrintSelectionShowsAndTogglesTheFurtherGridsCards)
{
    itemList_t design;
    buildStockDesign(design, twoGridSheet());
    output::PrintSelection selection(output::selectionSheet(design.header(), QSize()), QString());
    selection.fitTo(QSize(400, 400));
    const std::vector<QRect> cards = selection.cardRects();
    ASSERT_EQ(cards.size(), 4u);
    // The further grid lies up and left of the first card, 50 mm apart.
    EXPECT_LT(cards[2].right(), cards[0].left());
    EXPECT_LT(cards[2].bottom(), cards[0].top());
    EXPECT_EQ(cards[3].left() - cards[2].left(), std::lround(50 / 25.4 * 96 * selection.viewScale()));
    const QSize size = selection.pictureSize();
    for (const QRect& r : cards)
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(r));

    ASSERT_TRUE(selection.toggleAt(cards[3].center()));
    EXPECT_EQ(selection.selection(), u"   x");
    EXPECT_FALSE(selection.isSelected(4));
    EXPECT_TRUE(selection.isSelected(3));
    selection.selectNone();
    EXPECT_EQ(selection.selection(), u"xxxx");
    selection.selectAll();
    EXPECT_EQ(selection.selection(), u"    ");
}

TEST(LabelGuides, OutlinesFollowTheLabelsRealShapeAndTheSafeMarginLiesInside)
{
    const auto record = [](LabelShape shape, double w, double h, double corner, double radius, double hole, double margin) {
        StockRecord r;
        r.shape = shape;
        r.widthMm = w;
        r.heightMm = h;
        r.cornerRadiusMm = corner;
        r.radiusMm = radius;
        r.holeRadiusMm = hole;
        r.safeMarginMm = margin;
        return r;
    };
    const struct {
        const char* what;
        StockRecord stock;
        std::vector<QPointF> inSafeArea;     // inside the outline and the safe area
        std::vector<QPointF> onlyInOutline;  // inside the outline, outside the safe area
        std::vector<QPointF> outside;        // outside both
    } cases[] = {
        {"rounded rectangle", record(LabelShape::Rectangle, 60, 30, 5, 0, 0, 2), {{30, 15}, {3, 15}},
         {{1, 15}, {30, 29}}, {{0.3, 0.3}, {59.7, 29.7}, {61, 15}}},
        {"circle", record(LabelShape::Round, 40, 40, 0, 20, 0, 1.5), {{20, 20}, {20, 2}}, {{20, 1}}, {{1, 1}, {39, 39}}},
        {"ellipse", record(LabelShape::Ellipse, 60, 20, 0, 0, 0, 1), {{30, 10}, {5, 10}}, {{30, 0.5}}, {{2, 2}, {58, 18}}},
        {"disc with its hole", record(LabelShape::Disc, 117, 117, 0, 58.5, 20.5, 3), {{58.5, 20}, {20, 58.5}},
         {{58.5, 1.5}, {58.5, 37}}, {{58.5, 58.5}, {58.5, 45}, {2, 2}}},
        {"disc cut to a business card", record(LabelShape::Disc, 117, 80, 0, 58.5, 11, 2), {{58.5, 20}},
         {{58.5, 1}}, {{58.5, 58.5 - 18.5}, {58.5, -5}}},
        {"margin wider than the label", record(LabelShape::Round, 10, 10, 0, 5, 0, 6), {}, {{5, 5}}, {{0.2, 0.2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const render::LabelGuides g = render::labelGuides(c.stock);
        EXPECT_TRUE(QRectF(0, 0, c.stock.widthMm, c.stock.heightMm).adjusted(-1e-5, -1e-5, 1e-5, 1e-5).contains(g.outline.boundingRect())) << g.outline.boundingRect().width() << " x " << g.outline.boundingRect().height();
        for (const QPointF& p : c.inSafeArea) {
            EXPECT_TRUE(g.outline.contains(p)) << p.x() << "," << p.y();
            EXPECT_TRUE(g.safeArea.contains(p)) << p.x() << "," << p.y();
        }
        for (const QPointF& p : c.onlyInOutline) {
            EXPECT_TRUE(g.outline.contains(p)) << p.x() << "," << p.y();
            EXPECT_FALSE(g.safeArea.contains(p)) << p.x() << "," << p.y();
        }
        for (const QPointF& p : c.outside) {
            EXPECT_FALSE(g.outline.contains(p)) << p.x() << "," << p.y();
            EXPECT_FALSE(g.safeArea.contains(p)) << p.x() << "," << p.y();
        }
    }
}

namespace {

// A4 with 2 x 3 round labels of 40 mm at (20, 20) mm, 50 mm apart, 2 mm of safe margin.
stock::StockTemplate roundSheet()
{
    stock::StockTemplate t;
    t.brand = QStringLiteral("Test");
    t.part = QStringLiteral("ROUND-40");
    t.paper = {QStringLiteral("A4"), QStringLiteral("A4"), 210 * kPt, 297 * kPt, un::kMillimeters};
    t.shape = LabelShape::Round;
    t.widthPt = t.heightPt = 40 * kPt;
    t.radiusPt = 20 * kPt;
    t.safeMarginPt = 2 * kPt;
    t.grids = {{2, 3, 20 * kPt, 20 * kPt, 50 * kPt, 50 * kPt}};
    t.categories = {QStringLiteral("label")};
    t.units = un::kMillimeters;
    return t;
}

// Whether a pixel of `color` lies within `reach` pixels of `p`.
bool colorNear(const QImage& image, QPoint p, QRgb color, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && colorAt(image, p.x() + dx, p.y() + dy) == color)
                return true;
    return false;
}

bool holdsColor(const QImage& image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colorAt(image, x, y) == color)
                return true;
    return false;
}

} // namespace

// The label's real outline is a guide wherever the sheet is shown: on the canvas (while the card
// is still the label), in every card of the print-area selection and over the preview. What is
// printed or exported never holds it.
TEST(LabelGuides, TheLabelIsShownOnTheCanvasTheSelectionAndThePreviewButNeverPrinted)
{
    itemList_t design;
    buildStockDesign(design, roundSheet());

    render::CanvasView view;
    render::PaintPipeline pipeline(design, view, kScreen96);
    pipeline.layOut(QSize(600, 500));
    const render::CanvasMapping m = pipeline.mapping();
    const auto canvasAt = [&](double xMm, double yMm) {
        return QPoint(m.offsetX + int(std::lround(xMm * 96 / 25.4 * m.scaleX)),
                      m.offsetY + int(std::lround(yMm * 96 / 25.4 * m.scaleY)));
    };
    const QRgb silver = rgbOf(pipeline.settings().guideColor);
    EXPECT_TRUE(colorNear(view.bitmap(), canvasAt(0, 20), silver)) << "the circle's leftmost point";
    EXPECT_TRUE(colorNear(view.bitmap(), canvasAt(20, 0), silver)) << "its topmost point";
    EXPECT_TRUE(colorNear(view.bitmap(), canvasAt(2, 20), silver, 2)) << "the safe area, 2 mm inside";
    EXPECT_FALSE(colorNear(view.bitmap(), canvasAt(1.5, 1.5), silver, 2)) << "the card's corner, outside the circle";

    // A card of another size is no longer the label: its outline would lie beside the card.
    design.header()->header.pageSetupValues[settings::pageValue::kCellWidth] = 45;
    pipeline.fullRepaint(false);
    EXPECT_FALSE(colorNear(view.bitmap(), canvasAt(0, 20), silver));
    design.header()->header.pageSetupValues[settings::pageValue::kCellWidth] = 40;

    output::PrintSelection selection(output::selectionSheet(design.header(), QSize()), QString());
    selection.fitTo(QSize(400, 400));
    const QImage chooser = selection.picture();
    const std::vector<QRect> cards = selection.cardRects();
    ASSERT_EQ(cards.size(), 6u);
    const QRgb guide = output::kSheetGuideColor.rgb() & 0xFFFFFF;
    for (const QRect& r : cards) {
        EXPECT_TRUE(colorNear(chooser, QPoint(r.center().x(), r.top()), guide, 2)) << "the top of the circle";
        EXPECT_EQ(colorAt(chooser, r.left(), r.top()), 0xFF0000u) << "the card's corner keeps its colour";
    }

    const output::PreviewPicture preview = output::renderPreview(design, QString(), nullptr, {}, 256, kScreen96);
    ASSERT_EQ(preview.outcome, output::PreviewPicture::Outcome::Done);
    const QImage shown = output::previewWithGuides(preview.picture, *design.header(), kScreen96);
    const double scale = preview.picture.width() / 210.0;   // the preview shows the A4 sheet
    for (const QPointF& mm : {QPointF(20, 40), QPointF(70, 90), QPointF(70, 140)})   // left ends of circles
        EXPECT_TRUE(colorNear(shown, QPoint(int(std::lround(mm.x() * scale)), int(std::lround(mm.y() * scale))), guide, 2))
            << mm.x() << "," << mm.y();
    EXPECT_FALSE(holdsColor(preview.picture, guide)) << "the picture that export saves";

    QString problem;
    const QImage exported = output::renderSheet(design, output::SheetTarget::Export, QString(), nullptr, &problem, kScreen96);
    ASSERT_FALSE(exported.isNull()) << qPrintable(problem);
    EXPECT_FALSE(holdsColor(exported, guide));
    EXPECT_FALSE(holdsColor(exported, silver));
}

} // namespace quillmark::testing
