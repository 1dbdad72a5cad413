#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "document/LinePatternRecord.h"

#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

using namespace quillmark;
using namespace quillmark::render;
using quillmark::testing::kScreen96;

namespace {

constexpr double pi = std::numbers::pi;

std::vector<QPoint> pts(std::initializer_list<QPoint> list) { return list; }

DrawContext context(double zoom, const document::itemList_t* design = nullptr)
{
    return DrawContext{CanvasMapping::screen(zoom, 0, 0), kScreen96, design, std::nullopt};
}

} // namespace

// --- dash patterns ---------------------------------------------------------------------------

TEST(DashPattern, BuiltInTablesForEachUnit)
{
    const struct { std::int32_t pattern, u; DashPattern expected; } cases[] = {
        {1, 0, {1, 1}},        {1, 1, {1, 2}},        {1, 3, {3, 6}},
        {2, 0, {6, 2}},        {2, 1, {6, 2}},        {2, 2, {12, 4}},
        {3, 0, {0, 3, 2, 3}},  {3, 1, {6, 3, 2, 3}},  {3, 2, {12, 4, 4, 4}},   // gaps 3 at u = 1, 4 at u = 2
        {4, 1, {6, 3, 2, 3, 2, 3}}, {4, 3, {18, 6, 6, 6, 6, 6}},
        {0, 5, {kSolidSegment, 0}}, {7, 5, {kSolidSegment, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern << " u " << c.u);
        EXPECT_EQ(builtInDashPattern(c.pattern, c.u), c.expected);
    }
}

TEST(DashPattern, UnitFollowsWeightAndZoom)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* line = quillmark::testing::addLine(design, 0, 0, 100, 0, 1);
    const struct { double weightMm; double zoom; std::int32_t pattern; DashPattern expected; } cases[] = {
        {0.26, 0.25, 1, {1, 1}},     // c = 1, u = round(0.25) = 0: one pixel on, one off
        {0.26, 1.0, 1, {1, 2}},
        {0.26, 3.0, 2, {18, 6}},
        {1.0, 0.5, 3, {12, 4, 4, 4}},   // c = 4, u = 2
        {0.5, 1.25, 2, {12, 4}},        // c = 2, u = round(2.5) = 2
        {0.0, 1.0, 2, {6, 2}},          // c is at least 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.weightMm << " mm at " << c.zoom);
        line->item.lineWeight = c.weightMm;
        line->item.linePattern = c.pattern;
        EXPECT_EQ(buildDashPattern(*line, &design, c.zoom, kScreen96), c.expected);
    }
}

TEST(DashPattern, CustomRecordsScaleByZoomAndNeverStallTheWalk)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* custom = design.append(-2);
    custom->setRecordClass(document::recordClass::kLinePattern);
    custom->pattern.segmentCount = 3;
    const double mm[] = {2.0, 1.0, 0.5, 0.75};     // 8, 4, 2 pixels, and 3 for the slot after them
    std::copy(std::begin(mm), std::end(mm), custom->pattern.segmentMm);
    document::itemRec_t* line = quillmark::testing::addLine(design, 0, 0, 100, 0, 1);
    line->item.linePattern = -2;

    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96), (DashPattern{8, 4, 2, 3}));
    EXPECT_EQ(buildDashPattern(*line, &design, 2.5, kScreen96), (DashPattern{20, 10, 5, 8}));   // 7.5 → 8
    EXPECT_EQ(buildDashPattern(*line, &design, 0.5, kScreen96), (DashPattern{4, 2, 1, 2}));     // 1.5 → 2
    custom->pattern.segmentMm[3] = 0;
    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96), (DashPattern{8, 4, 2, 0}));

    const DashPattern solid{kSolidSegment, 0};
    line->item.linePattern = -7;                               // no such record
    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96), solid);
    line->item.linePattern = -2;
    std::fill(std::begin(custom->pattern.segmentMm), std::end(custom->pattern.segmentMm), 0.0);
    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96), solid);   // all zero would never advance
    custom->pattern.segmentMm[0] = -5;
    custom->pattern.segmentMm[1] = 1;
    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96), (DashPattern{0, 4, 0, 0}));
    custom->pattern.segmentCount = 1000;                       // held to twelve slots
    EXPECT_EQ(buildDashPattern(*line, &design, 1.0, kScreen96).size(), 12u);
}

