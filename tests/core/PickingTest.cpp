// Picking an item with the pointer, what a click does to the selection, the page that describes
// it, and area selection.

#include "EditingFixtures.h"

#include "editing/AreaSelection.h"
#include "editing/HandleDrawing.h"
#include "editing/HandlePatches.h"
#include "editing/Handles.h"
#include "editing/FontCellCache.h"
#include "editing/HitTest.h"
#include "editing/ItemOutline.h"
#include "editing/Selection.h"
#include "editing/ShapeGeometry.h"
#include "render/Outline.h"
#include "render/PaintPipeline.h"
#include "render/text/TextLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <random>

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;
namespace kind = document::kind;

constexpr double kPi = std::numbers::pi;

// Each pick test takes its context from here: the screen mapping at the given zoom and tile
// offset, the 96 dpi metrics, and a null last member. Tests that want the design's index or a
// shared font cache set those on a copy.
PickContext at(double zoom, int tileX = 0, int tileY = 0)
{
    return {render::CanvasMapping::screen(zoom, tileX, tileY), kScreen96, nullptr};
}

class PickTest : public ::testing::Test
{
protected:
    // Text items are laid out and measured with this font, so a failed load would skew every text
    // distance below.
    void SetUp() override { ASSERT_TRUE(loadTestFont()); }

    // Distance of the only item of the design from an image point at 100 %.
    std::optional<std::int64_t> distance(const itemRec_t& item, QPoint p, const PickContext& c = at(1.0))
    {
        // A fresh cache on each call, so no case sees glyph cells another case measured.
        FontCellCache fonts;
        // The mapping turns the image point into the canvas point that pickDistance takes first,
        // and the image point goes along too. With the default at(1.0) and no tile offset, the
        // cases can give their points in the design's own units.
        return pickDistance(item, c.mapping.fromCanvas(p.x(), p.y()), p, c, fonts);
    }

    itemList_t design;
};

struct DistanceCase
{
    const char* what;
    // Builds the case's single item into the empty list it is handed and returns it.
    std::function<itemRec_t*(itemList_t&)> make;
    QPoint point;
    // A value is still returned beyond the pick tolerance, e.g. 39 or 82 below. Only an item that
    // cannot be a candidate at all gives none.
    std::optional<std::int64_t> expected;   // none: not a candidate
};

