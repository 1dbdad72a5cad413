/*
 * Checks the preset tables per design type and unit code. presetCaptions lists the entries,
 * applyPreset writes one into the page setup's current values, and matchPreset and
 * updatePresetIndex find which entry, if any, the present values equal. setupIn gives each test a
 * factory setup in a chosen unit and orientation. Most tests loop over types 1 to
 * designType::kCount and unit codes 1 to 3, so any new entry is checked for a unique caption, for
 * being found again after it is applied, and for losing its selection once edited away.
 */
#include "output/PageSetup.h"
#include "output/Presets.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace quillmark::settings;
using namespace quillmark::output;

namespace {

// A page setup of `type` showing `unitCode`, starting from the factory values.
pageset_t setupIn(std::int32_t type, std::int32_t unitCode, bool portrait = true)
{
    // defaultPageSetup supplies the factory values; setUnits and setOrientation then put the setup
    // into the asked unit and orientation before any preset is applied.
    pageset_t p = defaultPageSetup(type, unitCode);
    setUnits(p, unitCode);
    setOrientation(p, portrait);
    return p;
}

} // namespace

TEST(Presets, ListsHaveTheirLengthsAndCaptions)
{
    // Expected list length per type and unit code. Zero rows mark combinations without presets,
    // such as type 0, unit code 0, 6/2, 7/3 and 9/2.
    const struct { std::int32_t type, units; int count; } lengths[] = {
        {1, 1, 14}, {1, 2, 20}, {1, 3, 8},  {2, 2, 3},  {2, 3, 2},  {3, 2, 4},  {3, 3, 4},
        {4, 2, 12}, {4, 3, 8},  {5, 2, 10}, {5, 3, 9},  {10, 2, 2}, {10, 3, 2}, {11, 2, 2},
        {11, 3, 2}, {6, 2, 0},  {7, 3, 0},  {8, 1, 14}, {9, 1, 14}, {9, 2, 0},  {0, 1, 0},
        {3, 0, 0},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(presetCaptions(c.type, c.units).size(), c.count) << c.type << "/" << c.units;

    // Spot checks at both ends of lists: index 13 is the last of type 9's 14 entries in unit code
    // 1.
    EXPECT_EQ(presetCaptions(9, 1)[0], "Small Photo 250 x 350");
    EXPECT_EQ(presetCaptions(9, 1)[13], "Small Rectangle 180 x 150");
    EXPECT_EQ(presetCaptions(5, 2)[1], "37 x 18 labels, A4 paper");
    EXPECT_EQ(presetCaptions(5, 3)[8], "3 x 1 1/2 labels, letter-size paper");
    // This caption holds the multiplication sign U+00D7 rather than a letter x, so the expected
    // text is built from UTF-16 to be independent of the source file's encoding.
    EXPECT_EQ(presetCaptions(4, 2)[6], QString::fromUtf16(u"85 \u00d7 54 business cards, 8 per page"));
    EXPECT_EQ(presetCaptions(3, 2)[2], "A6 greeting cards, 2 per A4 page, vertical, folded at the top");
    EXPECT_EQ(presetCaptions(3, 3)[3], "5 1/2 x 4 1/4 greeting cards, 2 per page, horizontal, folded at the side");
    EXPECT_EQ(presetCaptions(1, 3)[4], "Envelope #10 4 1/8 x 9 1/2");
    EXPECT_EQ(presetCaptions(11, 3)[1], "Tent Cards 11 x 3 1/2");
}

// Entries that differ only in how the card folds must say so: a list names each entry once.
TEST(Presets, NoListNamesTwoEntriesAlike)
{
    for (std::int32_t type = 1; type <= designType::kCount; ++type) {
        for (std::int32_t u = 1; u <= 3; ++u) {
            // Building a QSet drops repeated captions, so a set smaller than the list means two
            // entries share a caption. The failure message joins the whole list with '|'.
            const QStringList captions = presetCaptions(type, u);
            EXPECT_EQ(QSet<QString>(captions.begin(), captions.end()).size(), captions.size())
                << type << "/" << u << ": " << captions.join(u'|').toStdString();
        }
    }
}

TEST(Presets, EveryPresetMatchesItselfInEitherStartingOrientation)
{
    for (std::int32_t type = 1; type <= designType::kCount; ++type) {
        for (std::int32_t u = 1; u <= 3; ++u) {
            const int count = int(presetCaptions(type, u).size());
            for (int i = 0; i < count; ++i) {
                // Each entry is applied from both starting orientations, since applying may turn
                // the page and matching must still find it.
                for (bool portrait : {true, false}) {
                    SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(u) + " #" + std::to_string(i)
                                 + (portrait ? " from portrait" : " from landscape"));
                    pageset_t p = setupIn(type, u, portrait);
                    // ASSERT stops this entry on refusal, because the index checks below would
                    // then say nothing.
                    ASSERT_TRUE(applyPreset(p, type, u, i));
                    // Both the stored selection and a fresh match must give back the entry just
                    // applied.
                    EXPECT_EQ(p.current().presetIndex, i);
                    EXPECT_EQ(matchPreset(p, type), i);
                }
            }
        }
    }
}

