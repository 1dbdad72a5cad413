#include "RenderFixtures.h"

#include "document/itemList.h"
#include "editing/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <numbers>
#include <vector>

using namespace quillmark;
using namespace quillmark::editing;
using document::itemList_t;
using document::itemRec_t;
namespace kind = document::kind;

// Points print as (x, y) in failures. Inline: another test file may want the same.
inline void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<QPoint> anchors(const itemRec_t& r)
{
    std::vector<QPoint> out;
    for (const document::pointRec_t& p : r.points)
        out.emplace_back(p.x, p.y);
    return out;
}

// minX, minY, maxX, maxY
std::vector<std::int32_t> box(const itemRec_t& r)
{
    return {r.item.minX, r.item.minY, r.item.maxX, r.item.maxY};
}

} // namespace

TEST(ShapeGeometry, EachKindIsBuiltFromItsClicks)
{
    // Directions count counter-clockwise with y down: (0, -20) lies at 90°.
    const struct {
        const char* name;
        ShapeDefinition shape;
        std::int32_t widen;
        std::vector<QPoint> points;
        std::vector<std::int32_t> box;
    } cases[] = {
        // The square on centre→rim gives the circle its two further corners; the box is the
        // square of the radius, 50 here.
        {"circle", {kind::kCircle, {{100, 100}, {130, 140}}, 0, 5}, 0,
         {{100, 100}, {130, 140}, {170, 110}, {140, 70}}, {50, 50, 150, 150}},
        // Corners from a quarter turn on, the last one on the size point itself.
        {"polygon", {kind::kPolygon, {{0, 0}, {10, 0}}, 0, 4}, 0,
         {{0, 0}, {10, 0}, {0, -10}, {-10, 0}, {0, 10}, {10, 0}}, {-10, -10, 10, 10}},
        {"polygon of two sides", {kind::kPolygon, {{0, 0}, {10, 0}}, 0, 2}, 0, {{0, 0}, {10, 0}}, {0, 0, 10, 0}},
        // Centre, tip, then six points alternating inner radius 5 and tip radius 20.
        {"star", {kind::kStar, {{0, 0}, {5, 0}, {0, -20}}, 0, 3}, 0,
         {{0, 0}, {0, -20}, {-4, -3}, {-17, 10}, {0, 5}, {17, 10}, {4, -2}, {0, -20}}, {-20, -20, 20, 20}},
        {"star of two spikes", {kind::kStar, {{0, 0}, {5, 0}, {0, -20}}, 0, 2}, 0, {{0, 0}, {5, 0}}, {0, 0, 5, 0}},
        // The end lies on the circle of the start; the box is the quarter arc and the centre,
        // widened.
        {"pie", {kind::kPie, {{0, 0}, {10, 0}, {0, -3}}, 0, 5}, 4, {{0, 0}, {10, 0}, {0, -10}}, {-4, -14, 14, 4}},
        {"arc", {kind::kArc, {{0, 0}, {10, 0}, {-3, 0}}, 0, 5}, 2, {{0, 0}, {10, 0}, {-10, 0}}, {-12, -12, 12, 2}},
        // Half-side max(|ca| + 1, width + 1).
        {"ellipse", {kind::kEllipse, {{0, 0}, {0, -30}, {10, 5}}}, 0, {{0, 0}, {0, -30}, {10, 5}}, {-31, -31, 31, 31}},
        {"triangle", {kind::kTriangle, {{5, 7}, {40, 2}, {20, 30}}, 2}, 9, {{5, 7}, {40, 2}, {20, 30}}, {5, 2, 40, 30}},
        {"spline", {kind::kSpline, {{5, 7}, {40, 2}}, 0}, 0, {{5, 7}, {40, 2}}, {5, 2, 40, 7}},
        // The control points of the corner stick out beyond the anchors: right of x 100, above y 0.
        {"curve", {kind::kCurve, {{0, 0}, {100, 0}, {100, 100}}, 0}, 0, {{0, 0}, {100, 0}, {100, 100}}, {0, -18, 118, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t design;
        itemRec_t* r = design.append(c.shape.kind);
        buildShape(*r, c.shape, 0.25, c.widen);
        EXPECT_EQ(anchors(*r), c.points);
        EXPECT_EQ(box(*r), c.box);
        // The defining points span the box, and the sizes follow from it.
        EXPECT_EQ((std::vector<std::int32_t>{r->item.x1, r->item.y1, r->item.x2, r->item.y2}), c.box);
        EXPECT_EQ(r->item.width, c.box[2] - c.box[0]);
        EXPECT_EQ(r->item.height, c.box[3] - c.box[1]);
        for (const document::pointRec_t& p : r->points) {
            EXPECT_EQ(p.refX, p.x);
            EXPECT_EQ(p.refY, p.y);
        }
    }
}

TEST(ShapeGeometry, KindFieldsFollowTheKind)
{
    itemList_t design;
    itemRec_t* ellipse = design.append(kind::kEllipse);
    buildShape(*ellipse, {kind::kEllipse, {{0, 0}, {0, -30}, {10, 5}}}, 0.3, 0);
    EXPECT_DOUBLE_EQ(ellipse->item.angle, kPi / 2);
    EXPECT_EQ(ellipse->item.length, 60);   // both halves of the first axis

    itemRec_t* star = design.append(kind::kStar);
    buildShape(*star, {kind::kStar, {{0, 0}, {5, 0}, {0, -20}}, 0, 7}, 0.3, 0);
    EXPECT_EQ(star->item.sides, 7);
    EXPECT_EQ(star->item.angle, 0.0);

    itemRec_t* oblong = design.append(kind::kCurve);
    buildShape(*oblong, {kind::kCurve, {{0, 0}, {100, 0}, {100, 100}}, 2}, 0.3, 0);
    EXPECT_EQ(oblong->item.shapeState, 2);
    EXPECT_EQ(oblong->item.curveTension, 0.3);
    EXPECT_EQ(oblong->item.angle, -1.0);
    // Closed: the first anchor is a corner of the ring too, so its handle is not on the chord.
    EXPECT_NE(oblong->points[0].inY, 0);
}

TEST(ShapeGeometry, RebuildFollowsTheDefiningPoints)
{
    itemList_t design;
    // A star whose tip was turned and pulled out: the other points follow the tip and the
    // first inner point's radius.
    itemRec_t* star = design.append(kind::kStar);
    buildShape(*star, {kind::kStar, {{0, 0}, {5, 0}, {0, -20}}, 0, 4}, 0, 0);
    star->points[1].x = 30;
    star->points[1].y = 0;
    rebuildShape(*star, 0);
    itemRec_t* expected = design.append(kind::kStar);
    buildShape(*expected, {kind::kStar, {{0, 0}, {5, 0}, {30, 0}}, 0, 4}, 0, 0);
    EXPECT_EQ(anchors(*star), anchors(*expected));
    EXPECT_EQ(box(*star), (std::vector<std::int32_t>{-30, -30, 30, 30}));

    // A pie's end goes back onto the circle of its start.
    itemRec_t* pie = design.append(kind::kPie);
    buildShape(*pie, {kind::kPie, {{0, 0}, {10, 0}, {0, -3}}, 0, 5}, 0, 0);
    pie->points[1].x = 20;
    pie->points[2].x = -7;
    pie->points[2].y = 0;
    rebuildShape(*pie, 1);
    EXPECT_EQ(anchors(*pie), (std::vector<QPoint>{{0, 0}, {20, 0}, {-20, 0}}));
    EXPECT_EQ(box(*pie), (std::vector<std::int32_t>{-21, -21, 21, 1}));

    // An ellipse turned to its first axis.
    itemRec_t* ellipse = design.append(kind::kEllipse);
    buildShape(*ellipse, {kind::kEllipse, {{0, 0}, {0, -30}, {10, 5}}}, 0, 0);
    ellipse->points[1] = {.x = -40, .y = 0};
    rebuildShape(*ellipse, 0);
    EXPECT_DOUBLE_EQ(ellipse->item.angle, kPi);
    EXPECT_EQ(ellipse->item.length, 80);
    EXPECT_EQ(box(*ellipse), (std::vector<std::int32_t>{-41, -41, 41, 41}));
}