TEST_F(PickTest, DistanceOfEveryKind)
{
    // A line along y = 100 from x 0 to 200, with its weight in millimetres. At 96 dpi, 2 mm is
    // about 7.6 pixels, so a point 14 below the centre line lies about 10 from the stroke's edge.
    const auto line = [](double weightMm) {
        return [weightMm](itemList_t& d) {
            itemRec_t* r = addLine(d, 0, 100, 200, 100, 1);
            r->item.lineWeight = weightMm;
            return r;
        };
    };
    // A state of 2 closes the triangle and 0 leaves it open. From (-5, 50), the open one has no
    // edge along x = 0, and the nearest edge is x + y = 100: |−5 + 50 − 100| / √2 ≈ 38.9, so 39.
    const auto triangle = [](std::int32_t state) {
        return [state](itemList_t& d) { return addPoints(d, kind::kTriangle, {{0, 0}, {100, 0}, {0, 100}}, 1, state); };
    };
    // Only the corners make edges. (550, 500) lies on the centre-to-first-corner segment, but its
    // distance is to x − y = 100: |550 − 500 − 100| / √2 ≈ 35.4, so 35.
    const auto polygon = [](itemList_t& d) {
        // Centre, first corner, then the four corners (the last on the first).
        return addPoints(d, kind::kPolygon, {{500, 500}, {600, 500}, {500, 400}, {400, 500}, {500, 600}, {600, 500}}, 1, 0);
    };
    // Centre (800, 100) and rim point (850, 100) give radius 50, so the centre itself is 50 from
    // the outline.
    const auto circle = [](itemList_t& d) {
        itemRec_t* r = addPoints(d, kind::kCircle, {{800, 100}, {850, 100}}, 1);
        r->item.lineWeight = 0.26;   // a 1-pixel pen at 100 %: nothing to take off
        return r;
    };
    // Centre (300, 600), with a radius of 100 across and 50 down. (300, 660) is therefore 10 past
    // the point at the end of the short axis.
    const auto ellipse = [](itemList_t& d) { return addPoints(d, kind::kEllipse, {{300, 600}, {400, 600}, {300, 650}}, 1); };
    // A quarter from 0° up to 90°, counter-clockwise.
    const auto pie = [](std::int32_t k) {
        // Radius 100 about (600, 600). (650, 603) is 3 off the radius along y = 600 but about 50
        // from the arc. (680, 680) lies outside the sweep, and its nearest end (700, 600) is √(20²
        // + 80²) ≈ 82 away.
        return [k](itemList_t& d) { return addPoints(d, k, {{600, 600}, {700, 600}, {600, 500}}, 1); };
    };
    const auto curve = [](itemList_t& d) {
        itemRec_t* r = addPoints(d, kind::kCurve, {{0, 1000}, {100, 950}, {200, 1000}}, 1, 0);
        // The control points are derived from the three anchors; without this call the curve would
        // not have the shape the expected distances assume.
        render::recomputeCurveControlPoints(r->points, document::kDefaultCurveTension, 0);
        return r;
    };
    // Shape 2 is a round clip centred at (500, 850) with radius 40. (537, 887) is √(37² + 37²) −
    // 40 ≈ 12 outside its rim. The rectangular clip spans 100 to 300 across and 800 to 900 down; a
    // quarter turn about (200, 850) leaves 150 to 250 across and 750 to 950 down.
    const auto clip = [](std::int32_t shape, double rotation) {
        return [shape, rotation](itemList_t& d) {
            return shape == 2 ? addClip(d, 500, 850, 540, 850, 1, 2) : addClip(d, 100, 800, 300, 900, 1, shape, rotation);
        };
    };
    const auto text = [](std::int32_t angle) {
        return [angle](itemList_t& d) {
            // Angle 0 lays the baseline from (100, 300) to (300, 300). The turned case runs its
            // baseline up along x = 100.
            return angle == 0 ? addText(d, 100, 300, 300, 300, 1) : addText(d, 100, 300, 100, 100, 1, angle);
        };
    };

    // Points inside a text box or a clip's picture score 1 here, while a point exactly on a clip's
    // edge or a pie's arc scores 0.
    const DistanceCase cases[] = {
        {"line, 10 above", line(0.26), {100, 110}, 10},
        {"line, 11 above", line(0.26), {100, 111}, 11},
        {"line, foot beyond its end", line(0.26), {210, 100}, std::nullopt},
        {"line, foot on its end", line(0.26), {200, 105}, 5},
        {"thick line, on the stroke", line(2.0), {100, 103}, 1},
        {"thick line, half the width off", line(2.0), {100, 114}, 10},
        {"text, inside its box", text(0), {150, 297}, 1},
        {"text, below the baseline", text(0), {150, 305}, 5},
        {"text, foot beyond the baseline", text(0), {310, 297}, std::nullopt},
        {"turned text, inside its box", text(900), {95, 200}, 1},
        {"turned text, on the other side", text(900), {105, 200}, 5},
        {"triangle, beside its closing edge", triangle(2), {-5, 50}, 5},
        {"open triangle, no closing edge", triangle(0), {-5, 50}, 39},
        {"triangle, in its fill", triangle(2), {20, 20}, 20},
        {"triangle, on an edge", triangle(2), {50, 0}, 1},
        {"polygon, on an edge", polygon, {550, 450}, 1},
        {"polygon, the centre entry makes no edge", polygon, {550, 500}, 35},
        {"circle, 10 outside", circle, {860, 100}, 10},
        {"circle, at its centre", circle, {800, 100}, 50},
        {"ellipse, 10 beyond its width point", ellipse, {300, 660}, 10},
        {"ellipse, beside its axis end", ellipse, {405, 600}, 5},
        {"pie, beside a radius", pie(kind::kPie), {650, 603}, 3},
        {"pie, on its arc", pie(kind::kPie), {660, 520}, 0},
        {"arc, no radius", pie(kind::kArc), {650, 603}, 50},
        {"arc, outside its sweep", pie(kind::kArc), {680, 680}, 82},
        {"curve, beside its middle anchor", curve, {100, 945}, 5},
        {"clip, beside its top", clip(1, 0), {200, 795}, 5},
        {"clip, inside beside its top", clip(1, 0), {200, 805}, 1},
        {"clip, in the picture", clip(1, 0), {200, 850}, 1},
        {"clip, just inside its top", clip(1, 0), {200, 800}, 0},
        {"clip, foot beside every side", clip(1, 0), {320, 780}, std::nullopt},
        {"turned clip, beside its turned side", clip(1, kPi / 2), {255, 850}, 5},
        {"turned clip, where the side was", clip(1, kPi / 2), {305, 850}, 55},
        {"turned clip, inside where it lies now", clip(1, kPi / 2), {200, 770}, 1},
        {"turned clip, inside where it lay before", clip(1, kPi / 2), {120, 850}, 30},
        {"round clip, beside its rim", clip(2, 0), {500, 895}, 5},
        {"round clip, at its centre", clip(2, 0), {500, 850}, 1},
        {"round clip, in the corner of its square", clip(2, 0), {537, 887}, 12},
        {"group record", [](itemList_t& d) { return addGroupRecord(d, 1, 50, 50); }, {50, 50}, std::nullopt},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t d;
        const itemRec_t* item = c.make(d);
        const std::optional<std::int64_t> got = distance(*item, c.point);
        // ASSERT so that a missing value is never dereferenced on the next lines.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (c.expected) {
            // Curves are measured on their flattened outline: allow the last unit.
            if (item->item.kind == kind::kCurve || item->item.kind == kind::kArc)
                EXPECT_NEAR(double(*got), double(*c.expected), 1.0);
            else
                EXPECT_EQ(*got, *c.expected);
        }
    }
}