TEST(Presets, AnEditThatMatchesNothingClearsTheSelection)
{
    for (std::int32_t type = 1; type <= designType::kCount; ++type) {
        for (std::int32_t u = 1; u <= 3; ++u) {
            for (int i = 0; i < int(presetCaptions(type, u).size()); ++i) {
                SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(u) + " #" + std::to_string(i));
                pageset_t p = setupIn(type, u);
                // The result is not checked here; the previous test already requires every entry
                // to apply.
                applyPreset(p, type, u, i);
                // No list has a 999 paper height, so the edited values can match no entry.
                p.current().values[pageValue::kPaperHeight] = QStringLiteral("999");
                // updatePresetIndex both returns the new selection and stores it, so -1 must
                // appear in both places.
                EXPECT_EQ(updatePresetIndex(p, type), -1);
                EXPECT_EQ(p.current().presetIndex, -1);
            }
        }
    }
}

TEST(Presets, ApplyWritesOnlyWhatTheEntryNames)
{
    // Illustrations: paper and margins; the orientation switch stays on landscape.
    pageset_t ill = setupIn(designType::kIllustrations, units::kMillimeters, false);
    // A sentinel in a field no illustration entry names shows that applyPreset leaves unnamed
    // fields alone.
    ill.current().values[pageValue::kRows] = QStringLiteral("kept");
    ASSERT_TRUE(applyPreset(ill, designType::kIllustrations, units::kMillimeters, 1));
    EXPECT_EQ(ill.orientation, orientation::kLandscape);
    EXPECT_EQ(ill.current().values[pageValue::kPaperWidth], "594");
    EXPECT_EQ(ill.current().values[pageValue::kPaperHeight], "841");
    EXPECT_EQ(ill.current().values[pageValue::kMarginBottom], "7");
    EXPECT_EQ(ill.current().values[pageValue::kRows], "kept");
    ASSERT_TRUE(applyPreset(ill, designType::kIllustrations, units::kMillimeters, 19));
    // Entry 19 names the left margin with an empty value, and applying it still overwrites the
    // field.
    EXPECT_EQ(ill.current().values[pageValue::kMarginLeft], "");

    // Pixels: photos follow the orientation, banners set it.
    pageset_t px = setupIn(designType::kDigitalImages, units::kPixels, false);
    ASSERT_TRUE(applyPreset(px, designType::kDigitalImages, units::kPixels, 1));
    // Starting from landscape, photo entry 1 arrives as 500 x 350, the wider side first, following
    // the current orientation.
    EXPECT_EQ(px.current().values[pageValue::kPaperWidth], "500");
    EXPECT_EQ(px.current().values[pageValue::kPaperHeight], "350");
    ASSERT_TRUE(applyPreset(px, designType::kDigitalImages, units::kPixels, 6));
    // Entry 6 switches the setup to portrait although it started in landscape.
    EXPECT_EQ(px.orientation, orientation::kPortrait);

    // Cards: every field, "-" as an empty text, and the preset's orientation and folds.
    pageset_t bc = setupIn(designType::kBusinessCards, units::kInches);
    ASSERT_TRUE(applyPreset(bc, designType::kBusinessCards, units::kInches, 7));
    EXPECT_EQ(bc.orientation, orientation::kLandscape);
    EXPECT_EQ(bc.current().values[pageValue::kPaperWidth], "11");
    // The row gap comes out empty where the entry's text for it is "-".
    EXPECT_EQ(bc.current().values[pageValue::kRowGap], "");
    // The folds are written with the values, so matching can later tell apart entries that differ
    // only in their fold.
    EXPECT_EQ(bc.current().rowFold, 1);
    EXPECT_EQ(bc.current().columnFold, 0);

    // pageset_t compares with ==, so the refused calls below must leave every field, orientation
    // and fold exactly as in this copy.
    const pageset_t before = bc;
    EXPECT_FALSE(applyPreset(bc, designType::kBusinessCards, units::kInches, 8));
    EXPECT_FALSE(applyPreset(bc, designType::kBusinessCards, units::kInches, -1));
    EXPECT_FALSE(applyPreset(bc, designType::kDiscLabels, units::kInches, 0));
    EXPECT_EQ(bc, before);
}

