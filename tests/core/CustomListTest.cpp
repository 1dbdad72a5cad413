/*
 * Tests for the custom list slots behind the drop-down menus: typed weights, patterns, angles and
 * sizes are parsed and range-checked, the lists are filled as built-in entries, then a
 * "Customize..." entry, then the slots in use, and the slots go through a settings store and back.
 * `sampleLists` builds one shared fixture by passing each edited slot through the same accept
 * calls the dialogs use, so later tests can count on which slots are in use. `validate*` fills the
 * derived values (mm, px, degrees) only on success. `acceptEdited*` also trims the text, sets or
 * clears `inUse` and sets `justCreated` when asked. The last test covers line pattern records kept
 * in a design's item list.
 */
#include "document/itemList.h"
#include "settings/CustomLists.h"
#include "settings/DesignLinePatterns.h"
#include "settings/DropDownLists.h"
#include "settings/MemorySettingsStore.h"
#include "settings/QSettingsStore.h"
#include "settings/StoredSettings.h"
#include "settings/TParams.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quillmark;
using namespace quillmark::settings;

namespace {

// At 96 pixels per inch a millimetre is 96 / 25.4 ≈ 3.78 px. So half an inch (12.7 mm) comes to 48
// px, and 2 mm comes to 7.56, rounded to 8.
const document::ScreenMetrics kScreen{96.0, 96.0};
constexpr double kPxPerMm = 96 / 25.4;

// Only the text and the unit are set; every other field keeps its default, so tests start from an
// unvalidated record.
custThicknessRec_t weight(const char16_t* text, std::int32_t unitCode)
{
    custThicknessRec_t w;
    w.valueText = QString::fromUtf16(text);
    w.units = unitCode;
    return w;
}

// Segments fill `segmentTexts` from index 0 in order with no bound check, so the list must fit the
// array. Texts past the list keep their defaults.
custPatternRec_t pattern(std::initializer_list<const char16_t*> segments, std::int32_t unitCode = units::kMillimeters)
{
    custPatternRec_t p;
    p.units = unitCode;
    int i = 0;
    for (const char16_t* s : segments)
        p.segmentTexts[i++] = QString::fromUtf16(s);
    return p;
}

// Also used for sizes, which share the direction record type.
custDirectionRec_t angle(const char16_t* text, std::int32_t unitCode = angleUnits::kDegrees)
{
    custDirectionRec_t a;
    a.valueText = QString::fromUtf16(text);
    a.units = unitCode;
    return a;
}

// Lists with some slots in use, the way the customization dialogs leave them.
CustomLists sampleLists()
{
    // Weight slots are given 1-based, so "Hairline" lands in index 1 and "Quarter" (1/4 inch =
    // 6.35 mm) in index 4. Later tests rely on these positions: the weight list places them after
    // the built-in entries and "Customize...".
    CustomLists lists = defaultCustomLists(units::kMillimeters, angleUnits::kDegrees);
    auto useWeight = [&](int slot, const char16_t* name, const char16_t* value, std::int32_t u) {
        custThicknessRec_t& w = lists.weights[slot - 1];
        w.name = QString::fromUtf16(name);
        w.valueText = QString::fromUtf16(value);
        w.units = u;
        EXPECT_TRUE(acceptEditedWeight(w, false, kScreen));
    };
    useWeight(2, u"Hairline", u"0.05", units::kMillimeters);
    useWeight(5, u"Quarter", u"1/4", units::kInches);
    lists.patterns[0] = pattern({u"4", u"2", u"1", u"2"});
    lists.patterns[0].name = QStringLiteral("Dash dot");
    EXPECT_TRUE(acceptEditedPattern(lists.patterns[0], false, kScreen));
    // The three numbers and the trailing 1 are packed into the stored value checked in the
    // round-trip test. The 1 becomes byte 3, which makes the shadow show in menus. "Hidden" only
    // gets a name and keeps its default values, with byte 3 clear.
    lists.shadows[3] = {QStringLiteral("Long"), 200, 40, 90, {0, 0}, 1};
    lists.shadows[4].name = QStringLiteral("Hidden");
    // One radian is about 57.3 degrees. The tool list test expects that value as 573 tenths.
    lists.angles[11] = angle(u"1", angleUnits::kRadians);
    lists.angles[11].name = QStringLiteral("One radian");
    EXPECT_TRUE(acceptEditedAngle(lists.angles[11], false));
    // Set without a name change; accepting it marks the slot in use, so the font size list gains
    // one custom entry with value 13.
    lists.sizes[0].valueText = QStringLiteral("13");
    EXPECT_TRUE(acceptEditedSize(lists.sizes[0], false));
    lists.dialogColors[0] = QStringLiteral("FFFFAA");
    return lists;
}

} // namespace