TEST_F(PickTest, ACurveIsHitOnItsClosingSegmentOnlyWhenClosed)
{
    const auto curve = [&](std::int32_t state) {
        // The same state goes to the points and to the control-point rebuild, so the closed curve
        // really has its closing segment.
        itemRec_t* r = addPoints(design, kind::kCurve, {{0, 1000}, {100, 950}, {200, 1000}}, 1, state);
        render::recomputeCurveControlPoints(r->points, document::kDefaultCurveTension, state);
        return r;
    };
    const itemRec_t* open = curve(0);
    const itemRec_t* closed = curve(1);
    // The closing segment bulges below the chord; find where it crosses x = 100.
    QPoint onClosing(100, 1000);
    std::int64_t nearest = INT64_MAX;
    for (int y = 1000; y <= 1100; ++y)
        if (const auto d = distance(*closed, {100, y}); d && *d < nearest) {
            nearest = *d;
            onClosing.setY(y);
        }
    // A distance of 1 or less proves the scan met the segment. A y below 1010 would be too near
    // the anchors to tell the two curves apart.
    EXPECT_LE(nearest, 1);
    EXPECT_GT(onClosing.y(), 1010);
    // At that point the open curve lies beyond the tolerance, so only the closing segment made the
    // closed one a hit.
    EXPECT_GT(*distance(*open, onClosing), kPickTolerance);
}

TEST_F(PickTest, TenUnitsPickAndElevenDoNotAtAnyZoom)
{
    itemRec_t* line = addLine(design, 0, 100, 200, 100, 1);
    // At 200 % the tolerance is 20 screen pixels; the tile origin moves the image.
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        // A tile offset of 30 shifts the image, so the points must go through the mapping rather
        // than be used as they are.
        const PickContext c = at(zoom, 30, 0);
        // Canvas points become the image points that pickItem takes. At 200 % the 10 units become
        // 20 screen pixels, and the canvas limits stay put.
        const auto image = [&](int x, int y) { return c.mapping.toCanvas(x, y); };
        EXPECT_EQ(pickItem(design, image(100, 110), c), line);
        EXPECT_EQ(pickItem(design, image(100, 111), c), nullptr);
        EXPECT_EQ(pickItem(design, image(100, 90), c), line);
    }
}

TEST_F(PickTest, TheTopmostWinsATieWhateverTheListOrder)
{
    for (const bool topFirst : {true, false}) {
        itemList_t d;
        // The lines cross at (100, 100), both at distance 0. Swapping stack orders between list
        // positions shows that the stack order, not the list, breaks the tie.
        itemRec_t* a = addLine(d, 0, 0, 200, 200, topFirst ? 2 : 1);
        itemRec_t* b = addLine(d, 0, 200, 200, 0, topFirst ? 1 : 2);
        EXPECT_EQ(pickItem(d, {100, 100}, at(1.0)), topFirst ? a : b);
        // A nearer item beats a higher one.
        EXPECT_EQ(pickItem(d, {101, 99}, at(1.0)), b);
    }
}

// A picture hides what lies under it: a click inside picks it, unless an item drawn over it is
// as near. Through the index as without.
TEST_F(PickTest, APictureIsPickedInsideAndWhatLiesOverItStillWins)
{
    buildPixelDesign(design, 800, 800);
    // The rectangle sits partly under the picture. The line and the text are stacked above the
    // picture.
    itemRec_t* below = addPoints(design, kind::kRectangle, {{150, 120}, {250, 120}, {250, 220}, {150, 220}}, 1);
    // The picture spans 100 to 300 across and 100 to 200 down at stack 2.
    itemRec_t* picture = addClip(design, 100, 100, 300, 200, 2);
    itemRec_t* over = addLine(design, 50, 150, 350, 150, 3);
    itemRec_t* text = addText(design, 120, 190, 290, 190, 4);
    render::CanvasView view;
    // The pipeline is built only for the item index it provides.
    render::PaintPipeline pipeline(design, view, kScreen96);
    const struct
    {
        const char* what;
        QPoint point;
        itemRec_t* expected;
    } cases[] = {
        {"inside, far from everything", {280, 110}, picture},
        {"on the line drawn over it", {200, 151}, over},
        {"inside the text over it", {200, 185}, text},
        {"on the edge of a shape under it", {200, 121}, picture},
        {"on the edge of that shape outside the picture", {200, 221}, below},
        {"beside the picture", {320, 110}, nullptr},
    };
    // Each case is checked twice, measuring every item and through the index, and both must agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pickItem(design, c.point, at(1.0)), c.expected);
        PickContext indexed = at(1.0);
        indexed.index = &pipeline.index();
        EXPECT_EQ(pickItem(design, c.point, indexed), c.expected);
    }
}

