/*
 * Covers the page setup pipeline outside the window. Texts are read by parseDimension and
 * parseInteger, and factory sets come from defaultPageSetup. The sets are edited with
 * setOrientation, setUnits and applyPreset, then checked by checkPageSetup and checkCardsOnPaper.
 * applyPageSetup writes them into a design header, and pageSetupFromHeader reads them back.
 * Applying also takes part in the design's undo history, new-design settings and the application's
 * remembered setups. Tests that need a design build a fresh one with Design, so no header is
 * shared between tests.
 */
#include "document/History.h"
#include "document/NewDesign.h"
#include "document/PageSetupSteps.h"
#include "document/StockRecord.h"
#include "document/itemList.h"
#include "output/NewDesignSetup.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "settings/NumberText.h"
#include "settings/TParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>

using namespace quillmark;
using namespace quillmark::settings;
using namespace quillmark::output;

namespace {

const document::ScreenMetrics kScreen{96.0, 96.0};

// Joins the value texts with the document's separator, in the form the header's wide text holds
// after an apply.
QString joinedValues(const miry_t& m)
{
    QStringList parts;
    for (const QString& v : m.values)
        parts << v;
    return parts.join(QChar(document::kTextSeparator));
}

// A new design as the program makes one before any page setup: inch defaults, no design type.
struct Design
{
    // header holds the header record that each apply below writes and each check reads.
    document::itemList_t list;
    document::itemRec_t* header = nullptr;

    Design()
    {
        document::buildNewDesign(list, 7, document::NewDesignSettings::factory(kScreen));
        header = list.header();
    }
};

} // namespace