// Slot letters run from A at index 0 to L at index 11. Defaults take the unit passed in, hold the
// value text "0", and none is in use.
TEST(CustomLists, DefaultSlotsAreNamedByLetterAndUnused)
{
    const CustomLists lists = defaultCustomLists(units::kInches, angleUnits::kRadians);
    EXPECT_EQ(lists.weights[0].name, "Weight A");
    EXPECT_EQ(lists.weights[11].name, "Weight L");
    EXPECT_EQ(lists.weights[0].valueText, "0");
    EXPECT_EQ(lists.weights[0].units, units::kInches);
    EXPECT_EQ(lists.patterns[3].name, "Pattern D");
    EXPECT_EQ(lists.patterns[3].segmentTexts[0], "0");
    EXPECT_EQ(lists.shadows[1].name, "Shadow B");
    EXPECT_EQ(lists.shadows[1].fade, 85);
    EXPECT_EQ(lists.directions[2].name, "Angle C");
    EXPECT_EQ(lists.angles[2].units, angleUnits::kRadians);
    EXPECT_EQ(lists.sizes[2].name, "Size C");
    for (const auto& w : lists.weights)
        EXPECT_FALSE(w.inUse);
}

TEST(CustomLists, WeightsConvertFromTheirUnit)
{
    // Expected mm for pixel entries is pixels / kPxPerMm. A leading minus is dropped ("-2" gives 2
    // mm). A comma reads as a decimal point. Zero, empty, non-numeric text and a zero denominator
    // all fail.
    const struct { const char16_t* text; std::int32_t units; bool valid; double mm; std::int32_t px; } cases[] = {
        {u"1/2", units::kInches, true, 12.7, 48},
        {u"1/2\"", units::kInches, true, 12.7, 48},
        {u"-2", units::kMillimeters, true, 2, 8},
        {u"0,5", units::kMillimeters, true, 0.5, 2},
        {u"3", units::kPixels, true, 3 / kPxPerMm, 3},
        {u"2.5", units::kPixels, true, 2 / kPxPerMm, 2},     // whole pixels, halves to even
        {u"0", units::kMillimeters, false, 0, 0},
        {u"", units::kMillimeters, false, 0, 0},
        {u"thin", units::kMillimeters, false, 0, 0},
        {u"1 1/0", units::kInches, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        custThicknessRec_t w = weight(c.text, c.units);
        // ASSERT stops a case at a wrong verdict, since mm and px are only filled when the text is
        // valid.
        ASSERT_EQ(validateWeight(w, kScreen), c.valid);
        if (c.valid) {
            EXPECT_NEAR(w.weightMm, c.mm, 1e-12);
            EXPECT_EQ(w.weightPx, c.px);
        }
    }
}

TEST(CustomLists, AnInchMarkTypedAnywhereMakesTheWeightInches)
{
    // The inch mark overrides the millimetre unit. The mark and the surrounding spaces are
    // stripped from the stored text, and the name is trimmed as well.
    custThicknessRec_t w = weight(u" 1/2\" ", units::kMillimeters);
    w.name = QStringLiteral("  Half inch ");
    ASSERT_TRUE(acceptEditedWeight(w, true, kScreen));
    EXPECT_EQ(w.units, units::kInches);
    EXPECT_EQ(w.valueText, "1/2");
    EXPECT_EQ(w.name, "Half inch");
    EXPECT_NEAR(w.weightMm, 12.7, 1e-12);
    EXPECT_TRUE(w.inUse);
    EXPECT_TRUE(w.justCreated);

    // Both flags are preset so the test can see that accepting a zero clears them rather than
    // merely leaving them unset.
    custThicknessRec_t zero = weight(u"0", units::kMillimeters);
    zero.inUse = zero.justCreated = 1;
    EXPECT_FALSE(acceptEditedWeight(zero, true, kScreen));   // zero removes it from the lists
    EXPECT_FALSE(zero.inUse);
    EXPECT_FALSE(zero.justCreated);

    // Both texts carry the mark, but the unit switch is decided by the first segment. The second
    // then reads as 1/8 inch = 3.175 mm.
    custPatternRec_t p = pattern({u"1/4\"", u"1/8\""}, units::kMillimeters);
    ASSERT_TRUE(acceptEditedPattern(p, false, kScreen));
    EXPECT_EQ(p.units, units::kInches);                       // the first dash decides
    EXPECT_NEAR(p.segmentMm[1], 3.175, 1e-12);
}

TEST(CustomLists, PatternsNeedADashAndAGap)
{
    // Counting stops at the first zero segment ({4,2,0,1} counts 2), and an odd count of at least
    // two is accepted. The count column is only checked for valid cases. A pattern needs at least
    // one dash and one gap, non-zero and numeric.
    const struct { std::initializer_list<const char16_t*> segments; bool valid; int count; } cases[] = {
        {{u"4", u"2", u"0", u"1"}, true, 2},
        {{u"4", u"2", u"1", u"2", u"6"}, true, 5},
        {{u"-4", u"2"}, true, 2},
        {{u"4", u""}, false, 1},
        {{u"4"}, false, 1},
        {{u"0", u"2"}, false, 0},
        {{u"4", u"x", u"3"}, false, 1},
        {{u"", u"2"}, false, 0},
    };
    for (const auto& c : cases) {
        custPatternRec_t p = pattern(c.segments);
        SCOPED_TRACE(p.segmentTexts[0].toStdString() + "," + p.segmentTexts[1].toStdString());
        EXPECT_EQ(validatePattern(p, kScreen), c.valid);
        if (c.valid) {
            EXPECT_EQ(p.segmentCount, c.count);
        }
    }
    // 4 mm at 3.78 px/mm is 15.1, stored as 15 px.
    custPatternRec_t p = pattern({u"4", u"2", u"0", u"1"});
    ASSERT_TRUE(validatePattern(p, kScreen));
    EXPECT_EQ(p.segmentMm[0], 4);
    EXPECT_EQ(p.segmentMm[3], 1);                             // kept, though past the count
    EXPECT_EQ(p.segmentPx[0], 15);
}

TEST(CustomLists, AnglesComeIntoOneTurnAndSizesStayAsTyped)
{
    // Cases with unit 1 read as degrees and unit 2 as radians. Results land in 0 to 360: 720 gives
    // 360, 400.5 gives 40.5, -90 gives 270, and -360 and -720 give 0. For radians, 7 rad ≈ 401.07°
    // gives 41.07, and 12.6 rad ≈ 721.9° falls beyond two turns.
    const struct { const char16_t* text; std::int32_t units; bool valid; double degrees; } angles[] = {
        {u"-90", 1, true, 270},   {u"7", 2, true, 7 * 180 / std::numbers::pi - 360},   {u"720", 1, true, 360},
        {u"360", 1, true, 360},   {u"-360", 1, true, 0},                   {u"400,5", 1, true, 40.5},
        {u"1/2", 1, true, 0.5},   {u"-720", 1, true, 0},   {u"12.5", 2, true, 12.5 * 180 / std::numbers::pi - 360},
        // Beyond two turns either way an angle is a typing error, not a direction.
        {u"720.5", 1, false, 0},  {u"1e12", 1, false, 0}, {u"-1e300", 1, false, 0}, {u"12.6", 2, false, 0},
        {u"", 1, false, 0},       {u"north", 1, false, 0},
    };
    for (const auto& c : angles) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        custDirectionRec_t a = angle(c.text, c.units);
        ASSERT_EQ(validateAngle(a), c.valid);
        if (c.valid) {
            EXPECT_NEAR(a.value, c.degrees, 1e-9);
        }
    }

    // A size is not an angle: 400 points stay 400 and the angle unit does not apply. A size of 0
    // would draw nothing.
    const struct { const char16_t* text; bool valid; double points; } sizes[] = {
        {u"400", true, 400}, {u"-12", true, 12}, {u"1", true, 1}, {u"10,5", true, 10.5}, {u"1638", true, 1638},
        {u"0", false, 0}, {u"0,5", false, 0}, {u"1639", false, 0}, {u"", false, 0}, {u"big", false, 0},
    };
    // A radian unit is passed on purpose to show sizes ignore it. A minus is dropped, and the
    // range is 1 to 1638, so 0.5 fails but 10.5 passes validation.
    for (const auto& c : sizes) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        custDirectionRec_t s = angle(c.text, angleUnits::kRadians);
        ASSERT_EQ(validateSize(s), c.valid);
        if (c.valid) {
            EXPECT_EQ(s.value, c.points);
        }
    }
    // The size dialog takes whole points only; an empty or fractional size leaves the list.
    custDirectionRec_t s = angle(u"10.5");
    EXPECT_FALSE(acceptEditedSize(s, false));
    s.valueText = QStringLiteral(" -14 ");
    ASSERT_TRUE(acceptEditedSize(s, true));
    EXPECT_EQ(s.value, 14);
    EXPECT_TRUE(s.justCreated);
}