// --- the dash walk ---------------------------------------------------------------------------

TEST(DashWalk, DashesEndOnTheEndPointAndGapsThatReachItStop)
{
    using D = std::vector<Dash>;
    EXPECT_EQ(walkDashes({0, 0}, {10, 0}, 0, {1, 2}),
              (D{{{0, 0}, {1, 0}}, {{3, 0}, {4, 0}}, {{6, 0}, {7, 0}}, {{9, 0}, {10, 0}}}));
    // A gap that reaches the end stops the walk without a dash after it.
    EXPECT_EQ(walkDashes({0, 0}, {11, 0}, 0, {1, 2}),
              (D{{{0, 0}, {1, 0}}, {{3, 0}, {4, 0}}, {{6, 0}, {7, 0}}, {{9, 0}, {10, 0}}}));
    // The dash that passes the end is cut there.
    EXPECT_EQ(walkDashes({0, 0}, {10, 0}, 0, {6, 2}), (D{{{0, 0}, {6, 0}}, {{8, 0}, {10, 0}}}));
    // Oblique: every point is measured from the start, so rounding never accumulates.
    EXPECT_EQ(walkDashes({0, 0}, {30, 40}, document::direction(0, 0, 30, 40), {12, 4}),
              (D{{{0, 0}, {7, 10}}, {{10, 13}, {17, 22}}, {{19, 26}, {26, 35}}, {{29, 38}, {30, 40}}}));
    // A zero-length line is one dash; a solid one is one dash from end to end.
    EXPECT_EQ(walkDashes({5, 5}, {5, 5}, 0, {1, 2}), (D{{{5, 5}, {5, 5}}}));
    EXPECT_EQ(walkDashes({0, 0}, {0, -300}, pi / 2, {kSolidSegment, 0}), (D{{{0, 0}, {0, -300}}}));
    // Patterns that cannot advance draw the line solid instead of hanging.
    EXPECT_EQ(walkDashes({0, 0}, {50, 0}, 0, {0, 0}), (D{{{0, 0}, {50, 0}}}));
}

TEST(DashWalk, AVisibleWindowKeepsEveryDashThatCanShow)
{
    // Two hundred thousand pixels of dots: only those near the window are walked, and they are
    // exactly the ones the whole walk produces there.
    const QPoint start(-100000, 50), end(100000, 50);
    const DashPattern dots{1, 2};
    const QRect window(0, 0, 100, 100);
    const std::vector<Dash> all = walkDashes(start, end, 0, dots);
    const std::vector<Dash> clipped = walkDashes(start, end, 0, dots, window, 3);
    EXPECT_LT(clipped.size(), 200u);
    const std::set<std::pair<int, int>> kept = [&] {
        std::set<std::pair<int, int>> s;
        for (const Dash& d : clipped)
            s.insert({d.from.x(), d.to.x()});
        return s;
    }();
    for (const Dash& d : all)
        if (d.to.x() >= -3 && d.from.x() <= 103) {
            EXPECT_TRUE(kept.count({d.from.x(), d.to.x()})) << d.from.x();
        }
    // The dash that ends on the end point survives even when the walk is cut short.
    const std::vector<Dash> tail = walkDashes(start, {100, 50}, 0, {6, 2}, window, 3);
    EXPECT_EQ(tail.back(), (Dash{{96, 50}, {100, 50}}));
}

