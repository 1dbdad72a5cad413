#include "RenderFixtures.h"

#include "document/History.h"
#include "document/itemList.h"
#include "editing/NewItem.h"
#include "editing/ShapeGeometry.h"
#include "editing/TextTyping.h"
#include "render/text/TextFont.h"
#include "render/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <numbers>
#include <vector>

using namespace quillmark;
using namespace quillmark::editing;
using document::itemList_t;
using document::itemRec_t;
using quillmark::testing::kScreen96;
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

namespace {

// A pixel design holding one shape, so that numbering and stacking start from something.
class NewItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quillmark::testing::buildPixelDesign(design);
        settings.tfont = QStringLiteral("Liberation Sans");
        ASSERT_TRUE(quillmark::testing::loadTestFont());
    }
    itemRec_t* line(QPoint a, QPoint b) { return createItem(design, {kind::kLine, {a, b}}, settings, kScreen96, 4).record; }
    itemRec_t* text(TextStart start, char16_t first = 0) { return createText(design, start, settings, kScreen96, first).record; }
    std::int32_t width(std::u16string_view s, const itemRec_t& r) const
    {
        return render::text::textWidth(s, r, 1.0, kScreen96);
    }

    itemList_t design;
    ToolSettings settings;
};

std::vector<std::int32_t> baseline(const itemRec_t& r) { return {r.item.x1, r.item.y1, r.item.x2, r.item.y2}; }

int patternRecords(const itemList_t& design)
{
    int n = 0;
    for (const itemRec_t& r : design)
        n += r.isClass0() ? 0 : r.pattern.recordClass == document::recordClass::kLinePattern;
    return n;
}

} // namespace

TEST_F(NewItemTest, ANewItemIsAStepOfItsOwnOnTopAndPurgesTheRedoSteps)
{
    itemRec_t* first = line({0, 0}, {10, 0});
    itemRec_t* undone = line({0, 5}, {10, 5});
    const std::int32_t undoneId = undone->item.recordId;
    ASSERT_TRUE(document::undo(design).acted());

    const CreatedItem created = createItem(design, {kind::kTriangle, {{0, 0}, {9, 0}, {0, 9}}, 2}, settings, kScreen96, 4);
    itemRec_t* r = created.record;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(created.purged.recordIds, std::vector<std::int32_t>{undoneId});
    EXPECT_EQ(design.last, r);
    EXPECT_EQ(r->item.editStep, first->item.editStep + 1);
    EXPECT_EQ(r->item.stackOrder, first->item.stackOrder + 1);
    EXPECT_EQ(r->item.historyState, 1);
    EXPECT_EQ(r->item.replacesId, 0);
    EXPECT_EQ(r->item.selected, 0);
    EXPECT_TRUE(document::canUndo(design));
    EXPECT_FALSE(document::canRedo(design));

    // Only lines and shapes are made here.
    EXPECT_EQ(createItem(design, {kind::kPictureClip, {{0, 0}, {9, 9}}}, settings, kScreen96, 4).record, nullptr);
}

TEST_F(NewItemTest, FieldsComeFromTheSettingsOfTheItemsGroup)
{
    settings.lineColor = 0x0000FF;
    settings.lineWidth = 2.0;
    settings.lineOutline = 0.5;
    settings.lineFill = 0x00FF00;
    settings.lineDirection = 45;
    settings.liplas = 300;   // beyond a byte: the deepest level
    settings.polycolor = 0xFF0000;
    settings.polyfill = -2;
    settings.polywidth = 1.0;
    settings.poplas = 7;
    settings.shpoly[0] = 3;
    settings.shpoly[1] = 4;
    settings.shpoly[2] = 5;
    settings.linePattern = 2;

    itemRec_t* l = line({10, 20}, {10, 120});
    EXPECT_EQ(l->item.lineColor, 0x0000FF);
    EXPECT_EQ(l->item.lineWeight, 2.0);
    EXPECT_EQ(l->item.outlineWeight, 0.5);
    EXPECT_EQ(l->item.fill, 0x00FF00);
    EXPECT_EQ(l->item.directionLock, 45);
    EXPECT_EQ(l->item.linePattern, 2);
    EXPECT_EQ(l->item.lineWidthPx, 8);                 // 2 mm at 96 dpi
    EXPECT_DOUBLE_EQ(l->item.angle, 3 * kPi / 2);      // straight down
    EXPECT_EQ(l->item.length, 100);
    EXPECT_DOUBLE_EQ(l->item.fy2, 120 * 96 / 25.4);
    EXPECT_EQ(l->item.plastic, 255);
    EXPECT_EQ((std::vector<int>{l->item.shadowElevation, l->item.shadowFade, l->item.shadowLightness}),
              (std::vector<int>{3, 4, 5}));

    itemRec_t* s = createItem(design, {kind::kCircle, {{50, 50}, {60, 50}}, 0, 6}, settings, kScreen96, 4).record;
    EXPECT_EQ(s->item.lineColor, 0xFF0000);
    EXPECT_EQ(s->item.fill, -2);
    EXPECT_EQ(s->item.lineWeight, 1.0);
    EXPECT_EQ(s->item.outlineWeight, 1.0);
    EXPECT_EQ(s->item.lineWidthPx, 4);
    EXPECT_EQ(s->item.linePattern, 0);                 // shapes are never patterned
    EXPECT_EQ(s->item.directionLock, -1.0);
    EXPECT_EQ(s->item.plastic, 7);
    EXPECT_EQ(s->item.sides, 6);
    EXPECT_EQ(box(*s), (std::vector<std::int32_t>{40, 40, 60, 60}));
    EXPECT_DOUBLE_EQ(s->item.fx1, 40 * 96 / 25.4);
}

