// Cards cut from plain paper: the design's choice of crop marks and bleed in its own record, the
// marks' geometry, and both on the sheet that is printed, previewed and exported.

#include "DesignBytes.h"
#include "SheetFixtures.h"

#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/PrintMarks.h"
#include "output/SheetLayout.h"
#include "output/SheetMarks.h"
#include "output/SheetRenderer.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace quillmark::testing {
namespace {

using document::PrintMarks;
using output::SheetDevice;
using output::SheetLayout;
namespace dt = settings::designType;
namespace un = settings::units;

constexpr std::int32_t kBlue = 0xFF0000;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;

// A4 at 96 dpi, as a picture: no unprintable margin.
const SheetDevice kA4At96 = SheetDevice::picture(96, 96, 794, 1123);

bool readBytes(QByteArray bytes, itemList_t& design)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    document::ReadOptions options;
    options.metrics = kScreen96;
    return document::readDesign(buffer, design, options).ok();
}

// A8 business cards, 74 x 52 mm, 4 rows of 2 at (26, 25) mm with gaps of 10 mm: at 96 dpi cards
// of 280 x 197 pixels from (98, 94), 38 pixels apart.
void buildCards(itemList_t& design, const PrintMarks& marks)
{
    buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);
    document::setDesignPrintMarks(design, marks);
}

SheetLayout layoutOf(const itemList_t& design)
{
    return output::layoutSheet(*design.header(), kA4At96, kScreen96);
}

QRect cardRect(const SheetLayout& l, int row, int column)
{
    return QRect(l.originX, l.originY, l.cardPxW, l.cardPxH).translated(l.cardShift(row, column));
}

QRect first(const SheetLayout& l)
{
    return cardRect(l, 1, 1);
}

} // namespace

TEST(PrintMarks, OnlyADesignThatChoseMarksHasTheRecordAndItSurvivesFilesAndTheDump)
{
    itemList_t design;
    buildPresetDesign(design, dt::kBusinessCards, un::kMillimeters, 0);
    addBox(design, 10, 10, 50, 40, 1, kBlue);
    const QByteArray before = writeToBytes(design);

    EXPECT_FALSE(document::setDesignPrintMarks(design, PrintMarks{}));
    EXPECT_EQ(writeToBytes(design), before) << "choosing nothing stores nothing";

    ASSERT_TRUE(document::setDesignPrintMarks(design, PrintMarks{true, 2.5}));
    EXPECT_FALSE(document::setDesignPrintMarks(design, PrintMarks{true, 2.5})) << "the same choice changes nothing";
    const QByteArray with = writeToBytes(design);
    ASSERT_EQ(with.size(), before.size() + qsizetype(document::kBlockSize));
    EXPECT_TRUE(with.startsWith(before));
    std::int32_t payloadSize = -1;
    std::memcpy(&payloadSize, with.constData() + with.size() - qsizetype(document::kBlockSize) + 112, 4);
    EXPECT_EQ(payloadSize, 0) << "a reader that does not know the kind must find no payload to skip";

    itemList_t read;
    ASSERT_TRUE(readBytes(with, read));
    EXPECT_EQ(document::designPrintMarks(read), (PrintMarks{true, 2.5}));
    EXPECT_EQ(document::printMarksBeside(*read.header()), (PrintMarks{true, 2.5}));
    itemList_t built;
    ASSERT_EQ(document::buildDesign(document::dumpDesign(read), built), std::nullopt);
    EXPECT_EQ(document::designPrintMarks(built), (PrintMarks{true, 2.5}));

    // A bleed is kept within what the sheet can take.
    ASSERT_TRUE(document::setDesignPrintMarks(design, PrintMarks{false, 7}));
    EXPECT_EQ(document::designPrintMarks(design), (PrintMarks{false, document::kMaxBleedMm}));
    ASSERT_TRUE(document::setDesignPrintMarks(design, PrintMarks{false, 0}));
    EXPECT_EQ(writeToBytes(design), before) << "no marks and no bleed: the record goes";
}