// Segments that round to no pixel join what lies beside them; what can show is kept where it was.
TEST(DashPattern, SegmentsFinerThanAPixelJoinWhatLiesBesideThem)
{
    const DashPattern solid{kSolidSegment, 0};
    const struct
    {
        const char* name;
        DashPattern pattern;
        SeenPattern seen;
        bool sameStretches;      // draws what the pattern as it was draws
    } cases[] = {
        {"every segment shows", {6, 3, 2, 3}, {{6, 3, 2, 3}, 0}, true},
        {"a dot finer than a pixel between gaps", {3, 0, 0, 3}, {{3, 3}, 0}, true},
        {"a dash runs over the repeat", {3, 2, 4, 0}, {{7, 2}, -4}, true},
        {"the repeat starts in a gap", {0, 3, 2, 3}, {{2, 6}, -5}, true},
        {"no gap left", {1, 0}, {solid, 0}, true},
        {"every dash finer than a pixel", {0, 1}, {solid, 0}, false},   // shown, not left out
        {"nothing at all", {0, 0, 0, 0}, {solid, 0}, true},
        {"solid", solid, {solid, 0}, true},
    };
    // The pixels of a horizontal line that a walk draws, a dash of no length drawing none.
    const auto drawn = [](const DashPattern& pattern, std::int64_t phase) {
        std::set<int> x;
        for (const Dash& d : walkDashes({0, 0}, {100, 0}, 0, pattern, std::nullopt, 0, phase))
            for (int i = d.from.x(); i < d.to.x(); ++i)
                x.insert(i);
        return x;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenPattern seen = patternAsSeen(c.pattern);
        EXPECT_EQ(seen, c.seen);
        if (c.sameStretches) {
            EXPECT_EQ(drawn(seen.pattern, seen.phase), drawn(c.pattern, 0));
        }
    }
    // A walk begun inside the pattern draws what lies after the start.
    using D = std::vector<Dash>;
    EXPECT_EQ(walkDashes({0, 0}, {20, 0}, 0, {7, 2}, std::nullopt, 0, -4),
              (D{{{0, 0}, {3, 0}}, {{5, 0}, {12, 0}}, {{14, 0}, {20, 0}}}));
}

// A line with a pattern far finer than a pixel (a custom one of thousandths of a millimetre) draws
// as the continuous line it looks like, with one dash; a pattern that shows keeps its dashes.
TEST(LineDrawing, AFinePatternDrawsAsTheLineItLooksLike)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* line = quillmark::testing::addLine(design, 0, 100, 1000, 100, 1, 0x0000FF);
    line->item.lineWidthPx = 6;
    line->item.lineWeight = 1.6;
    const struct
    {
        std::vector<double> mm;
        double zoom;
        bool looksSolid;
    } cases[] = {
        {{0.001, 0.001}, 1.0, true},
        {{0.001, 0.26}, 1.0, true},      // dots of no size one pixel apart
        {{0.001, 0.26}, 3.0, true},
        {{0.26, 0.001}, 3.0, true},      // dashes with no gaps
        {{0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.26}, 1.0, true},
        {{1.0, 1.0}, 1.0, false},        // four pixels on, four off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mm.front() << " mm … at " << c.zoom);
        line->item.linePattern = document::addLinePatternRecord(design, c.mm);
        ASSERT_LT(line->item.linePattern, 0);
        const Drawing d = flatDrawing(*line, context(c.zoom, &design));
        if (c.looksSolid)
            EXPECT_EQ(d, flatDrawing(*line, context(c.zoom, nullptr))) << "drawn as the solid line";
        else
            EXPECT_GT(d.size(), 100u);
    }
}

// --- dash rectangles -------------------------------------------------------------------------

TEST(DashRectangle, AxisAlignedSplitsTheWidthInWholePixels)
{
    const struct { QPoint a, b; double theta; int w; std::array<QPoint, 4> expected; } cases[] = {
        {{10, 20}, {50, 20}, 0, 5, {{{10, 18}, {50, 18}, {50, 23}, {10, 23}}}},       // round(2.5) = 2 above
        {{10, 20}, {50, 20}, 0, 4, {{{10, 18}, {50, 18}, {50, 22}, {10, 22}}}},
        {{50, 20}, {10, 20}, pi, 5, {{{50, 22}, {10, 22}, {10, 17}, {50, 17}}}},
        {{10, 50}, {10, 10}, pi / 2, 3, {{{8, 50}, {8, 10}, {11, 10}, {11, 50}}}},     // round(1.5) = 2
        {{10, 10}, {10, 50}, 3 * pi / 2, 7, {{{14, 10}, {14, 50}, {7, 50}, {7, 10}}}}, // round(3.5) = 4
        {{10, 20}, {50, 20}, 0.00005, 5, {{{10, 18}, {50, 18}, {50, 23}, {10, 23}}}}, // within 0.0001
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "theta " << c.theta << " width " << c.w);
        EXPECT_EQ(dashRectangle(c.a, c.b, c.theta, c.w), c.expected);
    }
}