TEST_F(PickTest, OnlySelectableItemsArePicked)
{
    itemRec_t* hidden = addLine(design, 0, 0, 200, 0, 3);
    hidden->item.hidden = 255;
    itemRec_t* extending = addPoints(design, kind::kSpline, {{0, 0}, {200, 0}}, 2, 0);
    extending->item.extending = 255;
    addGroupRecord(design, 1, 100, 0);
    // Hidden items, extending items and group records are skipped, even though all lie on the
    // point and sit higher.
    EXPECT_EQ(pickItem(design, {100, 0}, at(1.0)), nullptr);
    itemRec_t* line = addLine(design, 0, 0, 200, 0, 1);
    // The plain line is lowest in the stack, yet it is picked once it is the only selectable
    // candidate.
    EXPECT_EQ(pickItem(design, {100, 0}, at(1.0)), line);
}

// An item of any kind with random geometry about (x, y): tiny, thin, thick, closed and open,
// turned or not, and now and then of no size at all.
itemRec_t* addRandomItem(itemList_t& design, std::mt19937& random, int x, int y, std::int32_t stack)
{
    // A draw in 0 … n − 1 taken by modulo from the shared generator, so every item follows from
    // the seed alone.
    const auto roll = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
    // A point within ±spread of (x, y) on each axis.
    const auto near = [&](int spread) { return std::pair{x + roll(2 * spread + 1) - spread, y + roll(2 * spread + 1) - spread}; };
    // One item in six gets a size of 0 to 3, so degenerate items are drawn too; the rest get 5 to
    // 164.
    const int size = roll(6) == 0 ? roll(4) : 5 + roll(160);
    // Line weights in millimetres, zero included.
    const double weights[] = {0, 0.1, 0.26, 1.0, 3.0, 8.0};
    const std::int32_t kinds[] = {kind::kLine,     kind::kText,   kind::kTriangle, kind::kSquare,  kind::kRectangle,
                                  kind::kPolygon,  kind::kStar,   kind::kSpline,   kind::kCurve,   kind::kCircle,
                                  kind::kEllipse,  kind::kPie,    kind::kArc,      kind::kPictureClip, kind::kBarcode};
    const std::int32_t k = kinds[roll(std::size(kinds))];
    itemRec_t* r = nullptr;
    switch (k) {
    case kind::kLine: {
        const auto [x2, y2] = near(size);
        r = addLine(design, x, y, x2, y2, stack);
        break;
    }
    case kind::kText: {
        const auto [x2, y2] = near(size);
        r = addText(design, x, y, x2, y2, stack, roll(3600));
        r->item.fontSize = 4 + roll(40);
        if (roll(3) == 0)
            document::setText(r, u"Two\nlines");
        document::deriveFields(*r);
        break;
    }
    case kind::kPictureClip: {
        const auto [x2, y2] = near(size);
        // Half the clips are unturned; the rest are turned between −10.00 and 9.99.
        const double rotation = roll(2) ? 0 : (roll(2000) - 1000) / 100.0;
        // Shape 1 or 2; 2 makes a round clip.
        r = addClip(design, x, y, x2, y2, stack, 1 + roll(2), rotation);
        if (document::isRoundClip(*r)) {
            // Its box is the square about its circle, as a clip read or placed gets it.
            const std::int32_t radius = document::roundToInt(std::hypot(double(x2) - x, double(y2) - y));
            r->item.minX = x - radius, r->item.maxX = x + radius;
            r->item.minY = y - radius, r->item.maxY = y + radius;
        }
        break;
    }
    case kind::kBarcode: {
        r = design.append(kind::kBarcode);
        const auto [x2, y2] = near(size);
        r->item.x1 = x, r->item.y1 = y, r->item.x2 = x2, r->item.y2 = y2;
        r->setStackOrder(stack);
        document::deriveFields(*r);
        break;
    }
    default: {
        // Circles, ellipses, pies, arcs, polygons and stars start at their centre.
        std::vector<std::pair<int, int>> points{{x, y}};
        // Circles take a centre and a rim point; ellipses, pies and arcs take three points; other
        // kinds take 3 to 8.
        const int count = k == kind::kCircle ? 2 : k == kind::kEllipse || k == kind::kPie || k == kind::kArc ? 3 : 3 + roll(6);
        while (points.size() < std::size_t(count))
            points.push_back(near(size));
        // A state of 0, 1 or 2, so open, closed and solid shapes all occur.
        r = addPoints(design, k, points, stack, roll(3));
        if (k == kind::kCurve)
            render::recomputeCurveControlPoints(r->points, document::kDefaultCurveTension, r->item.shapeState);
        break;
    }
    }
    // The weight is set after the item is made, so point-defined shapes are rebuilt on the next
    // line with the weight they now carry.
    r->item.lineWeight = weights[roll(std::size(weights))];
    if (document::kind::isPointDefined(k))
        rebuildShape(*r, boxWidening(*r, 1.0, kScreen96));
    return r;
}