TEST(CustomLists, WhatTheDialogsRefuseToSave)
{
    // Values out of their range, and names left empty on entries the lists would offer. Removing
    // an entry, or typing what is no number, is no problem: such an entry is just not offered.
    const auto named = [](auto record, const char* name) {
        record.name = QString::fromLatin1(name);
        return record;
    };
    // Limits are 100 mm for weights and 1000 mm for patterns, quoted in the entry's own unit. For
    // weights that is 100 / 25.4 = 3.93 inches, or 377 px, since 378 px ≈ 100.01 mm. For patterns
    // it is 39.37 inches. Angles are limited to ±720° or ±12.56 rad (4π), and sizes to 1 to 1638.
    // A fraction or a negative size raises no problem here, and neither does an unnamed entry that
    // is being removed (zero or blank value).
    const struct { const char* what; QString problem; const char* says; } cases[] = {
        {"weight in range", editedWeightProblem(named(weight(u"100", units::kMillimeters), "W"), kScreen), nullptr},
        {"weight 0 removes", editedWeightProblem(named(weight(u"0", units::kMillimeters), ""), kScreen), nullptr},
        {"weight no number", editedWeightProblem(named(weight(u"thick", units::kMillimeters), "W"), kScreen), nullptr},
        {"weight too wide", editedWeightProblem(named(weight(u"99999999", units::kMillimeters), "W"), kScreen),
         "at most 100 millimeters"},
        {"weight in inches", editedWeightProblem(named(weight(u"4", units::kInches), "W"), kScreen), "at most 3.93 inches"},
        {"weight in pixels", editedWeightProblem(named(weight(u"378", units::kPixels), "W"), kScreen), "at most 377 pixels"},
        {"weight with a mark", editedWeightProblem(named(weight(u"4\"", units::kMillimeters), "W"), kScreen), "inches"},
        {"weight unnamed", editedWeightProblem(named(weight(u"1", units::kMillimeters), " "), kScreen), "Enter a name"},
        {"pattern long", editedPatternProblem(named(pattern({u"2000", u"1"}), "P"), kScreen), "at most 1000 millimeters"},
        {"pattern long gap", editedPatternProblem(named(pattern({u"2", u"40"}, units::kInches), "P"), kScreen),
         "at most 39.37 inches"},
        {"pattern removed", editedPatternProblem(named(pattern({u"0", u"9999"}), ""), kScreen), nullptr},
        {"pattern unnamed", editedPatternProblem(named(pattern({u"2", u"1"}), ""), kScreen), "Enter a name"},
        {"angle 1e12", editedAngleProblem(named(angle(u"1e12"), "A")), "from -720 to 720 degrees"},
        {"angle radians", editedAngleProblem(named(angle(u"13", angleUnits::kRadians), "A")), "-12.56 to 12.56 radians"},
        {"angle -720", editedAngleProblem(named(angle(u"-720"), "A")), nullptr},
        {"angle emptied", editedAngleProblem(named(angle(u" "), "")), nullptr},
        {"angle unnamed", editedAngleProblem(named(angle(u"45"), "")), "Enter a name"},
        {"size 0", editedSizeProblem(named(angle(u"0"), "S")), "from 1 to 1638"},
        {"size huge", editedSizeProblem(named(angle(u"-5000"), "S")), "from 1 to 1638"},
        {"size negative", editedSizeProblem(named(angle(u"-30"), "S")), nullptr},
        {"size fraction", editedSizeProblem(named(angle(u"12.5"), "S")), nullptr},
        {"shadow unnamed", editedShadowProblem(named(custShadowRec_t{}, "")), "Enter a name"},
        {"shadow named", editedShadowProblem(named(custShadowRec_t{}, "Soft")), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.says) {
            EXPECT_TRUE(c.problem.contains(QString::fromLatin1(c.says))) << c.problem.toStdString();
        } else {
            EXPECT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
        }
    }
    // What the dialogs refuse is not taken from the store either.
    custThicknessRec_t wide = weight(u"99999999", units::kMillimeters);
    EXPECT_FALSE(validateWeight(wide, kScreen));
    custPatternRec_t long_ = pattern({u"2000", u"1"});
    EXPECT_FALSE(validatePattern(long_, kScreen));
}