TEST(DashRectangle, ObliqueRoundsTheNearSideFirst)
{
    // n = (−0.707, −0.707), h = 2: P0, P1 rounded from A and B, then P2, P3 from those.
    EXPECT_EQ(dashRectangle({0, 0}, {10, -10}, pi / 4, 4), (Quad{{{-1, -1}, {9, -11}, {12, -8}, {2, 2}}}));
}

TEST(DashRectangle, EdgeBandsLieInsideEverySide)
{
    const Quad rect = dashRectangle({0, 0}, {40, 0}, 0, 10);
    ASSERT_EQ(rect, (Quad{{{0, -5}, {40, -5}, {40, 5}, {0, 5}}}));
    const std::array<Quad, 4> bands = edgeBands(rect, 0, 2);
    EXPECT_EQ(bands[0], (Quad{{{0, -5}, {40, -5}, {40, -3}, {0, -3}}}));
    EXPECT_EQ(bands[1], (Quad{{{0, 5}, {40, 5}, {40, 3}, {0, 3}}}));
    EXPECT_EQ(bands[2], (Quad{{{0, -5}, {2, -5}, {2, 5}, {0, 5}}}));
    EXPECT_EQ(bands[3], (Quad{{{40, -5}, {38, -5}, {38, 5}, {40, 5}}}));
    // Going up, the ends move along y.
    const Quad up = dashRectangle({0, 40}, {0, 0}, pi / 2, 10);
    EXPECT_EQ(edgeBands(up, pi / 2, 2)[2], (Quad{{up[0], up[0] + QPoint(0, -2), up[3] + QPoint(0, -2), up[3]}}));
}

TEST(LineDrawing, EdgeBandAndTheSolidRule)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* line = quillmark::testing::addLine(design, 0, 100, 40, 100, 1, 0x0000FF);
    line->item.lineWidthPx = 10;
    line->item.lineWeight = 2.6;       // pen width 10 at zoom 1
    line->item.outlineWeight = 0.6;    // band 2
    line->item.fill = -1;              // Clear

    Drawing d = flatDrawing(*line, context(1.0, &design));
    ASSERT_EQ(d.size(), 5u);           // the hollow box and its four bands
    EXPECT_EQ(d[0].form, Primitive::Form::Polygon);
    EXPECT_EQ(d[0].points, pts({{0, 95}, {40, 95}, {40, 105}, {0, 105}}));
    EXPECT_EQ(d[0].pen, (Pen{1, 0x0000FF}));
    EXPECT_FALSE(d[0].brush.has_value());
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(d[i].brush, std::optional<std::int32_t>(0x0000FF));

    // A band of half the width or more draws the line solid in its colour, whatever its fill.
    line->item.outlineWeight = 1.4;    // band 5
    d = flatDrawing(*line, context(1.0, &design));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].brush, std::optional<std::int32_t>(0x0000FF));

    // Below two pixels a dash is a plain polyline.
    line->item.lineWidthPx = 1;
    line->item.linePattern = 1;
    d = flatDrawing(*line, context(1.0, &design));
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].form, Primitive::Form::Polyline);
    EXPECT_EQ(d[0].points.size(), 2u);
}

// A stroke wider than the bitmap reaches it sideways from far off, but along the line only its
// dashes over the bitmap can show: a dotted line of any length and width costs those.
TEST(LineDrawing, AWideDottedLineDrawsOnlyTheDashesAlongTheBitmap)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* line = quillmark::testing::addLine(design, -2000000000, 100, 2000000000, 100, 1);
    line->item.lineWidthPx = 1000000000;
    line->item.linePattern = 1;        // dots: one pixel drawn, two skipped
    DrawContext onBitmap = context(1.0, &design);
    onBitmap.visible = QRect(0, 0, 200, 200);
    const Drawing d = flatDrawing(*line, onBitmap);
    EXPECT_GE(d.size(), 60u);          // every third pixel of 200, and their neighbours
    EXPECT_LE(d.size(), 80u);
    for (const Primitive& p : d) {     // the walk may start a period or two early
        ASSERT_EQ(p.points.size(), 4u);
        EXPECT_GE(std::max(p.points[0].x(), p.points[1].x()), -10);
        EXPECT_LE(std::min(p.points[0].x(), p.points[1].x()), 210);
    }
}