// Picking through the design's index measures few outlines exactly and turns the rest away by
// cheap floors under their distance. Over crowded random designs, at three zooms, it picks what
// measuring every item exactly picks, ties between copies of one item included.
TEST(FastPick, PicksWhatMeasuringEveryItemPicks)
{
    ASSERT_TRUE(loadTestFont());
    // The index's own check would stop the run at the first difference; the test reports it.
    struct VerifyOff
    {
        // The destructor restores the flag even when an ASSERT leaves the test early.
        bool was = render::ItemIndex::verify;
        VerifyOff() { render::ItemIndex::verify = false; }
        ~VerifyOff() { render::ItemIndex::verify = was; }
    } verifyOff;

    FontCellCache plainFonts;
    const auto plainPick = [&](itemList_t& design, QPoint imagePoint, const PickContext& c) {
        const QPoint canvasPoint = c.mapping.fromCanvas(imagePoint.x(), imagePoint.y());
        itemRec_t* picked = nullptr;
        // Starting at the tolerance means only distances below it, or equal to it from an item
        // stacked above 0, can be picked.
        std::int64_t best = kPickTolerance;
        std::int32_t tie = 0;
        for (itemRec_t& r : design) {
            if (!isSelectable(r))
                continue;
            const std::optional<std::int64_t> d = pickDistance(r, canvasPoint, imagePoint, c, plainFonts);
            // A nearer item always wins, and an equal one wins only when stacked higher. With the
            // strict comparison, a copy at the same stack order loses to the copy met first in the
            // list, which the indexed pick must match.
            if (d && (*d < best || (*d == best && r.item.stackOrder > tie))) {
                picked = &r;
                best = *d;
                tie = r.item.stackOrder;
            }
        }
        return picked;
    };

    int picks = 0, hits = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto roll = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
        itemList_t design;
        // The pipeline is built before the items are added.
        buildPixelDesign(design, 800, 800);
        render::CanvasView view;
        render::PaintPipeline pipeline(design, view, kScreen96);
        std::vector<QPoint> anchors;
        std::int32_t stack = 0;
        for (int i = 0; i < 400; ++i) {
            const int x = roll(700), y = roll(700);
            anchors.emplace_back(x, y);
            // Now and then a copy of the same item, above it or at the same place in the stack.
            std::mt19937 again = random;
            addRandomItem(design, random, x, y, ++stack);
            if (roll(10) == 0)
                addRandomItem(design, again, x, y, roll(2) ? stack : ++stack);
        }
        for (const double zoom : {0.5, 1.0, 3.0}) {
            SCOPED_TRACE(zoom);
            // A tile offset of −50 to 49 on each axis.
            PickContext indexed = at(zoom, roll(100) - 50, roll(100) - 50);
            FontCellCache fonts;
            // The indexed pick gets its own font cache, separate from the one the exhaustive pick
            // uses.
            indexed.fonts = &fonts;
            indexed.index = &pipeline.index();
            for (int n = 0; n < 250; ++n) {
                // Half the pointers anywhere, half close to an item's first point.
                const QPoint a = anchors[std::size_t(roll(int(anchors.size())))];
                // Odd draws land anywhere on the 800 × 800 page, and even draws land within 20 of
                // an item's first point.
                const QPoint canvasPoint = n % 2 ? QPoint(roll(800), roll(800)) : a + QPoint(roll(41) - 20, roll(41) - 20);
                const QPoint p = indexed.mapping.toCanvas(canvasPoint.x(), canvasPoint.y());
                itemRec_t* expected = plainPick(design, p, indexed);
                ++picks;
                hits += expected ? 1 : 0;
                // ASSERT ends this seed at the first disagreement, with the point and the expected
                // record in the message.
                ASSERT_EQ(pickItem(design, p, indexed), expected)
                    << "at " << p.x() << "," << p.y() << ": expected item "
                    << (expected ? expected->item.recordId : -1);
            }
        }
    }
    // Most pointers land near something: the comparison is about real picks.
    EXPECT_GT(hits, picks / 2);
}

// --- the selection --------------------------------------------------------------------------