TEST(DropDownLists, BuiltInEntriesThenCustomizeThenSlotsInUse)
{
    CustomLists lists = sampleLists();
    // Each list's length is its built-in count, plus one "Customize..." entry, plus the slots in
    // use. No directions, colours or fills were customized in the sample, so those lists have no
    // custom entries.
    const struct { ListKind kind; int builtIn; int custom; } shapes[] = {
        {ListKind::LineWeight, 6, 2}, {ListKind::OutlineWeight, 7, 2}, {ListKind::LinePattern, 5, 1},
        {ListKind::Shadow, 4, 1},     {ListKind::LineDirection, 5, 0}, {ListKind::TextAngle, 5, 1},
        {ListKind::FontSize, 16, 1},  {ListKind::Colour, 16, 0},       {ListKind::Fill, 18, 0},
    };
    for (const auto& c : shapes) {
        SCOPED_TRACE(int(c.kind));
        // The third argument becomes `selected` when it indexes an entry; index 99 gives -1 below.
        const DropDownList list = fillList(c.kind, lists, 0);
        ASSERT_EQ(list.size(), c.builtIn + 1 + c.custom);
        EXPECT_TRUE(list.entries[c.builtIn].customize);
        EXPECT_EQ(list.entries[c.builtIn].caption, "Customize...");
        EXPECT_EQ(valueOf(list, c.builtIn), -1.0);
        EXPECT_EQ(list.selected, 0);
    }
    EXPECT_EQ(fillList(ListKind::Level3D, lists, 1).size(), 2);

    // The outline list has 7 built-in entries and "Customize..." at 7, then "Hairline" (slot 2) at
    // 8 and "Quarter" (slot 5) at 9. `indexOfSlot` maps a 1-based slot to its list index, or -1
    // when that slot is not listed. `valueOf` gives -1 for an index past the end.
    const DropDownList weights = fillList(ListKind::OutlineWeight, lists, 2);
    EXPECT_EQ(weights.entries[8].caption, "Hairline");
    EXPECT_EQ(weights.entries[9].slot, 5);
    EXPECT_EQ(weights.indexOfSlot(5), 9);
    EXPECT_EQ(weights.indexOfSlot(3), -1);
    EXPECT_NEAR(valueOf(weights, 9), 6.35, 1e-12);
    EXPECT_EQ(valueOf(weights, 1), 0.1);
    EXPECT_EQ(valueOf(weights, 99), -1.0);
    EXPECT_EQ(weights.selected, 2);
    // Sixteen built-in sizes plus "Customize..." put the custom size 13 at index 17.
    EXPECT_EQ(fillList(ListKind::FontSize, lists, 0).entries[17].value, 13);
    EXPECT_EQ(fillList(ListKind::Fill, lists, 0).entries[0].value, -2);
    EXPECT_EQ(fillList(ListKind::Fill, lists, 0).entries[17].caption, "White");
    EXPECT_EQ(fillList(ListKind::LineWeight, lists, 99).selected, -1);

    // Shadows: built-in first, then the custom ones shown in menus.
    const DropDownList shadows = fillList(ListKind::Shadow, lists, 0);
    EXPECT_EQ(matchShadow(50, 20, 110, shadows), 2);
    EXPECT_EQ(matchShadow(200, 40, 90, shadows), 5);
    EXPECT_EQ(matchShadow(85, 85, 85, shadows), -1);          // a slot not shown
}