TEST(ParseDimension, AcceptsTheNumberSyntaxOfEachUnit)
{
    const std::int32_t px = units::kPixels, mm = units::kMillimeters, in = units::kInches;
    // Inch texts take a whole part and a fraction separated by a space or a hyphen, with an
    // optional trailing inch mark. A comma reads as a decimal point in every unit. "8--1/2" is 8.5
    // but a leading "--1/2" is refused, and "1 2/3" is 5/3.
    const struct { const char16_t* text; std::int32_t units; std::optional<double> value; } cases[] = {
        {u"8-1/2", in, 8.5}, {u"8 1/2\"", in, 8.5}, {u"8.5", in, 8.5}, {u"1/2", in, 0.5},
        {u"8,5", px, 8.5}, {u"8,5", mm, 8.5}, {u"8,5", in, 8.5}, {u"1 2/3", in, 5.0 / 3},
        {u"-8 1/2", in, -8.5}, {u"-1/4", in, -0.25}, {u"8--1/2", in, 8.5}, {u"8 1/2 \"", in, 8.5},
        {u"1,5\"", in, 1.5}, {u"8 ", in, 8}, {u"8-", in, 8},
        // Blanks alone are an empty value, which is 0.
        {u"", mm, 0}, {u"   ", in, 0}, {u" 12 ", mm, 12}, {u".5", mm, 0.5}, {u"5.", mm, 5},
        {u"-3", px, -3}, {u"1e3", mm, 1000},
        // Invalid: fractions outside inches, zero parts, stray words, a lone inch mark.
        {u"8 1/2", mm, std::nullopt}, {u"1/2", mm, std::nullopt}, {u"8.5\"", mm, std::nullopt},
        {u"3 1/0", in, std::nullopt}, {u"1/0", in, std::nullopt}, {u"0/4", in, std::nullopt},
        {u"a 1/2", in, std::nullopt}, {u"\"", in, std::nullopt}, {u"--1/2", in, std::nullopt},
        {u"3/4/5", in, std::nullopt}, {u"1/2\"\"", in, std::nullopt}, {u"8,5,1", mm, std::nullopt},
        {u"2147483648 1/2", in, std::nullopt}, {u"inf", mm, std::nullopt}, {u"nan", in, std::nullopt},
        {u"0x10", mm, std::nullopt}, {u"1e999", mm, std::nullopt}, {u"1 2", in, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " in unit " + std::to_string(c.units));
        const std::optional<double> v = parseDimension(text, c.units);
        // ASSERT ends the case on a presence mismatch, before either optional is dereferenced.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
}

TEST(ParseDimension, CountsAreWholeNumbersOnly)
{
    EXPECT_EQ(parseInteger(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(parseInteger(QStringLiteral("-2")), -2);
    // Decimals, fractions, two numbers, words and values beyond the 32-bit range all fail. An
    // empty text fails too, unlike parseDimension, where empty reads as 0.
    for (const char* bad : {"", "3.0", "1/2", "3 1", "x", "99999999999"})
        EXPECT_FALSE(parseInteger(QString::fromLatin1(bad))) << bad;
}

TEST(FactoryPageSetups, HoldTheTableValuesInTheChosenUnit)
{
    const pageset_t gc = defaultPageSetup(designType::kGreetingCards, units::kMillimeters);
    EXPECT_EQ(gc.orientation, orientation::kPortrait);
    EXPECT_EQ(gc.units, units::kMillimeters);
    // All fourteen texts of the millimetre set in pageValue order; the last two are empty.
    EXPECT_EQ(joinedValues(gc.forUnit(units::kMillimeters)).split(QChar(0x07EC)),
              QStringList({"210", "297", "105", "148", "0", "0", "0", "0", "2", "2", "0", "0", "", ""}));
    EXPECT_EQ(gc.forUnit(units::kMillimeters).columnFold, 1);
    // The inch set of the same type keeps its own texts, written with inch fractions.
    EXPECT_EQ(gc.forUnit(units::kInches).values[pageValue::kCellHeight], "5 1/2");

    const pageset_t tent = defaultPageSetup(designType::kTentCards, units::kInches);
    EXPECT_EQ(tent.forUnit(units::kInches).values[pageValue::kMarginLeft], "");
    EXPECT_EQ(tent.forUnit(units::kInches).values[pageValue::kMarginTop], "1/2");
    EXPECT_EQ(tent.forUnit(units::kInches).rowFold, 1);
    EXPECT_EQ(defaultPageSetup(designType::kLabels, 3).forUnit(units::kInches).presetIndex, 6);

    // Every type has the same pixel set; Digital Images start there, in landscape.
    for (std::int32_t t = 1; t <= designType::kCount; ++t) {
        const pageset_t p = defaultPageSetup(t, units::kInches);
        const miry_t& px = p.forUnit(units::kPixels);
        EXPECT_EQ(px.presetIndex, 0);
        EXPECT_EQ(px.values[0], "350");
        EXPECT_EQ(px.values[1], "250");
        EXPECT_EQ(p.units, t == designType::kDigitalImages ? units::kPixels : units::kInches);
        EXPECT_EQ(p.orientation, t == designType::kDigitalImages ? orientation::kLandscape : orientation::kPortrait);
    }
    for (std::int32_t t : {6, 7, 8, 9}) {
        const pageset_t p = defaultPageSetup(t, 3);   // kept alive for the loop below
        for (std::int32_t u : {units::kMillimeters, units::kInches}) {
            for (const QString& v : p.forUnit(u).values)
                EXPECT_TRUE(v.isEmpty());
        }
    }
}

TEST(FactoryPageSetups, NameThePresetTheirValuesAre)
{
    // The factory table and the preset table are written separately; each factory set must be
    // the preset it says it is.
    for (std::int32_t t = 1; t <= designType::kCount; ++t) {
        for (std::int32_t u : {units::kMillimeters, units::kInches}) {
            pageset_t p = defaultPageSetup(t, u);
            const std::int32_t stored = p.current().presetIndex;
            // A negative stored preset names no preset, so there is nothing to compare.
            if (stored < 0)
                continue;
            SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(u));
            // matchPreset works out from the values alone which preset they equal; it must agree
            // with the index the factory table stored.
            EXPECT_EQ(matchPreset(p, t), stored);
        }
    }
}

TEST(PageSetupEdits, OrientationSwapsPairsAndFoldsOfTheCurrentUnitOnce)
{
    pageset_t p = defaultPageSetup(designType::kGreetingCards, units::kMillimeters);
    const pageset_t before = p;
    // true asks for portrait, which the set already is.
    setOrientation(p, true);
    EXPECT_EQ(p, before);                                    // already portrait

    setOrientation(p, false);
    // A swap happens only when the orientation changes, so the second landscape request does
    // nothing.
    setOrientation(p, false);                                // twice swaps once
    const miry_t& mm = p.forUnit(units::kMillimeters);
    EXPECT_EQ(p.orientation, orientation::kLandscape);
    // Paper 210 × 297 becomes 297 × 210 and the 105 × 148 cells become 148 × 105. The column fold
    // turns into a row fold.
    EXPECT_EQ(mm.values[pageValue::kPaperWidth], "297");
    EXPECT_EQ(mm.values[pageValue::kCellWidth], "148");
    EXPECT_EQ(mm.rowFold, 1);
    EXPECT_EQ(mm.columnFold, 0);
    EXPECT_EQ(p.forUnit(units::kInches), before.forUnit(units::kInches));   // other units untouched

    // Returning to portrait restores the whole set, so the swap round-trips exactly.
    setOrientation(p, true);
    EXPECT_EQ(p, before);
}

TEST(PageSetupEdits, SwitchingUnitsConvertsNothing)
{
    pageset_t p = defaultPageSetup(designType::kBusinessCards, units::kMillimeters);
    // 80 mm is not the factory width, so finding it again proves the millimetre set was kept and
    // not converted.
    p.current().values[pageValue::kCellWidth] = QStringLiteral("80");
    const pageset_t before = p;
    setUnits(p, units::kInches);
    // The inch set shows its own factory text, not 80 mm turned into inches.
    EXPECT_EQ(p.current().values[pageValue::kCellWidth], "3 1/2");
    setUnits(p, 0);                                          // not a unit: ignored
    setUnits(p, units::kMillimeters);
    EXPECT_EQ(p, before);
}

TEST(ApplyPageSetup, StoresValuesCardAreaAndUnitInTheHeader)
{
    Design d;
    const TParams params(kScreen);
    const pageset_t gc = defaultPageSetup(designType::kGreetingCards, units::kMillimeters);
    // The true flag applies quietly, which leaves modified clear, as the last check confirms.
    ASSERT_TRUE(applyPageSetup(d.list, gc, designType::kGreetingCards, true, pageSetupContext(params)));

    const document::headerBlock_t& h = d.header->header;
    EXPECT_EQ(h.pageSetupType, designType::kGreetingCards);
    EXPECT_EQ(h.orientation, orientation::kPortrait);
    EXPECT_EQ(h.presetIndex, 0);
    // The header keeps parsed numbers, with empty margins and gaps stored as 0.
    const double expected[12] = {210, 297, 105, 148, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(h.pageSetupValues[i], expected[i]) << i;
    EXPECT_EQ(h.rows, 2);
    EXPECT_EQ(h.columns, 2);
    EXPECT_EQ(h.columnFold, 1);
    EXPECT_EQ(h.rowFold, 0);
    EXPECT_EQ(h.cardWidth, 210);                             // two 105 mm cells side by side
    EXPECT_EQ(h.cardHeight, 148);
    // The wide text keeps the typed texts themselves, so text that does not parse survives there.
    EXPECT_EQ(QString::fromStdU16String(d.header->wideText), joinedValues(gc.current()));

    // From inches to millimetres: the origin keeps its place, the grid takes the mm density.
    EXPECT_EQ(h.unitsMode, units::kMillimeters);
    // At 96 pixels per inch a millimetre is 96 / 25.4 ≈ 3.78 pixels, and the 0.2-inch origin
    // becomes 5.08 mm.
    EXPECT_DOUBLE_EQ(h.scaleX, 96 / 25.4);
    EXPECT_NEAR(h.originX, 0.2 * 25.4, 1e-12);
    EXPECT_NEAR(h.originY, 0.2 * 25.4, 1e-12);
    EXPECT_EQ(h.gridStepX, 10);
    EXPECT_EQ(h.gridStepY, 10);
    EXPECT_EQ(h.modified, 0);                                // quiet
}

TEST(ApplyPageSetup, BadTextsKeepTheOldNumbersAndLoudApplyMarksModified)
{
    Design d;
    const PageSetupContext context = pageSetupContext(TParams(kScreen));
    pageset_t p = defaultPageSetup(designType::kPostcards, units::kInches);
    ASSERT_TRUE(applyPageSetup(*d.header, p, designType::kPostcards, true, context));
    const document::headerBlock_t& h = d.header->header;
    EXPECT_EQ(h.cardWidth, 6);
    EXPECT_EQ(h.pageSetupValues[4], 1.25);
    EXPECT_EQ(h.pageSetupValues[9], 0);                      // empty column gap is 0

    miry_t& m = p.current();
    // Three edits: a zero denominator in the width, an empty row count, and a valid new column
    // count.
    m.values[pageValue::kCellWidth] = QStringLiteral("6 1/0");
    m.values[pageValue::kRows] = QString();
    m.values[pageValue::kColumns] = QStringLiteral("3");
    // false applies loudly, which sets modified.
    ASSERT_TRUE(applyPageSetup(*d.header, p, designType::kPostcards, false, context));
    EXPECT_EQ(h.pageSetupValues[2], 6);                      // the last valid width
    EXPECT_EQ(h.cardWidth, 6);
    EXPECT_EQ(h.rows, 2);                                    // an empty count keeps the old one
    EXPECT_EQ(h.columns, 3);
    EXPECT_TRUE(QString::fromStdU16String(d.header->wideText).contains(u"6 1/0"));
    EXPECT_EQ(h.modified, 1);
    // A 6-inch card at 96 pixels per inch is 576 pixels wide.
    EXPECT_EQ(h.width, 6 * 96);                              // card rectangle recomputed
}

TEST(ApplyPageSetup, SheetTypesTakeThePaperAndFoldsDoubleTheCard)
{
    const PageSetupContext context = pageSetupContext(TParams(kScreen));
    // The last two cases start in pixels, where every type's set is 350 × 250.
    const struct { std::int32_t type; std::int32_t units; double width, height; } cases[] = {
        {designType::kIllustrations, units::kInches, 8.5, 11},
        {designType::kBrochures, units::kMillimeters, 210, 297},     // the sheet, not a panel
        {designType::kTentCards, units::kMillimeters, 190, 138},     // row fold
        {designType::kBusinessCards, units::kMillimeters, 74, 52},
        {designType::kDigitalImages, units::kPixels, 350, 250},
        {designType::kDvdCaseInserts, units::kPixels, 350, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Design d;
        pageset_t p = defaultPageSetup(c.type, c.units);
        // setUnits makes the case's unit set the current one before the apply.
        setUnits(p, c.units);
        ASSERT_TRUE(applyPageSetup(d.list, p, c.type, true, context));
        EXPECT_DOUBLE_EQ(d.header->header.cardWidth, c.width);
        EXPECT_DOUBLE_EQ(d.header->header.cardHeight, c.height);
        EXPECT_EQ(d.header->header.unitsMode, c.units);
    }
}

TEST(ApplyPageSetup, RefusesWithoutHeaderUnitOrDesignType)
{
    const PageSetupContext context = pageSetupContext(TParams(kScreen));
    document::itemList_t empty;
    pageset_t p = defaultPageSetup(designType::kLabels, units::kMillimeters);
    // An empty item list has no header, so nothing can be applied.
    EXPECT_FALSE(applyPageSetup(empty, p, designType::kLabels, false, context));

    Design d;
    // A raw copy of the header block; comparing it after the refusals shows none of them wrote
    // anything.
    const std::vector<std::uint8_t> before(d.header->block, d.header->block + document::kBlockSize);
    // Type 0 and type 12 are refused, and after them unit code 4.
    EXPECT_FALSE(applyPageSetup(d.list, p, 0, false, context));
    EXPECT_FALSE(applyPageSetup(d.list, p, 12, false, context));
    p.units = 4;
    EXPECT_FALSE(applyPageSetup(d.list, p, designType::kLabels, false, context));
    EXPECT_EQ(std::vector<std::uint8_t>(d.header->block, d.header->block + document::kBlockSize), before);
}

TEST(CheckPageSetup, EveryFactorySetupAndPresetCanBeApplied)
{
    for (std::int32_t t : offeredDesignTypes())
        for (std::int32_t u : {units::kMillimeters, units::kInches}) {
            pageset_t p = defaultPageSetup(t, u);
            p.units = u;
            if (t == designType::kDigitalImages)
                continue;   // its millimetre and inch sets are empty, so there is no paper yet
            // The trace key packs type and unit, so type 5 in unit 2 reads 52.
            SCOPED_TRACE(t * 10 + u);
            EXPECT_FALSE(checkPageSetup(p, t));
            EXPECT_FALSE(checkCardsOnPaper(p, t));
            // Every preset listed for the type and unit is applied in turn and must pass both
            // checks.
            for (int preset = 0; preset < presetCaptions(t, u).size(); ++preset) {
                SCOPED_TRACE(preset);
                ASSERT_TRUE(applyPreset(p, t, u, preset));
                const auto problem = checkPageSetup(p, t);
                // gtest streams the message only when the expectation fails, which is exactly when
                // a problem is present.
                EXPECT_FALSE(problem) << problem->message.toStdString();
                const auto offPaper = checkCardsOnPaper(p, t);
                EXPECT_FALSE(offPaper) << offPaper->message.toStdString();
            }
        }
    pageset_t pixels = defaultPageSetup(designType::kDigitalImages, units::kMillimeters);
    // For Digital Images the default, already in pixels, passes.
    EXPECT_FALSE(checkPageSetup(pixels, designType::kDigitalImages));
}

TEST(CheckPageSetup, ValuesALayoutCannotUseNameTheirBox)
{
    // Each case writes one text. The problem must name that box by its index, and its message must
    // contain the expected wording with the allowed range.
    const struct { std::int32_t type, units; int index; const char* text; const char* says; } cases[] = {
        {designType::kBusinessCards, units::kMillimeters, pageValue::kCellWidth, "-50",
         "\"Card width\" must be a number above 0 and at most 5080 millimeters, not \"-50\"."},
        {designType::kLabels, units::kMillimeters, pageValue::kCellHeight, "0", "\"Label height\" must be a number above 0"},
        {designType::kBusinessCards, units::kMillimeters, pageValue::kRows, "0",
         "\"Rows\" must be a whole number from 1 to 100, not \"0\"."},
        {designType::kBusinessCards, units::kMillimeters, pageValue::kColumns, "1000", "\"Columns\" must be a whole number"},
        {designType::kPostcards, units::kInches, pageValue::kRows, "", "\"Rows\" must be a whole number from 1 to 100; the box is empty."},
        {designType::kPostcards, units::kInches, pageValue::kColumns, "2.5", "\"Columns\" must be a whole number"},
        {designType::kIllustrations, units::kInches, pageValue::kPaperWidth, "", "\"Paper width\" must be a number above 0 and at most 200 inches"},
        {designType::kIllustrations, units::kInches, pageValue::kPaperHeight, "201", "at most 200 inches"},
        {designType::kIllustrations, units::kMillimeters, pageValue::kMarginLeft, "-1", "\"Left margin\" must be a number from 0 to 5080"},
        {designType::kBrochures, units::kInches, pageValue::kMarginBottom, "1 1/0", "\"Bottom margin\""},
        {designType::kGreetingCards, units::kMillimeters, pageValue::kColumnGap, "8 1/2", "\"Column gap\""},
        {designType::kDigitalImages, units::kPixels, pageValue::kPaperWidth, "40000", "\"Image width\" must be a number above 0 and at most 32767 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Built in millimetres with the unit then overwritten, so current() is the set of the
        // case's unit.
        pageset_t p = defaultPageSetup(c.type, units::kMillimeters);
        p.units = c.units;
        if (c.type == designType::kDigitalImages)
            p.forUnit(units::kPixels).values[pageValue::kPaperHeight] = QStringLiteral("200");
        p.current().values[c.index] = QString::fromLatin1(c.text);
        const auto problem = checkPageSetup(p, c.type);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->index, c.index);
        EXPECT_TRUE(problem->message.contains(QString::fromLatin1(c.says))) << problem->message.toStdString();
    }

    // A box the form does not show is not checked: the sheet families do without rows, and a
    // card has no right margin.
    pageset_t illustration = defaultPageSetup(designType::kIllustrations, units::kMillimeters);
    illustration.current().values[pageValue::kRows] = QStringLiteral("-3");
    EXPECT_FALSE(checkPageSetup(illustration, designType::kIllustrations));
    pageset_t cards = defaultPageSetup(designType::kBusinessCards, units::kMillimeters);
    cards.current().values[pageValue::kMarginRight] = QStringLiteral("abc");
    EXPECT_FALSE(checkPageSetup(cards, designType::kBusinessCards));
    pageset_t brochure = defaultPageSetup(designType::kBrochures, units::kMillimeters);
    brochure.current().values[pageValue::kRows] = QString();
    EXPECT_FALSE(checkPageSetup(brochure, designType::kBrochures));
}

// Cards that do not fit on the paper are refused with the box to change and what fits; a stock
// sheet whose labels overhang an edge keeps the maker's numbers while its card is the label.
TEST(CheckPageSetup, CardsThatDoNotFitOnThePaperNameTheBoxToChange)
{
    // Each case lists text overrides, the box the problem must name or nullopt when the cards must
    // fit, and part of the expected message.
    const struct {
        const char* what;
        std::int32_t type, units;
        std::vector<std::pair<int, const char*>> values;   // over the factory set of the type
        std::optional<int> index;
        const char* says;
    } cases[] = {
        {"a 300 mm card on Letter paper", designType::kPostcards, units::kMillimeters,
         {{pageValue::kPaperWidth, "216"}, {pageValue::kPaperHeight, "279"}, {pageValue::kCellWidth, "300"}, {pageValue::kRows, "1"}},
         pageValue::kCellWidth,
         "The cards do not fit on the paper, which is 216 millimeters wide: a card is 300 millimeters wide. Change the \"Card width\"."},
        {"folded cells twice the paper", designType::kGreetingCards, units::kInches, {{pageValue::kCellWidth, "5"}},
         pageValue::kCellWidth, "a card is 10 inches wide, two cells folded. Change the \"Card width\"."},
        {"a margin that pushes the card off", designType::kLabels, units::kMillimeters, {{pageValue::kMarginTop, "285"}},
         pageValue::kMarginTop, "which is 297 millimeters high: a card 18 millimeters high does not fit after the \"Top margin\" of 285 millimeters. Change the \"Top margin\"."},
        {"one column too many", designType::kBusinessCards, units::kMillimeters, {{pageValue::kColumns, "3"}},
         pageValue::kColumns, "which is 210 millimeters wide: 3 columns need 253 millimeters; 2 fit. Change the \"Columns\"."},
        {"rows counted in folded cells", designType::kTentCards, units::kInches, {{pageValue::kRows, "6"}},
         pageValue::kRows, "6 rows need 15.5 inches; 4 fit. Change the \"Rows\"."},
        {"a gap that takes the last row off", designType::kLabels, units::kMillimeters, {{pageValue::kRowGap, "1"}},
         pageValue::kRows, "16 rows need 308 millimeters; 15 fit."},
        {"the paper's edge to a tenth of a millimetre", designType::kLabels, units::kMillimeters, {{pageValue::kMarginLeft, "25.05"}},
         std::nullopt, ""},
        {"a picture in pixels", designType::kBusinessCards, units::kPixels, {{pageValue::kCellWidth, "9000"}}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pageset_t p = defaultPageSetup(c.type, c.units);
        p.units = c.units;
        for (const auto& [index, text] : c.values)
            p.current().values[index] = QString::fromLatin1(text);
        // Every override must read, so any refusal that follows comes from checkCardsOnPaper
        // alone.
        ASSERT_FALSE(checkPageSetup(p, c.type)) << "every value reads";
        const auto problem = checkCardsOnPaper(p, c.type);
        ASSERT_EQ(problem.has_value(), c.index.has_value()) << (problem ? problem->message.toStdString() : "");
        if (!problem)
            continue;
        EXPECT_EQ(problem->index, *c.index);
        EXPECT_TRUE(problem->message.contains(QString::fromLatin1(c.says))) << problem->message.toStdString();
    }

    // A maker's sheet whose last column overhangs the paper by 0.6 mm (Herma 4464).
    pageset_t herma = defaultPageSetup(designType::kLabels, units::kMillimeters);
    herma.units = units::kMillimeters;
    // The twelve texts of the sheet, in pageValue order.
    const char* values[] = {"210", "297", "70", "37", "0.4", "0", "0", "0", "8", "3", "0", "0.2"};
    for (int i = 0; i < 12; ++i)
        herma.current().values[i] = QString::fromLatin1(values[i]);
    document::StockRecord stock;
    // The stock's size matches the typed card, which lets its layout stand in for the typed one.
    stock.widthMm = 70;
    stock.heightMm = 37;
    stock.firstLayout = {3, 8, 0.4, 0, 70.2, 37};
    EXPECT_TRUE(checkCardsOnPaper(herma, designType::kLabels)) << "typed, the cards do not fit";
    // Passed the stock, the same values are accepted.
    EXPECT_FALSE(checkCardsOnPaper(herma, designType::kLabels, stock)) << "as the maker sells it";
    herma.current().values[pageValue::kColumns] = QStringLiteral("4");
    // A fourth column goes past what the stock describes and is refused again.
    EXPECT_TRUE(checkCardsOnPaper(herma, designType::kLabels, stock)) << "but no further";
    herma.current().values[pageValue::kColumns] = QStringLiteral("3");
    herma.current().values[pageValue::kCellWidth] = QStringLiteral("70.5");
    EXPECT_TRUE(checkCardsOnPaper(herma, designType::kLabels, stock)) << "another card is no longer the stock";
}

// An applied page setup is one step of the design's history: undo gives back the unit, the card,
// the page values and texts and the stock the design was made for, redo the new ones; a gridline
// moved afterwards is a step of its own that leaves the page alone. Applying what the design
// has already is no step.
TEST(ApplyPageSetup, IsOneStepOfTheHistory)
{
    Design d;
    const TParams params(kScreen);
    ASSERT_TRUE(applyPageSetup(d.list, defaultPageSetup(designType::kBusinessCards, units::kInches), designType::kBusinessCards,
                               false, pageSetupContext(params)));
    document::StockRecord stock;
    stock.brand = QStringLiteral("Test");
    stock.part = QStringLiteral("CARDS");
    stock.widthMm = 88.9;
    stock.heightMm = 50.8;
    ASSERT_TRUE(document::setDesignStock(d.list, stock));
    document::clearHistory(d.list);
    // The state after clearing the history is the page that undo must come back to.
    const document::PageSetupState first = *document::pageSetupState(d.list);
    const auto pageOf = [&] { return *document::pageSetupState(d.list); };
    const auto cardRect = [&] { return std::tuple(d.header->header.x1, d.header->header.y2, d.header->header.width); };
    const auto firstRect = cardRect();

    pageset_t labels = defaultPageSetup(designType::kLabels, units::kMillimeters);
    labels.units = units::kMillimeters;
    // This overload takes one more argument, here std::nullopt, before the quiet flag.
    ASSERT_TRUE(applyPageSetup(d.list, labels, designType::kLabels, std::nullopt, false, pageSetupContext(params)));
    // recordPageSetupChange compares the design with the earlier state it is given. A non-zero
    // step means a history step was made; zero means nothing differed.
    ASSERT_NE(document::recordPageSetupChange(d.list, first).step, 0);
    const document::PageSetupState second = pageOf();
    EXPECT_FALSE(second.samePage(first));
    EXPECT_FALSE(second.stock) << "a quick-select page is no stock";
    EXPECT_EQ(d.header->header.unitsMode, units::kMillimeters);
    EXPECT_EQ(document::recordPageSetupChange(d.list, second).step, 0) << "nothing changed";

    // Undo brings back the business-card page in inches, its stock and its card rectangle; redo
    // brings back the labels page.
    const document::HistoryResult undone = document::undo(d.list);
    EXPECT_TRUE(undone.pageChanged);
    EXPECT_TRUE(pageOf().samePage(first));
    EXPECT_EQ(document::designStock(d.list), stock);
    EXPECT_EQ(d.header->header.unitsMode, units::kInches);
    EXPECT_EQ(d.header->header.pageSetupType, designType::kBusinessCards);
    EXPECT_EQ(cardRect(), firstRect);
    EXPECT_TRUE(document::redo(d.list).pageChanged);
    EXPECT_TRUE(pageOf().samePage(second));

    // A gridline edit after the page setup: its undo leaves the page as it is.
    const document::ChangeResult gridEdit = document::beginGridChange(d.list);
    ASSERT_NE(gridEdit.step, 0);
    gridEdit.replaced.front().copy->gridlinesX.clear();
    const document::HistoryResult gridUndone = document::undo(d.list);
    EXPECT_FALSE(gridUndone.pageChanged);
    EXPECT_TRUE(pageOf().samePage(second));
    // The next undo passes the grid step and reaches the page setup step.
    EXPECT_TRUE(document::undo(d.list).pageChanged);
    EXPECT_TRUE(pageOf().samePage(first));
}

TEST(ApplyPageSetup, ReadsBackFromTheHeader)
{
    Design d;
    pageset_t p = defaultPageSetup(designType::kLabels, units::kInches);
    // Landscape and a spare text must both come back from the header.
    setOrientation(p, false);
    p.current().values[pageValue::kSpare13] = QStringLiteral("kept");
    ASSERT_TRUE(applyPageSetup(d.list, p, designType::kLabels, true, pageSetupContext(TParams(kScreen))));

    pageset_t back = defaultPageSetup(designType::kLabels, units::kMillimeters);
    // pageSetupFromHeader returns the stored type and overwrites the set's unit, orientation and
    // current values.
    EXPECT_EQ(pageSetupFromHeader(*d.header, back), designType::kLabels);
    EXPECT_EQ(back.units, units::kInches);
    EXPECT_EQ(back.orientation, orientation::kLandscape);
    EXPECT_EQ(back.current(), p.current());

    Design none;                                             // no design type chosen yet
    pageset_t untouched = defaultPageSetup(designType::kLabels, units::kMillimeters);
    // A header with no type returns 0 and leaves the set as it was.
    EXPECT_EQ(pageSetupFromHeader(*none.header, untouched), 0);
    EXPECT_EQ(untouched, defaultPageSetup(designType::kLabels, units::kMillimeters));
}

TEST(CellRect, PlacesCellsWithAndWithoutFolds)
{
    PageLayout l;
    l.marginLeft = 10;
    l.marginTop = 20;
    l.cellWidth = 50;
    l.cellHeight = 30;
    l.columnGap = 5;
    l.rowGap = 7;
    // Worked positions with margins 10/20, cells 50 × 30 and gaps 5/7. Without folds, column 3 is
    // 10 + 2 × 55 = 120 and row 2 is 20 + 30 + 7 = 57. With a column fold the columns start at 10,
    // 60, 115 and 165. With a row fold the rows start at 20, 50, 87 and 117.
    const struct { bool rowFold, columnFold; int row, column; double x, y; } cases[] = {
        {false, false, 1, 1, 10, 20},  {false, false, 1, 2, 65, 20},   {false, false, 2, 3, 120, 57},
        // A column fold: cells 1 and 2 touch, the gap comes before 3, between cards.
        {false, true, 1, 2, 60, 20},   {false, true, 1, 3, 115, 20},   {false, true, 1, 4, 165, 20},
        {true, false, 2, 1, 10, 50},   {true, false, 3, 1, 10, 87},    {true, true, 4, 4, 165, 117},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        l.rowFold = c.rowFold;
        l.columnFold = c.columnFold;
        EXPECT_EQ(cellRect(l, c.row, c.column), (CellRect{c.x, c.y, 50, 30}));
    }
}

TEST(CellRect, TypedValuesReadLikeTheSample)
{
    miry_t m;
    m.values[pageValue::kMarginLeft] = QStringLiteral("1/2");
    m.values[pageValue::kMarginTop] = QStringLiteral("abc");
    m.values[pageValue::kCellWidth] = QStringLiteral("2");
    m.values[pageValue::kRows] = QStringLiteral("-3");
    m.values[pageValue::kColumns] = QStringLiteral("0");
    // Unreadable text reads as 0, a negative count as its size, and a zero count as 1.
    const PageLayout l = layoutFromValues(m, units::kInches);
    EXPECT_EQ(l.marginLeft, 0.5);
    EXPECT_EQ(l.marginTop, 0);
    EXPECT_EQ(l.rows, 3);
    EXPECT_EQ(l.columns, 1);
    // Column 2 starts at 0.5 + 2 = 2.5 inches, since the empty column gap reads as 0.
    EXPECT_EQ(cellRect(l, 1, 2).x, 2.5);
}

TEST(NewDesignFromSettings, TakesUnitGridSwitchesAndRememberedPageSetup)
{
    TParams params(kScreen);
    params.setApplicationUnits(units::kMillimeters);
    params.defaults.angles = angleUnits::kRadians;
    // Horizontal snap and vertical gridlines should set the third and fourth header flags.
    params.defaults.grid = gridBit::kHorizontalSnap | gridBit::kVerticalGridlines;
    params.lgtdir = 2;
    document::itemList_t list;
    document::buildNewDesign(list, 11, newDesignSettings(params));

    const document::headerBlock_t& h = list.header()->header;
    // The header lists horizontal gridlines, anchors, snap, then the vertical three.
    const std::uint8_t flags[6] = {0, 0, 1, 1, 0, 0};
    EXPECT_TRUE(std::equal(flags, flags + 6, h.gridFlags));
    EXPECT_EQ(h.angleSetting, angleUnits::kRadians);
    EXPECT_EQ(h.lightDirection, 2);
    EXPECT_EQ(h.unitsMode, units::kMillimeters);
    // The default remembered type gives a 210 × 148 card: two 105 mm cells side by side.
    EXPECT_EQ(h.pageSetupType, designType::kGreetingCards);  // remembered type by default
    EXPECT_EQ(h.cardWidth, 210);
    EXPECT_EQ(h.cardHeight, 148);
    EXPECT_EQ(h.originX, 10);                                // the mm default canvas
    EXPECT_EQ(h.gridStepX, 10);
    EXPECT_EQ(h.modified, 0);
    EXPECT_FALSE(list.header()->wideText.empty());
    // 210 mm at 96 / 25.4 pixels per millimetre is 793.7, rounded to 794.
    EXPECT_EQ(h.width, document::roundToInt(210 * 96 / 25.4));
}

TEST(NewDesignFromSettings, RememberedTypeInAnotherUnitConvertsTheOrigin)
{
    TParams params(kScreen);                                 // inches
    // Labels are remembered in millimetres while the application uses inches, so the design takes
    // millimetres and converts the origin.
    params.pspage = designType::kLabels;
    params.pageSetups.entry(designType::kLabels).units = units::kMillimeters;
    document::itemList_t list;
    document::buildNewDesign(list, 11, newDesignSettings(params));
    const document::headerBlock_t& h = list.header()->header;
    EXPECT_EQ(h.unitsMode, units::kMillimeters);
    EXPECT_NEAR(h.originX, 0.2 * 25.4, 1e-12);
    EXPECT_EQ(h.gridStepX, 10);
    EXPECT_EQ(h.cardWidth, 37);
    EXPECT_EQ(h.rows, 16);

    // With no remembered type the design keeps the inch default paper, 8.5 wide.
    params.pspage = 0;                                       // none remembered: no page setup
    document::itemList_t plain;
    document::buildNewDesign(plain, 12, newDesignSettings(params));
    EXPECT_EQ(plain.header()->header.pageSetupType, 0);
    EXPECT_EQ(plain.header()->header.cardWidth, 8.5);
}

TEST(ConfirmPageSetup, WithoutDesignUpdatesTheApplicationSetups)
{
    TParams params(kScreen);
    pagesetArr_t edited = params.pageSetups;
    pageset_t& postcards = edited.entry(designType::kPostcards);
    setUnits(postcards, units::kMillimeters);
    postcards.current().values[pageValue::kPaperWidth] = QStringLiteral("148");
    // Confirming copies the edited setups, remembers the type, and moves the defaults to that
    // type's unit and paper.
    confirmApplicationPageSetup(params, edited, designType::kPostcards);
    EXPECT_EQ(params.pspage, designType::kPostcards);
    EXPECT_EQ(params.pageSetups, edited);
    EXPECT_EQ(params.defaults.units, units::kMillimeters);
    EXPECT_DOUBLE_EQ(params.defaults.scaleX, 96 / 25.4);
    // The canvas takes the typed width 148 as text; its height value stays 297.
    EXPECT_EQ(params.defaults.forUnit(units::kMillimeters).canvas.text[2], "148");
    EXPECT_EQ(params.defaults.forUnit(units::kMillimeters).canvas.value[3], 297);

    // A paper size that does not parse leaves the unit and canvas alone.
    edited.entry(designType::kLabels).current().values[pageValue::kPaperHeight] = QStringLiteral("x");
    setUnits(edited.entry(designType::kLabels), units::kInches);
    confirmApplicationPageSetup(params, edited, designType::kLabels);
    EXPECT_EQ(params.pspage, designType::kLabels);
    EXPECT_EQ(params.defaults.units, units::kMillimeters);
}

TEST(DesignTypes, ListOrderLabelsAndFamilies)
{
    // The list order is not numeric: 10 follows 1, 11 follows 4, and 6 to 8 are not offered.
    EXPECT_EQ(offeredDesignTypes(), (std::vector<std::int32_t>{1, 10, 2, 3, 4, 11, 5, 9}));
    EXPECT_EQ(designTypeName(designType::kTentCards), "Tent Cards");
    // Type 7 and the out-of-range -3 both fall in the Sheet family.
    EXPECT_EQ(designFamily(7), DesignFamily::Sheet);
    EXPECT_EQ(designFamily(-3), DesignFamily::Sheet);
    // Type, unit code, box index and expected label; an empty label means the box is not shown for
    // that type and unit.
    const struct { std::int32_t type, units; int index; const char* label; } cases[] = {
        {5, 2, 2, "Label width"},     {3, 2, 2, "Card width"},      {3, 3, 6, ""},
        {10, 2, 2, "Brochure width"}, {10, 2, 7, "Bottom margin"},  {10, 2, 10, ""},
        {1, 2, 8, ""},                {1, 3, 7, "Bottom margin"},   {9, 2, 11, "Column gap"},
        {9, 2, 2, ""},                {4, 1, 0, "Image width"},     {4, 1, 4, ""},
        {2, 2, 12, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pageValueLabel(c.type, c.units, c.index), QString::fromLatin1(c.label))
            << c.type << "/" << c.units << "/" << c.index;
}