TEST_F(NewItemTest, ACustomPatternIsCopiedIntoTheDesignForEachLine)
{
    settings.linePattern = 7;
    settings.customPattern = {3.0, 1.5, 0.5};
    itemRec_t* a = line({0, 0}, {100, 0});
    itemRec_t* b = line({0, 10}, {100, 10});
    EXPECT_EQ(a->item.linePattern, -1);
    EXPECT_EQ(b->item.linePattern, -2);
    const itemRec_t* copy = design.findByKind(-2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pattern.recordClass, document::recordClass::kLinePattern);
    EXPECT_EQ(copy->pattern.segmentCount, 3);
    EXPECT_EQ((std::vector<double>{copy->pattern.segmentMm[0], copy->pattern.segmentMm[1], copy->pattern.segmentMm[2],
                                   copy->pattern.segmentMm[3]}),
              (std::vector<double>{3.0, 1.5, 0.5, 0.0}));
    EXPECT_EQ(design.last, b);

    // A slot that holds no pattern draws solid; shapes take no pattern at all.
    settings.customPattern.clear();
    EXPECT_EQ(line({0, 20}, {100, 20})->item.linePattern, 0);
    settings.customPattern = {3.0, 1.5};
    createItem(design, {kind::kTriangle, {{0, 0}, {9, 0}, {0, 9}}, 2}, settings, kScreen96, 4);
    EXPECT_EQ(patternRecords(design), 2);
}

TEST_F(NewItemTest, TextTakesTheTextSettings)
{
    settings.tsize = 20;
    settings.tcolor = 0x123456;
    settings.tbold = 700;
    settings.toptions = 0x02000101;       // italic, underline, centred
    settings.tcharset = 238;
    settings.tdir = 30;
    settings.txplas = 9;
    settings.shtext[0] = 6;
    settings.tfont = QStringLiteral("Liberation Sans") + QString(40, QLatin1Char('x'));
    itemRec_t* t = text({{100, 200}, {300, 200}, true});
    EXPECT_EQ(t->item.fontSize, 20);
    EXPECT_EQ(t->item.textColor, 0x123456);
    EXPECT_EQ(t->item.fontWeight, 700);
    EXPECT_EQ((std::vector<int>{t->item.textOptions[0], t->item.textOptions[1], t->item.textOptions[2], t->item.textOptions[3]}),
              (std::vector<int>{1, 1, 0, 2}));
    EXPECT_EQ(t->item.charset, 238);
    EXPECT_EQ(t->item.textDirection, 30);
    EXPECT_EQ(t->item.plastic, 9);
    EXPECT_EQ(t->item.shadowElevation, 6);
    EXPECT_EQ(document::fontName(*t).size(), 32u);
    EXPECT_EQ(document::textCharacterCount(t), 0);
    EXPECT_EQ(t->item.historyState, 1);
    EXPECT_EQ(design.last, t);
    // The box stands above the baseline.
    EXPECT_LT(t->item.minY, 200 - 15);
    EXPECT_GT(t->item.maxY, 200);
}

