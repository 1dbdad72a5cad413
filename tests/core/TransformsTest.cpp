// Dragging handles of one record from its drag-start snapshot: moves, end points, rotation,
// vertex and side points, circles, ellipses, pies, clips, the release, and the point edits of
// splines and curves.

#include "EditingFixtures.h"

#include "editing/ClipOrientation.h"
#include "editing/ItemOutline.h"
#include "editing/Transforms.h"
#include "render/Outline.h"
#include "render/clip/ClipPicture.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>
#include <vector>

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;
namespace kind = document::kind;
using document::pointRec_t;

// Angles here are given in degrees and converted with kDegree, one degree in radians, because
// turn, degreesOf and the clip rotation fields work in radians: 90 * kDegree is π/2.
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

// What the history's beginChange leaves on the copy that a drag edits.
void takeSnapshot(itemRec_t& r)
{
    // Copies the present ends into the start fields and the clip rotation into its start value,
    // which applyHandleDrag measures every drag from. Two drags with no snapshot between them both
    // start from the same state, so the second replaces the first rather than adding to it.
    // Several tests below rely on that.
    document::itemBlock_t& b = r.item;
    b.startX1 = b.x1;
    b.startY1 = b.y1;
    b.startX2 = b.x2;
    b.startY2 = b.y2;
    b.clipRotationStart = b.clipRotation;
    // Point lists get their starting copy from takeReferencePoints; after a release the tests read
    // it back as refX and refY.
    document::takeReferencePoints(r);
}

DragInput drag(QPoint anchor, QPoint pointer)
{
    // Document and image positions are set equal, as at 100 % with no scroll, so a centre measured
    // in image pixels and the item's own coordinates agree. Only the 200 % turn test builds its
    // input by hand.
    DragInput in;
    in.anchor = in.anchorImage = anchor;
    in.pointer = in.pointerImage = pointer;
    in.metrics = kScreen96;
    return in;
}

// A turn of the pointer by `degrees` about `centre` (image pixels at 100 %), starting 100 pixels
// right of it.
DragInput turn(QPointF centre, double degrees)
{
    // The pointer starts at centre + (100, 0) and ends on the same circle, counter-clockwise on
    // screen, hence the minus on y, which grows downward. Both points are rounded to whole pixels,
    // so small turns are coarse: 0.5° about (150, 100) ends at (250, 99), about 0.57°. A 90° turn
    // goes from (250, 100) to (150, 0).
    const QPoint from = QPointF(centre.x() + 100, centre.y()).toPoint();
    const QPoint to = QPointF(centre.x() + 100 * std::cos(degrees * kDegree), centre.y() - 100 * std::sin(degrees * kDegree)).toPoint();
    return drag(from, to);
}