TEST(PrintMarks, ADamagedRecordIsKeptButNotUsed)
{
    const struct { const char* what; std::size_t offset; std::vector<std::uint8_t> bytes; } cases[] = {
        {"a bleed of 6.351 mm", 121, {0xCF, 0x18, 0x00, 0x00}},
        {"a negative bleed", 121, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"version 0", 116, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildCards(design, PrintMarks{true, 1});
        QByteArray file = writeToBytes(design);
        const qsizetype at = file.size() - qsizetype(document::kBlockSize) + qsizetype(c.offset);
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            file[at + qsizetype(i)] = char(c.bytes[i]);
        itemList_t read;
        ASSERT_TRUE(readBytes(file, read));
        EXPECT_EQ(document::designPrintMarks(read), std::nullopt);
        const SheetLayout l = layoutOf(read);
        EXPECT_FALSE(l.cropMarks);
        EXPECT_FALSE(l.extendsBleed);
        EXPECT_EQ(writeToBytes(read).right(qsizetype(document::kBlockSize)).left(229),
                  file.right(qsizetype(document::kBlockSize)).left(229));
    }
}

// The bleed is what was chosen as far as the sheet allows: half a gap between cards (the
// neighbour has the other half), and the room left before the first card and after the last.
TEST(PrintMarks, TheBleedStopsAtHalfAGapAndAtTheSheetsEdge)
{
    // At 96 dpi: 2 mm is 8 pixels, 3 mm 11, a 10 mm gap 38, a 4 mm gap 15, a 1 mm margin 4.
    const struct { const char* what; const char16_t* columnGap; const char16_t* marginLeft; double bleedMm; int left, between; }
        cases[] = {
            {"2 mm in 10 mm gaps", u"10", u"26", 2, 8, 8},
            {"3 mm in 4 mm gaps: 2 mm between", u"4", u"26", 3, 11, 7},
            {"cards that touch: none between, all of it outside", u"0", u"26", 3, 11, 0},
            {"a 1 mm margin: 1 mm before the first", u"10", u"1", 3, 4, 11},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildValueDesign(design, dt::kBusinessCards, un::kMillimeters,
                         {u"210", u"297", u"74", u"52", c.marginLeft, u"25", u"0", u"0", u"4", u"2", u"10", c.columnGap});
        document::setDesignPrintMarks(design, PrintMarks{false, c.bleedMm});
        const SheetLayout l = layoutOf(design);
        EXPECT_TRUE(l.extendsBleed);
        EXPECT_EQ(l.bleedLeft, c.left);
        EXPECT_EQ(l.bleedBetweenX, c.between);
        EXPECT_EQ(l.cardPart(1, 1).left(), l.originX - c.left);
        EXPECT_EQ(l.cardPart(1, 1).right(), l.originX + l.cardPxW - 1 + c.between);
        EXPECT_EQ(l.cardPart(1, 2).left(), l.originX - c.between);
    }
}

// Only what reaches a card's edge goes on into the bleed: a background to the edge runs on to the
// bleed's end on the sheet's outer edges even where the cards touch (no white seam between them),
// a line across the edge goes on past it, and nothing that lies wholly outside or inside the card
// shows there.
TEST(PrintMarks, OnlyWhatReachesTheEdgeGoesIntoTheBleed)
{
    // Cards of 280 x 197 pixels that touch, two across and four down, from (98, 94); 3 mm of
    // bleed is 11 pixels.
    const auto build = [](itemList_t& design) {
        buildValueDesign(design, dt::kBusinessCards, un::kMillimeters,
                         {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"0", u"0"});
        document::setDesignPrintMarks(design, PrintMarks{false, 3});
    };
    itemList_t background, items;
    build(background);
    addBox(background, 0, 0, 279, 196, 1, kBlue);
    build(items);
    addLine(items, -40, 60, 40, 60, 1);                   // across the left edge
    addBox(items, -9, 120, -4, 130, 2, kBlue);            // wholly outside, where the bleed lies
    addBox(items, 20, 150, 276, 160, 3, kBlue);           // ends 3 pixels short of the right edge
    for (const bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "picture");
        const SheetLayout l = layoutOf(background);
        const QImage full = vector ? vectorSheet(background, l)
                                   : output::SheetRenderer(background, l, QString(), nullptr, kScreen96).render();
        const QRect topLeft = cardRect(l, 1, 1), bottomRight = cardRect(l, 4, 2);
        for (const QPoint p : {QPoint(topLeft.left() - 8, topLeft.center().y()), QPoint(topLeft.center().x(), topLeft.top() - 8),
                               QPoint(bottomRight.right() + 8, bottomRight.center().y()),
                               QPoint(bottomRight.center().x(), bottomRight.bottom() + 8),
                               QPoint(topLeft.right(), topLeft.center().y()), QPoint(topLeft.right() + 1, topLeft.center().y())})
            EXPECT_EQ(colorAt(full, p.x(), p.y()), rgbOf(kBlue)) << p.x() << "," << p.y();
        EXPECT_EQ(colorAt(full, topLeft.left() - 14, topLeft.center().y()), kWhite) << "past the bleed";

        const QImage sheet = vector ? vectorSheet(items, l)
                                    : output::SheetRenderer(items, l, QString(), nullptr, kScreen96).render();
        const QRect card = cardRect(l, 1, 1);
        EXPECT_NE(colorAt(sheet, card.left() - 6, card.top() + 60), kWhite) << "the line goes on";
        EXPECT_EQ(colorAt(sheet, card.left() - 14, card.top() + 60), kWhite) << "and stops at the bleed";
        EXPECT_EQ(colorAt(sheet, card.left() - 6, card.top() + 125), kWhite) << "what lies outside is nobody's";
        EXPECT_EQ(colorAt(sheet, card.left() + 278, card.top() + 155), kWhite) << "what ends inside stays inside";
        EXPECT_EQ(colorAt(sheet, card.left() + 270, card.top() + 155), rgbOf(kBlue));
    }
}

