// The movable grid and the rulers: gridline edits with the items on them, reset, the ruler's
// scale and the drags of its ends, and a card whose origin is not 0.

#include "EditingFixtures.h"

#include "document/History.h"
#include "editing/Grid.h"
#include "editing/RulerGestures.h"
#include "render/CanvasView.h"
#include "render/LayoutGuides.h"
#include "render/PaintPipeline.h"
#include "render/RulerScale.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;
using render::RulerSide;

constexpr QSize kClient(900, 800);

// A pixel design whose card starts at (50, 30), 400 × 300, with gridlines every 100 from the
// card's edge (positions 50 … 450 and 30 … 330), every grid switch on and no history yet.
void buildGridDesign(itemList_t& design, double zoom = 1.0)
{
    document::NewDesignSettings s = document::NewDesignSettings::factory(kScreen96);
    s.unitsMode = 1;
    s.scaleX = s.scaleY = 1.0;
    s.originX = 50;
    s.originY = 30;
    s.cardWidth = 400;
    s.cardHeight = 300;
    s.gridStepX = s.gridStepY = 100;
    std::fill(std::begin(s.gridFlags), std::end(s.gridFlags), std::uint8_t{1});
    document::buildNewDesign(design, 1, s);
    design.header()->header.zoom = zoom;
    document::recomputeCardRect(*design.header());
}

const itemRec_t* liveGrid(const itemList_t& design) { return design.findLiveByKind(document::kind::kGrid); }

std::vector<std::int32_t> positions(const std::vector<document::gridline_t>& lines)
{
    std::vector<std::int32_t> out;
    for (const auto& g : lines)
        out.push_back(g.deleted ? -1 : g.position);
    return out;
}

// The live version of the item that was `recordId` before any change.
const itemRec_t* liveVersion(const itemList_t& design, std::int32_t recordId)
{
    for (const itemRec_t& r : design)
        if (r.isClass0() && r.isLive() && (r.item.recordId == recordId || r.item.replacesId == recordId))
            return &r;
    return nullptr;
}

std::int32_t firstX(const itemRec_t& r) { return r.points.empty() ? r.item.x1 : r.points[0].x; }

RulerInput at(RulerSide side, int along, int across, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {side, side == RulerSide::Top ? QPoint(along, across) : QPoint(across, along), button, modifiers};
}

TEST(Grid, AMovedGridlineTakesTheItemsOnItAlongInOneUndoStep)
{
    itemList_t design;
    buildGridDesign(design);
    // The vertical gridline at position 150 is canvas x 100 (the card starts at 50).
    const struct
    {
        const char* what;
        itemRec_t* item;
        bool follows;
    } items[] = {
        {"line ending 2 units off", addLine(design, 180, 10, 102, 40, 1), true},
        {"line ending 3 units off", addLine(design, 103, 60, 180, 60, 2), false},
        {"line ending 2 units before", addLine(design, 20, 70, 98, 70, 3), true},
        {"rectangle with a vertex on it", addPoints(design, document::kind::kRectangle, {{160, 100}, {101, 100}, {101, 140}, {160, 140}}, 4), true},
        {"circle whose rim touches it", addPoints(design, document::kind::kCircle, {{70, 200}, {100, 200}}, 5), true},
        {"ellipse centred on it", addPoints(design, document::kind::kEllipse, {{100, 250}, {130, 250}, {100, 270}}, 6), true},
        {"polygon centred on it", addPoints(design, document::kind::kPolygon, {{100, 300}, {130, 300}}, 7), false},
        {"pie centred on it", addPoints(design, document::kind::kPie, {{100, 350}, {140, 350}, {100, 310}}, 8), false},
        {"clip with its side on it", addClip(design, 100, 320, 150, 360, 9), true},
        {"round clip whose rim touches it", addClip(design, 60, 380, 60, 420, 10, 2), true},
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> before;   // recordId, first x
    for (const auto& i : items) {
        i.item->setHistoryState(0);
        before.emplace_back(i.item->item.recordId, firstX(*i.item));
    }
    items[1].item->item.selected = 255;   // the user's selection: one staying, one moving
    items[3].item->item.selected = 255;

    render::CanvasView view;
    view.layOut(kClient, design.header());
    RulerGestures ruler;
    // The marker's centre is at 150 on the strip (the card's edge at 50, plus canvas x 100).
    ruler.move(design, view, at(RulerSide::Top, 150, 3, Qt::NoButton));
    ASSERT_TRUE(ruler.anchorHighlighted());
    ruler.press(design, view, at(RulerSide::Top, 151, 3));   // held one pixel off its centre
    ruler.move(design, view, at(RulerSide::Top, 181, 3, Qt::NoButton));
    const RulerOutcome out = ruler.release(design, view, at(RulerSide::Top, 181, 3), kScreen96);
    ASSERT_TRUE(out.edit.changed());
    EXPECT_TRUE(out.repaintCanvas);
    EXPECT_EQ(positions(liveGrid(design)->gridlinesX), (std::vector<std::int32_t>{50, 180, 250, 350, 450}));

    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].what);
        const itemRec_t* now = liveVersion(design, before[i].first);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(firstX(*now), before[i].second + (items[i].follows ? 30 : 0));
        if (items[i].follows) {
            EXPECT_EQ(now->item.editStep, out.edit.step);
        }
        const bool selectedBefore = i == 1 || i == 3;
        EXPECT_EQ(document::isSelected(now), selectedBefore);
    }

    // One undo takes back the gridline and every item that went with it.
    document::undo(design);
    EXPECT_FALSE(document::canUndo(design));
    EXPECT_EQ(positions(liveGrid(design)->gridlinesX), (std::vector<std::int32_t>{50, 150, 250, 350, 450}));
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(firstX(*liveVersion(design, before[i].first)), before[i].second) << items[i].what;
}