TEST(Presets, MatchingComparesLikeTheUnit)
{
    // Inches compare as numbers: 4.25 is 4 1/4, and an empty margin is 0.
    pageset_t gc = setupIn(designType::kGreetingCards, units::kInches);
    applyPreset(gc, designType::kGreetingCards, units::kInches, 0);
    // "4.25" and the inch form below both read as the same number as the entry's width.
    gc.current().values[pageValue::kCellWidth] = QStringLiteral("4.25");
    gc.current().values[pageValue::kMarginLeft] = QStringLiteral("0");
    EXPECT_EQ(matchPreset(gc, designType::kGreetingCards), 0);
    gc.current().values[pageValue::kCellWidth] = QStringLiteral("4 1/4\"");
    EXPECT_EQ(matchPreset(gc, designType::kGreetingCards), 0);

    // Millimetres compare as whole numbers: 105.0 is not 105, an empty margin is 0.
    pageset_t mm = setupIn(designType::kGreetingCards, units::kMillimeters);
    applyPreset(mm, designType::kGreetingCards, units::kMillimeters, 0);
    // An empty top margin counts as 0 in millimetres too.
    mm.current().values[pageValue::kMarginTop] = QString();
    EXPECT_EQ(matchPreset(mm, designType::kGreetingCards), 0);
    mm.current().values[pageValue::kCellWidth] = QStringLiteral("105.0");
    // In millimetres the text must be a whole number, so "105.0" matches nothing.
    EXPECT_EQ(matchPreset(mm, designType::kGreetingCards), -1);

    // The fold decides between entries with the same caption.
    mm.current().values[pageValue::kCellWidth] = QStringLiteral("105");
    // Swapping the folds gives the values of entry 0 with the fold of entry 2, and the fold alone
    // picks entry 2.
    std::swap(mm.current().rowFold, mm.current().columnFold);
    EXPECT_EQ(matchPreset(mm, designType::kGreetingCards), 2);

    // Brochures ignore the right and bottom margins and the gaps.
    pageset_t br = setupIn(designType::kBrochures, units::kMillimeters);
    applyPreset(br, designType::kBrochures, units::kMillimeters, 1);
    br.current().values[pageValue::kMarginRight] = QStringLiteral("12");
    // Text that is not even a number is ignored, because brochures do not compare the gaps.
    br.current().values[pageValue::kColumnGap] = QStringLiteral("abc");
    EXPECT_EQ(matchPreset(br, designType::kBrochures), 1);
}

