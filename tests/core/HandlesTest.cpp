// Selection handles: where every kind puts them, the cursor over them, which one a press
// grabs, and drawing them (and the rubber band) over the canvas so that taking them away leaves
// the canvas exactly as it was.

#include "EditingFixtures.h"

#include "editing/HandleDrawing.h"
#include "editing/HandlePatches.h"
#include "editing/Handles.h"
#include "editing/RubberBand.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <set>

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;
namespace kind = document::kind;

constexpr double kPi = std::numbers::pi;
// At scale 1.0 with both offsets zero, document coordinates and canvas pixels coincide, so the
// expected positions below can be read straight off the item coordinates.
const render::CanvasMapping kAt100 = render::CanvasMapping::screen(1.0, 0, 0);

// Flattens marks to their numeric role codes in drawing order, so a case can state a whole
// expected layout as a plain integer list.
std::vector<std::int32_t> roles(const std::vector<HandleMark>& marks)
{
    std::vector<std::int32_t> out;
    for (const HandleMark& m : marks)
        out.push_back(code(m.role));
    return out;
}

// Returns the position of the first mark with the role; when none has it, a non-fatal failure is
// recorded and the default point (0,0) is returned, so the test carries on and the comparison
// usually fails as well.
QPoint where(const std::vector<HandleMark>& marks, HandleRole role)
{
    for (const HandleMark& m : marks)
        if (m.role == role)
            return m.at;
    ADD_FAILURE() << "no handle " << code(role);
    return {};
}

using Maker = std::function<itemRec_t*(itemList_t&)>;