class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // a stands alone. b and c share group 4, whose group record is added last.
        a = addLine(design, 0, 0, 100, 0, 1);
        b = addLine(design, 0, 50, 100, 50, 2);
        c = addLine(design, 0, 90, 100, 90, 3);
        b->setGroupId(4);
        c->setGroupId(4);
        group = addGroupRecord(design, 4, 50, 70);
    }
    std::vector<bool> flags() const
    {
        std::vector<bool> out;
        // The order is a, b, c, then the group record, which matches the vectors expected below.
        for (const itemRec_t* r : {a, b, c, group})
            out.push_back(r->item.selected != 0);
        return out;
    }

    itemList_t design;
    itemRec_t *a = nullptr, *b = nullptr, *c = nullptr, *group = nullptr;
};

TEST_F(SelectionTest, ClicksSelectAndShiftClicksToggleWithTheGroup)
{
    // A plain click replaces the selection with the picked item alone.
    applyPick(design, a, false);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false}));

    // A member brings its group and the group record.
    PickOutcome o = applyPick(design, b, true);
    EXPECT_FALSE(o.removed);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true}));

    // Shift-clicking c, already selected through its group, deselects the whole group and reports
    // a removal.
    o = applyPick(design, c, true);
    EXPECT_TRUE(o.removed);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false}));

    // Shift-click on nothing keeps the selection; a plain click on nothing clears it.
    o = applyPick(design, nullptr, true);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false}));
    // With a still selected, this outcome leads to the pointer page.
    EXPECT_EQ(summaryAfterPick(design, o), PageCode::Pointer);
    // A plain click on a member selects its group in place of a.
    applyPick(design, b, false);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true}));
    applyPick(design, nullptr, false);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(selectedCount(design), 0);
}

// A double click opens the clip editor on the clip under the pointer: anywhere inside it, the
// topmost one where clips overlap.
TEST(ClipUnderThePointer, InsideItsShapeAndTheTopmostOfThoseThatOverlap)
{
    itemList_t d;
    // The clips overlap between 250 and 300 across and 150 to 200 down, where the higher one must
    // win.
    itemRec_t* low = addClip(d, 100, 100, 300, 200, 1);
    itemRec_t* high = addClip(d, 250, 150, 400, 300, 2);
    // A round clip with centre (600, 200). (645, 245) is about 64 from the centre, outside the
    // circle but inside its square, and is still taken for this clip.
    itemRec_t* round = addClip(d, 600, 200, 650, 200, 3, 2);           // radius 50
    // 200 x 100 about (200, 850), turned a quarter: now 100 wide and 200 high.
    itemRec_t* turned = addClip(d, 100, 800, 300, 900, 4, 1, kPi / 2);
    const struct { const char* what; QPoint point; itemRec_t* expected; } cases[] = {
        {"far from every edge", {150, 150}, low},
        {"where two overlap", {275, 175}, high},
        {"on the lower one's edge", {100, 100}, low},
        {"near the corner of a round clip's square", {645, 245}, round},
        {"beside a round clip's square", {655, 200}, nullptr},
        {"a turned clip where it lies now", {200, 760}, turned},
        {"a turned clip where it lay before", {120, 850}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clipAt(d, c.point), c.expected);
    }
    // A hidden clip is passed over, so the lower one is found under the same point.
    high->item.hidden = 1;
    EXPECT_EQ(clipAt(d, {275, 175}), low);
    // Other kinds are never taken for a clip.
    addLine(d, 0, 0, 1000, 1000, 9);
    EXPECT_EQ(clipAt(d, {500, 500}), nullptr);
}