TEST(Presets, TurnedPagesMatchOnlyWhereATurnedLayoutIsTheSame)
{
    // A postcard sheet turned over is still that preset; a greeting card is not.
    pageset_t pc = setupIn(designType::kPostcards, units::kMillimeters);
    applyPreset(pc, designType::kPostcards, units::kMillimeters, 2);
    // setOrientation turns the values along with the switch; the postcard sheet still matches its
    // own entry afterwards.
    setOrientation(pc, false);
    EXPECT_EQ(matchPreset(pc, designType::kPostcards), 2);

    pageset_t tent = setupIn(designType::kTentCards, units::kMillimeters);
    applyPreset(tent, designType::kTentCards, units::kMillimeters, 0);
    setOrientation(tent, false);
    EXPECT_EQ(matchPreset(tent, designType::kTentCards), -1);
    // Setting the field directly moves the switch without turning the values back, and this mix
    // matches nothing either.
    tent.orientation = orientation::kPortrait;               // the switch alone, values turned
    EXPECT_EQ(matchPreset(tent, designType::kTentCards), -1);

    // The vertical greeting card turned over is the horizontal one, which is its own entry.
    pageset_t gc = setupIn(designType::kGreetingCards, units::kMillimeters);
    applyPreset(gc, designType::kGreetingCards, units::kMillimeters, 0);
    setOrientation(gc, false);
    EXPECT_EQ(matchPreset(gc, designType::kGreetingCards), 1);

    // Illustrations: the paper either way round, orientation and margins not compared.
    pageset_t ill = setupIn(designType::kIllustrations, units::kMillimeters);
    // The paper of entry 1 (594 x 841, as applied above) entered the other way round, with a
    // margin that is not compared.
    ill.current().values[pageValue::kPaperWidth] = QStringLiteral("841");
    ill.current().values[pageValue::kPaperHeight] = QStringLiteral("594");
    ill.current().values[pageValue::kMarginLeft] = QStringLiteral("30");
    EXPECT_EQ(matchPreset(ill, designType::kIllustrations), 1);
    pageset_t illIn = setupIn(designType::kIllustrations, units::kInches);
    illIn.current().values[pageValue::kPaperWidth] = QStringLiteral("14");
    // 14 x 8.5 inches, the paper of entry 1 turned, also matches; inch values may be decimals.
    illIn.current().values[pageValue::kPaperHeight] = QStringLiteral("8.5");
    EXPECT_EQ(matchPreset(illIn, designType::kIllustrations), 1);
    // A fraction with a zero denominator does not read as a size, so nothing matches.
    illIn.current().values[pageValue::kPaperHeight] = QStringLiteral("8 1/0");
    EXPECT_EQ(matchPreset(illIn, designType::kIllustrations), -1);

    // Pixels: photo sizes in the current orientation's order, the others only as listed.
    pageset_t px = setupIn(designType::kDigitalImages, units::kPixels, false);
    // In landscape, 350 x 250 is photo entry 0 with the wider side first.
    px.current().values[pageValue::kPaperWidth] = QStringLiteral("350");
    px.current().values[pageValue::kPaperHeight] = QStringLiteral("250");
    EXPECT_EQ(matchPreset(px, designType::kDigitalImages), 0);
    setOrientation(px, true);                                // now 250 x 350 in portrait
    EXPECT_EQ(matchPreset(px, designType::kDigitalImages), 0);
    px.current().values[pageValue::kPaperWidth] = QStringLiteral("90");
    px.current().values[pageValue::kPaperHeight] = QStringLiteral("728");
    EXPECT_EQ(matchPreset(px, designType::kDigitalImages), -1);
    // Entry 3 matches only as listed, 728 wide and 90 high; the reversed pair above gave -1.
    px.current().values[pageValue::kPaperWidth] = QStringLiteral("728");
    px.current().values[pageValue::kPaperHeight] = QStringLiteral("90");
    EXPECT_EQ(matchPreset(px, designType::kDigitalImages), 3);   // whatever the orientation
}
