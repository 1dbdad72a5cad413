// Lining items up: align, distribute and centre on the card as steps of the history, the smart
// guides of a drag, and nudges from the keyboard.
#include "EditingFixtures.h"

#include "document/BarcodeRecord.h"
#include "document/Groups.h"
#include "document/History.h"
#include "editing/Arrange.h"
#include "editing/DesignEditor.h"
#include "editing/ItemOutline.h"
#include "editing/SmartGuides.h"
#include "render/text/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

namespace quillmark::editing {
namespace {

using document::itemRec_t;
namespace kind = document::kind;
using quillmark::testing::kScreen96;

// Where an item lies and how it is turned, with its identity: enough to tell that an undo
// brought back exactly the records there were.
using Placement = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, std::int32_t, std::vector<std::int32_t>, double>;
std::map<std::int32_t, Placement> livePlacements(const document::itemList_t& design)
{
    std::map<std::int32_t, Placement> out;
    for (const itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive() || !(kind::isItem(r.item.kind) || r.item.kind == kind::kGroup))
            continue;
        std::vector<std::int32_t> points;
        for (const document::pointRec_t& p : r.points)
            points.insert(points.end(), {p.x, p.y, p.inX, p.inY, p.outX, p.outY});
        const document::itemBlock_t& b = r.item;
        out[b.recordId] = {b.kind, b.x1, b.y1, b.x2, b.y2, b.minX, b.minY, b.maxX, b.maxY, points, b.clipRotation};
    }
    return out;
}

itemRec_t* addRect(document::itemList_t& design, int left, int top, int right, int bottom, std::int32_t stack)
{
    return quillmark::testing::addPoints(design, kind::kRectangle,
                                         {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, stack);
}

class ArrangeTest : public ::testing::Test
{
protected:
    DesignEditor editor{kScreen96};
    document::itemList_t& design = editor.design();
    ToolSettings settings;

    void SetUp() override
    {
        quillmark::testing::loadTestFont();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        editor.setToolSettingsSource([this] { return settings; });
    }

    void open()
    {
        for (itemRec_t& r : design)
            if (r.item.kind == kind::kText)
                render::text::computeTextBox(r, kScreen96);
        document::clearHistory(design);
        editor.designChanged();
        editor.pipeline().layOut(QSize(800, 700));
        editor.pipeline().fullRepaint(false);
    }

    // The live version of an item by the stack order it was given.
    itemRec_t* live(std::int32_t stack)
    {
        for (itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind) && r.item.stackOrder == stack)
                return &r;
        return nullptr;
    }

    // The items of these stack orders selected, each with its whole group.
    void select(const std::vector<std::int32_t>& stacks)
    {
        design.selectOnly(nullptr);
        for (const std::int32_t s : stacks) {
            itemRec_t* r = live(s);
            ASSERT_NE(r, nullptr) << s;
            for (itemRec_t& other : design)
                if (other.isClass0() && other.isLive()
                    && (&other == r || (r->item.groupId > 0 && other.item.groupId == r->item.groupId)))
                    other.item.selected = 255;
        }
    }

    // The drawn extent of the unit an item belongs to (its group, if any).
    Extent unitExtent(std::int32_t stack)
    {
        const itemRec_t* r = live(stack);
        std::optional<Extent> all;
        for (const itemRec_t& o : design)
            if (o.isClass0() && o.isLive() && kind::isItem(o.item.kind)
                && (&o == r || (r->item.groupId > 0 && o.item.groupId == r->item.groupId)))
                if (const std::optional<Extent> e = drawnExtent(o))
                    all = all ? all->united(*e) : *e;
        return all.value_or(Extent{});
    }

    void TearDown() override
    {
        if (HasFailure() && !editor.view().bitmap().isNull())
            editor.view().bitmap().save(
                QStringLiteral("%1.png").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

// Known extents: what the user sees, not the stored corners.
TEST_F(ArrangeTest, ExtentsAreWhatIsDrawn)
{
    // A square turned by 45°: by its corners, as the transforms leave it.
    itemRec_t* diamond = quillmark::testing::addPoints(design, kind::kRectangle, {{200, 100}, {260, 160}, {200, 220}, {140, 160}}, 1);
    EXPECT_EQ(drawnExtent(*diamond), (Extent{140, 100, 260, 220}));

    // A turned clip by its turned frame, not by its stored box.
    itemRec_t* clip = quillmark::testing::addClip(design, 300, 200, 380, 260, 2, 1, std::numbers::pi / 6);
    const std::optional<Extent> turned = drawnExtent(*clip);
    ASSERT_TRUE(turned);
    Extent corners{1e9, 1e9, -1e9, -1e9};
    for (const QPoint& p : clipCorners(*clip))
        corners = corners.united(Extent{double(p.x()), double(p.y()), double(p.x()), double(p.y())});
    EXPECT_EQ(*turned, corners);
    // 80 × 60 turned by 30°: 80 cos 30° + 60 sin 30° across.
    EXPECT_NEAR(turned->width(), 99.3, 1.5);

    // A round clip by its circle.
    itemRec_t* round = quillmark::testing::addClip(design, 100, 400, 130, 400, 3, 2);
    EXPECT_EQ(drawnExtent(*round), (Extent{70, 370, 130, 430}));

    // A text by its box; a group record draws nothing.
    itemRec_t* text = quillmark::testing::addText(design, 60, 300, 260, 300, 4);
    render::text::computeTextBox(*text, kScreen96);
    EXPECT_EQ(drawnExtent(*text), (Extent{double(text->item.minX), double(text->item.minY), double(text->item.maxX),
                                          double(text->item.maxY)}));
    EXPECT_LT(text->item.minY, 300);
    EXPECT_FALSE(drawnExtent(*quillmark::testing::addGroupRecord(design, 7, 10, 10)));

    // A barcode by its box, turned or not, whichever corner was stored first.
    itemRec_t* barcode = design.append(kind::kBarcode);
    std::tie(barcode->item.x1, barcode->item.y1, barcode->item.x2, barcode->item.y2) = std::tuple(480, 90, 400, 10);
    document::setBarcodeTurns(*barcode, 1);
    EXPECT_EQ(drawnExtent(*barcode), (Extent{400, 10, 480, 90}));
}

// Every item kind there is, found by walking the codes rather than listed here, so that a kind
// added later cannot be left out: each has an extent, lines up with a rectangle, centres on the
// card alone and offers its edges to the smart guides.
TEST_F(ArrangeTest, EveryItemKindHasAnExtentThatArrangingUses)
{
    addRect(design, 420, 300, 500, 360, 1);
    std::vector<std::int32_t> kinds;
    // Kind codes are multiples of 100 below ten million.
    for (std::int32_t k = 0; k < 10'000'000; k += 100)
        if (kind::isItem(k))
            kinds.push_back(k);
    ASSERT_GE(kinds.size(), 15u);
    std::int32_t stack = 1;
    for (const std::int32_t k : kinds) {
        ++stack;
        if (k == kind::kText) {
            render::text::computeTextBox(*quillmark::testing::addText(design, 200, 190, 300, 190, stack), kScreen96);
        } else if (k == kind::kPictureClip) {
            quillmark::testing::addClip(design, 200, 150, 300, 210, stack);
        } else {
            // Corners for the shapes; a circle, pie or arc takes the first as its centre.
            itemRec_t* r = quillmark::testing::addPoints(design, k, {{200, 150}, {300, 150}, {300, 210}, {200, 210}}, stack);
            std::tie(r->item.x1, r->item.y1, r->item.x2, r->item.y2) = std::tuple(200, 150, 300, 210);
        }
    }
    open();
    stack = 1;
    for (const std::int32_t k : kinds) {
        ++stack;
        SCOPED_TRACE(k);
        const std::optional<Extent> extent = drawnExtent(*live(stack));
        ASSERT_TRUE(extent);
        EXPECT_GT(extent->width(), 0);
        EXPECT_GT(extent->height(), 0);

        select({stack, 1});
        editor.arrangeSelection(ArrangeCommand::AlignLeft);
        EXPECT_EQ(unitExtent(stack).left, extent->left);
        EXPECT_EQ(unitExtent(1).left, extent->left);
        ASSERT_TRUE(editor.undo());

        select({stack});
        editor.arrangeSelection(ArrangeCommand::CentreOnCard);
        EXPECT_NEAR(unitExtent(stack).centreX(), 300, 0.5);
        EXPECT_NEAR(unitExtent(stack).centreY(), 250, 0.5);
        ASSERT_TRUE(editor.undo());

        design.selectOnly(nullptr);
        const GuideTargets targets = guideTargets(design, std::nullopt, nullptr);
        EXPECT_NE(std::find(targets.x.begin(), targets.x.end(), extent->left), targets.x.end());
        EXPECT_NE(std::find(targets.y.begin(), targets.y.end(), extent->bottom), targets.y.end());
    }
}

// Each command on a table of selections: the units end where the command puts them, each command
// is one step, and the undo brings back exactly the records there were.
TEST_F(ArrangeTest, EachCommandLinesUpWhatIsSeenInOneStepThatUndoes)
{
    addRect(design, 100, 60, 180, 110, 1);
    quillmark::testing::addPoints(design, kind::kRectangle, {{300, 100}, {340, 140}, {300, 180}, {260, 140}}, 2);
    quillmark::testing::addClip(design, 420, 200, 500, 260, 3, 1, std::numbers::pi / 6);
    itemRec_t* text = quillmark::testing::addText(design, 60, 330, 220, 330, 4);
    document::setText(text, u"Centred");
    text->item.fontSize = 20;
    // A group of two rectangles at the bottom.
    itemRec_t* g1 = addRect(design, 200, 380, 240, 420, 5);
    itemRec_t* g2 = addRect(design, 260, 430, 330, 470, 6);
    design.selectOnly(nullptr);
    g1->item.selected = g2->item.selected = 255;
    ASSERT_NE(document::joinSelection(design, kScreen96).group, nullptr);
    design.selectOnly(nullptr);
    open();

    const Extent card{0, 0, 600, 500};
    using C = ArrangeCommand;
    const auto left = [](const Extent& e) { return e.left; };
    const auto centre = [](const Extent& e) { return e.centreX(); };
    const auto right = [](const Extent& e) { return e.right; };
    const auto top = [](const Extent& e) { return e.top; };
    const auto middle = [](const Extent& e) { return e.centreY(); };
    const auto bottom = [](const Extent& e) { return e.bottom; };
    const struct
    {
        const char* name;
        std::vector<std::int32_t> units;
        C command;
        std::function<double(const Extent&)> feature;   // what the units share afterwards
        bool toCard;                                    // ...with the card rather than the selection
    } aligns[] = {
        {"left: rectangle, turned square, turned clip", {1, 2, 3}, C::AlignLeft, left, false},
        {"centre: text and group", {4, 5}, C::AlignCentre, centre, false},
        {"right: turned clip and text", {3, 4}, C::AlignRight, right, false},
        {"top: group and rectangle", {6, 1}, C::AlignTop, top, false},
        {"middle: all five", {1, 2, 3, 4, 5}, C::AlignMiddle, middle, false},
        {"bottom: turned square and text", {2, 4}, C::AlignBottom, bottom, false},
        {"one text to the card's right", {4}, C::AlignRight, right, true},
        {"one group to the card's bottom", {5}, C::AlignBottom, bottom, true},
        {"one turned clip to the card's left", {3}, C::AlignLeft, left, true},
    };
    for (const auto& c : aligns) {
        SCOPED_TRACE(c.name);
        select(c.units);
        const auto before = livePlacements(design);
        std::vector<Extent> was;
        double target = c.feature(card);
        if (!c.toCard) {
            Extent all = unitExtent(c.units.front());
            for (const std::int32_t u : c.units)
                all = all.united(unitExtent(u));
            target = c.feature(all);
        }
        for (const std::int32_t u : c.units)
            was.push_back(unitExtent(u));
        editor.arrangeSelection(c.command);
        const bool vertical = c.command >= C::AlignTop;
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            const Extent now = unitExtent(c.units[i]);
            EXPECT_NEAR(c.feature(now), target, 0.5) << c.units[i];
            // Moved along one axis only, whole, without changing size.
            EXPECT_EQ(vertical ? now.left : now.top, vertical ? was[i].left : was[i].top);
            EXPECT_NEAR(now.width(), was[i].width(), 1e-9);
            EXPECT_NEAR(now.height(), was[i].height(), 1e-9);
        }
        // One step: a single undo brings back the records there were, and nothing is left to undo.
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(livePlacements(design), before);
        EXPECT_FALSE(editor.commands().canUndo);
    }

    // Distributing: the outer units stay, the gaps between neighbours come out equal.
    for (const C command : {C::DistributeHorizontally, C::DistributeVertically}) {
        const bool h = command == C::DistributeHorizontally;
        SCOPED_TRACE(h ? "distribute horizontally" : "distribute vertically");
        select({1, 2, 3, 4, 5});
        const auto before = livePlacements(design);
        std::vector<Extent> now;
        editor.arrangeSelection(command);
        for (const std::int32_t u : {1, 2, 3, 4, 5})
            now.push_back(unitExtent(u));
        std::sort(now.begin(), now.end(), [h](const Extent& a, const Extent& b) {
            return h ? a.centreX() < b.centreX() : a.centreY() < b.centreY();
        });
        const auto gap = [h](const Extent& a, const Extent& b) { return h ? b.left - a.right : b.top - a.bottom; };
        for (std::size_t i = 1; i + 1 < now.size(); ++i)
            EXPECT_NEAR(gap(now[i], now[i + 1]), gap(now[0], now[1]), 1.0) << i;
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(livePlacements(design), before);
        EXPECT_FALSE(editor.commands().canUndo);
    }

    // Centring on the card moves the selection (a rectangle, a text and a group) as one piece,
    // on one axis or both.
    const struct
    {
        C command;
        bool x, y;
    } centrings[] = {
        {C::CentreOnCard, true, true},
        {C::CentreOnCardHorizontally, true, false},
        {C::CentreOnCardVertically, false, true},
    };
    for (const auto& c : centrings) {
        SCOPED_TRACE(int(c.command));
        select({1, 4, 5});
        const auto before = livePlacements(design);
        std::vector<Extent> was;
        for (const std::int32_t u : {1, 4, 5})
            was.push_back(unitExtent(u));
        const Extent allWas = was[0].united(was[1]).united(was[2]);
        editor.arrangeSelection(c.command);
        const Extent all = unitExtent(1).united(unitExtent(4)).united(unitExtent(5));
        EXPECT_NEAR(all.centreX(), c.x ? 300 : allWas.centreX(), c.x ? 0.5 : 0);
        EXPECT_NEAR(all.centreY(), c.y ? 250 : allWas.centreY(), c.y ? 0.5 : 0);
        const double byX = unitExtent(1).left - was[0].left, byY = unitExtent(1).top - was[0].top;
        for (const std::int32_t u : {4, 5}) {
            EXPECT_EQ(unitExtent(u).left - was[std::size_t(u == 4 ? 1 : 2)].left, byX) << u;
            EXPECT_EQ(unitExtent(u).top - was[std::size_t(u == 4 ? 1 : 2)].top, byY) << u;
        }
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(livePlacements(design), before);
        EXPECT_FALSE(editor.commands().canUndo);
    }
}

TEST_F(ArrangeTest, ACommandThatCannotApplyDoesNothingAndMakesNoStep)
{
    addRect(design, 0, 60, 80, 110, 1);
    addRect(design, 200, 60, 280, 110, 2);
    addRect(design, 400, 160, 480, 210, 3);
    open();
    const auto before = livePlacements(design);
    const struct
    {
        const char* name;
        std::vector<std::int32_t> units;
        ArrangeCommand command;
    } cases[] = {
        {"nothing selected", {}, ArrangeCommand::AlignLeft},
        {"two to distribute", {1, 2}, ArrangeCommand::DistributeHorizontally},
        {"already at the card's left", {1}, ArrangeCommand::AlignLeft},
        {"already sharing a top", {1, 2}, ArrangeCommand::AlignTop},
        {"evenly spaced already", {1, 2, 3}, ArrangeCommand::DistributeHorizontally},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.units);
        editor.arrangeSelection(c.command);
        EXPECT_FALSE(editor.commands().canUndo);
        EXPECT_EQ(livePlacements(design), before);
    }
}

// --- smart guides --------------------------------------------------------------------------------

// The pointer a drag ends up with, against a unit of 60 × 40 that moves with the pointer (its
// centre), and one that stretches by its right edge from a fixed left at 130.
TEST(SmartGuides, TheNearestLineWithinReachWinsOverTheGridWhenNearer)
{
    const auto moved = [](QPoint p) {
        return std::optional<Extent>(Extent{p.x() - 30.0, p.y() - 20.0, p.x() + 30.0, p.y() + 20.0});
    };
    const auto stretched = [](QPoint p) { return std::optional<Extent>(Extent{130, 100, double(p.x()), 140}); };
    const GuideTargets targets{{200, 300, 400}, {100, 250}};
    const struct
    {
        const char* name;
        std::function<std::optional<Extent>(QPoint)> extentAt;
        QPoint raw, gridded;
        bool snap;
        QPoint pointer;
        std::optional<double> lineX, lineY;
    } cases[] = {
        {"left edge to a line", moved, {233, 170}, {233, 170}, false, {230, 170}, 200, std::nullopt},
        {"right edge to a line", moved, {366, 170}, {366, 170}, false, {370, 170}, 400, std::nullopt},
        {"centre to the card's middle", moved, {296, 248}, {296, 248}, false, {300, 250}, 300, 250},
        {"top edge to a line, out of reach across", moved, {250, 123}, {250, 123}, false, {250, 120}, std::nullopt, 100},
        {"nothing within reach", moved, {250, 180}, {250, 180}, false, {250, 180}, std::nullopt, std::nullopt},
        {"guide nearer than the gridline", moved, {233, 170}, {200, 200}, true, {230, 200}, 200, std::nullopt},
        {"gridline nearer than the guide", moved, {233, 170}, {232, 200}, true, {232, 200}, std::nullopt, std::nullopt},
        {"stretched edge", stretched, {297, 300}, {297, 300}, false, {300, 300}, 300, std::nullopt},
        // The centre follows at half the rate: the pointer goes twice as far as the centre is off.
        {"stretched centre", stretched, {474, 300}, {474, 300}, false, {470, 300}, 300, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GuidedPointer out = guidePointer(c.raw, c.gridded, c.snap, c.snap, targets, 5, c.extentAt);
        EXPECT_EQ(out.pointer, c.pointer);
        EXPECT_EQ(out.lineX, c.lineX);
        EXPECT_EQ(out.lineY, c.lineY);
    }
}

// The extents kept between drags are those found afresh, whatever changed in between: a point
// moved in place, a record restyled, hidden, shown again, a new one at a freed record's place.
TEST(SmartGuides, KeptExtentsAreThoseFoundAfresh)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design, 600, 500);
    using quillmark::testing::addPoints;
    std::vector<itemRec_t*> items{
        addPoints(design, document::kind::kPie, {{100, 100}, {160, 100}, {100, 40}}, 1),
        addPoints(design, document::kind::kArc, {{300, 200}, {340, 230}, {260, 170}}, 2),
        addPoints(design, document::kind::kEllipse, {{200, 300}, {260, 280}, {230, 250}}, 3),
        addPoints(design, document::kind::kPolygon, {{400, 400}, {440, 400}}, 4),
        addPoints(design, document::kind::kCurve, {{50, 400}, {90, 440}, {130, 400}, {170, 460}}, 5, 0),
        quillmark::testing::addLine(design, 10, 10, 90, 30, 6),
    };
    GuideExtents kept;
    const auto expectSame = [&](const char* step) {
        SCOPED_TRACE(step);
        const GuideTargets fresh = guideTargets(design, std::nullopt);
        const GuideTargets cached = guideTargets(design, std::nullopt, &kept);
        EXPECT_EQ(cached.x, fresh.x);
        EXPECT_EQ(cached.y, fresh.y);
    };
    expectSame("first");
    expectSame("again");
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"pie's end moved in place", [&] { items[0]->points[2].x += 37; }},
        {"arc's centre moved in place", [&] { items[1]->points[0].y -= 11; }},
        {"ellipse's box moved", [&] { for (auto& p : items[2]->points) p.x += 5; }},
        {"polygon given more sides", [&] { items[3]->item.sides = 9; }},
        {"curve straightened", [&] { items[4]->item.shapeState = 2; }},
        {"pie hidden", [&] { items[0]->setHidden(1); }},
        {"pie shown", [&] { items[0]->setHidden(0); }},
        {"arc selected", [&] { items[1]->item.selected = 255; }},
        {"arc deselected", [&] { items[1]->item.selected = 0; }},
    };
    for (const auto& c : changes) {
        c.change();
        expectSame(c.name);
    }
}