TEST(Grid, DeleteInsertAndResetAreUndoSteps)
{
    itemList_t design;
    buildGridDesign(design);
    const auto xs = [&] { return positions(liveGrid(design)->gridlinesX); };
    const auto ys = [&] { return positions(liveGrid(design)->gridlinesY); };
    const std::vector<std::int32_t> startX = xs(), startY = ys();

    // Anchors hidden: no edit of a single gridline.
    setGridSwitch(design, GridSwitch::Anchors, GridAxes::Vertical);
    EXPECT_FALSE(deleteGridline(design, SnapAxis::Horizontal, 1).changed());
    setGridSwitch(design, GridSwitch::Anchors, GridAxes::Both);

    render::CanvasView view;
    view.layOut(kClient, design.header());
    RulerGestures ruler;
    ruler.move(design, view, at(RulerSide::Left, 130, 3, Qt::NoButton));   // horizontal gridline at 130
    EXPECT_TRUE(ruler.deleteHighlighted(design).edit.changed());
    EXPECT_EQ(ys(), (std::vector<std::int32_t>{30, -1, 230, 330}));
    EXPECT_EQ(xs(), startX);

    // Shift-click between two anchors.
    ruler.press(design, view, at(RulerSide::Top, 200, 3));
    EXPECT_TRUE(ruler.release(design, view, at(RulerSide::Top, 200, 3, Qt::LeftButton, Qt::ShiftModifier)).edit.changed());
    EXPECT_EQ(xs().back(), 200);

    document::undo(design);
    EXPECT_EQ(xs(), startX);
    document::undo(design);
    EXPECT_EQ(ys(), startY);
    EXPECT_FALSE(document::canUndo(design));
    document::redo(design);
    EXPECT_EQ(ys(), (std::vector<std::int32_t>{30, -1, 230, 330}));
}

TEST(Grid, ResetFillsACardOf100mmWithTenGridlinesFromItsEdge)
{
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        itemList_t design;
        document::NewDesignSettings s = document::NewDesignSettings::factory(kScreen96);
        s.unitsMode = 2;
        document::unitScales(2, kScreen96, s.scaleX, s.scaleY);
        s.originX = 10;
        s.cardWidth = 100;
        s.gridStepX = 10;
        document::buildNewDesign(design, 1, s);
        design.header()->header.zoom = zoom;
        document::recomputeCardRect(*design.header());
        const auto ys = liveGrid(design)->gridlinesY;

        ASSERT_TRUE(resetGrid(design, GridAxes::Horizontal).changed());
        const std::int32_t edge = 38;   // 10 mm at 96 dpi, in canvas units: the card's edge
        const std::int32_t step = 38;   // round(10 mm · 3.78 px/mm)
        std::vector<std::int32_t> expected;
        for (int k = 1; k <= 10; ++k)
            expected.push_back(edge + k * step);
        EXPECT_EQ(positions(liveGrid(design)->gridlinesX), expected);
        EXPECT_EQ(liveGrid(design)->gridlinesY, ys);
    }
}