// --- arcs, polygons, stars, ellipses ---------------------------------------------------------

TEST(Arc, FlattensInSmallStepsWithoutRepeats)
{
    const std::vector<QPoint> quarter = arcPoints({0, 0}, {100, 0}, {0, -100});
    EXPECT_EQ(quarter.size(), 100u);                  // round((π/2) / (π/200))
    EXPECT_EQ(quarter.front(), QPoint(100, 0));
    EXPECT_EQ(quarter.back(), QPoint(0, -100));

    const std::vector<QPoint> small = arcPoints({0, 0}, {10, 0}, {0, -10});
    EXPECT_LT(small.size(), 100u);                    // repeated points removed
    for (std::size_t i = 1; i + 1 < small.size(); ++i)
        EXPECT_NE(small[i], small[i - 1]);

    const std::vector<QPoint> full = arcPoints({0, 0}, {100, 0}, {100, 1});   // nearly a full turn
    EXPECT_LE(full.size(), 400u);

    // Start and end in the same direction: no sweep, two points.
    EXPECT_EQ(arcPoints({0, 0}, {50, 0}, {80, 0}), pts({{50, 0}, {50, 0}}));
}

// The points between the ends are found by turning rather than by a sine each: every one must
// still be pointAt's for its angle, over radii from a pixel to far beyond those turned.
TEST(Arc, TurnedPointsAreThoseOfTheirAngles)
{
    std::mt19937 random(5);
    const auto roll = [&](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    for (int i = 0; i < 3000; ++i) {
        const int reach = i % 4 == 0 ? 5 : i % 4 == 1 ? 300 : i % 4 == 2 ? 60000 : 200000;
        const QPoint centre(roll(-1000, 1000), roll(-1000, 1000));
        const QPoint s = centre + QPoint(roll(-reach, reach), roll(-reach, reach));
        const QPoint e = centre + QPoint(roll(-reach, reach), roll(-reach, reach));
        // The arc as each point's own angle gives it.
        const double a = document::direction(centre.x(), centre.y(), s.x(), s.y());
        const double b = document::direction(centre.x(), centre.y(), e.x(), e.y());
        const double r = pointDistance(centre, s);
        const double g = a > b ? b + 2 * std::numbers::pi : b;
        double h = g - a;
        if (h > 2 * std::numbers::pi)
            h -= 2 * std::numbers::pi;
        const std::int32_t n = std::max(2, document::roundToInt(h / (std::numbers::pi / 200)));
        const double step = h / (n - 1);
        std::vector<QPoint> expected{s};
        for (std::int32_t k = 1; k <= n - 2; ++k)
            if (const QPoint p = pointAt(centre, r, a + k * step); p != expected.back())
                expected.push_back(p);
        expected.push_back(pointAt(centre, r, g));
        ASSERT_EQ(arcPoints(centre, s, e), expected) << i;
    }
}

TEST(Arc, PieFrom350To10DegreesSweepsThroughZero)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    // 350° and 10° at radius 100 around (200, 200).
    document::itemRec_t* pie = quillmark::testing::addShape(design, document::kind::kPie,
                                                            {{200, 200}, {298, 217}, {298, 183}}, 1, 0, -1);
    const Drawing d = flatDrawing(*pie, context(1.0, &design));
    ASSERT_EQ(d.size(), 1u);
    const std::vector<QPoint>& p = d[0].points;
    ASSERT_EQ(p.size(), 22u + 2u);                    // 20° in 0.9° steps, then centre and start
    EXPECT_EQ(p[p.size() - 2], QPoint(200, 200));
    EXPECT_EQ(p.back(), QPoint(298, 217));
    for (std::size_t i = 0; i < 22; ++i) {
        EXPECT_GE(p[i].x(), 297);                     // never round the far side
        if (i > 0) {
            EXPECT_LE(p[i].y(), p[i - 1].y());        // counter-clockwise: upwards on screen
        }
    }
}

