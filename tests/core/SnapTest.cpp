// Pointer snapping to the movable gridlines and the red pointer marks on the rulers.

#include "EditingFixtures.h"

#include "editing/RulerMark.h"
#include "editing/Snap.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;

const render::CanvasMapping kAt100 = render::CanvasMapping::screen(1.0, 0, 0);

class SnapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        header = design.append(document::kind::kHeader);
        header->header.zoom = 1.0;
        header->header.scaleX = header->header.scaleY = 1.0;
        header->header.gridFlags[2] = 1;   // horizontal snap
        header->header.gridFlags[5] = 1;   // vertical snap
        grid = design.append(document::kind::kGrid);
        // Listed out of order, so that "first in the list" and "leftmost" differ.
        grid->gridlinesX.push_back(document::verticalGridline(200));
        grid->gridlinesX.push_back(document::verticalGridline(100));
        grid->gridlinesY.push_back(document::horizontalGridline(50));
        grid->gridlinesY.push_back(document::horizontalGridline(150));
    }
    QPoint snap(QPoint p, const render::CanvasMapping& m = kAt100) const { return snapPoint(header, grid, m, p); }

    itemList_t design;
    itemRec_t* header = nullptr;
    itemRec_t* grid = nullptr;
};

TEST_F(SnapTest, ThePointerGoesToTheNearestGridlineOnEachAxis)
{
    const struct
    {
        QPoint in, out;
    } cases[] = {
        {{140, 60}, {100, 50}},
        {{160, 140}, {200, 150}},
        {{150, 100}, {200, 50}},     // half-way on both axes: the first gridline of each list
        {{-500, 9000}, {100, 150}},  // no distance limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.x());
        EXPECT_EQ(snap(c.in), c.out);
    }
}

TEST_F(SnapTest, SwitchesDeletedGridlinesAndHiddenGrids)
{
    header->header.gridFlags[0] = header->header.gridFlags[3] = 0;   // grid hidden: still snaps
    EXPECT_EQ(snap({140, 60}), QPoint(100, 50));

    header->header.gridFlags[2] = 0;
    EXPECT_EQ(snap({140, 60}), QPoint(140, 50));
    header->header.gridFlags[2] = 1;

    grid->gridlinesX[1].deleted = 1;
    EXPECT_EQ(snap({140, 60}), QPoint(200, 50));
    grid->gridlinesX[0].deleted = 1;
    EXPECT_EQ(snap({140, 60}), QPoint(140, 50));

    EXPECT_EQ(snapPoint(header, nullptr, kAt100, {140, 60}), QPoint(140, 60));
    EXPECT_EQ(snapPoint(nullptr, grid, kAt100, {140, 60}), QPoint(140, 60));
}

TEST_F(SnapTest, GridlinesAreMeasuredFromTheDesignAreaNotTheCard)
{
    // At 200 % the card starts 40 image pixels in; the tile starts 100 pixels into the card.
    header->header.zoom = 2.0;
    header->header.minX = 40;
    header->header.minY = 0;
    const render::CanvasMapping m = render::CanvasMapping::screen(2.0, 100, 0);
    // The gridline at 100 lies at canvas x 100 − round(40 / 2) = 80 and image x 200 − 100 − 40.
    EXPECT_EQ(nearestGridline(header, grid, m, SnapAxis::Horizontal, 95), 80);
    EXPECT_EQ(snap({95, 60}, m).x(), 60);
    EXPECT_EQ(gridlineImageX(*header, m, 100), 60);
}

TEST_F(SnapTest, VerticesSnapOnlyWithinSevenPercentOfTheDensity)
{
    // A 10 mm density: 7 % of it is 2.65 canvas units at 96 dpi.
    header->header.gridStepX = 10;
    header->header.scaleX = 96 / 25.4;
    itemRec_t* spline = addPoints(design, document::kind::kSpline, {{102, 52}, {103, 100}, {100, 153}}, 1, 0);
    EXPECT_TRUE(snapVertices(header, grid, kAt100, *spline));
    const std::vector<QPoint> expected{{100, 50}, {103, 100}, {100, 153}};
    std::vector<QPoint> got;
    for (const auto& p : spline->points)
        got.emplace_back(p.x, p.y);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(snapVertices(header, grid, kAt100, *spline));   // already on the gridlines
}

TEST_F(SnapTest, AMovedClipSnapsTheEdgeThatMovesItLess)
{
    // Half-width 30: the left edge at 95 goes to 100 (centre +5), the right edge at 155 to 200
    // (centre +45). Half-height 20: the top edge at 80 goes to 50 and the bottom one at 120 to
    // 150, both 30 away: the top one wins the tie.
    EXPECT_EQ(snapClip(header, grid, kAt100, {125, 100}, 30, 20), QPoint(130, 70));
    header->header.gridFlags[5] = 0;
    EXPECT_EQ(snapClip(header, grid, kAt100, {185, 100}, 30, 20), QPoint(170, 100));
}

TEST_F(SnapTest, PositionsNearTheIntegerLimitsDoNotOverflow)
{
    grid->gridlinesX.push_back(document::verticalGridline(0));
    grid->gridlinesX[2].position = INT32_MAX;
    grid->gridlinesX[0].deleted = grid->gridlinesX[1].deleted = 1;
    header->header.minX = INT32_MIN;
    const QPoint p = snap({INT32_MAX, 0}, render::CanvasMapping::screen(64.0, 0, 0));
    EXPECT_EQ(p.x(), INT32_MAX);
    EXPECT_EQ(nearestGridline(header, grid, kAt100, SnapAxis::Horizontal, 0), INT32_MAX);
}

TEST(RulerMarks, OneMarkPerRulerAndThePixelsComeBack)
{
    EXPECT_EQ(rulerMarkPositions({10, 20}, {1600, 0}, {-30, 12}), (RulerMarkPositions{1580, 32}));

    QImage ruler(200, 12, QImage::Format_RGB32);
    ruler.fill(QColor(240, 240, 240));
    ruler.setPixel(50, 5, qRgb(0, 0, 0));
    const QImage before = ruler;
    RulerMark mark(RulerMark::Ruler::Top);
    mark.place(ruler, 50);
    mark.place(ruler, 80);
    int redColumns = 0;
    for (int x = 0; x < ruler.width(); ++x)
        redColumns += (ruler.pixel(x, 0) & 0xFFFFFF) == 0xFF0000u ? 1 : 0;
    EXPECT_EQ(redColumns, 1);
    EXPECT_EQ(ruler.pixel(80, 11) & 0xFFFFFF, 0xFF0000u);
    mark.place(ruler, 5000);   // off the ruler: nothing to mark
    EXPECT_EQ(ruler, before);
    mark.place(ruler, 10);
    mark.restore(ruler);
    EXPECT_EQ(ruler, before);
}

} // namespace
} // namespace quillmark::testing