TEST(Grid, MenuSwitchesAndWhatTheyAllow)
{
    const struct
    {
        std::uint8_t flags[6];
        GridMenuState state;
    } cases[] = {
        {{0, 1, 0, 0, 1, 0}, {GridAxes::None, GridAxes::Both, GridAxes::None, false, false, false, false, false, false, false}},
        {{1, 1, 1, 0, 0, 0}, {GridAxes::Horizontal, GridAxes::Horizontal, GridAxes::Horizontal, true, true, true, false, false, true, true}},
        {{0, 0, 0, 1, 0, 1}, {GridAxes::Vertical, GridAxes::None, GridAxes::Vertical, true, true, false, true, false, true, true}},
        {{1, 0, 0, 1, 0, 0}, {GridAxes::Both, GridAxes::None, GridAxes::None, true, true, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state.grid));
        EXPECT_EQ(gridMenuState(c.flags), c.state);
    }

    itemList_t design;
    buildGridDesign(design);
    design.setModified(0);
    const GridSwitchOutcome snap = setGridSwitch(design, GridSwitch::Snap, GridAxes::Vertical);
    const std::uint8_t* f = design.header()->header.gridFlags;
    EXPECT_EQ(std::vector<int>(f, f + 6), (std::vector<int>{1, 1, 0, 1, 1, 1}));
    EXPECT_FALSE(snap.repaintCanvas);
    EXPECT_EQ(snap.hintPage, kSnapHintPage);
    EXPECT_EQ(design.modified(), 1);
    const GridSwitchOutcome none = setGridSwitch(design, GridSwitch::Grid, GridAxes::None);
    EXPECT_TRUE(none.repaintCanvas);
    EXPECT_FALSE(none.hintPage);
}

// --- rulers --------------------------------------------------------------------------------------

int tickAt(const render::RulerMarks& marks, int at)
{
    for (const render::RulerTick& t : marks.ticks)
        if (t.at == at)
            return t.length;
    return 0;
}

TEST(Rulers, TicksPerUnitZoomAndSide)
{
    const struct
    {
        int unit;
        double zoom;
        RulerSide side;
        int at;
        int length;   // 0: no tick there
    } cases[] = {
        // Millimetres at zoom 2: 1 cm is 76 pixels; eighths (1.25 mm, 9.5 px) on the top ruler only.
        {2, 2.0, RulerSide::Top, 10, 1},
        {2, 2.0, RulerSide::Left, 10, 0},
        {2, 2.0, RulerSide::Top, 19, 1},
        {2, 2.0, RulerSide::Left, 19, 1},
        {2, 2.0, RulerSide::Left, 38, 4},
        {2, 2.0, RulerSide::Left, 76, 11},
        {2, 1.0, RulerSide::Top, 5, 0},       // at zoom 1 no eighths on the top ruler either
        // Pixels: tenths past 25 %, twentieths past 100 %.
        {1, 1.0, RulerSide::Top, 100, 11},
        {1, 1.0, RulerSide::Top, 10, 1},
        {1, 1.0, RulerSide::Top, 5, 0},
        {1, 1.25, RulerSide::Top, 6, 1},
        {1, 0.25, RulerSide::Top, 5, 1},
        // Inches: halves 8, quarters 4, eighths 1 past 50 %, sixteenths past 100 %.
        {3, 1.0, RulerSide::Left, 48, 8},
        {3, 1.0, RulerSide::Left, 24, 4},
        {3, 1.0, RulerSide::Left, 12, 1},
        {3, 1.0, RulerSide::Left, 6, 0},
        {3, 0.5, RulerSide::Left, 6, 0},
        {3, 0.5, RulerSide::Left, 12, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " zoom " << c.zoom << " left " << (c.side == RulerSide::Left)
                                          << " at " << c.at);
        EXPECT_EQ(tickAt(render::rulerMarks(c.side, c.unit, c.zoom, kScreen96, 0, 400), c.at), c.length);
    }

    // Labels name the major ticks from the design area's origin, scrolled with the window.
    const render::RulerMarks mm = render::rulerMarks(RulerSide::Top, 2, 2.0, kScreen96, 70, 100);
    ASSERT_FALSE(mm.labels.empty());
    EXPECT_EQ(mm.labels.front(), (render::RulerLabel{6, QStringLiteral("10")}));
    EXPECT_TRUE(render::rulerMarks(RulerSide::Top, 2, 0.25, kScreen96, 0, 400).labels.empty());
}

