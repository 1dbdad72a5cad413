// The page-setup window without widgets: which page it opens on, edits reaching only the shown
// type, the quick-select entry following the values, and the layout sample.
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "output/PageSample.h"
#include "output/PageSetup.h"
#include "output/PageSetupForm.h"
#include "settings/NumberText.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::settings;
using namespace quillmark::output;

namespace {

// Every design and form in this file is built with these screen metrics.
const document::ScreenMetrics kScreen{96.0, 96.0};
// The sample colours: red for the first card and its fold, grey for the second card's edges, white
// for the paper between them.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGrey = qRgb(192, 192, 192);
const QRgb kWhite = qRgb(255, 255, 255);

// Each form gets a fresh copy of the factory setups in millimetres, so no case sees another's
// edits.
pagesetArr_t factory() { return defaultPageSetups(units::kMillimeters); }

} // namespace

TEST(PageSetupForm, OpensOnTheDesignsTypeTheListOrTheDefaultType)
{
    document::itemList_t design;
    // Each case below writes the header's stored type directly, then builds a new form from it.
    document::buildNewDesign(design, 3, document::NewDesignSettings::factory(kScreen));
    document::itemRec_t& header = *design.header();

    // Without a design: the remembered default's form.
    EXPECT_EQ(PageSetupForm(factory(), nullptr).designType(), designType::kGreetingCards);

    // Stored value against the type the form opens on. kNone and values that are no design type,
    // such as 42 and -4, open the type list. A valid type opens its own form.
    const struct { std::int32_t stored; std::int32_t shown; } cases[] = {
        {designType::kNone, designType::kNone}, {42, designType::kNone}, {-4, designType::kNone},
        {designType::kBusinessCards, designType::kBusinessCards},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        header.header.pageSetupType = c.stored;
        const PageSetupForm form(factory(), &header);
        EXPECT_EQ(form.designType(), c.shown);
        EXPECT_EQ(form.showsList(), c.shown == designType::kNone);
    }

    // The design's own values replace the application's for its type.
    pageset_t mine = defaultPageSetup(designType::kLabels, units::kMillimeters);
    // A cell width of 33 is not the factory labels value, so seeing it in the form proves the form
    // read the design's values and not the application's.
    mine.current().values[pageValue::kCellWidth] = QStringLiteral("33");
    // The true flag applies quietly; the header then holds the labels type and the next form reads
    // it.
    ASSERT_TRUE(applyPageSetup(design, mine, designType::kLabels, true, PageSetupContext{kScreen, {}, {}}));
    const PageSetupForm form(factory(), &header);
    EXPECT_EQ(form.designType(), designType::kLabels);
    EXPECT_EQ(form.entry().current().values[pageValue::kCellWidth], QStringLiteral("33"));
    // Only the design's own type is replaced; postcards keep the factory entry.
    EXPECT_EQ(form.working().entry(designType::kPostcards), factory().entry(designType::kPostcards));
}

TEST(PageSetupForm, EditsFollowThePresetAndSurviveBack)
{
    PageSetupForm form(factory(), nullptr);
    ASSERT_TRUE(form.chooseType(designType::kBusinessCards));
    ASSERT_TRUE(form.choosePreset(7));   // 85 × 54, 10 per page
    EXPECT_EQ(form.entry().current().values[pageValue::kCellWidth], QStringLiteral("85"));
    // Moving one value off the preset's numbers leaves no preset matching, reported as -1. Typing
    // the preset's value back makes it match again.
    form.setValue(pageValue::kCellWidth, QStringLiteral("86"));
    EXPECT_EQ(form.presetIndex(), -1);
    form.setValue(pageValue::kCellWidth, QStringLiteral("85"));
    EXPECT_EQ(form.presetIndex(), 7);
    // The fold takes part in the match: every size stays the same, but a different preset matches.
    form.setColumnFold(true);
    EXPECT_EQ(form.presetIndex(), 8);   // the fold variant of the same layout

    // back returns to the type list and keeps the business-card edits in the working setups.
    form.back();
    EXPECT_TRUE(form.showsList());
    form.setValue(pageValue::kCellWidth, QStringLiteral("1"));   // no form shows: nothing to edit
    EXPECT_FALSE(form.chooseType(designType::kDiscLabels));      // not offered
    // Reopening shows width 85 and the folded preset 8, so the ignored edit and going back lost
    // nothing.
    ASSERT_TRUE(form.chooseType(designType::kBusinessCards));
    EXPECT_EQ(form.entry().current().values[pageValue::kCellWidth], QStringLiteral("85"));
    EXPECT_EQ(form.presetIndex(), 8);
}