TEST(SelectionSummary, PageOfTheSelection)
{
    struct Item
    {
        std::int32_t kind;
        std::int32_t shapeState;
    };
    struct Case
    {
        const char* what;
        std::vector<Item> selected;
        // With −1 no item counts as the one just picked.
        int picked;       // index into `selected`, or -1
        PageCode page;
    };
    const Case cases[] = {
        {"nothing", {}, -1, PageCode::Pointer},
        {"a line", {{kind::kLine, 0}}, 0, PageCode::SelectedLine},
        {"a text", {{kind::kText, 0}}, 0, PageCode::SelectedText},
        {"a polygon", {{kind::kPolygon, 0}}, 0, PageCode::SelectedPolygon},
        {"a picked solid", {{kind::kSpline, 2}}, 0, PageCode::SelectedSolid},
        {"a solid selected before", {{kind::kSpline, 2}}, -1, PageCode::SelectedSpline},
        {"a picked oblong", {{kind::kCurve, 2}}, 0, PageCode::SelectedOblong},
        {"closed and solid splines", {{kind::kSpline, 1}, {kind::kSpline, 2}}, 1, PageCode::SelectedSolid},
        {"open and closed splines", {{kind::kSpline, 0}, {kind::kSpline, 1}}, 0, PageCode::Mixed},
        {"a line and a circle", {{kind::kLine, 0}, {kind::kCircle, 0}}, 0, PageCode::Mixed},
        {"two clips", {{kind::kPictureClip, 0}, {kind::kPictureClip, 0}}, -1, PageCode::SelectedClip},
        {"a group of stars", {{kind::kStar, 0}, {kind::kGroup, 0}, {kind::kStar, 0}}, -1, PageCode::SelectedStar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t d;
        // This line is never selected and must not sway the page.
        addLine(d, 0, 0, 10, 0, 1);   // not selected: never counts
        std::vector<itemRec_t*> records;
        for (const Item& i : c.selected) {
            itemRec_t* r = d.append(i.kind);
            r->item.shapeState = i.shapeState;
            // Only kind, shape state and the selected flag are set; the summary is computed from
            // these alone.
            r->item.selected = 255;
            records.push_back(r);
        }
        EXPECT_EQ(selectionSummary(d, c.picked >= 0 ? records[c.picked] : nullptr), c.page);
    }
}

// --- area selection -------------------------------------------------------------------------

class AreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadTestFont());
        // The triangle lies wholly inside every drag area below, which spans 10 to 100 across and
        // 10 to 160 down.
        inside = addPoints(design, kind::kTriangle, {{20, 20}, {60, 20}, {20, 60}}, 1);
        // The line crosses the area's right side at x = 100.
        crossing = addLine(design, 80, 40, 200, 40, 2);
        outside = addPoints(design, kind::kRectangle, {{300, 300}, {400, 300}, {400, 400}, {300, 400}}, 3);
        // A box whose edges cross the area while its box diagonal misses it.
        framing = addPoints(design, kind::kRectangle, {{0, 155}, {200, 155}, {200, 400}, {0, 400}}, 4);
    }
    std::vector<itemRec_t*> selected() const
    {
        std::vector<itemRec_t*> out;
        for (itemRec_t& r : design)
            if (r.item.selected)
                out.push_back(&r);
        return out;
    }

    itemList_t design;
    itemRec_t *inside = nullptr, *crossing = nullptr, *outside = nullptr, *framing = nullptr;
};

TEST_F(AreaTest, WhollyInsideOrCrossingInEitherDragDirection)
{
    // Drags toward down-right, up-left and up-right must all give the same result.
    const QPoint corners[][2] = {{{10, 10}, {100, 160}}, {{100, 160}, {10, 10}}, {{10, 160}, {100, 10}}};
    for (const auto& corner : corners) {
        // Each drag starts from an empty selection.
        for (itemRec_t& r : design)
            r.item.selected = 0;
        AreaSelection area(kScreen96);
        // The last argument false takes only items wholly inside the area.
        AreaSelection::Change change = area.update(design, corner[0], corner[1], false);
        EXPECT_EQ(change.inside, 1);
        EXPECT_EQ(selected(), std::vector<itemRec_t*>{inside});

        // With true, crossing items count too. entered lists the two that are newly selected, in
        // design order.
        change = area.update(design, corner[0], corner[1], true);
        EXPECT_EQ(change.inside, 3);
        EXPECT_EQ(change.entered, (std::vector<itemRec_t*>{crossing, framing}));
        EXPECT_EQ(selected(), (std::vector<itemRec_t*>{inside, crossing, framing}));
    }
}

TEST_F(AreaTest, ItemsLeavingTheAreaLoseOnlyWhatTheAreaGaveThem)
{
    // This item was selected before the drag, not by the area.
    outside->item.selected = 255;   // kept from before the drag (Shift+Ctrl)
    AreaSelection area(kScreen96);
    area.update(design, {10, 10}, {70, 70}, false);
    EXPECT_EQ(selected(), (std::vector<itemRec_t*>{inside, outside}));
    const AreaSelection::Change change = area.update(design, {10, 10}, {30, 30}, false);
    // Shrinking the area drops the triangle, but the item selected beforehand stays selected.
    EXPECT_EQ(change.left, std::vector<itemRec_t*>{inside});
    EXPECT_EQ(selected(), std::vector<itemRec_t*>{outside});
}

TEST_F(AreaTest, PartialSelectionMeetsTextBoxesClipsAndGroups)
{
    itemRec_t* text = addText(design, 500, 500, 700, 500, 5);
    itemRec_t* turned = addClip(design, 500, 700, 700, 800, 6, 1, kPi / 4);
    itemRec_t* round = addClip(design, 900, 900, 950, 900, 7, 2);
    AreaSelection area(kScreen96);
    // Across the text's box above its baseline only.
    EXPECT_TRUE(area.inside(*text, {550, 480}, {560, 495}, true));
    EXPECT_FALSE(area.inside(*text, {550, 480}, {560, 495}, false));
    EXPECT_FALSE(area.inside(*text, {550, 505}, {560, 510}, true));
    // Across a corner of the turned frame, which its unturned box would miss.
    const std::array<QPoint, 4> corners = clipCorners(*turned);
    // A small square around a corner of the turned frame, a spot its unturned box would miss.
    EXPECT_TRUE(area.inside(*turned, corners[0] - QPoint(3, 3), corners[0] + QPoint(3, 3), true));
    // Across the rim of a round clip, and wholly within it (no side met).
    EXPECT_TRUE(area.inside(*round, {895, 845}, {905, 855}, true));
    // This area lies wholly inside the circle, so it crosses no side and does not count.
    EXPECT_FALSE(area.inside(*round, {885, 905}, {895, 915}, true));

    // A member inside brings its group with it.
    inside->setGroupId(9);
    outside->setGroupId(9);
    itemRec_t* group = addGroupRecord(design, 9, 200, 200);
    // Only the triangle is inside the area, but it brings its group member and the group record
    // along.
    const AreaSelection::Change change = area.update(design, {10, 10}, {70, 70}, false);
    EXPECT_EQ(change.inside, 1);
    EXPECT_EQ(selected(), (std::vector<itemRec_t*>{inside, outside, group}));
}

} // namespace
} // namespace quillmark::testing