TEST(Rulers, DraggingTheEndsOfTheCardArea)
{
    const struct
    {
        const char* what;
        int press, release;
        double cardWidth, originX;
        std::vector<std::int32_t> gridlines;
        const char* measurement;
    } cases[] = {
        // The card's far end is at 450 on the strip, where the last anchor also sits: the anchor
        // has the outer rows, the end the inner ones.
        {"shrunk to nothing", 452, -300, 5, 50, {50, 150, 250, 350, 450}, "Width: 5 Pixels"},
        {"grown by 200", 450, 650, 600, 50, {50, 150, 250, 350, 450, 550}, "Width: 600 Pixels"},
        {"near end moved", 48, 78, 400, 80, {80, 180, 280, 380, 480}, nullptr},
        {"near end before the origin", 50, -20, 400, 0, {0, 100, 200, 300, 400}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildGridDesign(design);
        render::CanvasView view;
        view.layOut(kClient, design.header());
        RulerGestures ruler;
        EXPECT_EQ(ruler.move(design, view, at(RulerSide::Top, c.press, 10, Qt::NoButton)).cursor, CursorShape::SizeWE);
        ruler.press(design, view, at(RulerSide::Top, c.press, 10));
        ASSERT_TRUE(ruler.dragging());
        const RulerOutcome moved = ruler.move(design, view, at(RulerSide::Top, c.release, 10, Qt::NoButton));
        EXPECT_EQ(moved.measurement.has_value(), c.measurement != nullptr);
        if (c.measurement) {
            EXPECT_EQ(*moved.measurement, QString::fromLatin1(c.measurement));
        }
        const RulerOutcome out = ruler.release(design, view, at(RulerSide::Top, c.release, 10));
        EXPECT_TRUE(out.cardChanged);
        const document::headerBlock_t& h = design.header()->header;
        EXPECT_DOUBLE_EQ(h.cardWidth, c.cardWidth);
        EXPECT_DOUBLE_EQ(h.originX, c.originX);
        EXPECT_EQ(h.width, int(c.cardWidth));
        EXPECT_EQ(positions(liveGrid(design)->gridlinesX), c.gridlines);
    }

    const struct
    {
        int unit;
        double value;
        const char* text;
    } texts[] = {
        {1, 1.0, "Width: 1 Pixel"}, {3, 1.0, "Width: 1 Inch"}, {3, 2.5, "Width: 2.5 Inches"},
        {2, 148.4, "Width: 148 mm"}, {2, 0.00001, "Width: None"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(render::measurementText(RulerSide::Top, t.unit, t.value), QString::fromLatin1(t.text));
}

// --- a card whose origin is not 0 ----------------------------------------------------------------

// Canvas units are measured from the card's corner: the bitmap holds the card from its first
// pixel to its last, and the canvas panel puts them where the ruler shows the card.
TEST(CardOrigin, TheWholeCardIsDrawnWhereTheRulerShowsIt)
{
    const struct
    {
        double cardWidth;
        double zoom;
    } cases[] = {{400, 1.0}, {400, 2.0}, {2400, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cardWidth << " at " << c.zoom);
        itemList_t design;
        buildGridDesign(design, c.zoom);
        document::headerBlock_t& h = design.header()->header;
        h.cardWidth = c.cardWidth;
        document::recomputeCardRect(*design.header());
        const int cardUnits = int(c.cardWidth);
        addBox(design, cardUnits - 2, 0, cardUnits, 300, 1, 0x0000FF);   // the card's last units

        render::CanvasView view;
        render::PaintPipeline pipeline(design, view, kScreen96);
        pipeline.layOut(kClient);
        const render::ScrollBarLayout& bar = view.layout().scrollX;
        if (bar.visible)
            pipeline.scrollX(bar.maximum);
        pipeline.fullRepaint(false);

        const int lastPixel = h.width - 1;                           // of the card, at the zoom
        const int inBitmap = lastPixel - view.tileOrigin().x();
        ASSERT_GE(inBitmap, 0);
        ASSERT_LT(inBitmap, view.bitmap().width());
        EXPECT_EQ(colorAt(view.bitmap(), inBitmap, 10), rgbOf(0x0000FF));
        // Reachable: that pixel lies inside the viewport.
        const int onScreen = view.canvasPanel().left() + inBitmap;
        EXPECT_LT(onScreen, view.layout().viewport.width());
        const render::RulerPicture ruler =
            RulerGestures().picture(RulerSide::Top, design, view, kScreen96, view.layout().viewport.width());
        EXPECT_EQ(ruler.cardEnd - 1, onScreen);
    }
}

// The rulers count from the sheet's edge; where the card begins (its origin, 0 on the card) is
// marked on both by a wedge at the canvas's side, and nowhere else.
TEST(CardOrigin, TheRulersMarkWhereTheCardBegins)
{
    itemList_t design;
    buildGridDesign(design);
    render::CanvasView view;
    render::PaintPipeline pipeline(design, view, kScreen96);
    pipeline.layOut(kClient);
    for (const RulerSide side : {RulerSide::Top, RulerSide::Left}) {
        SCOPED_TRACE(side == RulerSide::Top ? "top" : "left");
        const bool top = side == RulerSide::Top;
        const int length = 300;
        const render::RulerPicture ruler = RulerGestures().picture(side, design, view, kScreen96, length);
        EXPECT_EQ(ruler.cardStart, top ? 50 : 30);
        const QSize size = top ? QSize(length, 12) : QSize(12, length);
        QImage strip(size, QImage::Format_RGB32);
        QPainter painter(&strip);
        render::paintRuler(painter, ruler, side, size);
        painter.end();
        const QRgb wedge = qRgb(0, 110, 0);
        const auto pixel = [&](int along, int across) { return strip.pixel(top ? QPoint(along, across) : QPoint(across, along)) & 0xFFFFFF; };
        for (int along = 0; along < length; ++along) {
            // The tip at the inner edge, three pixels out on each side at the fourth row.
            EXPECT_EQ(pixel(along, 11) == (wedge & 0xFFFFFF), along == ruler.cardStart) << along;
            EXPECT_EQ(pixel(along, 8) == (wedge & 0xFFFFFF), std::abs(along - ruler.cardStart) <= 3) << along;
        }
    }
}

// The editor hands gridline drawing to the pipeline through its overlays, as this one does.
class GridOverlay : public render::EditingOverlays
{
public:
    explicit GridOverlay(const itemList_t& design) : m_design(design) {}
    void drawGridlines(render::PaintTarget& canvas) override
    {
        editing::drawGridlines(canvas, m_design.header(), liveGrid(m_design));
    }

private:
    const itemList_t& m_design;
};

TEST(CardOrigin, GridlinesAreDrawnFromTheCardsEdge)
{
    itemList_t design;
    buildGridDesign(design, 2.0);
    render::CanvasView view;
    render::PaintPipeline pipeline(design, view, kScreen96);
    GridOverlay overlay(design);
    pipeline.setOverlays(&overlay);
    pipeline.layOut(kClient);
    pipeline.fullRepaint(false);
    const QRgb line = qRgb(170, 204, 255) & 0xFFFFFF;
    // Positions 50 and 150 are the card's edge and 100 canvas units in: pixels 0 and 200 at 200 %.
    EXPECT_EQ(colorAt(view.bitmap(), 0, 333), line);
    EXPECT_EQ(colorAt(view.bitmap(), 200, 333), line);
    EXPECT_EQ(colorAt(view.bitmap(), 100, 333), rgbOf(0xFFFFFF));
    EXPECT_EQ(colorAt(view.bitmap(), 333, 200), line);          // horizontal gridline at 130
    setGridSwitch(design, GridSwitch::Grid, GridAxes::Vertical);
    pipeline.fullRepaint(false);
    EXPECT_EQ(colorAt(view.bitmap(), 200, 333), rgbOf(0xFFFFFF));
    EXPECT_EQ(colorAt(view.bitmap(), 333, 200), line);
}

TEST(CardOrigin, LayoutGuidesStayOnTheCard)
{
    itemList_t design;
    buildGridDesign(design);
    document::headerBlock_t h = design.header()->header;
    h.pageSetupType = 2;                      // a folded card: fold at half the width
    h.pageSetupValues[2] = 200;
    h.pageSetupValues[3] = 300;
    h.columnFold = 1;
    h.originX = h.originY = 0;
    const render::CanvasMapping m = render::CanvasMapping::screen(1.0, 0, 0);
    const auto atZero = render::layoutGuideLines(h, m, QSize(400, 300));
    ASSERT_EQ(atZero.size(), 2u);
    EXPECT_EQ(atZero[1].points.front(), QPoint(200, 0));
    h.originX = 50;
    h.originY = 30;
    EXPECT_EQ(render::layoutGuideLines(h, m, QSize(400, 300)), atZero);
}

} // namespace
} // namespace quillmark::testing