TEST(DropDownLists, AJustCreatedEntryIsSelectedOnceAndBecomesTheToolSetting)
{
    TParams params(kScreen);
    params.custom = sampleLists();
    // Slot 5's weight sits at index 9 of the outline list. Filling the tool list selects it,
    // copies its index and mm value into the tool settings, and clears the flag. A later fill of
    // any list no longer jumps to it.
    params.custom.weights[4].justCreated = 1;
    params.custom.angles[11].justCreated = 1;
    params.custom.sizes[0].justCreated = 1;
    params.custom.patterns[0].justCreated = 1;

    const DropDownList weights = fillToolList(ToolList::LineOutline, params);
    EXPECT_EQ(weights.selected, 9);
    EXPECT_EQ(params.lineOutlineTab, 9);
    EXPECT_NEAR(params.lineOutline, 6.35, 1e-12);
    EXPECT_FALSE(params.custom.weights[4].justCreated);
    EXPECT_EQ(fillToolList(ToolList::LineWeight, params).selected, 0);   // the mark is spent

    // The custom angle sits after 5 built-in entries and "Customize...", at index 6. `tangle`
    // keeps tenths of a degree (57.3° gives 573) and `tdir` keeps whole degrees.
    fillToolList(ToolList::TextAngle, params);
    EXPECT_EQ(params.tangletab, 6);
    EXPECT_EQ(params.tangle, 573);                            // 57.3 degrees
    EXPECT_EQ(params.tdir, 57);
    fillToolList(ToolList::FontSize, params);
    EXPECT_EQ(params.tsizetab, 17);
    EXPECT_EQ(params.tsize, 13);
    // The custom pattern is list index 6, after five built-in patterns and "Customize...".
    fillToolList(ToolList::LinePattern, params);
    EXPECT_EQ(params.linePattern, 6);
    EXPECT_EQ(params.linePatternTab, 1);
}