// What reaches a card's edge runs on past it by the bleed on every card, the first one too (whose
// band left and above is not blanked), and stops there; without a bleed the card ends at its edge.
TEST(PrintMarks, ABackgroundReachingTheEdgeRunsOnIntoTheBleed)
{
    for (const double bleedMm : {0.0, 2.0}) {
        SCOPED_TRACE(bleedMm);
        itemList_t design;
        buildCards(design, PrintMarks{false, bleedMm});
        addBox(design, 0, 0, 279, 196, 1, kBlue);        // the whole card, 280 x 197 pixels
        const SheetLayout l = layoutOf(design);
        const QImage picture = output::SheetRenderer(design, l, QString(), nullptr, kScreen96).render();
        ASSERT_FALSE(picture.isNull());
        const QRgb inBleed = bleedMm > 0 ? rgbOf(kBlue) : kWhite;
        for (const auto& [row, column, vector] : {std::tuple{1, 1, false}, std::tuple{1, 2, false}, std::tuple{4, 1, false},
                                                  std::tuple{4, 2, false}, std::tuple{1, 1, true}, std::tuple{4, 2, true}}) {
            SCOPED_TRACE(row * 10 + column);
            SCOPED_TRACE(vector ? "vector" : "picture");
            const QImage sheet = vector ? vectorSheet(design, l) : picture;
            const QRect card = cardRect(l, row, column);
            EXPECT_EQ(colorAt(sheet, card.center().x(), card.center().y()), rgbOf(kBlue));
            // 2 mm is 7.6 pixels: 5 pixels out lies in the bleed, 12 beyond it.
            EXPECT_EQ(colorAt(sheet, card.left() - 5, card.center().y()), inBleed) << "left";
            EXPECT_EQ(colorAt(sheet, card.right() + 5, card.center().y()), inBleed) << "right";
            EXPECT_EQ(colorAt(sheet, card.center().x(), card.top() - 5), inBleed) << "above";
            EXPECT_EQ(colorAt(sheet, card.left() - 5, card.bottom() + 5), inBleed) << "the corner";
            EXPECT_EQ(colorAt(sheet, card.left() - 12, card.center().y()), kWhite);
            EXPECT_EQ(colorAt(sheet, card.center().x(), card.bottom() + 12), kWhite);
        }
    }
}