// Small readers that turn point records and end fields into QPoints, so expectations can be
// written as plain coordinates.
QPoint at(const pointRec_t& p) { return {p.x, p.y}; }
QPoint first(const itemRec_t& r) { return {r.item.x1, r.item.y1}; }
QPoint second(const itemRec_t& r) { return {r.item.x2, r.item.y2}; }
double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
// document::direction returns radians. The expectations read it counter-clockwise from the x axis
// with y downward, so (0, 0) to (87, -50) comes out near 30.
double degreesOf(QPoint from, QPoint to) { return document::direction(from.x(), from.y(), to.x(), to.y()) / kDegree; }
// The difference of two directions in degrees, in (-180, 180].
double angleBetween(double a, double b)
{
    // fmod keeps the sign of a - b, giving a value in (-360, 360) that the two steps fold into
    // range: 350 - 10 gives 340, then -20; 10 - 350 gives -340, then 20.
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

// The geometry a drag may change, for comparing one state with another. A point-defined item's
// x1..y2 follow from its points, so its points alone are its geometry.
struct Shape
{
    // Filled only for an item that is not point-defined. Otherwise it stays zero, so equality
    // ignores ends that a point drag recomputes.
    std::array<std::int32_t, 4> ends;
    // Each point's position and its in and out control points, in list order.
    std::vector<std::array<std::int32_t, 6>> points;
    std::int32_t textAngle;
    // A double compared exactly by the defaulted ==, so a drag back to its anchor has to restore
    // the very same rotation value.
    double clipRotation;
    friend bool operator==(const Shape&, const Shape&) = default;
};
Shape shapeOf(const itemRec_t& r)
{
    Shape s{{}, {}, r.item.textAngle, r.item.clipRotation};
    if (!document::kind::isPointDefined(r.item.kind))
        s.ends = {r.item.x1, r.item.y1, r.item.x2, r.item.y2};
    for (const pointRec_t& p : r.points)
        s.points.push_back({p.x, p.y, p.inX, p.inY, p.outX, p.outY});
    return s;
}

itemRec_t* addCurve(itemList_t& d, const std::vector<std::pair<int, int>>& points, std::int32_t shapeState)
{
    // Builds the record with addPoints, then sets the control points from the curve tension and
    // shapeState, and retakes the reference points so they match the recomputed list. The
    // insertion cases below call shapeState 0 open, 1 closed and 2 oblong.
    itemRec_t* r = addPoints(d, kind::kCurve, points, 1, shapeState);
    render::recomputeCurveControlPoints(r->points, r->item.curveTension, shapeState);
    document::takeReferencePoints(*r);
    return r;
}

// A star as the tool builds one: centre, tip, then its 2n points from the first inner one round
// to the tip again.
itemRec_t* addStar(itemList_t& d, QPoint centre, QPoint inner, QPoint tip, std::int32_t spikes)
{
    // The list starts with the centre and the tip. ring[0] is skipped and the tip is appended at
    // the end, so points[1] and points.back() hold the same position. With the tip at index 1, the
    // star tests treat odd indices as outer points and even ones past the centre as inner.
    std::vector<std::pair<int, int>> list{{centre.x(), centre.y()}, {tip.x(), tip.y()}};
    const std::vector<QPoint> ring = render::starPolygon(centre, tip, inner, spikes);
    for (std::size_t i = 1; i < ring.size(); ++i)
        list.emplace_back(ring[i].x(), ring[i].y());
    list.emplace_back(tip.x(), tip.y());
    itemRec_t* r = addPoints(d, kind::kStar, list, 1, 0);
    // sides is set after addPoints so the drag code sees the spike count the ring was built with.
    r->item.sides = spikes;
    return r;
}

// The same for a regular polygon: centre, a corner, then the corners round to that one again.
itemRec_t* addPolygon(itemList_t& d, QPoint centre, QPoint corner, std::int32_t sides)
{
    // Same layout as addStar: the centre is at index 0, and the given corner is at 1 and again at
    // the end. So vertexRole(n) on a polygon addresses points[n], and the last index repeats the
    // first corner.
    std::vector<std::pair<int, int>> list{{centre.x(), centre.y()}, {corner.x(), corner.y()}};
    const std::vector<QPoint> ring = render::regularPolygon(centre, corner, sides);
    for (std::size_t i = 1; i < ring.size(); ++i)
        list.emplace_back(ring[i].x(), ring[i].y());
    list.emplace_back(corner.x(), corner.y());
    itemRec_t* r = addPoints(d, kind::kPolygon, list, 1, 0);
    r->item.sides = sides;
    return r;
}

// --- rotation --------------------------------------------------------------------------------

TEST(Transforms, TurningALineOrTextFollowsThePointerAndSnapsLevelWithinADegree)
{
    struct Case
    {
        const char* name;
        bool text;
        double degrees;
        QPoint start, end;
        std::int32_t textAngle;
    };
    // Each case turns a 100-long line or text from (100, 100) to (200, 100) about its middle (150,
    // 100). A quarter turn sends the start to (150, 150) and the end to (150, 50). Half a degree
    // either way moves the rounded pointer one pixel, inside the snapping band, so the ends stay
    // level. Text angles are in tenths of a degree: 900 for a quarter turn, 2700 for one the other
    // way.
    const Case cases[] = {
        {"a quarter turn", false, 90, {150, 150}, {150, 50}, 0},
        {"half a degree", false, 0.5, {100, 100}, {200, 100}, 0},
        {"half a degree back", false, -0.5, {100, 100}, {200, 100}, 0},
        {"text, a quarter turn", true, 90, {150, 150}, {150, 50}, 900},
        {"text, the other way", true, -90, {150, 50}, {150, 150}, 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* r = c.text ? addText(d, 100, 100, 200, 100, 1) : addLine(d, 100, 100, 200, 100, 1);
        r->item.textDirection = -1;
        takeSnapshot(*r);
        ASSERT_TRUE(applyHandleDrag(*r, HandleRole::RotationDot, turn({150, 100}, c.degrees)));
        EXPECT_EQ(first(*r), c.start);
        EXPECT_EQ(second(*r), c.end);
        if (c.text) {
            EXPECT_EQ(r->item.textAngle, c.textAngle);
        }
        // length is derived from the ends and must stay 100 however they are rounded.
        EXPECT_EQ(r->item.length, 100);
    }

    // Three degrees is a turn, not a slip of the hand.
    itemList_t d;
    itemRec_t* line = addLine(d, 100, 100, 200, 100, 1);
    takeSnapshot(*line);
    // The rounded pointer ends at (250, 95), about 2.9° from level, which is past the snapping
    // band.
    ASSERT_TRUE(applyHandleDrag(*line, HandleRole::RotationDot, turn({150, 100}, 3)));
    EXPECT_NE(line->item.y1, line->item.y2);
}

TEST(Transforms, TurnIsMeasuredAboutTheCentreAsTheImageShowsIt)
{
    // At 200 % with the tile scrolled, the line's middle (150, 100) is image pixel (200, 150).
    itemList_t d;
    itemRec_t* line = addLine(d, 100, 100, 200, 100, 1);
    takeSnapshot(*line);
    DragInput in;
    // Image pixel = 2 × document coordinate − (100, 50). So the anchor (150, 50) is image (200,
    // 50) and the pointer (200, 100) is image (300, 150), and both pairs of fields agree with the
    // mapping.
    in.mapping = render::CanvasMapping::screen(2.0, 100, 50);
    in.anchorImage = {200, 50};      // straight above the middle
    in.pointerImage = {300, 150};    // straight right of it: a quarter turn clockwise
    in.anchor = {150, 50};
    in.pointer = {200, 100};
    ASSERT_TRUE(applyHandleDrag(*line, HandleRole::RotationDot, in));
    // A clockwise quarter turn on screen takes the left end to the top: (100, 100) becomes (150,
    // 50), and (200, 100) becomes (150, 150).
    EXPECT_EQ(first(*line), QPoint(150, 50));
    EXPECT_EQ(second(*line), QPoint(150, 150));
}

TEST(Transforms, ARectangleTurnedNearlyLevelIsStraightenedExactly)
{
    itemList_t d;
    itemRec_t* r = addPoints(d, kind::kRectangle, {{100, 100}, {200, 100}, {200, 50}, {100, 50}}, 1);
    // First a 20° turn, so that the sides are visibly off level.
    takeSnapshot(*r);
    ASSERT_TRUE(applyHandleDrag(*r, HandleRole::RotationDot, turn({150, 75}, 20)));
    EXPECT_NE(r->points[0].y, r->points[1].y);

    // No snapshot is retaken, so this drag starts again from the level rectangle. The rounded
    // pointer (250, 74) gives about 0.57°, inside the snapping band, and the corners end exactly
    // axis aligned with sides of 100 and 50.
    ASSERT_TRUE(applyHandleDrag(*r, HandleRole::RotationDot, turn({150, 75}, 0.6)));
    const QPoint a = at(r->points[0]);
    EXPECT_EQ(at(r->points[1]), a + QPoint(100, 0));
    EXPECT_EQ(at(r->points[2]), a + QPoint(100, -50));
    EXPECT_EQ(at(r->points[3]), a + QPoint(0, -50));
}

TEST(Transforms, ShapesTurnAboutTheirOwnCentres)
{
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::vector<std::pair<int, int>> points;
        QPoint centre;
    };
    // A 90° counter-clockwise turn on screen sends an offset v from the centre to (v.y, -v.x).
    // Worked centres: the triangle's is ((0 + 90 + 0) / 3, (0 + 0 + 60) / 3) = (30, 20). The
    // spline's five points average 240 / 5 = 48 on both axes. The rectangle's diagonal from (100,
    // 100) to (200, 50) has middle (150, 75). The pie uses its first point.
    const Case cases[] = {
        {"triangle: its centroid", kind::kTriangle, {{0, 0}, {90, 0}, {0, 60}}, {30, 20}},
        {"rectangle: the middle of its diagonal", kind::kRectangle, {{100, 100}, {200, 100}, {200, 50}, {100, 50}}, {150, 75}},
        {"spline: the mean of its points", kind::kSpline, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {40, 40}}, {48, 48}},
        {"pie: its centre", kind::kPie, {{200, 200}, {300, 200}, {200, 100}}, {200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* r = addPoints(d, c.kind, c.points, 1);
        takeSnapshot(*r);
        ASSERT_TRUE(applyHandleDrag(*r, HandleRole::RotationDot, turn(c.centre, 90)));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const QPoint v = QPoint(c.points[i].first, c.points[i].second) - c.centre;
            EXPECT_EQ(at(r->points[i]), c.centre + QPoint(v.y(), -v.x())) << i;
        }
    }
}

TEST(Transforms, AClipTurnsItsRotationOnlyAndSnapsLevel)
{
    itemList_t d;
    itemRec_t* clip = addClip(d, 100, 100, 300, 200, 1, 1, 0.25);
    takeSnapshot(*clip);
    // A clip turns by adding the pointer's angle to the rotation it had at the snapshot, 0.25
    // radians here. Its ends stay put.
    ASSERT_TRUE(applyHandleDrag(*clip, HandleRole::RotationDot, turn({200, 150}, 30)));
    EXPECT_NEAR(clip->item.clipRotation, 0.25 + 30 * kDegree, 0.01);
    EXPECT_EQ(first(*clip), QPoint(100, 100));

    // Also measured from the snapshot. 0.25 rad is about 14.3°, so this turn brings the total to
    // about half a degree past a whole turn, which snaps to exactly 0.
    ASSERT_TRUE(applyHandleDrag(*clip, HandleRole::RotationDot, turn({200, 150}, 360 - 0.25 / kDegree + 0.5)));
    EXPECT_EQ(clip->item.clipRotation, 0.0);
}

// --- end points ------------------------------------------------------------------------------

TEST(Transforms, AnEndWithAPresetDirectionSlidesAlongItsLine)
{
    itemList_t d;
    // A 30° preset with the end at about 100 × (cos 30°, -sin 30°).
    itemRec_t* line = addLine(d, 0, 0, 87, -50, 1);   // 30°
    line->item.directionLock = 30;
    takeSnapshot(*line);

    // For a shallow preset the pointer's x is kept and y is put back on the line. 127 × tan 30° ≈
    // 73.3, so the end lands at (127, -73) whatever the pointer's y.
    ASSERT_TRUE(applyHandleDrag(*line, HandleRole::Second, drag({87, -50}, {127, -30})));
    EXPECT_EQ(second(*line), QPoint(127, -73));
    EXPECT_EQ(std::lround(degreesOf(first(*line), second(*line))), 30);

    // Past the start the line would point the other way: the end stays where it was.
    EXPECT_FALSE(applyHandleDrag(*line, HandleRole::Second, drag({87, -50}, {-113, -50})));
    EXPECT_EQ(second(*line), QPoint(127, -73));

    // The start slides too, and the line keeps its direction from start to end.
    takeSnapshot(*line);
    // The start's x follows the pointer, and its y is found on the 30° line through the unchanged
    // end, so the pointer's y of 30 is not used.
    ASSERT_TRUE(applyHandleDrag(*line, HandleRole::First, drag({0, 0}, {20, 30})));
    EXPECT_EQ(first(*line).x(), 20);
    EXPECT_EQ(std::lround(degreesOf(first(*line), second(*line))), 30);
    EXPECT_EQ(second(*line), QPoint(127, -73));

    // A steep preset slides along y.
    itemRec_t* steep = addLine(d, 0, 0, 50, -87, 2);   // 60°
    steep->item.directionLock = 60;
    takeSnapshot(*steep);
    // Past 45° the kept coordinate is y instead: the end's x becomes 127 / tan 60° ≈ 73.
    ASSERT_TRUE(applyHandleDrag(*steep, HandleRole::Second, drag({50, -87}, {90, -127})));
    EXPECT_EQ(second(*steep).y(), -127);
    EXPECT_EQ(std::lround(degreesOf(first(*steep), second(*steep))), 60);
}

TEST(Transforms, AFreeTextEndSetsTheTextAngle)
{
    itemList_t d;
    itemRec_t* text = addText(d, 100, 100, 200, 100, 1);
    text->item.textDirection = -1;
    takeSnapshot(*text);
    // The direction from (100, 100) to (200, 0) is 45°, stored in tenths as 450.
    ASSERT_TRUE(applyHandleDrag(*text, HandleRole::Second, drag({200, 100}, {200, 0})));
    EXPECT_EQ(second(*text), QPoint(200, 0));
    EXPECT_EQ(text->item.textAngle, 450);
}

// --- vertices --------------------------------------------------------------------------------

TEST(Transforms, ARegularPolygonCornerTurnsAndResizesTheWholePolygonAboutItsCentre)
{
    const QPoint centre(200, 200);
    // Vertex 6 is the closing copy of vertex 1; vertex 3 lies two corners round.
    for (const std::int32_t vertex : {1, 3, 6}) {
        SCOPED_TRACE(vertex);
        itemList_t d;
        itemRec_t* poly = addPolygon(d, centre, {300, 200}, 5);
        takeSnapshot(*poly);
        const QPoint from = at(poly->points[std::size_t(vertex)]);
        // Half as far out again plus a nudge, so the polygon both grows and turns. For vertex 1,
        // (100, 0) becomes (150, 0), then (160, -20), putting the pointer at (360, 180): radius
        // about 161, about 7° up.
        const QPoint to = centre + (from - centre) * 3 / 2 + QPoint(10, -20);
        ASSERT_TRUE(applyHandleDrag(*poly, vertexRole(vertex), drag(from, to)));

        EXPECT_EQ(at(poly->points[0]), centre);
        EXPECT_EQ(at(poly->points[std::size_t(vertex)]), to);
        const double radius = distance(centre, to);
        const double base = degreesOf(centre, to);
        for (std::size_t i = 1; i < poly->points.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(distance(centre, at(poly->points[i])), radius, 1.0);
            // Corners step 72° from the dragged one, so each lands at base + (i - vertex) × 72.
            // With vertex 6, the first corner is five steps back, a whole turn.
            EXPECT_NEAR(angleBetween(degreesOf(centre, at(poly->points[i])), base + (double(i) - vertex) * 72), 0, 1.0);
        }
        // The first corner and the closing one stay together.
        EXPECT_EQ(at(poly->points[1]), at(poly->points.back()));
    }
}

TEST(Transforms, AStarFollowsItsOuterAndInnerPoints)
{
    const QPoint centre(200, 200);
    struct Case
    {
        const char* name;
        std::int32_t vertex;
        double outer, inner, turn;   // expected radii and turn of the tip after the release
    };
    // Dragging an outer point to radius 150 sets every outer point to 150 and keeps the inner ones
    // at 40. Dragging an inner one to 60 keeps the outer ones at 100. Each case expects the tip
    // still straight up after the release.
    const Case cases[] = {
        {"the tip", 1, 150, 40, 0},
        {"another outer point", 3, 150, 40, 0},
        {"the first inner point", 2, 100, 60, 0},
        {"another inner point", 4, 100, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* star = addStar(d, centre, {200, 160}, {200, 100}, 5);
        takeSnapshot(*star);
        const QPoint from = at(star->points[std::size_t(c.vertex)]);
        const double r = c.vertex % 2 == 1 ? c.outer : c.inner;
        // The pointer keeps the dragged point's direction and moves it to radius r, so only the
        // size changes, not the turn.
        const QPoint to = (QPointF(centre) + (QPointF(from - centre) * (r / distance(centre, from)))).toPoint();
        ASSERT_TRUE(applyHandleDrag(*star, vertexRole(c.vertex), drag(from, to)));
        // The radii are checked after the release, not only after the drag.
        finishHandleDrag(*star, vertexRole(c.vertex), 4, kScreen96);
        for (std::size_t i = 1; i < star->points.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(distance(centre, at(star->points[i])), i % 2 == 1 ? c.outer : c.inner, 1.5);
        }
        EXPECT_NEAR(degreesOf(centre, at(star->points[1])), 90, 1.0);
    }

    // Dragging an inner point round turns the tip with it.
    itemList_t d;
    itemRec_t* star = addStar(d, centre, {200, 160}, {200, 100}, 5);
    takeSnapshot(*star);
    const QPoint from = at(star->points[2]);
    // The inner point stays at its radius of 40 and turns 20° counter-clockwise about the centre.
    // The tip, which starts straight up at radius 100, is expected at 110° with the same radius.
    const QPoint to = render::pointAt(centre, 40, render::pointDirection(centre, from) + 20 * kDegree);
    ASSERT_TRUE(applyHandleDrag(*star, vertexRole(2), drag(from, to)));
    EXPECT_NEAR(degreesOf(centre, at(star->points[1])), 110, 1.0);
    EXPECT_NEAR(distance(centre, at(star->points[1])), 100, 1.0);
}

TEST(Transforms, ARectangleCornerKeepsRightAnglesAndTheOppositeCorner)
{
    itemList_t d;
    // Turned: the first side runs at about 37°, 100 long, the second 50.
    itemRec_t* r = addPoints(d, kind::kRectangle, {{100, 100}, {180, 40}, {150, 0}, {70, 60}}, 1);
    takeSnapshot(*r);
    // vertexRole(3) on a rectangle is points[2], the corner opposite points[0], and it goes
    // straight to the pointer. The two other corners are expected where the fixed corner's sides,
    // kept in direction, meet right angles through the pointer.
    ASSERT_TRUE(applyHandleDrag(*r, vertexRole(3), drag({150, 0}, {190, -20})));
    EXPECT_EQ(at(r->points[0]), QPoint(100, 100));
    EXPECT_EQ(at(r->points[2]), QPoint(190, -20));
    // Each corner's angle between its neighbours is checked; (i + 3) % 4 and (i + 1) % 4 wrap
    // round the four corners.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QPoint p = at(r->points[i]), prev = at(r->points[(i + 3) % 4]), next = at(r->points[(i + 1) % 4]);
        EXPECT_NEAR(std::abs(angleBetween(degreesOf(p, prev), degreesOf(p, next))), 90, 1.0);
    }
    // The sides from the fixed corner keep their directions.
    EXPECT_NEAR(angleBetween(degreesOf({100, 100}, at(r->points[1])), degreesOf({100, 100}, {180, 40})), 0, 1.0);
    EXPECT_NEAR(angleBetween(degreesOf({100, 100}, at(r->points[3])), degreesOf({100, 100}, {70, 60})), 0, 1.0);
}

TEST(Transforms, ASquareCornerKeepsASquareOnTheDiagonal)
{
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        itemList_t d;
        // Built by the tool the square turns left from its first side; mirrored it turns right.
        itemRec_t* r = mirrored ? addPoints(d, kind::kSquare, {{100, 200}, {200, 200}, {200, 300}, {100, 300}}, 1)
                                : addPoints(d, kind::kSquare, {{100, 200}, {200, 200}, {200, 100}, {100, 100}}, 1);
        takeSnapshot(*r);
        const QPoint from = at(r->points[0]);
        // vertexRole(1) is points[0], moved 50 to the left. The opposite corner, points[2], has to
        // stay put.
        ASSERT_TRUE(applyHandleDrag(*r, vertexRole(1), drag(from, from + QPoint(-50, 0))));
        const QPoint a = at(r->points[0]), b = at(r->points[1]), c = at(r->points[2]), dd = at(r->points[3]);
        EXPECT_EQ(c, mirrored ? QPoint(200, 300) : QPoint(200, 100));
        EXPECT_NEAR(distance(a, b), distance(b, c), 1.5);
        EXPECT_NEAR(distance(a, dd), distance(dd, c), 1.5);
        EXPECT_NEAR(distance(a, c), distance(b, dd), 1.5);
        // The same winding as before: the third vertex on the same side of the first edge.
        const double cross = double(b.x() - a.x()) * (c.y() - a.y()) - double(b.y() - a.y()) * (c.x() - a.x());
        EXPECT_EQ(cross > 0, mirrored);
    }
}