TEST(PageSetupForm, ShowsTheBoxesOfTheFamilyAndUnit)
{
    PageSetupForm form(factory(), nullptr);
    // Collects the index of each box the form shows, in the order shown.
    auto indexes = [&] {
        std::vector<int> result;
        for (const auto& box : form.boxes())
            result.push_back(box.index);
        return result;
    };
    form.chooseType(designType::kIllustrations);
    EXPECT_EQ(indexes(), (std::vector<int>{0, 1, 4, 5, 6, 7}));
    EXPECT_FALSE(form.showsFolds());
    form.chooseType(designType::kLabels);
    EXPECT_EQ(indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 8, 9, 10, 11}));
    EXPECT_EQ(form.boxes()[2].label, QStringLiteral("Label width"));
    EXPECT_TRUE(form.showsFolds());
    // In pixels the labels form keeps only the first two boxes and no fold switches, yet 14 preset
    // captions are still offered.
    form.setUnits(units::kPixels);
    EXPECT_EQ(indexes(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(form.showsFolds());
    EXPECT_EQ(form.presetCaptions().size(), 14);
}

TEST(PageSample, DrawsTheFirstCardRedWithItsFoldDotted)
{
    // A4 greeting cards: 2 × 2 cells of 105 × 148 with a column fold, so the top row is the first card.
    const pageset_t setup = defaultPageSetup(designType::kGreetingCards, units::kMillimeters);
    const auto sheet = drawPageSample(designType::kGreetingCards, setup, {300, 400});
    ASSERT_TRUE(sheet);
    // The expected scale is 0.9 × 300 / 297 ≈ 0.909, so the 210 × 297 sheet becomes qRound(190.9)
    // = 191 by qRound(270.0) = 270 pixels in the 300 × 400 area.
    const double s = 0.9 * 300 / 297;
    ASSERT_EQ(sheet->size(), QSize(qRound(210 * s), qRound(297 * s)));

    // At that scale the fold falls at qRound(95.45) = 95, and the top row ends at qRound(134.5) =
    // 135.
    const int fold = qRound(105 * s);
    const int rowEdge = qRound(148 * s);
    EXPECT_EQ(sheet->pixel(fold / 2, 0), kRed);              // top of the first card
    EXPECT_EQ(sheet->pixel(fold / 2, rowEdge), kRed);        // its bottom, not painted over grey
    EXPECT_EQ(sheet->pixel(sheet->width() - 1, rowEdge / 2), kRed) << "an edge on the sheet's side shows";
    EXPECT_EQ(sheet->pixel(fold / 2, sheet->height() - 1), kGrey) << "second card's bottom";
    EXPECT_EQ(sheet->pixel(fold / 2, rowEdge / 2), kWhite);
    // Checks the 134 pixels of the fold column strictly between the top edge and the row edge.
    // Some red but not all means a dotted line.
    int red = 0;
    for (int y = 1; y < rowEdge; ++y)
        red += sheet->pixel(fold, y) == kRed;
    EXPECT_GT(red, 0);
    EXPECT_LT(red, rowEdge - 1) << "the fold is dotted";
}

TEST(PageSample, MarginsPixelsAndValuesItCannotDraw)
{
    pageset_t a4 = defaultPageSetup(designType::kIllustrations, units::kMillimeters);
    const auto sheet = drawPageSample(designType::kIllustrations, a4, {300, 300});
    ASSERT_TRUE(sheet);
    // The 7 mm margin at the same scale is 7 × 0.909 ≈ 6.36, rounded to 6. The red edge lies
    // there, and three pixels further out is still white paper.
    const int margin = qRound(7 * 0.9 * 300 / 297);
    EXPECT_EQ(sheet->pixel(margin, sheet->height() / 2), kRed);
    EXPECT_EQ(sheet->pixel(margin - 3, sheet->height() / 2), kWhite);

    pageset_t pixels = defaultPageSetup(designType::kDigitalImages, units::kMillimeters);
    ASSERT_EQ(pixels.units, units::kPixels);
    const auto actual = drawPageSample(designType::kDigitalImages, pixels, {100, 100});
    ASSERT_TRUE(actual);
    // The image is larger than the 100 × 100 area, yet it is drawn at its own size.
    EXPECT_EQ(actual->size(), QSize(350, 250));   // one pixel per pixel, whatever the area

    // Each refused text leaves the sample with no size to draw. The cases are a fraction in
    // millimetres, a zero denominator, a zero paper width, a fractional or zero pixel count, and
    // an oversized pixel width.
    const struct { std::int32_t type; std::int32_t units; int index; const char* text; } refused[] = {
        {designType::kIllustrations, units::kMillimeters, pageValue::kPaperWidth, "8 1/2"},
        {designType::kIllustrations, units::kInches, pageValue::kPaperHeight, "1/0"},
        {designType::kIllustrations, units::kMillimeters, pageValue::kPaperWidth, "0"},
        {designType::kDigitalImages, units::kPixels, pageValue::kPaperWidth, "12.5"},
        {designType::kDigitalImages, units::kPixels, pageValue::kPaperHeight, "0"},
        {designType::kDigitalImages, units::kPixels, pageValue::kPaperWidth, "350000"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        // The set is built in millimetres and its unit then overwritten, so current() writes into
        // the set of the case's unit.
        pageset_t setup = defaultPageSetup(c.type, units::kMillimeters);
        setup.units = c.units;
        setup.current().values[c.index] = QString::fromLatin1(c.text);
        // A refusal gives an empty result, not a blank sheet.
        EXPECT_FALSE(drawPageSample(c.type, setup, {300, 300}));
    }
}

TEST(PageSample, AbsurdCountsAndSizesStillDraw)
{
    pageset_t labels = defaultPageSetup(designType::kLabels, units::kMillimeters);
    miry_t& m = labels.current();
    // These texts all parse, unlike the refused ones, so an image must still come back. The cases
    // are counts near the 32-bit limits, a zero width and a 1e300 margin.
    m.values[pageValue::kRows] = QStringLiteral("2000000000");
    m.values[pageValue::kColumns] = QStringLiteral("-2000000000");
    m.values[pageValue::kCellWidth] = QStringLiteral("0");
    m.values[pageValue::kMarginLeft] = QStringLiteral("1e300");
    EXPECT_TRUE(drawPageSample(designType::kLabels, labels, {300, 300}));

    pageset_t brochure = defaultPageSetup(designType::kBrochures, units::kMillimeters);
    // A near-zero cell height is the brochure case.
    brochure.current().values[pageValue::kCellHeight] = QStringLiteral("0.0001");
    EXPECT_TRUE(drawPageSample(designType::kBrochures, brochure, {300, 300}));
}
