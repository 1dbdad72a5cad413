// The guides of folded cards: which panel is the front, the back and the inside, and which way
// it reads; where the folds lie on the canvas, in the print-area selection and in the preview;
// and that none of it reaches a picture that leaves the program.

#include "SheetFixtures.h"

#include "output/Export.h"
#include "output/Preview.h"
#include "output/PrintSelection.h"
#include "output/SheetRenderer.h"
#include "render/FoldGuides.h"
#include "render/LayoutGuides.h"
#include "render/StandardEffects.h"

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

using render::FoldGuides;
using render::FoldPanel;
using render::PanelRole;
namespace dt = settings::designType;
namespace un = settings::units;

const QRgb kInk = qRgb(96, 96, 96);

// Columns 10..210 and rows 20..120, folded at column 110 and row 70.
const QRect kCard(QPoint(10, 20), QPoint(210, 120));
const QPoint kFold(110, 70);

TEST(FoldGuides, EachFoldNamesThePanelsOnThePrintedSideTurnedAsTheyRead)
{
    const QRect left(QPoint(10, 20), QPoint(109, 120)), right(QPoint(111, 20), QPoint(210, 120));
    const QRect top(QPoint(10, 20), QPoint(210, 69)), bottom(QPoint(10, 71), QPoint(210, 120));
    const QLine down(QPoint(110, 20), QPoint(110, 120)), across(QPoint(10, 70), QPoint(210, 70));
    const struct
    {
        const char* what;
        bool rowFold, columnFold;
        FoldGuides expected;
    } cases[] = {
        {"no fold", false, false, {}},
        {"down the middle", false, true,
         {{down}, {{left, PanelRole::Back, false}, {right, PanelRole::Front, false}}}},
        {"across: the back turned over the fold", true, false,
         {{across}, {{top, PanelRole::Back, true}, {bottom, PanelRole::Front, false}}}},
        {"twice: the top half is the inside, upside down", true, true,
         {{down, across},
          {{top & left, PanelRole::Inside, true}, {top & right, PanelRole::Inside, true},
           {bottom & left, PanelRole::Back, false}, {bottom & right, PanelRole::Front, false}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(render::cardFolds(kCard, kFold, c.rowFold, c.columnFold), c.expected);
    }

    // A fold on the card's edge or outside it leaves no panel on one side: no guides at all, also
    // not half of a card folded twice.
    EXPECT_TRUE(render::cardFolds(kCard, QPoint(10, 70), false, true).empty());
    EXPECT_TRUE(render::cardFolds(kCard, QPoint(110, 121), true, true).empty());
    EXPECT_TRUE(render::cardFolds(QRect(), kFold, true, true).empty());
    EXPECT_EQ(render::panelRoleText(PanelRole::Inside), QStringLiteral("Inside"));
}

TEST(FoldGuides, OnTheCanvasTheyLieOverTheLayoutsFoldLinesOfFoldedCardsOnly)
{
    // Cells of 50 x 40 mm at 200 %, the bitmap's tile 30 pixels into the design.
    const render::CanvasMapping m = render::CanvasMapping::screen(2.0, 30, 0);
    const auto cellsOf = [](std::int32_t type, std::int32_t units, bool rowFold, bool columnFold) {
        itemList_t design;
        if (units == un::kPixels)
            buildValueDesign(design, type, units, {u"350", u"250"}, rowFold, columnFold);
        else
            buildValueDesign(design, type, units,
                             {u"210", u"297", u"50", u"40", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0"}, rowFold,
                             columnFold);
        return design.header()->header;
    };
    const struct
    {
        const char* what;
        std::int32_t type, units;
        bool rowFold, columnFold;
        std::vector<PanelRole> roles;
    } cases[] = {
        {"greeting card", dt::kGreetingCards, un::kMillimeters, false, true, {PanelRole::Back, PanelRole::Front}},
        {"tent card", dt::kTentCards, un::kMillimeters, true, false, {PanelRole::Back, PanelRole::Front}},
        {"folding business card", dt::kBusinessCards, un::kMillimeters, true, true,
         {PanelRole::Inside, PanelRole::Inside, PanelRole::Back, PanelRole::Front}},
        {"postcard without a fold", dt::kPostcards, un::kMillimeters, false, false, {}},
        // A brochure's switches divide the sheet into panels; it is not one folded card.
        {"brochure", dt::kBrochures, un::kMillimeters, true, true, {}},
        // In pixels a card has no cell size of its own to fold.
        {"greeting card in pixels", dt::kGreetingCards, un::kPixels, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const document::headerBlock_t h = cellsOf(c.type, c.units, c.rowFold, c.columnFold);
        const FoldGuides g = render::canvasFoldGuides(h, m);
        std::vector<PanelRole> roles;
        for (const FoldPanel& p : g.panels)
            roles.push_back(p.role);
        EXPECT_EQ(roles, c.roles);
        if (g.empty())
            continue;

        // Each fold covers the dotted fold line the layout draws under the items, from its start.
        std::vector<QPoint> layoutFolds;
        QPoint sheetCorner;
        for (const render::GuideLine& line : render::layoutGuideLines(h, m, QSize(1600, 1600))) {
            if (line.dotted)
                layoutFolds.push_back(line.points.front());
            else
                sheetCorner = line.points[1];
        }
        ASSERT_EQ(g.folds.size(), layoutFolds.size());
        for (std::size_t i = 0; i < g.folds.size(); ++i)
            EXPECT_EQ(g.folds[i].p1(), layoutFolds[i]);
        const int cellPx = int(std::lround(2 * 50 * 96 / 25.4));
        EXPECT_EQ(g.folds[0].p1(), c.columnFold ? QPoint(cellPx - 30, 0) : QPoint(-30, int(std::lround(2 * 40 * 96 / 25.4))));
        // The card ends where the sheet's edge line begins.
        EXPECT_EQ(g.panels.back().rect.bottomRight(), sheetCorner - QPoint(1, 1));
    }
}

class FoldedSheet : public ::testing::Test
{
protected:
    // A4 with two folded greeting cards, one above the other: 210 x 148 mm each, folded at 105.
    void SetUp() override
    {
        buildValueDesign(design, dt::kGreetingCards, un::kMillimeters,
                         {u"210", u"297", u"105", u"148", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0"}, false, true);
    }
    itemList_t design;
};

TEST_F(FoldedSheet, TheSelectionShowsTheFoldsOfThePrintedCardsOnly)
{
    output::PrintSelection s(output::selectionSheet(design.header(), QSize()), QStringLiteral("x"));
    s.fitTo(QSize(500, 500));
    const std::vector<QRect> cards = s.cardRects();
    ASSERT_EQ(cards.size(), 2u);
    const FoldGuides g = s.foldGuides();
    ASSERT_EQ(g.folds.size(), 1u);                              // the first card is left out
    const int middle = cards[1].left() + (cards[1].width() - 1) / 2;
    EXPECT_EQ(g.folds[0], QLine(QPoint(middle, cards[1].top() + 1), QPoint(middle, cards[1].bottom() - 1)));
    EXPECT_EQ(g.panels.size(), 2u);

    const QImage picture = s.picture();
    int dots = 0;
    for (int y = cards[1].top() + 1; y < cards[1].bottom(); ++y)
        dots += picture.pixel(middle, y) == kInk;
    EXPECT_GT(dots, cards[1].height() / 3);
    for (int y = cards[0].top() + 1; y < cards[0].bottom(); ++y)
        ASSERT_NE(picture.pixel(middle, y), kInk) << y;
}

TEST_F(FoldedSheet, ThePreviewHasTheFoldsBesideItsPictureAndNoPictureThatLeavesTheProgramHasThem)
{
    const output::PreviewPicture preview =
        output::renderPreview(design, QString(), &render::standardEffects(), {}, 256, kScreen96);
    ASSERT_EQ(preview.outcome, output::PreviewPicture::Outcome::Done);
    // Both cards, folded at 105 mm: half the paper's width on screen.
    ASSERT_EQ(preview.folds.folds.size(), 2u);
    const int middle = int(std::lround(105 / 25.4 * 96));
    EXPECT_EQ(preview.folds.folds[0].p1(), QPoint(middle, 0));
    EXPECT_EQ(preview.folds.folds[1].p1().x(), middle);
    EXPECT_EQ(output::previewFoldGuides(*design.header(), QStringLiteral(" x"), kScreen96).folds.size(), 1u);

    // The design is empty: every picture of it, preview, export and the printer's sheet, is blank.
    QString problem;
    const QImage printed = output::renderSheet(design, output::SheetTarget::Export, QString(),
                                               &render::standardEffects(), &problem, kScreen96);
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    const QImage exported = output::exportPicture(design, options, &problem);
    for (const QImage* picture : {&preview.picture, &printed, &exported}) {
        ASSERT_FALSE(picture->isNull()) << problem.toStdString();
        const QImage rgb = picture->convertToFormat(QImage::Format_RGB32);
        int marked = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                marked += (rgb.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
        EXPECT_EQ(marked, 0) << picture->width() << " x " << picture->height();
    }
}

} // namespace
} // namespace quillmark::testing
