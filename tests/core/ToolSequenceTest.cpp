// The click sequences of the creation tools: which presses, moves, releases and keys give which
// points, and when an item is made; and the click geometry they share with the handle drags.

#include "document/itemRec.h"
#include "editing/ShapeGeometry.h"
#include "editing/ToolSequence.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failures; internal, so no other test file can clash with it.
static void PrintTo(const QPoint& p, std::ostream* out) { *out << '(' << p.x() << ", " << p.y() << ')'; }

namespace quillmark::testing {
namespace {

using namespace quillmark::editing;
namespace kind = document::kind;

using Points = std::vector<QPoint>;
constexpr Qt::KeyboardModifiers kPlain = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

TEST(ClickGeometry, ALineEndHeldToItsDirection)
{
    const QPoint start(100, 100);
    const struct
    {
        double degrees;
        QPoint end, out;
    } cases[] = {
        {0, {150, 70}, {150, 100}},
        {180.00005, {150, 70}, {150, 100}},   // within the tolerance of the horizontal
        {90, {150, 70}, {100, 70}},
        {270, {150, 130}, {100, 130}},
        {45, {150, 70}, {130, 70}},           // steep half: keeps y
        {30, {150, 70}, {150, 71}},           // flat half: keeps x; 100 - 28.87 rounds to 71
        {225, {50, 150}, {50, 150}},
        {134.6, {40, 60}, {61, 60}},          // rounds to 135: still the steep half
        {135.6, {40, 60}, {40, 41}},          // rounds to 136: the flat half
        {405, {150, 70}, {130, 70}},          // a full turn more is the same direction
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(constrainToDirection(start, c.end, c.degrees), c.out);
    }
}

TEST(ClickGeometry, RectanglesAndSquaresStandOnTheirFirstSide)
{
    // Only the distance across the first side counts, however far along it the pointer is.
    EXPECT_EQ(rectangleCorners({0, 0}, {100, 0}, {900, -40}), (Points{{0, 0}, {100, 0}, {100, -40}, {0, -40}}));
    // A side at 45°: the far side goes through the pointer's row, on the perpendicular through b.
    EXPECT_EQ(rectangleCorners({0, 0}, {30, -30}, {-200, -100}), (Points{{0, 0}, {30, -30}, {-40, -100}, {-70, -70}}));
    EXPECT_EQ(squareCorners({0, 0}, {10, 0}), (Points{{0, 0}, {10, 0}, {10, -10}, {0, -10}}));
    EXPECT_EQ(squareCorners({0, 0}, {0, 10}), (Points{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    // Coordinates at the ends of int32 saturate instead of wrapping.
    EXPECT_EQ(rectangleCorners({0, 0}, {-100, 2147483000}, {2147483600, 0})[3].x(), 2147483647);
}

// Inputs as the design editor hands them on.
class ToolSequenceTest : public ::testing::Test
{
protected:
    void start(EditState tool) { seq.start(tool, settings); }
    ToolStep click(QPoint p, Qt::KeyboardModifiers m = kPlain)
    {
        seq.press(p, m);
        return seq.release(p, m);
    }
    // A press held past the 200 ms timer, dragged to `to` and released there.
    ToolStep stroke(QPoint from, QPoint to, Qt::KeyboardModifiers m = kPlain)
    {
        seq.press(from, m);
        seq.holdElapsed();
        seq.move(to, m);
        return seq.release(to, m);
    }
    // Clicks after the first, each preceded by a move there; the step of the last.
    ToolStep clicks(const Points& points, std::size_t from, bool lastWithShift)
    {
        ToolStep step;
        for (std::size_t i = from; i < points.size(); ++i) {
            const auto m = lastWithShift && i + 1 == points.size() ? kShift : kPlain;
            seq.move(points[i], m);
            step = click(points[i], m);
        }
        return step;
    }

    ToolSettings settings;
    ToolSequence seq;
};

TEST_F(ToolSequenceTest, EveryToolMakesItsItemFromItsClicksWhetherTheFirstIsQuickOrHeld)
{
    settings.polysides = 6;
    settings.bpolyshape = 1;
    const QPoint p(100, 100);
    const struct
    {
        EditState tool;
        Points clicks;          // the last with Shift for the spline and curve families
        std::int32_t kind;
        Points points;
        std::int32_t closedness, sides, page;
    } cases[] = {
        {EditState::LineTool, {p, {160, 130}}, kind::kLine, {p, {160, 130}}, 0, 0, 1024},
        {EditState::TriangleTool, {p, {200, 100}, {150, 20}}, kind::kTriangle, {p, {200, 100}, {150, 20}}, 2, 0, 1043},
        {EditState::SquareTool, {p, {100, 50}}, kind::kSquare, {p, {100, 50}, {50, 50}, {50, 100}}, 2, 0, 1045},
        {EditState::RectangleTool, {p, {200, 100}, {900, 60}}, kind::kRectangle, {p, {200, 100}, {200, 60}, {100, 60}}, 2, 0, 1047},
        {EditState::CircleTool, {p, {130, 100}}, kind::kCircle, {p, {130, 100}}, 0, 6, 1049},
        {EditState::EllipseTool, {p, {160, 100}, {120, 70}}, kind::kEllipse, {p, {160, 100}, {120, 70}}, 0, 0, 1051},
        {EditState::PolygonTool, {p, {100, 150}}, kind::kPolygon, {p, {100, 150}}, 0, 6, 1053},
        {EditState::StarTool, {p, {110, 100}, {100, 60}}, kind::kStar, {p, {110, 100}, {100, 60}}, 0, 6, 1055},
        {EditState::PieTool, {p, {140, 100}, {100, 60}}, kind::kPie, {p, {140, 100}, {100, 60}}, 0, 6, 1057},
        {EditState::ArcTool, {p, {140, 100}, {100, 60}}, kind::kArc, {p, {140, 100}, {100, 60}}, 0, 6, 1065},
        {EditState::SplineTool, {p, {150, 150}, {200, 100}}, kind::kSpline, {p, {150, 150}, {200, 100}}, 0, 0, 1059},
        {EditState::SolidTool, {p, {150, 150}, {200, 100}}, kind::kSpline, {p, {150, 150}, {200, 100}}, 2, 0, 1062},
        {EditState::CurveTool, {p, {150, 150}, {200, 100}}, kind::kCurve, {p, {150, 150}, {200, 100}}, 1, 0, 1068},
        {EditState::OblongTool, {p, {150, 150}, {200, 100}}, kind::kCurve, {p, {150, 150}, {200, 100}}, 2, 0, 1071},
    };
    for (const auto& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(c.tool) << (held ? " held" : " quick"));
            start(c.tool);
            const bool outline = c.kind == kind::kSpline || c.kind == kind::kCurve;
            ToolStep last;
            if (held) {
                const bool done = c.clicks.size() == 2;
                last = stroke(c.clicks[0], c.clicks[1]);
                if (!done)
                    last = clicks(c.clicks, 2, outline);
            } else {
                click(c.clicks[0]);
                last = clicks(c.clicks, 1, outline);
            }
            ASSERT_TRUE(last.create);
            EXPECT_EQ(last.create->kind, c.kind);
            EXPECT_EQ(last.create->points, c.points);
            EXPECT_EQ(last.create->closedness, c.closedness);
            EXPECT_EQ(last.create->sides, c.sides);
            ASSERT_TRUE(last.page);
            EXPECT_EQ(code(*last.page), c.page);
            EXPECT_FALSE(last.pageIfHintOff);     // the tool's own page stays
            EXPECT_TRUE(last.previewChanged && !last.preview);
            EXPECT_EQ(seq.clickCount(), 0);
            EXPECT_EQ(seq.tool(), c.tool);        // ready for the next item
        }
    }
}

TEST_F(ToolSequenceTest, AClickRepeatingThePreviousOneIsIgnored)
{
    const QPoint p(100, 100), q(140, 100);
    const struct
    {
        EditState tool;
        Points clicks;
        std::int32_t clickCountAfter;
        bool creates;
    } cases[] = {
        {EditState::TriangleTool, {p, p}, 1, false},
        {EditState::CircleTool, {p, p}, 1, false},
        {EditState::PolygonTool, {p, p}, 1, false},
        {EditState::StarTool, {p, p}, 1, false},
        {EditState::PieTool, {p, q, q}, 2, false},
        {EditState::EllipseTool, {p, q, p}, 2, false},      // the width point on the centre
        {EditState::EllipseTool, {p, q, q}, 2, false},      // or on the axis end
        {EditState::SplineTool, {p, p}, 1, false},
        // The line and square tools make their degenerate item.
        {EditState::LineTool, {p, p}, 0, true},
        {EditState::SquareTool, {p, p}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        start(c.tool);
        ToolStep last;
        for (const QPoint& at : c.clicks)
            last = click(at);
        EXPECT_EQ(seq.clickCount(), c.clickCountAfter);
        EXPECT_EQ(last.create.has_value(), c.creates);
    }

    // Held without moving: the press is the first point and its release is no second one.
    start(EditState::TriangleTool);
    const ToolStep held = stroke(p, p);
    EXPECT_EQ(seq.clickCount(), 1);
    EXPECT_FALSE(held.create);
}

TEST_F(ToolSequenceTest, ALineWithAPresetDirectionStaysOnIt)
{
    settings.lineDirection = 45;
    start(EditState::LineTool);
    const QPoint origin(100, 100);
    click(origin);
    for (const QPoint pointer : {QPoint(180, 60), QPoint(20, 190), QPoint(100, 0)}) {
        SCOPED_TRACE(pointer.x());
        const ToolStep step = seq.move(pointer, kPlain);
        ASSERT_TRUE(step.preview && step.guide);
        const QPoint end = step.preview->points[1];
        EXPECT_EQ(end.x() - origin.x(), origin.y() - end.y());     // on the 45° diagonal
        EXPECT_EQ(*step.guide, std::pair(end, pointer));
    }
    const ToolStep made = click({180, 60});
    ASSERT_TRUE(made.create);
    EXPECT_EQ(made.create->points, (Points{origin, {140, 60}}));

    // Any direction: no guide, the end is the pointer.
    settings.lineDirection = -1;
    start(EditState::LineTool);
    click(origin);
    const ToolStep anyDirection = seq.move({180, 60}, kPlain);
    EXPECT_FALSE(anyDirection.guide);
    EXPECT_EQ(anyDirection.preview->points, (Points{origin, {180, 60}}));
}

TEST_F(ToolSequenceTest, PreviewsFollowThePointer)
{
    const QPoint a(100, 100), b(200, 100);
    start(EditState::RectangleTool);
    click(a);
    ToolStep step = seq.move({150, 80}, kPlain);
    ASSERT_TRUE(step.preview);
    EXPECT_EQ(step.preview->kind, kind::kLine);        // the first side alone
    EXPECT_EQ(step.preview->points, (Points{a, {150, 80}}));
    seq.move(b, kPlain);
    click(b);
    step = seq.move({500, 130}, kPlain);
    EXPECT_EQ(step.preview->kind, kind::kRectangle);
    EXPECT_EQ(step.preview->points, (Points{a, b, {200, 130}, {100, 130}}));

    start(EditState::StarTool);
    click(a);
    step = seq.move({120, 100}, kPlain);
    EXPECT_EQ(step.preview->points, (Points{a, {120, 100}, {120, 100}}));
    click({120, 100});
    step = seq.move({100, 50}, kPlain);
    EXPECT_EQ(step.preview->points, (Points{a, {120, 100}, {100, 50}}));

    // Text: the box from the click to the pointer.
    start(EditState::TextTool);
    click(a);
    step = seq.move(b, kPlain);
    ASSERT_TRUE(step.textBox);
    EXPECT_EQ(step.textBox->p2, b);
    EXPECT_FALSE(step.preview);
}

TEST_F(ToolSequenceTest, SplineKeys)
{
    const QPoint a(0, 0), b(50, 0), c(50, 50), pointer(80, 90);
    // Two clicks, then Enter or a Shift-click as the third.
    start(EditState::SplineTool);
    click(a);
    click(b);
    seq.move(pointer, kPlain);
    ToolStep step = seq.key(Qt::Key_Return);
    ASSERT_TRUE(step.create);
    EXPECT_EQ(step.create->points, (Points{a, b}));
    EXPECT_EQ(code(*step.page), 1059);

    start(EditState::SplineTool);
    click(a);
    EXPECT_EQ(code(*click(b).page), 1061);     // the turning-point hint
    step = click(c, kShift);
    ASSERT_TRUE(step.create);
    EXPECT_EQ(step.create->points, (Points{a, b, c}));

    // 'C' closes only with three turning points besides the follower.
    start(EditState::SplineTool);
    click(a);
    click(b);
    EXPECT_FALSE(seq.key(Qt::Key_C).consumed);
    EXPECT_EQ(seq.clickCount(), 1);
    click(c);
    EXPECT_FALSE(seq.key(Qt::Key_C, Qt::ControlModifier).consumed);
    step = seq.key(Qt::Key_C);
    ASSERT_TRUE(step.create);
    EXPECT_EQ(step.create->points, (Points{a, b, c}));
    EXPECT_EQ(step.create->closedness, 1);
    // ...and only on an open outline.
    settings.polyshape = 1;
    start(EditState::SplineTool);
    for (const QPoint& at : {a, b, c})
        click(at);
    EXPECT_FALSE(seq.key(Qt::Key_C).create);

    // Backspace: the last turning point becomes the follower, at the pointer.
    settings.polyshape = 0;
    start(EditState::SplineTool);
    click(a);
    click(b);
    seq.move(pointer, kPlain);
    step = seq.key(Qt::Key_Backspace);
    ASSERT_TRUE(step.preview);
    EXPECT_EQ(step.preview->points, (Points{a, pointer}));
    // Below two points the sequence is given up and the tool's page comes back.
    step = seq.key(Qt::Key_Backspace);
    EXPECT_FALSE(step.create);
    EXPECT_EQ(seq.clickCount(), 0);
    EXPECT_EQ(code(*step.page), 109);
    // Enter with the first point alone gives up the same way; the solid's page is its own.
    start(EditState::SolidTool);
    click(a);
    step = seq.key(Qt::Key_Enter);
    EXPECT_FALSE(step.create);
    EXPECT_EQ(code(*step.page), 110);
}

TEST_F(ToolSequenceTest, EscDropsTheSequenceAndTheRestOfThePress)
{
    start(EditState::CurveTool);
    click({0, 0});
    click({50, 0});
    seq.press({60, 60}, kPlain);
    ToolStep step = seq.key(Qt::Key_Escape);
    EXPECT_TRUE(step.consumed && step.previewChanged && step.repaint);
    EXPECT_EQ(code(*step.page), 111);
    EXPECT_EQ(seq.clickCount(), 0);
    EXPECT_TRUE(seq.ignoringPress());
    EXPECT_FALSE(seq.move({70, 70}, kPlain).consumed);
    EXPECT_FALSE(seq.release({70, 70}, kPlain).consumed);
    EXPECT_EQ(seq.clickCount(), 0);
    click({10, 10});                               // the next press counts again
    EXPECT_EQ(seq.clickCount(), 1);

    // Esc before the hold timer: the release makes no click.
    start(EditState::CircleTool);
    seq.press({5, 5}, kPlain);
    EXPECT_TRUE(seq.key(Qt::Key_Escape).consumed);
    EXPECT_FALSE(seq.holdElapsed().consumed);
    seq.release({5, 5}, kPlain);
    EXPECT_EQ(seq.clickCount(), 0);
    // No sequence, no press: Esc is someone else's.
    EXPECT_FALSE(seq.key(Qt::Key_Escape).consumed);
}

TEST_F(ToolSequenceTest, PressesWithinASequenceKeepTheFirstPress)
{
    start(EditState::SplineTool);
    click({0, 0});
    // A second press held does not restart anything, and its release is the next point.
    seq.press({40, 40}, kPlain);
    EXPECT_FALSE(seq.holdElapsed().consumed);
    seq.release({40, 40}, kPlain);
    EXPECT_EQ(seq.key(Qt::Key_Return).create->points, (Points{{0, 0}, {40, 40}}));

    // Handles come off on such presses, except in the solid tool.
    click({0, 0});
    EXPECT_TRUE(seq.press({9, 9}, kPlain).eraseHandles);
    start(EditState::SolidTool);
    click({0, 0});
    EXPECT_FALSE(seq.press({9, 9}, kPlain).eraseHandles);
}

TEST_F(ToolSequenceTest, TextStartsByBoxOrByTyping)
{
    const QPoint a(100, 100), b(200, 80);
    start(EditState::TextTool);
    ToolStep step = click(a);
    EXPECT_EQ(code(*step.page), 1035);
    EXPECT_EQ(code(*step.pageIfHintOff), 302);
    EXPECT_FALSE(seq.characterTyped(QChar(1)).consumed);    // Ctrl-A is no text
    step = seq.characterTyped(QChar(u'H'));
    ASSERT_TRUE(step.createText);
    EXPECT_EQ(step.createText->p1, a);
    EXPECT_EQ(step.createText->p2, a);
    EXPECT_FALSE(step.createText->byBox);
    EXPECT_TRUE(seq.typing());
    step = seq.characterTyped(QChar(u'\r'));
    EXPECT_TRUE(step.consumed && !step.createText);         // goes in at the caret

    // The next press ends that text; a held stroke makes a box.
    step = seq.press(a, kPlain);
    EXPECT_TRUE(step.clearSelection && step.repaint);
    EXPECT_FALSE(seq.typing());
    EXPECT_EQ(code(*seq.holdElapsed().page), 1035);
    seq.move(b, kPlain);
    step = seq.release(b, kPlain);
    ASSERT_TRUE(step.createText);
    EXPECT_EQ(step.createText->p2, b);
    EXPECT_TRUE(step.createText->byBox);
    EXPECT_TRUE(seq.typing());
}

TEST_F(ToolSequenceTest, AppendingToAnOpenOutline)
{
    const Points vertices{{0, 0}, {50, 0}};
    ToolStep step = seq.startAppending(EditState::AddingCurvePoints, vertices, {60, 60}, settings);
    EXPECT_EQ(seq.tool(), EditState::AddingCurvePoints);
    ASSERT_TRUE(step.preview);
    EXPECT_EQ(step.preview->points, (Points{{0, 0}, {50, 0}, {60, 60}}));
    EXPECT_EQ(step.preview->closedness, 0);
    EXPECT_EQ(code(*step.page), 1075);
    EXPECT_EQ(code(*step.pageIfHintOff), 298);

    click({60, 60});
    step = click({90, 30}, kShift);
    EXPECT_FALSE(step.create);
    ASSERT_TRUE(step.finishAppending);
    EXPECT_EQ(step.finishAppending->kind, kind::kCurve);
    EXPECT_EQ(step.finishAppending->points, (Points{{0, 0}, {50, 0}, {60, 60}, {90, 30}}));
    EXPECT_EQ(*step.page, PageCode::SelectedCurve);
    EXPECT_EQ(seq.tool(), EditState::Pointer);

    // Giving up, by Esc or by removing too many points, brings the outline back as it was.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Backspace)}) {
        SCOPED_TRACE(key);
        seq.startAppending(EditState::AddingSplinePoints, vertices, {60, 60}, settings);
        step = seq.key(key);
        if (key == Qt::Key_Backspace)
            step = seq.key(key);
        EXPECT_TRUE(step.appendingCancelled);
        EXPECT_FALSE(step.create || step.finishAppending);
        EXPECT_EQ(*step.page, PageCode::Pointer);
        EXPECT_EQ(seq.tool(), EditState::Pointer);
    }

    // Too short an outline, or a state that is no appending, starts nothing.
    EXPECT_FALSE(seq.startAppending(EditState::AddingSplinePoints, {{0, 0}}, {1, 1}, settings).consumed);
    EXPECT_FALSE(seq.startAppending(EditState::SplineTool, vertices, {1, 1}, settings).consumed);
}

TEST(ToolChoiceTest, PagesChooseTools)
{
    const struct
    {
        std::int32_t page;
        std::optional<EditState> state;
        bool restart;
    } cases[] = {
        {20, EditState::Pointer, true},
        {34, std::nullopt, false},
        {98, EditState::LineTool, true},
        {109, EditState::SplineTool, true},
        {106, EditState::Pointer, true},       // no tool of its own
        {202, EditState::Pointer, true},
        {297, std::nullopt, false},            // appending keeps going under its own page
        {300, EditState::TextTool, false},
        {302, EditState::TextTool, false},     // shown while the text is typed: it must go on
        {1044, EditState::Pointer, true},
        // The hints shown after a creation or a turning point leave the tool in use.
        {1045, std::nullopt, false},
        {1061, std::nullopt, false},
        {1074, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ToolChoice choice = toolChoice(c.page);
        EXPECT_EQ(choice.state, c.state);
        EXPECT_EQ(choice.restart, c.restart);
    }
    EXPECT_TRUE(toolChoice(34).clearSelection);

    ToolSettings s;
    s.polystate = 1;
    applyToolChoice(109, s);
    EXPECT_EQ(s.polyshape, 1);
    applyToolChoice(110, s);
    EXPECT_EQ(s.polyshape, 2);
}

} // namespace
} // namespace quillmark::testing