namespace quillmark::testing {
namespace {

// Values a damaged or hostile file can hold: coordinates at the int32 limits, weights and angles
// that are not numbers. Picking, area selection and handles must neither crash nor overflow,
// and the canvas must come back as it was.
TEST(DamagedRecords, PickSelectAndDrawHandlesWithoutHarm)
{
    ASSERT_TRUE(loadTestFont());
    constexpr int kMin = INT32_MIN, kMax = INT32_MAX;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    itemList_t design;
    int stack = 0;
    for (const std::int32_t k : {kind::kTriangle, kind::kPolygon, kind::kStar, kind::kSpline, kind::kCurve, kind::kCircle,
                                 kind::kEllipse, kind::kPie, kind::kArc, kind::kSquare}) {
        // Every corner sits at an int32 limit, so any sum or difference in pixel or canvas maths
        // could overflow.
        itemRec_t* r = addPoints(design, k, {{kMin, kMin}, {kMax, kMax}, {kMin, kMax}, {kMax, kMin}}, ++stack, 1);
        for (auto& p : r->points) {
            // The in and out control points, and refX, sit at the limits too.
            p.inX = p.outY = kMax;
            p.inY = p.outX = kMin;
            p.refX = kMax;
        }
        // The circle gets a weight that is not a number; the rest get 1e300.
        r->item.lineWeight = k == kind::kCircle ? nan : 1e300;
    }
    itemRec_t* line = addLine(design, kMin, kMin, kMax, kMax, ++stack);
    line->item.lineWeight = -1e300;
    line->item.directionLock = nan;
    // A text spanning the whole int32 range, with an angle of −7 and a font size of INT32_MAX.
    itemRec_t* text = addText(design, kMin, 0, kMax, 0, ++stack, -7);
    text->item.fontSize = kMax;
    text->item.textDirection = -1;
    // Clips with a rotation that is not a number, a rotation of 1e308, reversed corners and a
    // round clip across the whole range.
    addClip(design, kMin, kMin, kMax, kMax, ++stack, 1, nan);
    addClip(design, kMax, kMin, kMin, kMax, ++stack, 1, 1e308);
    addClip(design, kMin, kMax, kMax, kMin, ++stack, 2);
    itemRec_t* group = addGroupRecord(design, 1, kMax, kMin);
    // A group record whose angle is not a number.
    group->item.angle = nan;

    render::CanvasView view;
    render::PaintPipeline pipeline(design, view, kScreen96);
    // Extreme zooms: at 64 a limit coordinate lands far beyond any image coordinate.
    for (const double zoom : {0.25, 64.0}) {
        const PickContext context = at(zoom, 1600, 0);
        PickContext indexed = context;
        indexed.index = &pipeline.index();
        // The picks' results are not checked. Each must only return, both measuring every item and
        // through the index.
        for (const QPoint p : {QPoint(0, 0), QPoint(kMax, kMin), QPoint(-1, 1600)}) {
            pickItem(design, p, context);
            pickItem(design, p, indexed);
        }
        AreaSelection area(kScreen96);
        // Areas reaching from the int32 minimum to the origin, and around the origin, in crossing
        // mode.
        area.update(design, {kMin, kMin}, {0, 0}, true);
        area.update(design, {-5, -5}, {5, 5}, true);

        QImage canvas(200, 200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        const QImage before = canvas;
        HandlePatches patches;
        // Every record is selected so that handles are drawn for all of them.
        for (itemRec_t& r : design)
            r.item.selected = 255;
        drawSelectionHandles(canvas, patches, design, context.mapping);
        pickHandle(design, patches, {0, 0}, false);
        eraseAllHandles(canvas, patches);
        // Erasing must put back every pixel the handles covered, leaving the canvas exactly as it
        // was before drawing.
        EXPECT_EQ(canvas, before);
    }
}

} // namespace
} // namespace quillmark::testing