TEST(DropDownLists, AStoredIndexPastTheEndFallsBackAndResetsTheSetting)
{
    TParams params(kScreen);
    // Each stored index here points past the end of its list, for example 6 in a 5 + 1 entry
    // direction list. Each list falls back to its own index and resets its own value: direction to
    // 0 and -1, text angle to 1 and 0, and size to 4 and 12 points.
    params.lineDirectionTab = 6;
    params.lineDirection = 33;
    params.tangletab = 7;
    params.tangle = 450;
    params.tdir = 45;
    params.tsizetab = 30;
    params.tsize = 99;
    EXPECT_EQ(fillToolList(ToolList::LineDirection, params).selected, 0);
    EXPECT_EQ(params.lineDirectionTab, 0);
    EXPECT_EQ(params.lineDirection, -1);
    EXPECT_EQ(fillToolList(ToolList::TextAngle, params).selected, 1);
    EXPECT_EQ(params.tangletab, 1);
    EXPECT_EQ(params.tangle, 0);
    EXPECT_EQ(params.tdir, 45);                               // only the angle falls back
    EXPECT_EQ(fillToolList(ToolList::FontSize, params).selected, 4);
    EXPECT_EQ(params.tsize, 12);
}

TEST(CustomListStore, RoundTripKeepsSlotsInUseAndEveryShadow)
{
    const CustomLists lists = sampleLists();
    MemorySettingsStore store;
    // A key for a slot no longer in use must be removed by the save, not left to be loaded again.
    store.setValue(storeKey::kWidths, "nameC", QStringLiteral("stale"));   // a slot since removed
    ASSERT_TRUE(saveCustomLists(lists, store));
    EXPECT_FALSE(store.values(storeKey::kWidths).contains("nameC"));
    // Two weight slots are in use, each with a name, a value and a unit key, giving 6. All 12
    // shadow slots are written as name and value pairs, giving 24, whether shown or not.
    EXPECT_EQ(store.values(storeKey::kWidths).size(), 6u);
    EXPECT_EQ(store.values(storeKey::kShadows).size(), 24u);
    // Bytes pack from low to high: 200, 40, 90, then the show-in-menu flag in byte 3.
    EXPECT_EQ(store.values(storeKey::kShadows).at("valueD").toInt(), 200 | 40 << 8 | 90 << 16 | 1 << 24);
    EXPECT_EQ(store.values(storeKey::kShadows).at("valueE").toInt(), 85 | 85 << 8 | 85 << 16);
    EXPECT_EQ(store.values(storeKey::kDialogColors).size(), 1u);

    // Loading into fresh defaults proves every compared field came from the store and not from the
    // fixture.
    CustomLists back = defaultCustomLists(units::kMillimeters, angleUnits::kDegrees);
    ASSERT_TRUE(loadCustomLists(back, store, kScreen));
    for (int i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.weights[i].inUse, lists.weights[i].inUse);
        EXPECT_EQ(back.weights[i].name, lists.weights[i].name);
        EXPECT_EQ(back.weights[i].weightMm, lists.weights[i].weightMm);
        EXPECT_EQ(back.patterns[i].segmentMm, lists.patterns[i].segmentMm);
        EXPECT_EQ(back.patterns[i].inUse, lists.patterns[i].inUse);
        EXPECT_EQ(back.shadows[i].name, lists.shadows[i].name);
        EXPECT_EQ(back.shadows[i].elevation, lists.shadows[i].elevation);
        EXPECT_EQ(back.shadows[i].showInMenu, lists.shadows[i].showInMenu);
        EXPECT_EQ(back.angles[i].value, lists.angles[i].value);
        EXPECT_EQ(back.sizes[i].inUse, lists.sizes[i].inUse);
    }
    EXPECT_EQ(back.dialogColors, lists.dialogColors);
}

