/*
 * Exercises the zoom helpers, the window layout and the tiled canvas bitmap. Zoom can be set from
 * a nine-entry menu, stepped with the in and out buttons, or set from a percentage slider.
 * layoutWindow places rulers, scroll bars and the viewport around a card of a given size.
 * CanvasView keeps a bitmap of at most 1600 pixels a side and moves that tile as the view scrolls,
 * reporting when a repaint is needed.
 */
#include "render/CanvasView.h"
#include "render/Zoom.h"

#include "RenderFixtures.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::render;

// Menu entries match after rounding to a whole percent: 1.0 is index 3, 0.25 is index 0, 3.0 is
// index 8, and 1.254 rounds to 125 and matches index 4; 2.5 matches no entry.
TEST(Zoom, MenuCheckMarksOnlyTheNineLevels)
{
    EXPECT_EQ(checkedZoomLevel(1.0), 3);
    EXPECT_EQ(checkedZoomLevel(0.25), 0);
    EXPECT_EQ(checkedZoomLevel(3.0), 8);
    EXPECT_EQ(checkedZoomLevel(1.254), 4);    // round(125.4) = 125
    EXPECT_EQ(checkedZoomLevel(2.5), -1);
    // zoomOfLevel maps an index back to its zoom: index 5 gives 1.5.
    EXPECT_EQ(zoomOfLevel(5), 1.5);
}