TEST_F(ArrangeTest, ADraggedRectangleMeetsAnotherEdgeAndShowsTheGuideTillReleased)
{
    addRect(design, 100, 100, 200, 160, 1);
    addRect(design, 300, 300, 360, 340, 2);
    open();
    const auto guideColumn = [&](int x) {
        const QImage& canvas = editor.view().bitmap();
        int magenta = 0;
        for (int y = 0; y < canvas.height(); ++y)
            magenta += (canvas.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
        return magenta;
    };
    const struct
    {
        const char* name;
        bool setting;
        Qt::KeyboardModifiers modifiers;
        bool guided;
    } cases[] = {
        {"guides on", true, {}, true},
        {"Alt held", true, Qt::AltModifier, false},
        {"setting off", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.smartGuides = c.setting;
        const std::int32_t stack = 2;
        // Picked by its edge, dragged by its centre so that its left comes to 203, 3 right of the
        // other's right edge; its top ends at 150, out of reach of everything.
        editor.press({{300, 320}, Qt::LeftButton, {}});
        editor.release({{300, 320}, Qt::LeftButton, {}});
        ASSERT_TRUE(document::isSelected(live(stack)));
        const Extent was = unitExtent(stack);
        const QPoint from(330, 320), to = from + QPoint(203 - 300, 150 - 300);
        editor.press({from, Qt::LeftButton, c.modifiers});
        editor.move({(from + to) / 2, Qt::LeftButton, c.modifiers});
        editor.move({to, Qt::LeftButton, c.modifiers});
        EXPECT_EQ(guideColumn(200) > 400, c.guided);
        editor.release({to, Qt::LeftButton, c.modifiers});
        EXPECT_EQ(guideColumn(200), 0);
        const Extent now = unitExtent(stack);
        EXPECT_EQ(now.left, c.guided ? 200 : 203);
        EXPECT_EQ(now.top, 150);
        EXPECT_EQ(now.width(), was.width());
        ASSERT_TRUE(editor.undo());
    }
}

// --- nudges --------------------------------------------------------------------------------------

TEST_F(ArrangeTest, NudgesMoveByCanvasPixelsAndARunIsOneStep)
{
    const struct
    {
        const char* name;
        double zoom;
        int perPixel;   // canvas units in one pixel of the canvas
    } zooms[] = {{"100 %", 1.0, 1}, {"50 %", 0.5, 2}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500, z.zoom);
        addRect(design, 100, 100, 200, 160, 1);
        addRect(design, 300, 300, 360, 340, 2);
        open();
        design.selectOnly(nullptr);
        live(1)->item.selected = live(2)->item.selected = 255;
        const auto before = livePlacements(design);
        const std::int32_t step = design.nextEditStep();
        const Extent was = unitExtent(1);

        // A run: Alt goes down and up between the arrows, as it does when the keys are pressed.
        for (int i = 0; i < 3; ++i) {
            editor.key(Qt::Key_Alt, Qt::AltModifier);
            editor.key(Qt::Key_Right, Qt::AltModifier);
        }
        editor.key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
        editor.key(Qt::Key_Up, Qt::AltModifier | Qt::KeypadModifier);
        EXPECT_EQ(design.nextEditStep(), step + 1);
        EXPECT_EQ(unitExtent(1).left - was.left, 3 * z.perPixel);
        EXPECT_EQ(unitExtent(1).top - was.top, 9 * z.perPixel);
        EXPECT_EQ(unitExtent(2).left - unitExtent(1).left, 200);   // both moved alike
        EXPECT_TRUE(document::isSelected(live(1)) && document::isSelected(live(2)));

        // Another key ends the run: the next nudge is a step of its own, and undoing it leaves
        // the first run in place.
        editor.key(Qt::Key_A, {});
        editor.key(Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(design.nextEditStep(), step + 2);
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(unitExtent(1).left - was.left, 3 * z.perPixel);
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(livePlacements(design), before);
        EXPECT_FALSE(editor.commands().canUndo);

        // A plain arrow moves nothing.
        design.selectOnly(nullptr);
        live(1)->item.selected = 255;
        editor.key(Qt::Key_Right, {});
        EXPECT_EQ(livePlacements(design), before);
    }
}

} // namespace
} // namespace quillmark::editing