// Each maker returns a lambda that adds one item to the list it is given and returns its record,
// so every case builds a fresh item inside its own list.
Maker lineWithLock(double lock)
{
    return [lock](itemList_t& d) {
        itemRec_t* r = addLine(d, 0, 0, 100, 0, 1);
        // A lock of -1 adds roles 6 and 5 to a sole line's layout; a lock of 45 leaves only 1, 2
        // and 3.
        r->item.directionLock = lock;
        return r;
    };
}
Maker textWithDirection(std::int32_t direction)
{
    return [direction](itemList_t& d) {
        itemRec_t* r = addText(d, 0, 0, 100, 0, 1);
        // Direction -1 gives a sole text the same extra roles 6 and 5; direction 0 drops them, as
        // with a locked line.
        r->item.textDirection = direction;
        return r;
    };
}
Maker points(std::int32_t k, std::vector<std::pair<int, int>> p)
{
    // The point list is captured by value, so the lambda still holds it after this call returns.
    return [k, p](itemList_t& d) { return addPoints(d, k, p, 1); };
}
Maker clip(int shape, double rotation)
{
    return [shape, rotation](itemList_t& d) {
        // Shape 2 is the round clip centred at (500,850) with the second point 40 to the right;
        // any other shape gives the rectangle spanning 100..300 by 800..900.
        return shape == 2 ? addClip(d, 500, 850, 540, 850, 1, 2, rotation) : addClip(d, 100, 800, 300, 900, 1, 1, rotation);
    };
}
const Maker kSquare = points(kind::kSquare, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
// Group record whose pivot lands at (50,70), as the positions test shows.
const Maker kGroup = [](itemList_t& d) { return addGroupRecord(d, 3, 50, 70); };

TEST(HandleLayout, RolesOfEveryKindInDrawingOrder)
{
    struct Case
    {
        const char* what;
        Maker make;
        bool sole;
        std::vector<std::int32_t> roles;
    };
    // The sole flag means the item is the only one selected. When it is false, roles 6, 7 and 5
    // drop out for lines and shapes, but the group record still keeps 6. A tilted rectangle loses
    // the side roles 205–208 that a square with a level first side gets. A turned clip loses
    // 105–108, and a round clip has only those.
    const Case cases[] = {
        {"line", lineWithLock(-1), true, {6, 1, 2, 3, 5}},
        {"line with a preset direction", lineWithLock(45), true, {1, 2, 3}},
        {"line among others", lineWithLock(-1), false, {1, 2, 3}},
        {"text", textWithDirection(-1), true, {6, 1, 2, 3, 5}},
        {"text with a preset direction", textWithDirection(0), true, {1, 2, 3}},
        {"triangle", points(kind::kTriangle, {{0, 0}, {90, 0}, {0, 90}}), true, {6, -1, -2, -3, 7, 5}},
        {"triangle among others", points(kind::kTriangle, {{0, 0}, {90, 0}, {0, 90}}), false, {-1, -2, -3}},
        {"square with a level first side", kSquare, true, {6, -1, -2, -3, -4, 205, 206, 207, 208, 7, 5}},
        {"tilted rectangle", points(kind::kRectangle, {{0, 0}, {100, 10}, {90, 110}, {-10, 100}}), true, {6, -1, -2, -3, -4, 7, 5}},
        {"polygon without its centre", points(kind::kPolygon, {{50, 50}, {100, 50}, {50, 0}, {0, 50}, {50, 100}, {100, 50}}), true,
         {6, -1, -2, -3, -4, -5, 7, 5}},
        {"spline", points(kind::kSpline, {{0, 0}, {100, 30}}), true, {6, -1, -2, 7, 5}},
        {"circle", points(kind::kCircle, {{200, 200}, {230, 200}}), true, {1, 2, 3, 4, 7}},
        {"ellipse", points(kind::kEllipse, {{300, 300}, {350, 300}, {300, 280}}), true, {6, 1, 2, 3, 4, 7, 5}},
        {"pie", points(kind::kPie, {{600, 600}, {700, 600}, {600, 500}}), true, {6, 1, 2, 3, 7, 5}},
        {"clip", clip(1, 0), true, {6, 101, 102, 103, 104, 105, 106, 107, 108, 7, 5}},
        {"turned clip", clip(1, 0.3), true, {6, 101, 102, 103, 104, 7, 5}},
        {"round clip", clip(2, 0), true, {6, 105, 106, 107, 108, 7, 5}},
        {"group record among others", kGroup, false, {6, 3, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list per case keeps items from earlier cases out of each layout.
        itemList_t d;
        EXPECT_EQ(roles(handleLayout(*c.make(d), kAt100, c.sole)), c.roles);
    }
}

TEST(HandleLayout, PositionsOfEveryKind)
{
    struct Case
    {
        const char* what;
        Maker make;
        HandleRole role;
        QPoint at;
    };
    const Maker triangleMoved = [](itemList_t& d) {
        // Live positions moved away from the references: vertices follow the live ones, the
        // centre the references.
        itemRec_t* r = addPoints(d, kind::kTriangle, {{0, 0}, {90, 0}, {0, 90}}, 1);
        // With references at (10,10), (100,10) and (10,100), the centre is their centroid (40,40),
        // while vertex 2 stays at the live (90,0).
        for (auto& p : r->points) {
            p.refX = p.x + 10;
            p.refY = p.y + 10;
        }
        return r;
    };
    // The middle of (-3,-3)–(0,0) is -1.5 on each axis; it is expected at (-1,-1), so the halving
    // truncates toward zero.
    const Maker negativeLine = [](itemList_t& d) { return addLine(d, -3, -3, 0, 0, 1); };
    const Maker arc = points(kind::kArc, {{600, 600}, {700, 600}, {600, 500}});
    // Several rotation dots sit 40 pixels from their anchor: line (50,0)→(50,40), square centre
    // (50,50)→(50,90), clip centre (200,850)→(200,890), group pivot (50,70)→(50,110). The pie
    // centre lies two thirds of the radius along the 45° bisector: 100·2/3·cos45° ≈ 47, giving
    // (647,553). The arc centre is on the rim at 100·cos45° ≈ 70.7, giving (671,529). The arc's
    // dot is 40 along the bisector from (600,600): 28.3, giving (628,572).
    const Case cases[] = {
        {"line middle", lineWithLock(-1), HandleRole::Third, {50, 0}},
        {"line middle halved toward zero", negativeLine, HandleRole::Third, {-1, -1}},
        {"line rotation dot below a level line", lineWithLock(-1), HandleRole::RotationDot, {50, 40}},
        {"line rotation dot of a line going down to the right", negativeLine, HandleRole::RotationDot, {-29, 27}},
        {"moved triangle vertex", triangleMoved, vertexRole(2), {90, 0}},
        {"moved triangle centre", triangleMoved, HandleRole::Center, {40, 40}},
        {"square side opposite the first", kSquare, HandleRole::SideOpposite, {50, 100}},
        {"square second side", kSquare, HandleRole::SideSecond, {100, 50}},
        {"square first side", kSquare, HandleRole::SideFirst, {50, 0}},
        {"square fourth side", kSquare, HandleRole::SideFourth, {0, 50}},
        {"square rotation dot", kSquare, HandleRole::RotationDot, {50, 90}},
        {"polygon centre is its first entry", points(kind::kPolygon, {{50, 50}, {100, 50}, {50, 0}}), HandleRole::Center, {50, 50}},
        {"polygon first vertex is its second entry", points(kind::kPolygon, {{50, 50}, {100, 50}, {50, 0}}), vertexRole(1), {100, 50}},
        {"circle right", points(kind::kCircle, {{200, 200}, {230, 200}}), HandleRole::First, {230, 200}},
        {"circle top", points(kind::kCircle, {{200, 200}, {230, 200}}), HandleRole::Second, {200, 170}},
        {"circle bottom", points(kind::kCircle, {{200, 200}, {230, 200}}), HandleRole::Fourth, {200, 230}},
        {"ellipse width point", points(kind::kEllipse, {{300, 300}, {350, 300}, {320, 280}}), HandleRole::Second, {300, 280}},
        {"ellipse opposite axis end", points(kind::kEllipse, {{300, 300}, {350, 300}, {320, 280}}), HandleRole::Third, {250, 300}},
        {"ellipse rotation dot along the axis", points(kind::kEllipse, {{300, 300}, {350, 300}, {320, 280}}), HandleRole::RotationDot, {340, 300}},
        {"pie centre at two thirds", points(kind::kPie, {{600, 600}, {700, 600}, {600, 500}}), HandleRole::Center, {647, 553}},
        {"arc centre on the rim", arc, HandleRole::Center, {671, 529}},
        {"arc rotation dot on the bisector", arc, HandleRole::RotationDot, {628, 572}},
        {"clip top side", clip(1, 0), HandleRole::ClipTop, {200, 800}},
        {"clip right side", clip(1, 0), HandleRole::ClipRight, {300, 850}},
        {"clip bottom-right corner", clip(1, 0), HandleRole::ClipBottomRight, {300, 900}},
        {"clip rotation dot", clip(1, 0), HandleRole::RotationDot, {200, 890}},
        {"round clip 105 at the bottom", clip(2, 0), HandleRole::ClipTop, {500, 890}},
        {"round clip 107 at the top", clip(2, 0), HandleRole::ClipBottom, {500, 810}},
        {"turned round clip's dot", clip(2, kPi / 2), HandleRole::RotationDot, {540, 850}},
        {"group pivot", kGroup, HandleRole::Third, {50, 70}},
        {"group rotation dot", kGroup, HandleRole::GroupRotationDot, {50, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t d;
        EXPECT_EQ(where(handleLayout(*c.make(d), kAt100, true), c.role), c.at);
    }
}

TEST(HandleLayout, FollowsZoomAndTileButTheDotStaysFortyPixelsAway)
{
    itemList_t d;
    const itemRec_t* square = kSquare(d);
    // Positions map as document × scale − offset. The first side (50,0) becomes (0,-50) and the
    // centre (50,50) becomes (0,50). The dot lands at (0,90), still 40 canvas pixels below the
    // centre rather than 80.
    const std::vector<HandleMark> marks = handleLayout(*square, render::CanvasMapping::screen(2.0, 100, 50), true);
    EXPECT_EQ(where(marks, HandleRole::SideFirst), QPoint(0, -50));
    EXPECT_EQ(where(marks, HandleRole::Center), QPoint(0, 50));
    EXPECT_EQ(where(marks, HandleRole::RotationDot), QPoint(0, 90));
}

TEST(HandleCursor, DirectionalOnlyOnTheOneSelectedUnturnedItem)
{
    struct Case
    {
        const char* what;
        Maker make;
        HandleRole role;
        bool sole;
        CursorShape cursor;
    };
    // A directional cursor appears only for the sole selected, unturned item; with two selected or
    // a turned clip the same handle gives SizeAll. Vertices and both rotation dots always give
    // SizeAll, and the rotation line gives Arrow.
    const Case cases[] = {
        {"top-left corner", clip(1, 0), HandleRole::ClipTopLeft, true, CursorShape::SizeNWSE},
        {"bottom-right corner", clip(1, 0), HandleRole::ClipBottomRight, true, CursorShape::SizeNWSE},
        {"top-right corner", clip(1, 0), HandleRole::ClipTopRight, true, CursorShape::SizeNESW},
        {"bottom-left corner", clip(1, 0), HandleRole::ClipBottomLeft, true, CursorShape::SizeNESW},
        {"clip top", clip(1, 0), HandleRole::ClipTop, true, CursorShape::SizeNS},
        {"clip left", clip(1, 0), HandleRole::ClipLeft, true, CursorShape::SizeWE},
        {"clip centre", clip(1, 0), HandleRole::Center, true, CursorShape::SizeAll},
        {"corner with two selected", clip(1, 0), HandleRole::ClipTopLeft, false, CursorShape::SizeAll},
        {"corner of a turned clip", clip(1, 0.5), HandleRole::ClipTopLeft, true, CursorShape::SizeAll},
        {"round clip side", clip(2, 0), HandleRole::ClipRight, true, CursorShape::SizeWE},
        {"square side opposite", kSquare, HandleRole::SideOpposite, true, CursorShape::SizeNS},
        {"square second side", kSquare, HandleRole::SideSecond, true, CursorShape::SizeWE},
        {"square side with two selected", kSquare, HandleRole::SideFirst, false, CursorShape::SizeAll},
        {"vertex", kSquare, vertexRole(1), true, CursorShape::SizeAll},
        {"rotation dot", kSquare, HandleRole::RotationDot, true, CursorShape::SizeAll},
        {"group rotation dot", kGroup, HandleRole::GroupRotationDot, true, CursorShape::SizeAll},
        {"rotation line", kSquare, HandleRole::RotationLine, true, CursorShape::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t d;
        EXPECT_EQ(handleCursor(*c.make(d), c.role, c.sole), c.cursor);
    }
}

// --- drawing, picking and erasing on a canvas ------------------------------------------------

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes every call produce the same image, so later checks can regenerate the
    // original pixel under a handle.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// Compares pixel for pixel; on a difference the canvas is written beside the tests to look at.
void expectSameCanvas(const QImage& actual, const QImage& expected, const char* name)
{
    if (actual == expected)
        return;
    // The file goes to the working directory, named after the case, and the test is marked failed
    // without stopping.
    const QString path = QStringLiteral("%1-actual.png").arg(QLatin1String(name));
    actual.save(path);
    ADD_FAILURE() << "canvas differs; written to " << path.toStdString();
}

class HandleCanvasTest : public ::testing::Test
{
protected:
    // An ASSERT inside SetUp ends the test before the body runs if the font cannot be loaded.
    void SetUp() override { ASSERT_TRUE(loadTestFont()); }
    void selectAll()
    {
        // Only class-0 records get selected, and they get 255 as the marker.
        for (itemRec_t& r : design)
            if (r.isClass0())
                r.item.selected = 255;
    }

    itemList_t design;
    HandlePatches patches;
    // The noisy background makes any pixel a handle leaves behind differ from what was there.
    QImage canvas = noise(400, 300);
};

TEST_F(HandleCanvasTest, APressGrabsTheFirstHandleUnderItWithItsEdges)
{
    itemRec_t* text = addText(design, 20, 40, 120, 40, 1);
    itemRec_t* line = addLine(design, 20, 100, 120, 100, 2);
    itemRec_t* circle = addPoints(design, kind::kCircle, {{200, 60}, {230, 60}}, 3);
    itemRec_t* ellipse = addPoints(design, kind::kEllipse, {{320, 60}, {360, 60}, {320, 40}}, 4);
    itemRec_t* clipItem = addClip(design, 20, 160, 120, 220, 5);
    itemRec_t* triangle = addPoints(design, kind::kTriangle, {{200, 160}, {260, 160}, {200, 220}}, 6);
    itemRec_t* group = addGroupRecord(design, 2, 330, 160);
    selectAll();
    // Drawing records the patches of every selected item; pickHandle then searches those patches
    // rather than recomputing the layouts.
    drawSelectionHandles(canvas, patches, design, kAt100);

    struct Case
    {
        const char* what;
        QPoint at;
        EditState state;
        HandleRole role, acting;
        const itemRec_t* item;
    };
    // The role is the handle under the press, and acting is the role the drag behaves as. The left
    // circle point (Third) acts as First, and the ellipse point opposite the width point (Fourth)
    // acts as Second. Around the line end at x=120, presses at 116 and 125 grab the handle while
    // 126 misses. A press on the group's rotation line between pivot (330,160) and dot (330,200)
    // grabs nothing.
    const Case cases[] = {
        {"text start", {20, 40}, EditState::DraggingText, HandleRole::First, HandleRole::First, text},
        {"line end", {120, 100}, EditState::DraggingLine, HandleRole::Second, HandleRole::Second, line},
        {"circle left", {170, 60}, EditState::DraggingCircle, HandleRole::Third, HandleRole::First, circle},
        {"ellipse opposite width point", {320, 80}, EditState::DraggingEllipse, HandleRole::Fourth, HandleRole::Second, ellipse},
        {"clip corner", {120, 220}, EditState::DraggingClip, HandleRole::ClipBottomRight, HandleRole::ClipBottomRight, clipItem},
        {"triangle vertex", {260, 160}, EditState::DraggingShape, vertexRole(2), vertexRole(2), triangle},
        {"group pivot", {330, 160}, EditState::DraggingShape, HandleRole::Third, HandleRole::Third, group},
        {"group rotation dot", {330, 200}, EditState::RotatingGroup, HandleRole::GroupRotationDot, HandleRole::GroupRotationDot, group},
        {"right edge of a handle, taken with it", {125, 105}, EditState::DraggingLine, HandleRole::Second, HandleRole::Second, line},
        {"left edge of a handle", {116, 96}, EditState::DraggingLine, HandleRole::Second, HandleRole::Second, line},
        {"beside a handle", {126, 100}, EditState::Pointer, HandleRole::Placeholder, HandleRole::Placeholder, nullptr},
        {"on the rotation line only", {330, 185}, EditState::Pointer, HandleRole::Placeholder, HandleRole::Placeholder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument says whether the item is the sole selection; false here, true for the
        // clip check below.
        const HandleHit hit = pickHandle(design, patches, c.at, false);
        EXPECT_EQ(hit.state, c.state);
        EXPECT_EQ(hit.item, c.item);
        if (hit) {
            EXPECT_EQ(hit.role, c.role);
            EXPECT_EQ(hit.acting, c.acting);
            EXPECT_EQ(hit.cursor, CursorShape::SizeAll);   // several selected
        } else {
            EXPECT_EQ(hit.cursor, CursorShape::Arrow);
        }
    }
    // The sole selected clip shows its directional cursor; a hidden item's handles grab nothing.
    EXPECT_EQ(pickHandle(design, patches, {120, 220}, true).cursor, CursorShape::SizeNWSE);
    // Once the line is marked hidden, a press on its drawn end at (120,100) finds nothing.
    line->item.hidden = 255;
    EXPECT_FALSE(pickHandle(design, patches, {120, 100}, false));
}

TEST_F(HandleCanvasTest, ErasingPutsBackEveryPixelHoweverHandlesOverlap)
{
    const QImage before = canvas;
    // A triangle small enough that its handles, its centre and its rotation line overlap, at the
    // canvas edge so that some handles reach off it.
    itemRec_t* tiny = addPoints(design, kind::kTriangle, {{2, 2}, {7, 2}, {2, 7}}, 1);
    tiny->item.selected = 255;
    drawItemHandles(canvas, patches, *tiny, kAt100, true);
    EXPECT_EQ(canvas.pixel(7, 2) & 0xFFFFFF, 0xFFFF00u);   // the last vertex drawn lies on top
    // Erasing one item restores its pixels and also removes its entry from the patch store.
    eraseHandles(canvas, patches, *tiny);
    expectSameCanvas(canvas, before, "handles-one-item");
    EXPECT_FALSE(patches.hasHandles(tiny->item.recordId));

    // Many items whose handles overlap one another, and a group drawn after its members.
    addPoints(design, kind::kSquare, {{100, 100}, {106, 100}, {106, 106}, {100, 106}}, 2);
    addLine(design, 103, 95, 180, 95, 3);
    addClip(design, 150, 90, 398, 298, 4, 1, 0.2);
    addPoints(design, kind::kPie, {{200, 200}, {205, 200}, {200, 195}}, 5);
    addGroupRecord(design, 1, 104, 104);
    selectAll();
    // A placeholder is registered for the tiny triangle before drawing; the final checks show it
    // survives eraseAllHandles as its single patch.
    patches.addPlaceholder(tiny->item.recordId);
    drawSelectionHandles(canvas, patches, design, kAt100);
    // If drawing changed nothing, the restore check below would pass trivially.
    ASSERT_NE(canvas, before);
    // The pivot of the group record is red inside, outlined in grey.
    EXPECT_EQ(canvas.pixel(104, 104) & 0xFFFFFF, 0xFF0000u);
    // (100,104) is four pixels left of the pivot, on the outline of a 9 × 9 handle.
    EXPECT_EQ(canvas.pixel(100, 104) & 0xFFFFFF, 0x808080u);
    eraseAllHandles(canvas, patches);
    expectSameCanvas(canvas, before, "handles-all-items");
    // Placeholders outlive erasing.
    ASSERT_NE(patches.patchesOf(tiny->item.recordId), nullptr);
    EXPECT_EQ(patches.patchesOf(tiny->item.recordId)->size(), 1u);
}

TEST_F(HandleCanvasTest, GlyphsKeepTheirPixels)
{
    itemRec_t* line = addLine(design, 50, 50, 150, 50, 1);
    // As the sole item the line gets its rotation dot, 40 pixels below its middle (100,50), at
    // (100,90).
    drawItemHandles(canvas, patches, *line, kAt100, true);
    const auto rgb = [&](int x, int y) { return canvas.pixel(x, y) & 0xFFFFFF; };
    // A 9 × 9 handle: grey outline on both outer edges, yellow inside, nothing beyond.
    EXPECT_EQ(rgb(150, 50), 0xFFFF00u);
    // Pixels 146 and 154 are four from the centre at 150, the outermost columns of the 9 × 9
    // square; 155 is just beyond it.
    EXPECT_EQ(rgb(146, 50), 0x808080u);
    EXPECT_EQ(rgb(154, 50), 0x808080u);
    EXPECT_EQ(rgb(150, 54), 0x808080u);
    // Recomputing the seeded noise gives the untouched background pixel.
    EXPECT_EQ(rgb(155, 50), noise(400, 300).pixel(155, 50) & 0xFFFFFF);
    // The rotation dot is green below the middle, its line grey and white between.
    EXPECT_EQ(rgb(100, 90), 0x00FF00u);
    std::set<QRgb> onLine;
    // Rows 60–79 lie between the line's middle and its dot, where only the dashed rotation line is
    // drawn.
    for (int y = 60; y < 80; ++y)
        onLine.insert(rgb(100, y));
    EXPECT_EQ(onLine, (std::set<QRgb>{0x808080u, 0xFFFFFFu}));
}

TEST_F(HandleCanvasTest, RubberBandComesOffWithoutATrace)
{
    const QImage before = canvas;
    RubberBand band;
    band.show(canvas, {10, 10}, {100, 80});
    // The second show replaces the first band over the area it had covered; corners given in
    // either order span (20,30)–(120,90).
    band.show(canvas, {120, 90}, {20, 30});      // dragged back over itself
    const auto rgb = [&](int x, int y) { return canvas.pixel(x, y) & 0xFFFFFF; };
    std::set<QRgb> onTop;
    for (int x = 22; x < 40; ++x)
        onTop.insert(rgb(x, 30));
    // The top edge of the band alternates red and yellow.
    EXPECT_EQ(onTop, (std::set<QRgb>{0xFF0000u, 0xFFFF00u}));
    // The saved area reaches one pixel past each corner of the band: (19,29)–(121,91).
    EXPECT_EQ(band.saved().destination, QRect(QPoint(19, 29), QPoint(121, 91)));
    band.hide(canvas);
    expectSameCanvas(canvas, before, "rubber-band");

    // A band far larger than the canvas tile keeps at most 1600 pixels a side.
    EXPECT_EQ(RubberBand::savedArea(QRect(QPoint(-5000, 10), QPoint(5000, 20))), QRect(QPoint(0, 9), QPoint(1600, 21)));
    // Even a band far outside the canvas must come off leaving every pixel as before.
    band.show(canvas, {-5000, -5000}, {5000, 5000});
    band.hide(canvas);
    expectSameCanvas(canvas, before, "rubber-band-huge");
}

} // namespace
} // namespace quillmark::testing