// Marks sit on the lines of the cards' edges, outside the cards and their bleed with a
// millimetre to spare, and only where the gaps and margins leave room.
TEST(PrintMarks, CropMarksKeepClearOfTheCardsAndGoWhereThereIsRoom)
{
    const struct {
        const char* what;
        std::initializer_list<const char16_t*> values;
        double bleedMm;
        const char* selection;
        std::size_t marks;
    } cases[] = {
        // 8 edge lines across x (margin, two in the gap, margin) and 4 down x (2 margins, 3 gaps x 2).
        {"gaps of 10 mm", {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"10", u"10"}, 0, "", 64},
        // 3 mm of bleed and 1 mm of clearance on either side leave 2 mm: one mark in each gap.
        {"gaps of 10 mm and a bleed of 3 mm", {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"10", u"10"}, 3, "", 44},
        // Cards that touch: 6 edge lines across and 3 down, marks in the margins only.
        {"cards that touch", {u"210", u"297", u"74", u"52", u"31", u"18", u"0", u"0", u"5", u"2", u"0", u"0"}, 0, "", 18},
        {"gaps of 2 mm leave no room", {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"2", u"2"}, 0, "", 24},
        // The first card left out: its eight marks go, its neighbours' stay.
        {"the first card left out", {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"10", u"10"}, 0, "x", 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildValueDesign(design, dt::kBusinessCards, un::kMillimeters, c.values);
        document::setDesignPrintMarks(design, PrintMarks{true, c.bleedMm});
        const SheetLayout l = layoutOf(design);
        const output::SheetMarks marks = output::sheetMarks(l, QString::fromLatin1(c.selection));
        EXPECT_EQ(marks.cropMarks.size(), c.marks);
        EXPECT_EQ(marks.lineWidth, 1);

        std::vector<QRect> clear;
        std::vector<int> edgesX, edgesY;
        const int mm = 4;   // a millimetre at 96 dpi, rounded
        const int bleedX = l.extendsBleed ? l.bleedX : 0, bleedY = l.extendsBleed ? l.bleedY : 0;
        for (int row = 1; row <= l.cardsDown; ++row)
            for (int column = 1; column <= l.cardsAcross; ++column) {
                // Marks go by where the cards are cut: their exact edges, which touching cards share.
                const QRect card = l.cardEdges(row, column);
                // Touching the clearance is allowed, entering it is not.
                clear.push_back(card.adjusted(-bleedX - mm + 1, -bleedY - mm + 1, bleedX + mm - 1, bleedY + mm - 1));
                edgesX.push_back(card.left());
                edgesX.push_back(card.left() + card.width());
                edgesY.push_back(card.top());
                edgesY.push_back(card.top() + card.height());
            }
        for (const QLineF& m : marks.cropMarks) {
            const QRectF span = QRectF(m.p1(), m.p2()).normalized();
            SCOPED_TRACE(QStringLiteral("mark %1,%2 - %3,%4").arg(m.x1()).arg(m.y1()).arg(m.x2()).arg(m.y2()).toStdString());
            ASSERT_TRUE(span.width() == 0 || span.height() == 0);
            if (span.height() == 0)
                EXPECT_NE(std::find(edgesY.begin(), edgesY.end(), int(span.top())), edgesY.end());
            else
                EXPECT_NE(std::find(edgesX.begin(), edgesX.end(), int(span.left())), edgesX.end());
            EXPECT_GE(span.width() + span.height(), mm);
            EXPECT_LE(span.width() + span.height(), 5 * mm);
            // (QRectF::contains() takes no rectangle of no height.)
            EXPECT_TRUE(span.left() >= 0 && span.top() >= 0 && span.right() <= l.picture.width()
                        && span.bottom() <= l.picture.height());
            for (const QRect& r : clear)
                EXPECT_FALSE(QRectF(r).intersects(span.adjusted(-0.1, -0.1, 0.1, 0.1)));
        }
    }
}

// The sheet shows the marks in black over everything, and the cards are what they were.
TEST(PrintMarks, TheSheetShowsTheMarksAndTheCardsUnchanged)
{
    itemList_t plain, marked;
    buildCards(plain, PrintMarks{});
    buildCards(marked, PrintMarks{true, 0});
    for (itemList_t* d : {&plain, &marked})
        addBox(*d, 20, 20, 200, 150, 1, kBlue);
    const SheetLayout l = layoutOf(marked);
    const QImage without = output::SheetRenderer(plain, layoutOf(plain), QString(), nullptr, kScreen96).render();
    const QImage with = output::SheetRenderer(marked, l, QString(), nullptr, kScreen96).render();
    ASSERT_FALSE(with.isNull());
    for (int row = 1; row <= l.cardsDown; ++row)
        for (int column = 1; column <= l.cardsAcross; ++column) {
            const QRect card = cardRect(l, row, column);
            EXPECT_EQ(with.copy(card), without.copy(card));
        }
    // The vector PDF draws the same marks.
    const QImage vector = vectorSheet(marked, l);
    for (const QLineF& m : output::sheetMarks(l, QString()).cropMarks) {
        const QPoint middle = m.center().toPoint();
        EXPECT_EQ(colorAt(with, middle.x(), middle.y()), kBlack);
        EXPECT_EQ(colorAt(vector, middle.x(), middle.y()), kBlack);
        EXPECT_EQ(colorAt(without, middle.x(), middle.y()), kWhite);
    }
    EXPECT_EQ(colorAt(vectorSheet(plain, layoutOf(plain)), first(l).left() - 6, first(l).top()), kWhite);
    // The first card's top-left corner: a mark 1 mm left of it on its top edge, none nearer.
    EXPECT_EQ(colorAt(with, first(l).left() - 6, first(l).top()), kBlack);
    EXPECT_EQ(colorAt(with, first(l).left() - 2, first(l).top()), kWhite);

    // Bands put together are the whole picture, marks included.
    output::SheetRenderer banded(marked, l, QString(), nullptr, kScreen96);
    QImage joined(l.picture, QImage::Format_RGB32);
    for (int top = 0; top < l.picture.height(); top += 90) {
        QImage band(l.picture.width(), std::min(90, l.picture.height() - top), QImage::Format_RGB32);
        banded.renderBand(band, top);
        QPainter(&joined).drawImage(0, top, band);
    }
    EXPECT_EQ(joined, with);
}

} // namespace quillmark::testing