TEST(RegularPolygon, VerticesTurnFromTheFirstOne)
{
    EXPECT_EQ(regularPolygon({0, 0}, {10, 0}, 4), pts({{10, 0}, {0, -10}, {-10, 0}, {0, 10}}));
    EXPECT_EQ(regularPolygon({100, 100}, {130, 100}, 6),
              pts({{130, 100}, {115, 74}, {85, 74}, {70, 100}, {85, 126}, {115, 126}}));
    EXPECT_TRUE(regularPolygon({0, 0}, {10, 0}, 2).empty());
    EXPECT_TRUE(regularPolygon({0, 0}, {10, 0}, kMaxSides + 1).empty());
    EXPECT_EQ(regularPolygon({0, 0}, {10, 0}, 3).size(), 3u);
}

TEST(Star, AlternatesBetweenItsTwoRadii)
{
    const std::vector<QPoint> s = starPolygon({0, 0}, {0, -10}, {0, -25}, 5);
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0], QPoint(0, -10));
    EXPECT_EQ(s[1], QPoint(-15, -20));                // 126° at 25
    EXPECT_EQ(s[2], QPoint(-10, -3));                 // 162° at 10
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_NEAR(std::hypot(s[i].x(), s[i].y()), i % 2 ? 25.0 : 10.0, 0.8) << i;
    EXPECT_TRUE(starPolygon({0, 0}, {0, -10}, {0, -25}, 2).empty());
}

TEST(Ellipse, ThirteenPointsTurnedToTheFirstAxis)
{
    // rx = 40, ry = 20: kx = round(22.09) = 22, ky = round(11.05) = 11.
    const auto flat = bezierEllipse({100, 100}, {140, 100}, {100, 80});
    EXPECT_EQ(std::vector<QPoint>(flat.begin(), flat.end()),
              pts({{60, 100}, {60, 89}, {78, 80}, {100, 80}, {122, 80}, {140, 89}, {140, 100}, {140, 111},
                   {122, 120}, {100, 120}, {78, 120}, {60, 111}, {60, 100}}));
    // The first axis pointing up turns everything a quarter counter-clockwise; B may lie
    // anywhere along the second axis, only its distance from the first one counts.
    const auto turned = bezierEllipse({100, 100}, {100, 60}, {80, 90});
    EXPECT_EQ(turned[0], QPoint(100, 140));
    EXPECT_EQ(turned[3], QPoint(80, 100));
    EXPECT_EQ(turned[4], QPoint(80, 78));
    EXPECT_EQ(turned[6], QPoint(100, 60));
    EXPECT_EQ(turned[12], turned[0]);
}

// --- curves ----------------------------------------------------------------------------------

namespace {

std::vector<document::pointRec_t> anchors(std::initializer_list<QPoint> list)
{
    std::vector<document::pointRec_t> out;
    for (const QPoint& p : list) {
        document::pointRec_t r;
        r.x = p.x();
        r.y = p.y();
        out.push_back(r);
    }
    return out;
}

} // namespace

TEST(CurveControlPoints, OpenCurvesStartAndEndOnTheirChords)
{
    auto straight = anchors({{0, 0}, {100, 0}, {200, 0}});
    recomputeCurveControlPoints(straight, 0.25, 0);
    EXPECT_EQ(QPoint(straight[0].inX, straight[0].inY), QPoint(25, 0));
    EXPECT_EQ(QPoint(straight[0].outX, straight[0].outY), QPoint(75, 0));
    EXPECT_EQ(QPoint(straight[1].inX, straight[1].inY), QPoint(125, 0));
    EXPECT_EQ(QPoint(straight[1].outX, straight[1].outY), QPoint(175, 0));

    // At a corner the handles lie across the bisector of the two neighbours.
    auto corner = anchors({{0, 0}, {100, 0}, {100, 100}});
    recomputeCurveControlPoints(corner, 0.25, 0);
    EXPECT_EQ(QPoint(corner[0].outX, corner[0].outY), QPoint(82, -18));
    EXPECT_EQ(QPoint(corner[1].inX, corner[1].inY), QPoint(118, 18));
    EXPECT_EQ(QPoint(corner[1].outX, corner[1].outY), QPoint(100, 75));
}