TEST_F(NewItemTest, TheTextAngleFollowsThePresetOrTheBaseline)
{
    const struct {
        const char* name;
        std::int32_t tangle;
        std::int32_t tdir;
        TextStart start;
        std::int32_t angle;
        std::vector<std::int32_t> baseline;
    } cases[] = {
        {"box, any angle", -10, -1, {{100, 100}, {200, 0}, true}, 450, {100, 100, 200, 0}},
        {"box, preset along it", 0, -1, {{100, 100}, {300, 104}, true}, 0, {100, 100, 300, 100}},
        // Dragged downwards with 90° preset: the end is put on the vertical, below the start,
        // and the two swap so that the text still reads upwards.
        {"box, preset against it", 900, -1, {{100, 100}, {120, 200}, true}, 900, {100, 200, 100, 100}},
        // 359.9° and 0° are a tenth of a degree apart, not 359.9 degrees.
        {"box, preset just below a full turn", 3599, -1, {{100, 100}, {200, 100}, true}, 3599, {100, 100, 200, 100}},
        {"one click, no direction", 450, -1, {{100, 100}, {100, 100}, false}, 0, {100, 100, 100, 100}},
        {"one click, preset not a direction", -10, 0, {{100, 100}, {100, 100}, false}, 0, {100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.tangle = c.tangle;
        settings.tdir = c.tdir;
        itemRec_t* t = text(c.start);
        EXPECT_EQ(t->item.textAngle, c.angle);
        EXPECT_EQ(baseline(*t), c.baseline);
    }

    // Typing after one click with a preset direction: the baseline is as long as the first
    // character, in the preset direction.
    settings.tangle = 900;
    settings.tdir = 90;
    itemRec_t* t = text({{100, 100}, {100, 100}, false}, u'W');
    const std::int32_t w = width(u"W", *t);
    ASSERT_GT(w, 5);
    EXPECT_EQ(t->item.textAngle, 900);
    EXPECT_EQ(baseline(*t), (std::vector<std::int32_t>{100, 100, 100, 100 - w}));
}

namespace {

class TypingTest : public NewItemTest
{
protected:
    // A left-justified text at (100, 200) along +x, not yet typed into.
    TextTyping start(std::uint8_t justification = 1, std::int32_t tangle = 0)
    {
        settings.toptions = justification << 24;
        settings.tangle = tangle;
        return TextTyping(*text({{100, 200}, {300, 200}, true}), kScreen96);
    }
    static std::u16string content(const TextTyping& typing) { return document::getText(&typing.record()); }
};

} // namespace

TEST_F(TypingTest, LineBreaksAreStoredAsTheSeparatorAndBackspaceJoinsLines)
{
    TextTyping typing = start();
    EXPECT_EQ(typing.type(u"ab\rc\r\nd\nx\u2028y\u2029z\x01"), TypingChange::TextChanged);
    EXPECT_EQ(content(typing), u"ab\u07ECc\u07ECd\u07ECx\u07ECy\u07ECz");
    EXPECT_EQ(typing.caret(), (Caret{6, 2}));
    EXPECT_EQ(document::textLineCount(&typing.record()), 6);

    typing.placeCaret({2, 1});
    EXPECT_EQ(typing.key(Qt::Key_Backspace), TypingChange::TextChanged);
    EXPECT_EQ(content(typing), u"abc\u07ECd\u07ECx\u07ECy\u07ECz");
    EXPECT_EQ(typing.caret(), (Caret{1, 3}));

    // Delete at the end of a line pulls the next one up.
    typing.placeCaret({1, 4});
    EXPECT_EQ(typing.key(Qt::Key_Delete), TypingChange::TextChanged);
    EXPECT_EQ(content(typing), u"abcd\u07ECx\u07ECy\u07ECz");

    typing.placeCaret({1, 1});
    EXPECT_EQ(typing.key(Qt::Key_Backspace), TypingChange::Unchanged);
    typing.placeCaretAtEnd();
    EXPECT_EQ(typing.caret(), (Caret{4, 2}));
    EXPECT_EQ(typing.key(Qt::Key_Delete), TypingChange::Unchanged);
    EXPECT_EQ(typing.key(Qt::Key_Backspace), TypingChange::TextChanged);
    EXPECT_EQ(content(typing), u"abcd\u07ECx\u07ECy\u07EC");
    EXPECT_EQ(typing.key(Qt::Key_Return), TypingChange::NotTyping);   // Enter comes as "\r"
}

TEST_F(TypingTest, TheCaretKeysStayWithinTheLines)
{
    TextTyping typing = start();
    typing.type(u"abcd\rx\refg");
    const struct {
        Caret from;
        int key;
        Caret to;
    } cases[] = {
        {{1, 5}, Qt::Key_Down, {2, 2}},     // past the end of a shorter line: its end
        {{2, 2}, Qt::Key_Down, {3, 2}},
        {{3, 2}, Qt::Key_Down, {3, 2}},
        {{1, 3}, Qt::Key_Up, {1, 3}},
        {{3, 4}, Qt::Key_Up, {2, 2}},
        {{2, 1}, Qt::Key_Left, {2, 1}},     // no wrapping to the line before
        {{1, 5}, Qt::Key_Right, {1, 5}},
        {{1, 2}, Qt::Key_Right, {1, 3}},
        {{3, 2}, Qt::Key_Home, {3, 1}},
        {{3, 2}, Qt::Key_End, {3, 4}},
        {{2, 2}, Qt::Key_PageUp, {1, 1}},
        {{1, 2}, Qt::Key_PageDown, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.line << ',' << c.from.column << " key " << c.key);
        typing.placeCaret(c.from);
        typing.key(c.key);
        EXPECT_EQ(typing.caret(), c.to);
    }
    typing.placeCaret({9, 9});
    EXPECT_EQ(typing.caret(), (Caret{3, 4}));

    // A character beyond the basic plane is one step for the caret keys, and goes whole.
    typing.placeCaret({2, 2});
    typing.type(u"\U0001F600");
    EXPECT_EQ(typing.caret(), (Caret{2, 4}));
    typing.key(Qt::Key_Left);
    EXPECT_EQ(typing.caret(), (Caret{2, 2}));
    typing.key(Qt::Key_Delete);
    EXPECT_EQ(content(typing), u"abcd\u07ECx\u07ECefg");
}

TEST_F(TypingTest, TheBaselineGrowsFromWhereTheJustificationHoldsIt)
{
    const struct {
        const char* name;
        std::uint8_t justification;
        std::int32_t tangle;
    } cases[] = {{"left", 1, 0}, {"centre", 2, 0}, {"right", 3, 0}, {"left, upwards", 1, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTyping typing = start(c.justification, c.tangle);
        const std::vector<std::int32_t> box = baseline(typing.record());
        typing.type(u"Hi\rWide line");
        const std::int32_t w = width(u"Wide line", typing.record());
        const std::vector<std::int32_t> now = baseline(typing.record());
        if (c.tangle == 900) {
            EXPECT_EQ(now, (std::vector<std::int32_t>{box[0], box[1], box[0], box[1] - w}));
        } else if (c.justification == 1) {
            EXPECT_EQ(now, (std::vector<std::int32_t>{box[0], 200, box[0] + w, 200}));
        } else if (c.justification == 3) {
            EXPECT_EQ(now, (std::vector<std::int32_t>{box[2] - w, 200, box[2], 200}));
        } else {
            EXPECT_NEAR((now[0] + now[2]) / 2.0, (box[0] + box[2]) / 2.0, 0.5);
            EXPECT_EQ(now[2] - now[0], w);
        }
        EXPECT_EQ(typing.record().item.length, w);
        // Two lines stand above the baseline, on its left side.
        if (c.tangle == 900)
            EXPECT_LT(typing.record().item.minX, now[0] - 30);
        else
            EXPECT_LT(typing.record().item.minY, now[1] - 30);
    }
}

TEST_F(TypingTest, TheCaretIsDrawnAndPlacedWhereTheCharactersAre)
{
    TextTyping typing = start();
    typing.type(u"Hello\rWorld");
    const itemRec_t& r = typing.record();
    const render::text::FontMetrics m =
        render::text::fontMetrics(render::text::itemFont(r, r.item.fontSize, kScreen96, render::text::FontUse::Measuring));
    const std::int32_t spacing = render::text::lineSpacing(r, kScreen96);

    typing.placeCaret({2, 3});
    const std::int32_t x = 100 + width(u"Wo", r);
    EXPECT_EQ(typing.caretSegment(), std::make_pair(QPoint(x, 200 + m.descent), QPoint(x, 200 - m.ascent)));
    // At zoom 2 the segment is in bitmap pixels.
    const auto zoomed = typing.caretSegment(render::CanvasMapping::screen(2.0, 0, 0));
    EXPECT_NEAR(zoomed.second.y(), 2 * (200 - m.ascent), 2);

    // Clicks: just right of "He" on the first line, just left of the "o" of "World".
    EXPECT_TRUE(typing.click({100 + width(u"He", r) + 1, 200 - spacing - 4}));
    EXPECT_EQ(typing.caret(), (Caret{1, 3}));
    EXPECT_EQ(typing.caretAt({100 + width(u"W", r) + 1, 198}), (Caret{2, 2}));
    EXPECT_EQ(typing.caretAt({100 + width(u"World", r) + 2, 198}), (Caret{2, 6}));
    EXPECT_FALSE(typing.click({100, 260}));
    EXPECT_FALSE(typing.caretAt({400, 198}).has_value());
    EXPECT_EQ(typing.caret(), (Caret{1, 3}));
}

TEST_F(TypingTest, TypingStopsAtTheLongestText)
{
    TextTyping typing = start();
    document::setText(&typing.record(), std::u16string(document::kMaxTextUnits - 1, u'i'));
    typing.placeCaretAtEnd();
    EXPECT_EQ(typing.type(u"ab"), TypingChange::TextChanged);
    EXPECT_EQ(document::textCharacterCount(&typing.record()), int(document::kMaxTextUnits));
    EXPECT_EQ(typing.type(u"c"), TypingChange::Unchanged);
}