TEST(CustomListStore, BadSlotsStayAtTheirDefaults)
{
    MemorySettingsStore store;
    const QString& w = storeKey::kWidths;
    // Writes the name, value and unit keys of one slot. An invalid QVariant for the unit leaves
    // that key out.
    auto slot = [&](const QString& key, char letter, QVariant name, QVariant value, QVariant unitsValue) {
        store.setValue(key, QStringLiteral("name") + letter, name);
        store.setValue(key, QStringLiteral("value") + letter, value);
        if (unitsValue.isValid())
            store.setValue(key, QStringLiteral("units") + letter, unitsValue);
    };
    // Only slot A is well formed, and its padded name and value are trimmed on load. B lacks a
    // unit, C and D have a bad unit code or a text unit, E has a blank name, F a zero value, and G
    // a number as its name. All of those keep their defaults.
    slot(w, 'A', " Good ", " 2 ", 2);
    slot(w, 'B', "No unit", "2", QVariant());
    slot(w, 'C', "Bad unit", "2", 4);
    slot(w, 'D', "Text unit", "2", "mm");
    slot(w, 'E', "  ", "2", 2);
    slot(w, 'F', "Zero", "0", 2);
    slot(w, 'G', 5, "2", 2);
    // -45 degrees loads as 315, while unit code 3 is rejected.
    slot(storeKey::kDirections, 'A', "Degrees", "-45", 1);
    slot(storeKey::kDirections, 'B', "Grads", "45", 3);
    // Byte 2 of the shadow value is the lightness, 30 here. Shadow B has no value and stays at its
    // default.
    store.setValue(storeKey::kShadows, "nameA", "Quiet");
    store.setValue(storeKey::kShadows, "valueA", 10 | 20 << 8 | 30 << 16);
    store.setValue(storeKey::kShadows, "nameB", "No value");
    // A single segment is no pattern, so the slot stays unused.
    store.setValue(storeKey::kPatterns, "nameA", "Gapless");
    store.setValue(storeKey::kPatterns, "unitsA", 2);
    store.setValue(storeKey::kPatterns, "valueA1", "3");

    CustomLists lists = defaultCustomLists(units::kInches, angleUnits::kDegrees);
    ASSERT_TRUE(loadCustomLists(lists, store, kScreen));
    EXPECT_TRUE(lists.weights[0].inUse);
    EXPECT_EQ(lists.weights[0].name, "Good");
    EXPECT_EQ(lists.weights[0].valueText, "2");
    for (int i = 1; i < kSlotCount; ++i) {
        EXPECT_FALSE(lists.weights[i].inUse) << i;
        EXPECT_EQ(lists.weights[i].name, QStringLiteral("Weight ") + slotLetter(i + 1));
    }
    EXPECT_EQ(lists.directions[0].value, 315);
    EXPECT_FALSE(lists.directions[1].inUse);
    EXPECT_EQ(lists.shadows[0].lightness, 30);
    EXPECT_FALSE(lists.shadows[0].showInMenu);                // byte 3 = 0: kept, not shown
    EXPECT_EQ(lists.shadows[1].name, "Shadow B");
    EXPECT_FALSE(lists.patterns[0].inUse);

    MemorySettingsStore unreadable;
    // One unreadable group makes the whole load report failure.
    unreadable.markUnreadable(storeKey::kSizes);
    EXPECT_FALSE(loadCustomLists(lists, unreadable, kScreen));
}

