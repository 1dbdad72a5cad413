// The position and size fields: the selection's box read in the design's unit, and a typed X, Y,
// Width, Height or Angle carried out on every kind of item as one step of the history.
#include "EditingFixtures.h"

#include "document/Groups.h"
#include "document/History.h"
#include "editing/DesignEditor.h"
#include "editing/NewItem.h"
#include "editing/Placement.h"
#include "render/RulerScale.h"
#include "render/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

namespace quillmark::editing {
namespace {

using document::itemRec_t;
namespace kind = document::kind;
using quillmark::testing::kScreen96;

// Every live record's geometry by record id: an undo must bring back exactly this.
std::map<std::int32_t, std::vector<double>> liveGeometry(const document::itemList_t& design)
{
    std::map<std::int32_t, std::vector<double>> out;
    for (const itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive() || !(kind::isItem(r.item.kind) || r.item.kind == kind::kGroup))
            continue;
        const document::itemBlock_t& b = r.item;
        std::vector<double> g{double(b.kind), double(b.x1), double(b.y1), double(b.x2), double(b.y2),
                              double(b.textAngle), b.clipScaleX, b.clipScaleY, b.clipRotation};
        for (const document::pointRec_t& p : r.points)
            g.insert(g.end(), {double(p.x), double(p.y), double(p.inX), double(p.inY), double(p.outX), double(p.outY)});
        out[b.recordId] = g;
    }
    return out;
}

class PlacementTest : public ::testing::Test
{
public:   // the tables' makers reach the fixture from lambdas
    DesignEditor editor{kScreen96};
    document::itemList_t& design = editor.design();
    ToolSettings settings;

