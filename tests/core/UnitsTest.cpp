/*
 * Tests of the render unit conversions: canvas mappings between zoomed positions and tile-relative
 * canvas pixels, pen and line widths, the design zoom read from the header, and the card rectangle
 * recomputed from the header's units. Every expected value rounds halves to even, and the worked
 * numbers beside each case trace that rounding. Positions beyond the 32-bit range are expected to
 * clamp rather than wrap.
 */
#include "render/Units.h"

#include "RenderFixtures.h"
#include "document/NewDesign.h"
#include "document/itemList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillmark;
using namespace quillmark::render;
using quillmark::testing::kScreen96;

TEST(CanvasMapping, EveryConversionRoundsHalvesToEven)
{
    // At zoom 0.5, 5 → 2.5 → 2 and 7 → 3.5 → 4; at zoom 2 the way back halves 5 and 7.
    const CanvasMapping half = CanvasMapping::screen(0.5, 0, 0);
    // Halves go to even on both sides of zero: −2.5 → −2 and −3.5 → −4, not away from zero.
    EXPECT_EQ(half.toCanvas(5, 7), QPoint(2, 4));
    EXPECT_EQ(half.toCanvas(-5, -7), QPoint(-2, -4));
    const CanvasMapping twice = CanvasMapping::screen(2.0, 0, 0);
    EXPECT_EQ(twice.fromCanvas(5, 7), QPoint(2, 4));

    // The tile origin is taken off after rounding, and added back before dividing.
    const CanvasMapping tiled = CanvasMapping::screen(0.5, 800, 100);
    // 1605 · 0.5 = 802.5 → 802, less the origin 800 gives 2; 207 · 0.5 = 103.5 → 104, less 100
    // gives 4.
    EXPECT_EQ(tiled.toCanvas(1605, 207), QPoint(802 - 800, 104 - 100));
    // Back again: 2 + 800 = 802, ÷ 0.5 = 1604; 4 + 100 = 104, ÷ 0.5 = 208.
    EXPECT_EQ(tiled.fromCanvas(2, 4), QPoint(1604, 208));

    const document::rect_t r = half.toCanvas(document::rect_t{5, 7, 9, 11});
    EXPECT_EQ(r, (document::rect_t{2, 4, 4, 6}));   // 4.5 → 4, 5.5 → 6

    // Output: x · sx plus the offset, lengths follow sy.
    const CanvasMapping out = CanvasMapping::output(3.125, 6.25, 10, -20);
    EXPECT_EQ(out.toCanvas(2, 2), QPoint(6 + 10, 12 - 20));   // 6.25 → 6, 12.5 → 12
    EXPECT_EQ(out.lengthScale(), 6.25);
}