TEST(CurveControlPoints, ClosedCurvesTreatEveryAnchorAlike)
{
    auto tri = anchors({{0, 0}, {100, 0}, {50, 80}});
    recomputeCurveControlPoints(tri, 0.3, 1);
    const std::size_t n = tri.size();
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const QPoint p(tri[i].x, tri[i].y);
        const QPoint a(tri[(i + n - 1) % n].x, tri[(i + n - 1) % n].y);
        const QPoint b(tri[(i + 1) % n].x, tri[(i + 1) % n].y);
        const auto unit = [](QPoint v) { const double l = std::hypot(v.x(), v.y()); return std::pair(v.x() / l, v.y() / l); };
        const auto [ax, ay] = unit(a - p);
        const auto [bx, by] = unit(b - p);
        const double mx = ax + bx, my = ay + by;      // along the bisector
        const QPoint leaving = QPoint(tri[i].inX, tri[i].inY) - p;
        const QPoint arriving = QPoint(tri[(i + n - 1) % n].outX, tri[(i + n - 1) % n].outY) - p;
        for (const QPoint h : {leaving, arriving}) {
            const double cosine = (h.x() * mx + h.y() * my) / (std::hypot(h.x(), h.y()) * std::hypot(mx, my));
            EXPECT_LT(std::abs(cosine), 0.05);
        }
        // Opposite sides, the leaving one towards the next anchor.
        EXPECT_LT(leaving.x() * arriving.x() + leaving.y() * arriving.y(), 0);
        EXPECT_GT(leaving.x() * (b - p).x() + leaving.y() * (b - p).y(), 0);
    }
}

TEST(CurvePath, SharedAnchorsAreDrawnOnce)
{
    const CurveNode a{{0, 0}, {1, 1}, {2, 2}}, b{{10, 0}, {11, 1}, {12, 2}}, b2{{10, 0}, {13, 3}, {14, 4}},
        c{{20, 0}, {21, 1}, {22, 2}};
    EXPECT_EQ(curveBezierPoints({a, b, b2, c}, false), pts({{0, 0}, {1, 1}, {2, 2}, {10, 0}, {11, 1}, {12, 2}, {20, 0}}));
    // A repeated last anchor leaves no half segment; closing uses the last node's handles.
    EXPECT_EQ(curveBezierPoints({a, b, b2}, false), pts({{0, 0}, {1, 1}, {2, 2}, {10, 0}}));
    EXPECT_EQ(curveBezierPoints({a, b, b2}, true),
              pts({{0, 0}, {1, 1}, {2, 2}, {10, 0}, {13, 3}, {14, 4}, {0, 0}}));
    EXPECT_EQ(curveBezierPoints({a, b, c}, true).size(), 10u);
}

// --- point paths through the per-kind drawing -------------------------------------------------

TEST(PointPath, ClosingAndFillFollowShapeState)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design);
    document::itemRec_t* sq = quillmark::testing::addShape(design, document::kind::kSquare,
                                                           {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, 0x112233, 0x445566);
    sq->item.shapeState = 1;
    Drawing d = flatDrawing(*sq, context(1.0));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].form, Primitive::Form::Polyline);
    EXPECT_EQ(d[0].points.size(), 5u);                // closed by repeating the first anchor

    document::pointRec_t again;                       // already closed: nothing added
    sq->points.push_back(again);
    EXPECT_EQ(flatDrawing(*sq, context(1.0))[0].points.size(), 5u);
    sq->points.pop_back();

    sq->item.shapeState = 2;
    d = flatDrawing(*sq, context(2.0));
    EXPECT_EQ(d[0].form, Primitive::Form::Polygon);
    EXPECT_EQ(d[0].points, pts({{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
    EXPECT_EQ(d[0].brush, std::optional<std::int32_t>(0x445566));
    EXPECT_EQ(d[0].pen.width, 2);                     // max(round(2), round(2 · 0.1 · 3.78))

    sq->item.fill = -2;                               // Solid: line colour, one-pixel pen
    d = flatDrawing(*sq, context(2.0));
    EXPECT_EQ(d[0].brush, std::optional<std::int32_t>(0x112233));
    EXPECT_EQ(d[0].pen.width, 1);

    sq->points.resize(2);
    d = flatDrawing(*sq, context(2.0));
    EXPECT_EQ(d[0].form, Primitive::Form::Polyline);
    EXPECT_EQ(d[0].pen.width, 1);
    sq->points.resize(1);
    EXPECT_TRUE(flatDrawing(*sq, context(2.0)).empty());
}