    void SetUp() override
    {
        quillmark::testing::loadTestFont();
        quillmark::testing::buildPixelDesign(design, 600, 500);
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

    void selectEverything()
    {
        design.selectOnly(nullptr);
        for (itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && (kind::isItem(r.item.kind) || r.item.kind == kind::kGroup))
                r.item.selected = 255;
    }

    itemRec_t* shape(const ShapeDefinition& definition)
    {
        return createItem(design, definition, settings, kScreen96, 4).record;
    }
};

// Every kind, alone (and a group as a whole): moving keeps the size and shifts every point alike;
// stretching keeps the left and top edges, reaches the width typed, and grows the height with it
// only for kinds that cannot change their proportions. Each is one step that undo takes back
// exactly.
TEST_F(PlacementTest, EveryKindMovesAndStretchesByItsBoxInOneStep)
{
    const struct
    {
        const char* name;
        std::function<void(PlacementTest&)> make;
        bool even;           // grows in both directions when the width is typed
        bool keepsSize;      // a text keeps its letters
    } cases[] = {
        {"line", [](PlacementTest& t) { t.shape({kind::kLine, {{100, 100}, {220, 160}}}); }, false, false},
        {"text", [](PlacementTest& t) { quillmark::testing::addText(t.design, 100, 200, 260, 200, 1); }, false, true},
        {"triangle", [](PlacementTest& t) { t.shape({kind::kTriangle, {{100, 100}, {200, 110}, {140, 190}}, 2}); }, false, false},
        {"square", [](PlacementTest& t) { t.shape({kind::kSquare, {{100, 100}, {180, 100}, {180, 180}, {100, 180}}, 2}); }, true, false},
        {"rectangle", [](PlacementTest& t) { t.shape({kind::kRectangle, {{100, 100}, {220, 100}, {220, 160}, {100, 160}}, 2}); }, false, false},
        {"turned rectangle",
         [](PlacementTest& t) {
             quillmark::testing::addPoints(t.design, kind::kRectangle, {{200, 100}, {260, 160}, {200, 220}, {140, 160}}, 1);
         },
         true, false},
        {"circle", [](PlacementTest& t) { t.shape({kind::kCircle, {{150, 150}, {190, 150}}, 0, 5}); }, true, false},
        {"ellipse", [](PlacementTest& t) { t.shape({kind::kEllipse, {{150, 150}, {210, 150}, {150, 120}}}); }, false, false},
        {"polygon", [](PlacementTest& t) { t.shape({kind::kPolygon, {{150, 150}, {200, 150}}, 0, 6}); }, true, false},
        {"star", [](PlacementTest& t) { t.shape({kind::kStar, {{150, 150}, {170, 150}, {150, 90}}, 0, 5}); }, true, false},
        {"pie", [](PlacementTest& t) { t.shape({kind::kPie, {{150, 150}, {210, 150}, {150, 100}}, 0, 5}); }, true, false},
        {"arc", [](PlacementTest& t) { t.shape({kind::kArc, {{150, 150}, {210, 150}, {90, 150}}, 0, 5}); }, true, false},
        {"spline", [](PlacementTest& t) { t.shape({kind::kSpline, {{100, 100}, {160, 180}, {240, 120}}, 0}); }, false, false},
        {"curve", [](PlacementTest& t) { t.shape({kind::kCurve, {{100, 100}, {200, 100}, {200, 200}}, 0}); }, false, false},
        {"clip", [](PlacementTest& t) { quillmark::testing::addClip(t.design, 100, 100, 220, 180, 1); }, false, false},
        {"round clip", [](PlacementTest& t) { quillmark::testing::addClip(t.design, 150, 150, 190, 150, 1, 2); }, true, false},
        {"turned clip",
         [](PlacementTest& t) { quillmark::testing::addClip(t.design, 100, 100, 220, 180, 1, 1, std::numbers::pi / 6); },
         true, false},
        {"barcode",
         [](PlacementTest& t) {
             document::itemRec_t* code = t.design.append(kind::kBarcode);
             std::tie(code->item.x1, code->item.y1, code->item.x2, code->item.y2) = std::tuple(100, 100, 220, 160);
             code->setStackOrder(1);
         },
         false, false},
        {"group",
         [](PlacementTest& t) {
             quillmark::testing::addPoints(t.design, kind::kRectangle, {{100, 100}, {160, 100}, {160, 140}, {100, 140}}, 1);
             quillmark::testing::addPoints(t.design, kind::kTriangle, {{200, 150}, {260, 150}, {230, 200}}, 2);
             t.selectEverything();
             ASSERT_NE(document::joinSelection(t.design, kScreen96).group, nullptr);
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        c.make(*this);
        open();
        selectEverything();
        const auto before = liveGeometry(design);
        const std::optional<Placement> was = editor.selectionPlacement();
        ASSERT_TRUE(was);
        ASSERT_GT(was->width, 0);
        ASSERT_GT(was->height, 0);

        // Moving: by whole units, the size kept.
        const std::int32_t step = design.nextEditStep();
        editor.placeSelection(PlacementField::X, was->x + 37);
        editor.placeSelection(PlacementField::Y, was->y - 12);
        ASSERT_TRUE(editor.selectionPlacement());
        const Placement moved = *editor.selectionPlacement();
        EXPECT_NEAR(moved.x, was->x + 37, 0.5);
        EXPECT_NEAR(moved.y, was->y - 12, 0.5);
        EXPECT_NEAR(moved.width, was->width, 1e-9);
        EXPECT_NEAR(moved.height, was->height, 1e-9);
        EXPECT_EQ(design.nextEditStep(), step + 2);
        ASSERT_TRUE(editor.undo());
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(liveGeometry(design), before);

        // Stretching by half as much again.
        selectEverything();
        editor.placeSelection(PlacementField::Width, was->width * 1.5);
        ASSERT_TRUE(editor.selectionPlacement());
        const Placement stretched = *editor.selectionPlacement();
        EXPECT_NEAR(stretched.width, c.keepsSize ? was->width : was->width * 1.5, c.keepsSize ? 1e-9 : 2.5);
        EXPECT_NEAR(stretched.height, c.even ? was->height * 1.5 : was->height, 2.5);
        EXPECT_NEAR(stretched.x, was->x, 1.5);
        EXPECT_NEAR(stretched.y, was->y, 1.5);
        // One step: a single undo brings back what there was, and nothing is left to undo.
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(liveGeometry(design), before);
        EXPECT_FALSE(editor.commands().canUndo);
    }
}

// Two items of different kinds stretch as one box: their layout scales with it.
TEST_F(PlacementTest, ASelectionOfSeveralStretchesAsOneBox)
{
    quillmark::testing::addPoints(design, kind::kRectangle, {{100, 100}, {150, 100}, {150, 140}, {100, 140}}, 1);
    quillmark::testing::addClip(design, 250, 120, 300, 200, 2);
    open();
    selectEverything();
    ASSERT_EQ(editor.selectionPlacement()->width, 200);
    editor.placeSelection(PlacementField::Width, 400);
    const Placement p = *editor.selectionPlacement();
    EXPECT_NEAR(p.x, 100, 0.5);
    EXPECT_NEAR(p.width, 400, 0.5);
    EXPECT_NEAR(p.height, 100, 0.5);
    // The clip, at the right half of the box, doubled in width and kept its height; its picture
    // is stretched with it.
    for (const itemRec_t& r : design)
        if (r.isLive() && r.item.kind == kind::kPictureClip) {
            EXPECT_EQ(r.item.x1, 400);
            EXPECT_EQ(r.item.x2, 500);
            EXPECT_EQ(r.item.y2 - r.item.y1, 80);
            EXPECT_DOUBLE_EQ(r.item.clipScaleX, 2 * r.item.clipScaleY);
        }
}

// What the box cannot take changes nothing and makes no step.
TEST_F(PlacementTest, AValueTheBoxCannotTakeIsRefused)
{
    shape({kind::kLine, {{100, 100}, {100, 200}}});   // upright: no width to stretch
    open();
    selectEverything();
    const auto before = liveGeometry(design);
    const std::int32_t step = design.nextEditStep();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        PlacementField field;
        double value;
    } cases[] = {
        {"no width to stretch", PlacementField::Width, 50},
        {"a height of nothing", PlacementField::Height, 0},
        {"a negative height", PlacementField::Height, -10},
        {"not a number", PlacementField::X, nan},
        {"far off the card", PlacementField::X, 1e12},
        {"an infinite height", PlacementField::Height, std::numeric_limits<double>::infinity()},
        {"where it is already", PlacementField::Y, 100},
        {"less than a unit away", PlacementField::X, 100.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.placeSelection(c.field, c.value);
        EXPECT_EQ(liveGeometry(design), before);
        EXPECT_EQ(design.nextEditStep(), step);
    }
    design.selectOnly(nullptr);
    EXPECT_FALSE(editor.selectionPlacement());
    editor.placeSelection(PlacementField::X, 10);
    EXPECT_EQ(liveGeometry(design), before);
}

// The fields read the design's unit, from the card's corner; typed values go back through it.
TEST_F(PlacementTest, MillimetresAreReadAndTypedInTheDesignsUnit)
{
    document::headerBlock_t& h = design.header()->header;
    h.unitsMode = 2;
    h.scaleX = h.scaleY = 96 / 25.4;
    shape({kind::kRectangle, {{0, 0}, {189, 0}, {189, 76}, {0, 76}}, 2});
    open();
    selectEverything();
    const Placement p = *editor.selectionPlacement();
    EXPECT_NEAR(p.width, 50, 0.01);     // 189 pixels at 96 dpi
    EXPECT_NEAR(p.height, 20.1, 0.01);
    editor.placeSelection(PlacementField::X, 10);
    editor.placeSelection(PlacementField::Width, 40);
    const Placement q = *editor.selectionPlacement();
    // Positions lie on whole pixels: within a pixel (0.26 mm) of what was typed.
    EXPECT_NEAR(q.x, 10, 0.27);
    EXPECT_NEAR(q.width, 40, 0.27);
    EXPECT_NEAR(q.height, p.height, 0.27);
    // The status bar's pointer position, in the same unit and from the same corner.
    const QPoint cornerOnCanvas = editor.pipeline().mapping().toCanvas(0, 0);
    const QPointF at = *editor.designPosition(cornerOnCanvas + QPoint(38, 76));
    EXPECT_NEAR(at.x(), 10.05, 0.01);
    EXPECT_NEAR(at.y(), 20.11, 0.01);
    EXPECT_EQ(render::pointerPositionText(at, 2), QStringLiteral("X: 10.1 mm  Y: 20.1 mm"));
    EXPECT_EQ(render::pointerPositionText({-0.04, 3}, 3), QStringLiteral("X: -0.04 in  Y: 3.00 in"));
    EXPECT_EQ(render::pointerPositionText({-0.4, 120.4}, 1), QStringLiteral("X: 0 px  Y: 120 px"));
}

// The angle belongs to one line or one text, turned about its start in one step.
TEST_F(PlacementTest, OneLineOrTextTakesATypedAngle)
{
    const struct
    {
        const char* name;
        std::function<void(PlacementTest&)> make;
    } cases[] = {
        {"line", [](PlacementTest& t) { t.shape({kind::kLine, {{100, 100}, {200, 100}}}); }},
        {"text", [](PlacementTest& t) { quillmark::testing::addText(t.design, 100, 200, 260, 200, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        c.make(*this);
        open();
        selectEverything();
        ASSERT_TRUE(editor.selectionPlacement()->angle);
        EXPECT_NEAR(*editor.selectionPlacement()->angle, 0, 0.05);
        const auto before = liveGeometry(design);
        const std::int32_t step = design.nextEditStep();
        editor.setSelectionAngle(30);
        EXPECT_NEAR(*editor.selectionPlacement()->angle, 30, 0.5);
        editor.setSelectionAngle(30);   // as it is: no step
        EXPECT_EQ(design.nextEditStep(), step + 1);
        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(liveGeometry(design), before);
    }
    // A rectangle has no angle to type.
    design.clear();
    quillmark::testing::buildPixelDesign(design, 600, 500);
    shape({kind::kRectangle, {{100, 100}, {220, 100}, {220, 160}, {100, 160}}, 2});
    open();
    selectEverything();
    EXPECT_FALSE(editor.selectionPlacement()->angle);
    const std::int32_t step = design.nextEditStep();
    editor.setSelectionAngle(45);
    EXPECT_EQ(design.nextEditStep(), step);
}

} // namespace
} // namespace quillmark::editing