TEST(CanvasMapping, FarPositionsSaturateInsteadOfWrapping)
{
    const CanvasMapping m = CanvasMapping::screen(3.0, -1000, 0);
    EXPECT_EQ(m.toCanvasX(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::max());
    // min · 3 clamps to the minimum first, and only then does taking off the origin of −1000 add
    // 1000, so the clamp comes before the tile origin.
    EXPECT_EQ(m.toCanvasX(std::numeric_limits<std::int32_t>::min()), std::numeric_limits<std::int32_t>::min() + 1000);
}

TEST(PenWidths, FollowZoomAndWeightAndNeverVanishForLines)
{
    // At 96 dpi a millimetre is 3.7795 pixels.
    const struct { double zoom; double mm; int pen; } pens[] = {
        {1.0, 0.1, 1},      // max(1, round(0.378)) = 1
        {1.0, 1.0, 4},      // round(3.78)
        {3.0, 1.0, 11},     // round(11.34)
        {0.5, 0.1, 0},      // round(0.5) = 0 and round(0.19) = 0: the platform draws one pixel
        {0.25, 0.26, 0},
        {0.75, 0.1, 1},
        {2.5, 0.0, 2},      // round(2.5) = 2
        {3.5, 0.0, 4},
    };
    for (const auto& c : pens) {
        SCOPED_TRACE(::testing::Message() << c.zoom << " " << c.mm);
        EXPECT_EQ(penWidth(c.zoom, c.mm, kScreen96), c.pen);
    }
    // 0.25 · 1 would round to 0, yet 1 is expected: lineWidth keeps at least one pixel, unlike the
    // zero pen widths above.
    EXPECT_EQ(lineWidth(0.25, 1), 1);
    EXPECT_EQ(lineWidth(0.5, 5), 2);     // 2.5 → 2
    EXPECT_EQ(lineWidth(0.5, 7), 4);     // 3.5 → 4
    EXPECT_EQ(lineWidth(3.0, 4), 12);
    EXPECT_EQ(mmToPixels(1.0, kScreen96), 4);
    EXPECT_EQ(inch96ToPixels(10, document::ScreenMetrics{120, 120}), 12);   // 12.5 → 12
    EXPECT_EQ(shadowOffset(85, 1.0, kScreen96), 10);   // round(85 / 8.5) = 10 at 96 dpi
}

TEST(DesignZoom, IsOneWithoutHeaderOrWithAZoomNoControlCanSet)
{
    document::itemList_t design;
    EXPECT_EQ(designZoom(&design), 1.0);
    // A design without a header and a null design both give 1.
    EXPECT_EQ(designZoom(nullptr), 1.0);
    quillmark::testing::buildPixelDesign(design);
    // Zero, negative, NaN, infinite and far too large zooms all fall back to 1 rather than
    // reaching the conversions.
    for (double bad : {0.0, -2.0, std::nan(""), double(INFINITY), 1e9}) {
        design.header()->header.zoom = bad;
        EXPECT_EQ(designZoom(&design), 1.0) << bad;
    }
    // A zoom inside the range is kept exactly, not rounded.
    design.header()->header.zoom = 0.37;
    EXPECT_EQ(designZoom(&design), 0.37);
}

TEST(CardRectangle, FollowsTheScreenForPhysicalUnitsAndStaysForPixels)
{
    const struct { std::int32_t unit; double origin, width, height; document::ScreenMetrics screen; double zoom;
                   int x1, y1, w, h; } cases[] = {
        {1, 10, 400, 300, {96, 96}, 1.0, 10, 10, 400, 300},
        {1, 10, 400, 300, {120, 120}, 1.0, 10, 10, 400, 300},    // pixels ignore the screen
        {1, 5, 401, 301, {96, 96}, 0.5, 2, 2, 200, 150},         // 2.5 → 2, 200.5 → 200, 150.5 → 150
        {2, 5, 100, 50, {96, 96}, 1.0, 19, 19, 378, 189},        // mm: 3.7795 px each
        {2, 5, 100, 50, {120, 120}, 1.0, 24, 24, 472, 236},
        {3, 0.2, 8.5, 11, {96, 96}, 1.0, 19, 19, 816, 1056},     // inches
        {3, 0.2, 8.5, 11, {120, 96}, 2.0, 48, 38, 2040, 2112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " dpi " << c.screen.dpiX << " zoom " << c.zoom);
        document::itemList_t design;
        quillmark::testing::buildPixelDesign(design);
        document::headerBlock_t& h = design.header()->header;
        h.unitsMode = c.unit;
        double sx = 1, sy = 1;
        // The scales come from unitScales for the unit and screen and are stored in the header,
        // where recomputeCardRect reads them; in the last case's 120 × 96 dpi, 0.2 in · 120 · 2 =
        // 48 but 0.2 · 96 · 2 = 38.4 → 38.
        document::unitScales(c.unit, c.screen, sx, sy);
        h.scaleX = sx;
        h.scaleY = sy;
        h.originX = h.originY = c.origin;
        h.cardWidth = c.width;
        h.cardHeight = c.height;
        h.zoom = c.zoom;
        document::recomputeCardRect(*design.header());
        EXPECT_EQ(h.x1, c.x1);
        EXPECT_EQ(h.y1, c.y1);
        EXPECT_EQ(h.width, c.w);
        EXPECT_EQ(h.height, c.h);
        // The far edges are expected as start plus size, so x2 = 19 + 378 = 397 in the first
        // millimetre case.
        EXPECT_EQ(h.x2, c.x1 + c.w);
        EXPECT_EQ(h.maxY, c.y1 + c.h);
    }
}