TEST(Transforms, SidePointsOfALevelSquareKeepItSquareAboutItsMiddleLine)
{
    using P = std::array<QPoint, 4>;
    // For each side handle the pointer moves by `by` from (150, 150). The rectangle only moves the
    // chosen side. The square moves it the same way and spreads the change evenly over the two
    // sides across it, about the middle line: the top moving from 100 to 80 makes a 120 by 120
    // square from x 90 to 210. An odd change of 21 goes 10 to each side, leaving the square 120
    // wide against 121 high.
    struct Case
    {
        HandleRole role;
        QPoint by;
        P square, rectangle;
    };
    // Square and rectangle: A (100,200), B (200,200), C (200,100), D (100,100).
    const Case cases[] = {
        {HandleRole::SideOpposite, {0, -20}, P{{{90, 200}, {210, 200}, {210, 80}, {90, 80}}},
         P{{{100, 200}, {200, 200}, {200, 80}, {100, 80}}}},
        {HandleRole::SideFirst, {0, 21}, P{{{90, 221}, {210, 221}, {210, 100}, {90, 100}}},
         P{{{100, 221}, {200, 221}, {200, 100}, {100, 100}}}},
        {HandleRole::SideSecond, {20, 0}, P{{{100, 210}, {220, 210}, {220, 90}, {100, 90}}},
         P{{{100, 200}, {220, 200}, {220, 100}, {100, 100}}}},
        {HandleRole::SideFourth, {-20, 0}, P{{{80, 210}, {200, 210}, {200, 90}, {80, 90}}},
         P{{{80, 200}, {200, 200}, {200, 100}, {80, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(code(c.role));
        for (const bool square : {true, false}) {
            itemList_t d;
            itemRec_t* r = addPoints(d, square ? kind::kSquare : kind::kRectangle,
                                     {{100, 200}, {200, 200}, {200, 100}, {100, 100}}, 1);
            takeSnapshot(*r);
            ASSERT_TRUE(applyHandleDrag(*r, c.role, drag({150, 150}, QPoint(150, 150) + c.by)));
            const P& want = square ? c.square : c.rectangle;
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(at(r->points[i]), want[i]) << (square ? "square " : "rectangle ") << i;
        }
    }

    // A turned rectangle has no side points to drag.
    itemList_t d;
    itemRec_t* turned = addPoints(d, kind::kRectangle, {{100, 100}, {180, 40}, {150, 0}, {70, 60}}, 1);
    takeSnapshot(*turned);
    EXPECT_FALSE(applyHandleDrag(*turned, HandleRole::SideOpposite, drag({0, 0}, {0, 20})));
    EXPECT_EQ(at(turned->points[2]), QPoint(150, 0));
}

// --- circles, ellipses, pies -----------------------------------------------------------------

TEST(Transforms, EllipseAxisEndsAimOnlyFromSixteenUnitsOut)
{
    // Every case drags from (300, 200), the axis end 100 from the centre (200, 200); the width
    // point (200, 150) is 50 out. With the First handle, the pointer's distance from the centre
    // decides what happens. At 1 it is under 2 and the drag is refused. At 10 the axis keeps its
    // direction and takes that length, giving (210, 200). At 100 the axis aims straight up and
    // turns the width point with it, to (150, 200). The width handles put their point at the
    // pointer and leave the axis alone.
    struct Case
    {
        const char* name;
        HandleRole role;
        QPoint pointer;
        bool changes;
        QPoint axisEnd, widthPoint;
    };
    const Case cases[] = {
        {"closer than 2: nothing", HandleRole::First, {201, 200}, false, {300, 200}, {200, 150}},
        {"within 16: length only", HandleRole::First, {200, 190}, true, {210, 200}, {200, 150}},
        {"from 16: aims", HandleRole::First, {200, 100}, true, {200, 100}, {150, 200}},
        {"the opposite end acts as the first", HandleRole::Third, {200, 100}, true, {200, 100}, {150, 200}},
        {"width point", HandleRole::Second, {230, 140}, true, {300, 200}, {230, 140}},
        {"opposite width point", HandleRole::Fourth, {230, 140}, true, {300, 200}, {230, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* e = addPoints(d, kind::kEllipse, {{200, 200}, {300, 200}, {200, 150}}, 1, 0);
        takeSnapshot(*e);
        EXPECT_EQ(applyHandleDrag(*e, c.role, drag({300, 200}, c.pointer)), c.changes);
        EXPECT_EQ(at(e->points[0]), QPoint(200, 200));
        EXPECT_EQ(at(e->points[1]), c.axisEnd);
        EXPECT_EQ(at(e->points[2]), c.widthPoint);
    }
}

TEST(Transforms, CircleEdgePointsSetTheRadius)
{
    for (const HandleRole role : {HandleRole::First, HandleRole::Third}) {
        itemList_t d;
        itemRec_t* c = addPoints(d, kind::kCircle, {{200, 200}, {250, 200}, {250, 150}, {200, 150}}, 1, 0);
        takeSnapshot(*c);
        // The anchor (150, 200) is not one of the points; only the pointer counts. The pointer
        // becomes points[1], and the radius is its distance from the centre, 200 - 120 = 80.
        ASSERT_TRUE(applyHandleDrag(*c, role, drag({150, 200}, {200, 120})));
        EXPECT_EQ(at(c->points[0]), QPoint(200, 200));
        EXPECT_EQ(at(c->points[1]), QPoint(200, 120));
        EXPECT_EQ(circleOf(*c)->radius, 80);
    }
}

TEST(Transforms, APieCentreKeepsItsChordOrDoesNothing)
{
    itemList_t d;
    // A quarter: centre, start on the right, end straight up.
    itemRec_t* pie = addPoints(d, kind::kPie, {{200, 200}, {300, 200}, {200, 100}}, 1, 0);
    takeSnapshot(*pie);
    // hypot(100, 100), about 141.4; a circle through both ends needs a radius of at least half of
    // that.
    const double chord = distance({300, 200}, {200, 100});

    // Ten units from the start no circle through both ends fits the chord.
    EXPECT_FALSE(applyHandleDrag(*pie, HandleRole::First, drag({200, 200}, {310, 200})));
    // points[0][0] is the centre's x, which must still be 200.
    EXPECT_EQ(shapeOf(*pie).points[0][0], 200);
    EXPECT_EQ(at(pie->points[2]), QPoint(200, 100));

    // Moved to (180, 230), the centre sits hypot(120, 30) ≈ 123.7 from the start, which stays put.
    // The end moves so that it is that far from the centre and still about 141.4 from the start.
    ASSERT_TRUE(applyHandleDrag(*pie, HandleRole::First, drag({200, 200}, {180, 230})));
    EXPECT_EQ(at(pie->points[0]), QPoint(180, 230));
    EXPECT_EQ(at(pie->points[1]), QPoint(300, 200));
    EXPECT_NEAR(distance(at(pie->points[1]), at(pie->points[2])), chord, 1.5);
    EXPECT_NEAR(distance(at(pie->points[0]), at(pie->points[2])), distance({180, 230}, {300, 200}), 1.0);

    // The start and end vertices set the radius; each end keeps or takes its direction.
    ASSERT_TRUE(applyHandleDrag(*pie, HandleRole::Second, drag({300, 200}, {350, 200})));
    // No snapshot is taken between these drags, so each starts from the quarter pie about (200,
    // 200) again. The start at radius 150 carries the end, kept straight up, to (200, 50). Then
    // the end dragged to (100, 200) takes that direction at radius 100, and the start returns to
    // (300, 200).
    EXPECT_EQ(at(pie->points[1]), QPoint(350, 200));
    EXPECT_EQ(at(pie->points[2]), QPoint(200, 50));
    ASSERT_TRUE(applyHandleDrag(*pie, HandleRole::Third, drag({200, 100}, {100, 200})));
    EXPECT_EQ(at(pie->points[1]), QPoint(300, 200));
    EXPECT_EQ(at(pie->points[2]), QPoint(100, 200));
}

// --- picture clips ---------------------------------------------------------------------------

itemRec_t* addSourcedClip(itemList_t& d, double rotation = 0)
{
    // A 200 by 100 clip cutting a 400 by 200 source region. The snapshot is taken here, so callers
    // can drag it at once.
    itemRec_t* clip = addClip(d, 100, 100, 300, 200, 1, 1, rotation);
    clip->item.srcLeft = 0;
    clip->item.srcTop = 0;
    clip->item.srcRight = 400;
    clip->item.srcBottom = 200;   // twice as wide as high
    takeSnapshot(*clip);
    return clip;
}

TEST(Transforms, AClipSideDraggedPastTheOppositeOneEndsNormalised)
{
    itemList_t d;
    itemRec_t* clip = addSourcedClip(d);
    // The right side is dragged from 300 to 50, past the left side at 100. The width becomes -50,
    // and the height follows the picture's 2:1 proportions with the same sign, -25, so y2 is 100 -
    // 25 = 75.
    ASSERT_TRUE(applyHandleDrag(*clip, HandleRole::ClipRight, drag({300, 150}, {50, 150})));
    EXPECT_EQ(clip->item.x2, 50);
    EXPECT_EQ(clip->item.y2, 75);    // the picture's proportions: 50 wide, 25 high
    // The release swaps the ends so the first is the top left, sets minX and width from them, and
    // stores scales of 0.25: a width of 50 against the starting 200, and a height of 25 against
    // 100.
    finishHandleDrag(*clip, HandleRole::ClipRight, 4, kScreen96);
    EXPECT_EQ(first(*clip), QPoint(50, 75));
    EXPECT_EQ(second(*clip), QPoint(100, 100));
    EXPECT_EQ(clip->item.width, 50);
    EXPECT_EQ(clip->item.minX, 50);
    EXPECT_DOUBLE_EQ(clip->item.clipScaleX, 0.25);
    EXPECT_DOUBLE_EQ(clip->item.clipScaleY, 0.25);
    EXPECT_EQ(clip->points.size(), 0u);

    // Squeezed to no width it goes back to where it started, its scales untouched.
    itemRec_t* other = addSourcedClip(d);
    // The left side dragged onto the right one at 300 leaves no width.
    ASSERT_TRUE(applyHandleDrag(*other, HandleRole::ClipLeft, drag({100, 150}, {300, 150})));
    finishHandleDrag(*other, HandleRole::ClipLeft, 4, kScreen96);
    EXPECT_EQ(first(*other), QPoint(100, 100));
    EXPECT_EQ(second(*other), QPoint(300, 200));
    EXPECT_DOUBLE_EQ(other->item.clipScaleX, 1.0);
}

TEST(Transforms, ATurnedClipCornerKeepsTheOppositeCornerInPlace)
{
    itemList_t d;
    // Turned 30°. By the checks below, clipCorners gives the four canvas corners with index 0
    // opposite index 2.
    itemRec_t* clip = addSourcedClip(d, 30 * kDegree);
    const std::array<QPoint, 4> before = clipCorners(*clip);
    const QPoint pointer = before[2] + QPoint(40, 25);
    ASSERT_TRUE(applyHandleDrag(*clip, HandleRole::ClipBottomRight, drag(before[2], pointer)));
    const std::array<QPoint, 4> after = clipCorners(*clip);
    EXPECT_NEAR(distance(after[0], before[0]), 0, 1.5);
    EXPECT_NEAR(distance(after[2], pointer), 0, 1.5);
    EXPECT_DOUBLE_EQ(clip->item.clipRotation, 30 * kDegree);
    // It has no side points.
    EXPECT_FALSE(applyHandleDrag(*clip, HandleRole::ClipRight, drag({300, 150}, {350, 150})));
}

TEST(Transforms, AClipMovedByItsOwnCentreCentresOnThePointerAndKeepsItsSize)
{
    itemList_t d;
    // 201 wide and 100 high, with its middle at (200.5, 150).
    itemRec_t* clip = addClip(d, 100, 100, 301, 200, 1);   // an odd width
    takeSnapshot(*clip);
    // The anchor is a few pixels off the middle, yet the clip centres on the pointer itself. Half
    // of 201 is taken as 100, so the first end goes to (300, 250) and the second to (501, 350),
    // keeping the width.
    DragInput byCentre = drag({203, 148}, {400, 300});
    byCentre.centreGrabbed = clip;
    ASSERT_TRUE(applyHandleDrag(*clip, HandleRole::Center, byCentre));
    EXPECT_EQ(first(*clip), QPoint(300, 250));
    EXPECT_EQ(second(*clip), QPoint(501, 350));

    // By the expected values, this clip keeps its centre in its first point and a rim point 50 out
    // in its second.
    itemRec_t* round = addClip(d, 100, 100, 150, 100, 2, 2);
    takeSnapshot(*round);
    DragInput in = drag({100, 100}, {400, 300});
    in.centreGrabbed = round;
    // snapClip receives the pointer as the proposed centre, with half sizes of 50 each, and its
    // result becomes the centre: (400, 300) + (5, 0) = (405, 300). That puts the rim at (455,
    // 300), minX at 355 and width at 100.
    in.snapClip = [](QPoint centre, std::int32_t halfWidth, std::int32_t halfHeight) {
        EXPECT_EQ(halfWidth, 50);
        EXPECT_EQ(halfHeight, 50);
        return centre + QPoint(5, 0);
    };
    ASSERT_TRUE(applyHandleDrag(*round, HandleRole::Center, in));
    EXPECT_EQ(first(*round), QPoint(405, 300));
    EXPECT_EQ(second(*round), QPoint(455, 300));
    EXPECT_EQ(round->item.minX, 355);
    EXPECT_EQ(round->item.width, 100);
}

TEST(Transforms, AClipMovedAlongWithOthersKeepsItsPlaceAmongThem)
{
    // Moved with other items (a mixed selection, a group, a paste), a clip goes by the pointer's
    // displacement as they do: its centre jumping to the pointer would tear the layout apart.
    itemList_t d;
    itemRec_t* rect = addClip(d, 100, 100, 301, 200, 1);
    itemRec_t* round = addClip(d, 500, 100, 520, 115, 2, 2);   // its rim point kept where it was
    itemRec_t* line = addLine(d, 0, 0, 50, 0, 1);
    // The pointer moves by (40, 30). The grabbed centre belongs to the line, so snapClip, which
    // would add (7, 7), shows in no result.
    DragInput in = drag({20, 0}, {60, 30});
    in.centreGrabbed = line;
    in.snapClip = [](QPoint centre, std::int32_t, std::int32_t) { return centre + QPoint(7, 7); };
    // Each record gets its own snapshot and the same input.
    for (itemRec_t* r : {rect, round, line}) {
        takeSnapshot(*r);
        ASSERT_TRUE(applyHandleDrag(*r, HandleRole::Center, in));
    }
    // Each end of each item moves by exactly (40, 30).
    EXPECT_EQ(first(*rect), QPoint(140, 130));
    EXPECT_EQ(second(*rect), QPoint(341, 230));
    EXPECT_EQ(first(*round), QPoint(540, 130));
    EXPECT_EQ(second(*round), QPoint(560, 145));
    EXPECT_EQ(first(*line), QPoint(40, 30));
}

// --- the transform buttons on a clip's picture --------------------------------------------------

QImage shownAs(const QImage& image, SelectionTransform t)
{
    // What each button should do to the picture the clip shows, in Qt's terms. With y pointing
    // down, rotate(90) is a clockwise quarter turn.
    switch (t) {
    case SelectionTransform::Mirror: return image.mirrored(true, false);
    case SelectionTransform::Flip: return image.mirrored(false, true);
    case SelectionTransform::TurnClockwise: return image.transformed(QTransform().rotate(90));
    case SelectionTransform::TurnCounterClockwise: return image.transformed(QTransform().rotate(-90));
    }
    // Reached only for a value outside the four buttons, and returns the picture unchanged.
    return image;
}

constexpr SelectionTransform kButtons[] = {SelectionTransform::Mirror, SelectionTransform::Flip,
                                           SelectionTransform::TurnClockwise, SelectionTransform::TurnCounterClockwise};

TEST(Transforms, AClipsSourceRegionFollowsItsPictureIntoTheNewOrientation)
{
    // From every orientation the clip editor can give, a button leaves the clip cutting the same
    // pixels, mirrored or turned. An odd side loses a column to a quarter turn; the region keeps
    // clear of it here, so that every case compares exactly.
    const QRect region(1, 1, 4, 4);
    // Two picture sizes, one even and one odd on both sides, times four quarter turns, two signs
    // for a, two for b and four buttons: 128 cases.
    for (const QSize size : {QSize(12, 8), QSize(11, 7)})
        for (const std::int32_t q : {0, 90, 180, 270})
            for (const std::int32_t a : {1, -1})
                for (const std::int32_t b : {1, -1})
                    for (const SelectionTransform t : kButtons) {
                        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height() << " a " << a << " b " << b
                                                          << " q " << q << " button " << int(t));
                        const QImage picture = numbered(size.width(), size.height());
                        const ClipOrientation before{a, b, q};
                        const ClipOrientation after = orientationAfter(before, t);
                        // Two opposite corners of the region are carried over, the bottom right
                        // one past the last pixel so the end is exclusive. A mirror or turn can
                        // swap which corner is smaller, so the moved rectangle is rebuilt from the
                        // minima and the absolute differences.
                        const QPoint p1 = sourcePointAfter(region.topLeft(), before, after, size);
                        const QPoint p2 = sourcePointAfter(region.bottomRight() + QPoint(1, 1), before, after, size);
                        const QRect moved(QPoint(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y())),
                                          QSize(std::abs(p2.x() - p1.x()), std::abs(p2.y() - p1.y())));
                        // The pixels the clip cut before, from the picture as the old orientation
                        // shows it, and after, from the new orientation and the moved region. The
                        // second must equal the first as the button shows it.
                        const QImage cutBefore = render::clip::orientPicture(picture, a, b, q).copy(region);
                        const QImage cutAfter =
                            render::clip::orientPicture(picture, after.signA, after.signB, after.quarterTurn).copy(moved);
                        EXPECT_EQ(cutAfter, shownAs(cutBefore, t));
                    }
}

TEST(Transforms, AClipTurnedRoundOrMirroredBackHasItsFieldsBack)
{
    // Odd sides everywhere: the picture, the source region and the target on the canvas.
    const QSize picture(11, 7);
    // The orientation may come back as another triple that orients the same way (a half turn
    // is also both signs negated): it counts by the picture it gives.
    const auto fields = [picture](const itemRec_t& c) {
        // Compares ends, source region, scales and rotation as numbers, and compares the
        // orientation by the picture it produces rather than by clipParamA, B and C.
        const document::itemBlock_t& b = c.item;
        const QImage oriented =
            render::clip::orientPicture(numbered(picture.width(), picture.height()), b.clipParamA, b.clipParamB, b.clipParamC);
        return std::make_pair(std::vector<double>{double(b.x1), double(b.y1), double(b.x2), double(b.y2), double(b.srcLeft),
                                                  double(b.srcTop), double(b.srcRight), double(b.srcBottom), b.clipScaleX,
                                                  b.clipScaleY, b.clipRotation},
                              oriented);
    };
    const struct {
        const char* name;
        std::vector<SelectionTransform> buttons;
    } rounds[] = {
        {"mirror twice", {SelectionTransform::Mirror, SelectionTransform::Mirror}},
        {"flip twice", {SelectionTransform::Flip, SelectionTransform::Flip}},
        {"there and back", {SelectionTransform::TurnClockwise, SelectionTransform::TurnCounterClockwise}},
        {"four turns", std::vector<SelectionTransform>(4, SelectionTransform::TurnCounterClockwise)},
    };
    // Each start has a negated first sign, an inset source region and a negative x scale, so the
    // buttons have signs and offsets to carry. Each round of buttons adds up to no change, and
    // every field has to come back exactly.
    for (const std::int32_t q : {0, 90, 180})
        for (const auto& round : rounds) {
            SCOPED_TRACE(::testing::Message() << round.name << " from q " << q);
            itemList_t d;
            itemRec_t* clip = addClip(d, 100, 100, 163, 140, 1, 1, 0.5);
            document::itemBlock_t& b = clip->item;
            b.clipParamC = q;
            b.clipParamA = -1;
            b.srcLeft = 1;
            b.srcTop = 2;
            b.srcRight = 6;
            b.srcBottom = 5;
            b.clipScaleX = -0.5;
            b.clipScaleY = 0.75;
            const auto start = fields(*clip);
            for (const SelectionTransform t : round.buttons)
                ASSERT_TRUE(transformClip(*clip, t, picture, kScreen96));
            EXPECT_EQ(fields(*clip), start);
        }

    // A quarter turn puts the other side across, about the same middle; a mirror turns a
    // turned clip the other way.
    itemList_t d;
    itemRec_t* clip = addClip(d, 100, 100, 163, 140, 1, 1, 0.5);
    // Before the turn the clip is 63 by 40 with its middle at (131.5, 120). After it, it is 40 by
    // 63 with its middle at (131, 120.5), each odd half falling half a pixel one way.
    ASSERT_TRUE(transformClip(*clip, SelectionTransform::TurnClockwise, picture, kScreen96));
    EXPECT_EQ(std::make_tuple(clip->item.x1, clip->item.y1, clip->item.x2, clip->item.y2),
              std::make_tuple(111, 89, 151, 152));
    EXPECT_EQ(clip->item.width, 40);
    // Mirroring a clip turned by 0.5 radians turns it the other way, stored as 2π - 0.5 rather
    // than -0.5.
    ASSERT_TRUE(transformClip(*clip, SelectionTransform::Mirror, picture, kScreen96));
    EXPECT_NEAR(clip->item.clipRotation, 2 * kPi - 0.5, 1e-12);
    EXPECT_FALSE(transformClip(*clip, SelectionTransform::Mirror, QSize(), kScreen96)) << "no picture, no change";
}

// --- every drag from its snapshot ------------------------------------------------------------

TEST(Transforms, DraggingBackToTheAnchorRestoresTheItemExactly)
{
    using Maker = std::function<itemRec_t*(itemList_t&)>;
    // Each case names a record, a handle and an anchor. The line-middle anchor (112, 56) is
    // halfway between (13, 17) and (211, 95), and the curve's (35, 42) is near the mean of its
    // four points.
    struct Case
    {
        const char* name;
        Maker make;
        HandleRole role;
        QPoint anchor;
    };
    const Case cases[] = {
        {"line end", [](itemList_t& d) { return addLine(d, 13, 17, 211, 95, 1); }, HandleRole::First, {13, 17}},
        {"line middle", [](itemList_t& d) { return addLine(d, 13, 17, 211, 95, 1); }, HandleRole::Third, {112, 56}},
        {"line turn", [](itemList_t& d) { return addLine(d, 13, 17, 211, 95, 1); }, HandleRole::RotationDot, {150, 0}},
        {"text turn",
         [](itemList_t& d) {
             itemRec_t* t = addText(d, 13, 117, 113, 17, 1, 450);
             t->item.textDirection = -1;
             return t;
         },
         HandleRole::RotationDot, {150, 0}},
        {"triangle vertex", [](itemList_t& d) { return addPoints(d, kind::kTriangle, {{10, 10}, {90, 30}, {40, 77}}, 1); },
         vertexRole(2), {90, 30}},
        {"rectangle turn",
         [](itemList_t& d) { return addPoints(d, kind::kRectangle, {{100, 100}, {180, 40}, {150, 0}, {70, 60}}, 1); },
         HandleRole::RotationDot, {0, 0}},
        {"rectangle corner",
         [](itemList_t& d) { return addPoints(d, kind::kRectangle, {{100, 100}, {180, 40}, {150, 0}, {70, 60}}, 1); },
         vertexRole(3), {150, 0}},
        {"square side",
         [](itemList_t& d) { return addPoints(d, kind::kSquare, {{100, 200}, {200, 200}, {200, 100}, {100, 100}}, 1); },
         HandleRole::SideSecond, {200, 150}},
        {"curve vertex", [](itemList_t& d) { return addCurve(d, {{10, 10}, {90, 30}, {40, 77}, {0, 50}}, 1); },
         vertexRole(3), {40, 77}},
        {"curve move", [](itemList_t& d) { return addCurve(d, {{10, 10}, {90, 30}, {40, 77}, {0, 50}}, 0); },
         HandleRole::Center, {35, 42}},
        {"clip corner", [](itemList_t& d) { return addClip(d, 100, 100, 300, 200, 1); }, HandleRole::ClipBottomRight,
         {300, 200}},
        {"clip turn", [](itemList_t& d) { return addClip(d, 100, 100, 300, 200, 1, 1, 1.0); }, HandleRole::RotationDot,
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* r = c.make(d);
        takeSnapshot(*r);
        const Shape before = shapeOf(*r);
        // Dragging by (37, -23) must change something, or restoring the shape would prove nothing.
        ASSERT_TRUE(applyHandleDrag(*r, c.role, drag(c.anchor, c.anchor + QPoint(37, -23))));
        ASSERT_NE(shapeOf(*r), before);
        // Back to the anchor from the same snapshot. The return value is not checked; only the
        // shape is: every coordinate, control point, text angle and clip rotation must equal the
        // snapshot's.
        applyHandleDrag(*r, c.role, drag(c.anchor, c.anchor));
        EXPECT_EQ(shapeOf(*r), before);
    }
}

TEST(Transforms, DerivedFieldsFollowEveryChange)
{
    itemList_t d;
    itemRec_t* line = addLine(d, 0, 0, 100, 0, 1);
    takeSnapshot(*line);
    // A 3-4-5 triangle: the end moves to (30, 40), with the start at the origin.
    ASSERT_TRUE(applyHandleDrag(*line, HandleRole::Second, drag({100, 0}, {30, 40})));
    EXPECT_EQ(second(*line), QPoint(30, 40));
    // The derived fields follow at once: maxY 40, width 30 and length 50. The angle is 2π -
    // atan2(40, 30), about 5.36 radians, and fy2 is 40 × 96 / 25.4 ≈ 151.18.
    EXPECT_EQ(line->item.maxY, 40);
    EXPECT_EQ(line->item.width, 30);
    EXPECT_EQ(line->item.length, 50);
    EXPECT_NEAR(line->item.angle, 2 * kPi - std::atan2(40, 30), 1e-9);
    EXPECT_DOUBLE_EQ(line->item.fy2, 40 * 96 / 25.4);

    itemRec_t* triangle = addPoints(d, kind::kTriangle, {{10, 10}, {90, 30}, {40, 77}}, 2);
    takeSnapshot(*triangle);
    // The bounds follow during the drag, with maxY at 177, but the point's refY only after the
    // release.
    ASSERT_TRUE(applyHandleDrag(*triangle, vertexRole(3), drag({40, 77}, {40, 177})));
    EXPECT_EQ(triangle->item.maxY, 177);
    finishHandleDrag(*triangle, vertexRole(3), 4, kScreen96);
    EXPECT_EQ(triangle->points[2].refY, 177);
}

TEST(Transforms, HostileRecordsAndHandlesChangeNothing)
{
    // Each case is a record too short for its kind or a handle its kind lacks. A drag from (0, 0)
    // to (5, 5) has to report false and leave the shape as it was.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::vector<std::pair<int, int>> points;
        HandleRole role;
    };
    const Case cases[] = {
        {"no vertex 4 on a triangle", kind::kTriangle, {{0, 0}, {10, 0}, {0, 10}}, vertexRole(4)},
        {"a polygon without points", kind::kPolygon, {}, vertexRole(1)},
        {"a polygon's centre is no vertex", kind::kPolygon, {{0, 0}}, vertexRole(1)},
        {"a pie of two points", kind::kPie, {{0, 0}, {10, 0}}, HandleRole::First},
        {"an ellipse of two points", kind::kEllipse, {{0, 0}, {10, 0}}, HandleRole::First},
        {"a square of three points", kind::kSquare, {{0, 0}, {10, 0}, {10, 10}}, HandleRole::SideFirst},
        {"a circle without points", kind::kCircle, {}, HandleRole::First},
        {"a clip corner on a line", kind::kLine, {}, HandleRole::ClipTopLeft},
        {"an erased item's stand-in", kind::kDeadCopy, {}, HandleRole::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* r = addPoints(d, c.kind, c.points, 1);
        takeSnapshot(*r);
        const Shape before = shapeOf(*r);
        EXPECT_FALSE(applyHandleDrag(*r, c.role, drag({0, 0}, {5, 5})));
        EXPECT_EQ(shapeOf(*r), before);
    }

    // Coordinates at the end of the range stay there.
    itemList_t d;
    // A move by (INT32_MAX - INT32_MIN, INT32_MIN - INT32_MAX) cannot be held in 32 bits. The
    // first end is expected to stop at the limits, (INT32_MAX, INT32_MIN).
    itemRec_t* far = addLine(d, INT32_MAX - 5, INT32_MIN + 5, 0, 0, 1);
    takeSnapshot(*far);
    ASSERT_TRUE(applyHandleDrag(*far, HandleRole::Center, drag({INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN})));
    EXPECT_EQ(first(*far), QPoint(INT32_MAX, INT32_MIN));
    // A clip spanning the whole range; only the return values of a move and a side drag are
    // checked.
    itemRec_t* clip = addClip(d, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 2);
    takeSnapshot(*clip);
    EXPECT_TRUE(applyHandleDrag(*clip, HandleRole::Center, drag({0, 0}, {INT32_MAX, 0})));
    EXPECT_TRUE(applyHandleDrag(*clip, HandleRole::ClipTop, drag({0, 0}, {0, INT32_MAX})));
}

// --- point edits -----------------------------------------------------------------------------

TEST(Transforms, DeletingAVertexOfASplineOrCurve)
{
    itemList_t d;
    itemRec_t* two = addPoints(d, kind::kSpline, {{0, 0}, {100, 0}}, 1, 0);
    // Deleting from a two-point spline reports EraseItem and leaves both points in place. Vertex 3
    // lies past the end and gives Nothing, as does a vertex of a triangle.
    EXPECT_EQ(deleteVertex(*two, 1, 4, kScreen96), VertexDeletion::EraseItem);
    EXPECT_EQ(two->points.size(), 2u);
    EXPECT_EQ(deleteVertex(*two, 3, 4, kScreen96), VertexDeletion::Nothing);
    itemRec_t* triangle = addPoints(d, kind::kTriangle, {{0, 0}, {100, 0}, {0, 100}}, 2);
    EXPECT_EQ(deleteVertex(*triangle, 1, 4, kScreen96), VertexDeletion::Nothing);

    itemRec_t* curve = addCurve(d, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
    // Vertex 2 is points[1], (100, 0). Afterwards the old points[2], (100, 100), moves up to index
    // 1, and the control points must equal a fresh recompute with the same tension and closed
    // state 1.
    ASSERT_EQ(deleteVertex(*curve, 2, 4, kScreen96), VertexDeletion::Deleted);
    std::vector<pointRec_t> want = curve->points;
    render::recomputeCurveControlPoints(want, curve->item.curveTension, 1);
    ASSERT_EQ(curve->points.size(), 3u);
    EXPECT_EQ(at(curve->points[1]), QPoint(100, 100));
    EXPECT_EQ(curve->points[0].inX, want[0].inX);
    EXPECT_EQ(curve->points[2].outY, want[2].outY);
}

TEST(Transforms, InsertingAVertexOnTheNearestEdge)
{
    // Four corners of a square; the pointer just left of its left side, level with the middle
    // of it, is 50 from the lines of the top and bottom edges as well.
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::int32_t shapeState;
        std::size_t index;
        QPoint inserted;
    };
    // index is where the new point is expected and inserted is its position. A closed curve or the
    // oblong takes the pointer itself onto the closing edge from (100, 200) back to (100, 100), at
    // the end of the list. The closed spline takes the foot of the perpendicular instead, (100,
    // 150). The open curve has no closing edge, and its top and bottom edges tie at about 50.01
    // from their nearest ends, so the top edge, the first one, gets the point at index 1.
    const Case cases[] = {
        {"closed curve: the closing edge", kind::kCurve, 1, 4, {99, 150}},
        {"oblong: the closing edge", kind::kCurve, 2, 4, {99, 150}},
        {"closed spline: at the foot", kind::kSpline, 1, 4, {100, 150}},
        {"open curve: the first of two equal edges", kind::kCurve, 0, 1, {99, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itemList_t d;
        itemRec_t* r = addPoints(d, c.kind, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, 1, c.shapeState);
        ASSERT_TRUE(insertVertex(*r, {99, 150}, 4, kScreen96));
        ASSERT_EQ(r->points.size(), 5u);
        EXPECT_EQ(at(r->points[c.index]), c.inserted);
        // The new point's reference copy is filled in at the same time.
        EXPECT_EQ(r->points[c.index].refX, c.inserted.x());
        // For curves, the control points have to match a recompute over the new list.
        if (c.kind == kind::kCurve) {
            std::vector<pointRec_t> want = r->points;
            render::recomputeCurveControlPoints(want, r->item.curveTension, c.shapeState);
            EXPECT_EQ(r->points[c.index].inX, want[c.index].inX);
        }
    }

    itemList_t d;
    // A single point has no edge and an empty curve has nothing to insert into; both report false.
    itemRec_t* lone = addPoints(d, kind::kSpline, {{10, 10}}, 1, 0);
    EXPECT_FALSE(insertVertex(*lone, {0, 0}, 4, kScreen96));
    itemRec_t* none = addPoints(d, kind::kCurve, {}, 2, 1);
    EXPECT_FALSE(insertVertex(*none, {0, 0}, 4, kScreen96));
}

} // namespace
} // namespace quillmark::testing