TEST(Zoom, ButtonsStepThroughTheirTables)
{
    // Each row gives a start zoom, then the result of zooming out and of zooming in. Off-table
    // values such as 0.51 move to the nearest entry in that direction. From 2.0, zooming in jumps
    // to 3.0, while zooming out passes through 1.75. Above 3.0 both buttons return the input
    // unchanged.
    const struct { double from, out, in; } cases[] = {
        {0.10, 0.25, 0.5}, {0.25, 0.25, 0.5}, {0.50, 0.25, 0.75}, {0.51, 0.5, 0.75}, {0.74, 0.5, 0.75},
        {0.75, 0.5, 1.0}, {1.00, 0.75, 1.25}, {1.20, 1.0, 1.25}, {1.25, 1.0, 1.5}, {1.26, 1.25, 1.5},
        {1.75, 1.5, 2.0}, {2.00, 1.75, 3.0}, {2.01, 2.0, 3.0}, {2.99, 2.0, 3.0}, {3.00, 2.0, 3.0},
        {3.01, 3.01, 3.01}, {4.00, 4.0, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(zoomOut(c.from), c.out);
        EXPECT_EQ(zoomIn(c.from), c.in);
    }
}

TEST(Zoom, SliderSetsAnyPercentageAndIgnoresZero)
{
    // Slider position 37 gives exactly 0.37, which is not a menu level and gets no check mark.
    ASSERT_TRUE(zoomFromSlider(37).has_value());
    EXPECT_EQ(*zoomFromSlider(37), 0.37);
    EXPECT_EQ(checkedZoomLevel(*zoomFromSlider(37)), -1);
    EXPECT_EQ(zoomLabel(0.37), QStringLiteral("37%"));
    // Position 0 yields no zoom at all.
    EXPECT_FALSE(zoomFromSlider(0).has_value());
    // sliderPosition truncates rather than rounds.
    EXPECT_EQ(sliderPosition(0.125), 12);    // 12.5 → 12
}

// Rulers take 12 px at the top and left; scroll bars are 16 px. In the second case the horizontal
// bar cuts the height to 1000 − 12 − 16 = 972, and the maximum is card − viewport + 12 = 1524. In
// the third case the two bars shorten each other to 484 and 384, and the filler covers the 16×16
// corner.
TEST(WindowLayout, BarsAppearWhenTheCardOutgrowsTheViewport)
{
    {
        const WindowLayout l = layoutWindow(QSize(1000, 800), 500, 400);
        EXPECT_EQ(l.viewport, QRect(12, 12, 988, 788));
        EXPECT_FALSE(l.scrollX.visible);
        EXPECT_FALSE(l.scrollY.visible);
        EXPECT_EQ(l.rulerX, QRect(12, 0, 988, 12));
        EXPECT_EQ(l.rulerY, QRect(0, 12, 12, 788));
    }
    {
        const WindowLayout l = layoutWindow(QSize(500, 1000), 2000, 500);
        EXPECT_EQ(l.viewport, QRect(12, 12, 488, 972));
        EXPECT_TRUE(l.scrollX.visible);
        EXPECT_EQ(l.scrollX.geometry, QRect(0, 984, 500, 16));
        EXPECT_EQ(l.scrollX.maximum, 2000 - 488 + 12);
        EXPECT_EQ(l.scrollX.largeStep, 488);
        EXPECT_FALSE(l.scrollY.visible);
        EXPECT_FALSE(l.fillerVisible);
    }
    {
        const WindowLayout l = layoutWindow(QSize(500, 400), 2000, 2000);
        EXPECT_EQ(l.viewport, QRect(12, 12, 472, 372));
        EXPECT_EQ(l.scrollX.geometry, QRect(0, 384, 484, 16));
        EXPECT_EQ(l.scrollY.geometry, QRect(484, 0, 16, 384));
        EXPECT_EQ(l.scrollX.maximum, 2000 - 472 + 12 + 16);
        EXPECT_EQ(l.scrollY.maximum, 2000 - 372 + 12 + 16);
        EXPECT_TRUE(l.fillerVisible);
        EXPECT_EQ(l.filler, QRect(484, 384, 16, 16));
    }
}

// Scrolls across a wide card step by step and checks what the document window relies on: the
// bitmap always covers the part of the card under the viewport, and a full repaint is asked for
// exactly when the tile moved.
TEST(CanvasTiles, BitmapFollowsTheScrollOverAWideCard)
{
    // Each case pairs a card width with a horizontal design origin; recomputeCardRect must run
    // after originX changes.
    const struct { double cardWidth; double originX; } cases[] = {{2400, 0}, {2400, 20}, {5000, 0}, {5000, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "card " << c.cardWidth << " origin " << c.originX);
        document::itemList_t design;
        quillmark::testing::buildPixelDesign(design, c.cardWidth, 1000);
        document::itemRec_t* header = design.header();
        header->header.originX = c.originX;
        document::recomputeCardRect(*header);

        CanvasView view;
        // A width of 812 minus the 12 px ruler gives an 800 px viewport. The wider card clips the
        // bitmap width to 1600.
        view.layOut(QSize(812, 1100), header);
        EXPECT_EQ(view.bitmap().size(), QSize(1600, 1000));
        const int viewport = view.layout().viewport.width();
        ASSERT_EQ(viewport, 800);
        ASSERT_TRUE(view.layout().scrollX.visible);
        int moves = 0;
        // Every integer scroll position up to the maximum is visited.
        for (int s = 0; s <= view.layout().scrollX.maximum; ++s) {
            const QPoint before = view.tileOrigin();
            const bool repaint = view.scrollX(s, header);
            EXPECT_EQ(repaint, before != view.tileOrigin()) << "at " << s;
            moves += repaint;
            // Viewport x shows design pixel x − view offset; the bitmap holds [tile, tile + 1600).
            const int firstShown = std::max(0, -view.viewOffset().x());
            const int lastShown = std::min(header->header.width, viewport - view.viewOffset().x()) - 1;
            EXPECT_LE(view.tileOrigin().x(), firstShown) << "at " << s;
            EXPECT_GE(view.tileOrigin().x() + view.bitmap().width() - 1, lastShown) << "at " << s;
            // The panel's left edge places bitmap column 0 at design pixel tileOrigin.
            EXPECT_EQ(view.canvasPanel().left(), view.viewOffset().x() + view.tileOrigin().x());
        }
        // With a 2400 px card the maximum is 2400 − 800 + 12 = 1612, so pixels past 1600 come into
        // view and the tile must move at least once.
        EXPECT_GE(moves, 1);
    }
}

TEST(CanvasTiles, BitmapIsRebuiltOnlyWhenTheCardSizeChanges)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design, 400, 300);
    document::itemRec_t* header = design.header();
    CanvasView view;
    EXPECT_TRUE(view.layOut(QSize(900, 700), header));      // first bitmap
    EXPECT_EQ(view.bitmap().size(), QSize(400, 300));
    EXPECT_EQ(view.tileOrigin(), QPoint(0, 0));
    // A window resize that leaves the card unchanged returns false.
    EXPECT_FALSE(view.layOut(QSize(950, 700), header));     // same card, same tile
    header->header.zoom = 3.0;
    document::recomputeCardRect(*header);
    // At zoom 3 the 400×300 card becomes 1200×900, which still fits in one tile.
    EXPECT_TRUE(view.layOut(QSize(950, 700), header));
    EXPECT_EQ(view.bitmap().size(), QSize(1200, 900));
    header->header.zoom = 5.0;
    document::recomputeCardRect(*header);
    view.layOut(QSize(950, 700), header);
    // At zoom 5 the card is 2000×1500; only the width exceeds the cap.
    EXPECT_EQ(view.bitmap().size(), QSize(1600, 1500));     // never beyond 1600 a side

    CanvasView none;
    // With a null header layOut returns false and leaves the bitmap null.
    EXPECT_FALSE(none.layOut(QSize(900, 700), nullptr));
    EXPECT_TRUE(none.bitmap().isNull());
}