TEST(CustomListStore, RoundTripThroughRealFilesAfterTheSettings)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TParams params(kScreen);
    params.setApplicationUnits(units::kMillimeters);
    params.custom = sampleLists();
    {
        QSettingsStore store(folder.path());
        ASSERT_TRUE(saveCustomLists(params, store));
        ASSERT_TRUE(saveSettings(params, store));
    }
    QSettingsStore store(folder.path());
    TParams back(kScreen);
    // Settings are loaded first so `back` has the millimetre unit. That gives the unused slots
    // millimetres as their default unit, as checked below.
    ASSERT_TRUE(loadSettings(back, store));
    ASSERT_TRUE(loadCustomLists(back, store));
    EXPECT_EQ(back.custom.weights[4].name, "Quarter");
    EXPECT_NEAR(back.custom.weights[4].weightMm, 6.35, 1e-12);
    EXPECT_EQ(back.custom.weights[0].units, units::kMillimeters);   // defaults in the loaded unit
    EXPECT_EQ(back.custom.patterns[0].segmentCount, 4);
    EXPECT_NEAR(back.custom.angles[11].value, 180 / std::numbers::pi, 1e-9);
    EXPECT_EQ(back.custom.shadows[3].showInMenu, 1);
    EXPECT_EQ(back.custom.dialogColors[0], "FFFFAA");
}

TEST(DesignLinePatterns, EachCustomPatternBecomesARecordWithTheNextNegativeKind)
{
    document::itemList_t design;
    custPatternRec_t p = pattern({u"4", u"2", u"1", u"2"});
    ASSERT_TRUE(validatePattern(p, kScreen));
    // Each added pattern gets the next kind below the last: -1, then -2. Kind 0 and kinds not yet
    // given (-3) find nothing.
    EXPECT_EQ(addLinePatternRecord(design, p), -1);
    EXPECT_EQ(addLinePatternRecord(design, p), -2);
    const document::itemRec_t* r = findLinePatternRecord(design, -2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->pattern.recordClass, document::recordClass::kLinePattern);
    EXPECT_EQ(r->pattern.segmentCount, 4);
    EXPECT_EQ(linePatternSegmentsMm(*r), (std::vector<double>{4, 2, 1, 2}));
    EXPECT_EQ(findLinePatternRecord(design, 0), nullptr);
    EXPECT_EQ(findLinePatternRecord(design, -3), nullptr);
    EXPECT_EQ(design.nextRecordId(), 1);                      // pattern records are not items

    // A single segment fails validation, so add returns 0 and appends no record; the design keeps
    // its two records.
    custPatternRec_t invalid = pattern({u"4"});
    validatePattern(invalid, kScreen);
    EXPECT_EQ(addLinePatternRecord(design, invalid), 0);
    EXPECT_EQ(design.size(), 2u);

    // From a file: a count out of range and lengths that are not lengths.
    document::itemRec_t* damaged = design.appendBlank();
    damaged->pattern.segmentCount = 99;
    damaged->pattern.segmentMm[0] = std::numeric_limits<double>::quiet_NaN();
    damaged->pattern.segmentMm[1] = -3;
    const std::vector<double> segments = linePatternSegmentsMm(*damaged);
    ASSERT_EQ(segments.size(), 12u);
    EXPECT_EQ(segments[0], 0);
    EXPECT_EQ(segments[1], 0);
}
