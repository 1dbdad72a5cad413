// The design editor driven as the document window drives it: pointer presses, moves and releases
// in canvas pixels, and what it answers (selection, handles on the canvas, cursor, page).
#include "EditingFixtures.h"

#include "document/Clipboard.h"
#include "document/History.h"
#include "editing/DesignEditor.h"
#include "editing/Handles.h"
#include "editing/Selection.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <iterator>
#include <tuple>

namespace quillmark::editing {
namespace {

using document::itemRec_t;
namespace kind = document::kind;
using quillmark::testing::kScreen96;

constexpr QRgb kHandleYellow = 0xFFFF00;

// An outlined rectangle whose reference positions are its vertices, as a saved one has them.
itemRec_t* addRect(document::itemList_t& design, int left, int top, int right, int bottom, std::int32_t stack)
{
    return quillmark::testing::addPoints(design, kind::kRectangle,
                                         {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, stack);
}

class DesignEditorTest : public ::testing::Test
{
protected:
    DesignEditor editor{kScreen96};
    document::itemList_t& design = editor.design();

    void SetUp() override
    {
        quillmark::testing::loadTestFont();
        quillmark::testing::buildPixelDesign(design, 600, 500);
    }

    // Shows the design as an opened one: outside the history, painted, nothing selected.
    void open()
    {
        document::clearHistory(design);
        editor.designChanged();
        editor.pipeline().layOut(QSize(800, 700));
        editor.pipeline().fullRepaint(false);
    }

    const QImage& canvas() { return editor.view().bitmap(); }

    EditOutcome click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        EditOutcome out = editor.press({at, Qt::LeftButton, modifiers});
        out |= editor.release({at, Qt::LeftButton, modifiers});
        return out;
    }

    EditOutcome drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        EditOutcome out = editor.press({from, Qt::LeftButton, modifiers});
        out |= editor.move({(from + to) / 2, Qt::NoButton, modifiers});
        out |= editor.move({to, Qt::NoButton, modifiers});
        out |= editor.release({to, Qt::LeftButton, modifiers});
        return out;
    }

    // Every handle of the item's layout shows yellow inside its square on the canvas.
    void expectHandlesDrawn(const itemRec_t& item, bool drawn)
    {
        const bool sole = selectedCount(design) == 1;
        for (const HandleMark& mark : handleLayout(item, editor.pipeline().mapping(), sole)) {
            if (mark.glyph != HandleGlyph::Square)
                continue;
            SCOPED_TRACE(code(mark.role));
            const QPoint inside = mark.at + QPoint(1, 1);
            EXPECT_EQ(canvas().pixel(inside) & 0xFFFFFF, drawn ? kHandleYellow : canvas().pixel(inside) & 0xFFFFFF);
            if (!drawn)
                EXPECT_NE(canvas().pixel(inside) & 0xFFFFFF, kHandleYellow);
        }
    }

    void TearDown() override
    {
        if (HasFailure() && !canvas().isNull())
            canvas().save(QStringLiteral("%1.png").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

TEST_F(DesignEditorTest, AClickOnAnEdgeSelectsTheItemShowsItsHandlesAndPage)
{
    const struct
    {
        const char* name;
        std::function<itemRec_t*(document::itemList_t&)> make;
        QPoint edge;
        PageCode page;
    } cases[] = {
        {"line", [](auto& d) { return quillmark::testing::addLine(d, 100, 100, 300, 100, 1); }, {200, 101}, PageCode::SelectedLine},
        {"triangle",
         [](auto& d) { return quillmark::testing::addPoints(d, kind::kTriangle, {{100, 300}, {300, 300}, {200, 150}}, 1); },
         {200, 300}, PageCode::SelectedTriangle},
        {"rectangle", [](auto& d) { return addRect(d, 100, 100, 300, 250, 1); }, {100, 180}, PageCode::SelectedRectangle},
        {"round clip", [](auto& d) { return quillmark::testing::addClip(d, 200, 200, 260, 200, 1, 2); }, {260, 200}, PageCode::SelectedClip},
        {"text", [](auto& d) { return quillmark::testing::addText(d, 100, 200, 300, 200, 1); }, {200, 199}, PageCode::SelectedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        c.make(design);
        open();
        itemRec_t* item = nullptr;
        for (itemRec_t& r : design)
            if (kind::isItem(r.item.kind))
                item = &r;
        ASSERT_NE(item, nullptr);
        const QImage clean = canvas().copy();

        const EditOutcome out = click(c.edge);
        EXPECT_TRUE(isSelectedItem(*item));
        ASSERT_TRUE(out.page.has_value());
        EXPECT_EQ(*out.page, c.page);
        EXPECT_TRUE(out.commandsChanged);
        expectHandlesDrawn(*item, true);
        EXPECT_NE(canvas(), clean);

        // A click on nothing clears the selection, takes the handles away and shows the pointer page.
        const EditOutcome away = click({590, 490});
        EXPECT_FALSE(isSelectedItem(*item));
        EXPECT_EQ(away.page, PageCode::Pointer);
        expectHandlesDrawn(*item, false);
        EXPECT_EQ(canvas(), clean) << "every mark came off, the text box included";
    }
}

TEST_F(DesignEditorTest, ShiftClickAddsAndRemovesAndHoverShowsTheHandleCursor)
{
    itemRec_t* a = addRect(design, 50, 50, 150, 150, 1);
    itemRec_t* b = addRect(design, 250, 50, 350, 150, 2);
    open();
    click({50, 100});
    EXPECT_EQ(click({250, 100}, Qt::ShiftModifier).page, PageCode::SelectedRectangle);
    EXPECT_TRUE(isSelectedItem(*a) && isSelectedItem(*b));
    expectHandlesDrawn(*a, true);
    expectHandlesDrawn(*b, true);

    // Over a vertex handle the pointer shows it can be dragged; away from handles the arrow.
    EXPECT_EQ(editor.move({{250, 50}, Qt::NoButton, {}}).cursor, CursorShape::SizeAll);
    EXPECT_EQ(editor.move({{200, 300}, Qt::NoButton, {}}).cursor, CursorShape::Arrow);

    // Points on the edges away from the handles (a press on a handle would grab it).
    EXPECT_EQ(click({50, 120}, Qt::ShiftModifier).page, PageCode::SelectedRectangle);
    EXPECT_FALSE(isSelectedItem(*a));
    EXPECT_EQ(click({250, 120}, Qt::ShiftModifier).page, PageCode::Pointer);
    EXPECT_FALSE(isSelectedItem(*b));
}

TEST_F(DesignEditorTest, CtrlDragSelectsWhatLiesInsideAndShiftCtrlWhatItCrosses)
{
    itemRec_t* inside = addRect(design, 50, 50, 100, 100, 1);
    itemRec_t* across = quillmark::testing::addLine(design, 150, 75, 400, 75, 2);
    open();

    // Dragged from the bottom right to the top left: the same area as the other way round.
    const EditOutcome out = drag({200, 200}, {20, 20}, Qt::ControlModifier);
    EXPECT_TRUE(isSelectedItem(*inside));
    EXPECT_FALSE(isSelectedItem(*across));
    EXPECT_EQ(out.page, PageCode::SelectedRectangle);
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    expectHandlesDrawn(*inside, true);

    drag({20, 20}, {200, 200}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(isSelectedItem(*inside));
    EXPECT_TRUE(isSelectedItem(*across));
    EXPECT_EQ(selectionSummary(design), PageCode::Mixed);

    // Esc ends the area where it is; the rest of that press is ignored.
    editor.press({{20, 20}, Qt::LeftButton, Qt::ControlModifier});
    editor.move({{120, 120}, Qt::NoButton, Qt::ControlModifier});
    EXPECT_EQ(editor.key(Qt::Key_Escape, {}).page, PageCode::SelectedRectangle);
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    editor.move({{400, 400}, Qt::NoButton, Qt::ControlModifier});
    EXPECT_FALSE(editor.release({{400, 400}, Qt::LeftButton, Qt::ControlModifier}).page.has_value());
    EXPECT_TRUE(isSelectedItem(*inside));
    EXPECT_FALSE(isSelectedItem(*across));

    // Without Shift the area starts from nothing.
    drag({390, 60}, {410, 90}, Qt::ControlModifier);
    EXPECT_FALSE(isSelectedItem(*inside));
    EXPECT_FALSE(isSelectedItem(*across));
}

TEST_F(DesignEditorTest, MovingTheSelectionIsOneStepThatUndoAndRedoSwitch)
{
    addRect(design, 100, 100, 200, 200, 1);
    quillmark::testing::addLine(design, 300, 150, 400, 150, 2);
    open();
    EXPECT_FALSE(editor.commands().canUndo);
    EXPECT_FALSE(editor.commands().canRedo);
    const QImage before = canvas().copy();
    click({100, 130});
    click({350, 151}, Qt::ShiftModifier);

    // Items of different kinds move together whichever handle is grabbed: here a box corner.
    // The pointer goes far away first: the sketches on the way leave nothing behind.
    editor.press({{100, 100}, Qt::LeftButton, {}});
    editor.move({{350, 420}, Qt::NoButton, {}});
    editor.move({{130, 150}, Qt::NoButton, {}});
    const EditOutcome moved = editor.release({{120, 140}, Qt::LeftButton, {}});
    EXPECT_TRUE(moved.commandsChanged);
    const QImage afterMove = canvas().copy();
    editor.pipeline().fullRepaint(false);
    EXPECT_EQ(afterMove, canvas());
    const auto liveBoxes = [&] {
        std::vector<std::int32_t> left;
        for (const itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind))
                left.push_back(r.item.minX);
        return left;
    };
    EXPECT_EQ(liveBoxes(), (std::vector<std::int32_t>{120, 320}));
    EXPECT_TRUE(editor.hasSelection());
    EXPECT_TRUE(editor.commands().canUndo);

    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveBoxes(), (std::vector<std::int32_t>{100, 300}));
    EXPECT_FALSE(editor.hasSelection());
    EXPECT_TRUE(design.modified());
    EXPECT_FALSE(editor.commands().canUndo);
    EXPECT_TRUE(editor.commands().canRedo);
    editor.pipeline().fullRepaint(false);
    EXPECT_EQ(canvas(), before.copy()) << "the canvas after undo is the one before the move";

    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(liveBoxes(), (std::vector<std::int32_t>{120, 320}));
    EXPECT_FALSE(editor.redo());

    editor.clearHistory();
    EXPECT_FALSE(editor.commands().canUndo);
    EXPECT_FALSE(editor.commands().canRedo);
}

TEST_F(DesignEditorTest, AMovedItemsHandlesGoWithIt)
{
    itemRec_t* box = addRect(design, 100, 100, 200, 200, 1);
    open();
    click({100, 130});
    ASSERT_TRUE(isSelectedItem(*box));
    drag({150, 150}, {180, 190});                             // by its centre point
    editor.postPaint();
    const itemRec_t* moved = design.firstSelected();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->item.minX, 130);
    expectHandlesDrawn(*moved, true);
    EXPECT_EQ(editor.move({{180, 190}, Qt::NoButton, {}}).cursor, CursorShape::SizeAll);
    EXPECT_EQ(editor.move({{150, 150}, Qt::NoButton, {}}).cursor, CursorShape::Arrow);
}

TEST_F(DesignEditorTest, WithSnapOnAHandleBetweenGridlinesIsGrabbedAndDroppedOnAGridline)
{
    // Gridlines every 100 units, both snaps on. The handles lie between gridlines: the press
    // finds them under the pointer as it is, and the drag takes the handle onto the gridline
    // crossing the pointer snaps to.
    itemRec_t* header = design.header();
    header->header.gridFlags[2] = header->header.gridFlags[5] = 1;
    const struct
    {
        const char* name;
        std::function<itemRec_t*(document::itemList_t&)> make;
        QPoint edge;          // where a click selects it
        QPoint handle;
        QPoint droppedAt;     // near (300, 300)
        EditState state;
        std::function<QPoint(const itemRec_t&)> dragged;
    } cases[] = {
        {"rectangle by its centre", [](auto& d) { return addRect(d, 130, 140, 230, 240, 1); }, {130, 200}, {180, 190},
         {312, 289}, EditState::DraggingShape,
         [](const itemRec_t& r) { return QPoint((r.item.minX + r.item.maxX) / 2, (r.item.minY + r.item.maxY) / 2); }},
        {"line by its end", [](auto& d) { return quillmark::testing::addLine(d, 130, 140, 330, 140, 1); }, {230, 141},
         {130, 140}, {291, 309}, EditState::DraggingLine,
         [](const itemRec_t& r) { return QPoint(r.item.x1, r.item.y1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        design.header()->header.gridFlags[2] = design.header()->header.gridFlags[5] = 1;
        itemRec_t* item = c.make(design);
        open();
        click(c.edge);
        ASSERT_TRUE(isSelectedItem(*item));
        const QPoint press = c.handle + QPoint(2, -3);
        EXPECT_EQ(editor.move({press, Qt::NoButton, {}}).cursor, CursorShape::SizeAll);
        editor.press({press, Qt::LeftButton, {}});
        EXPECT_EQ(editor.editState(), c.state);
        editor.move({c.droppedAt, Qt::LeftButton, {}});
        editor.release({c.droppedAt, Qt::LeftButton, {}});
        EXPECT_EQ(editor.editState(), EditState::Pointer);
        const itemRec_t* moved = design.firstSelected();
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(c.dragged(*moved), QPoint(300, 300));
    }
}

// --- creation tools, drags and point edits through the editor ---------------------------------

class EditorToolsTest : public DesignEditorTest
{
protected:
    ToolSettings settings;

    void SetUp() override
    {
        DesignEditorTest::SetUp();
        settings.lineColor = 0x0000FF;
        settings.lineWidth = 0.5;
        settings.polycolor = 0xFF0000;
        settings.polysides = 6;
        settings.tsize = 20;
        editor.setToolSettingsSource([this] { return settings; });
        open();
    }

    std::vector<itemRec_t*> liveItems()
    {
        std::vector<itemRec_t*> items;
        for (itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind))
                items.push_back(&r);
        return items;
    }

    EditOutcome clicks(std::initializer_list<QPoint> points, Qt::KeyboardModifiers lastModifiers = {})
    {
        EditOutcome out;
        std::size_t i = 0;
        for (const QPoint& p : points) {
            const Qt::KeyboardModifiers m = ++i == points.size() ? lastModifiers : Qt::KeyboardModifiers{};
            out |= editor.move({p, Qt::NoButton, m});
            out |= click(p, m);
        }
        return out;
    }

    EditOutcome type(const QString& text)
    {
        EditOutcome out;
        for (const QChar ch : text)
            out |= editor.key(ch == u'\r' ? int(Qt::Key_Return) : int(ch.toUpper().unicode()), {}, QString(ch));
        return out;
    }

    std::vector<QPoint> vertices(const itemRec_t& r)
    {
        std::vector<QPoint> points;
        for (const document::pointRec_t& p : r.points)
            points.emplace_back(p.x, p.y);
        return points;
    }
};

TEST_F(EditorToolsTest, EachCreationIsOneStepWithTheToolSettingsAndNothingSelected)
{
    const struct
    {
        PageCode tool;
        std::vector<QPoint> clicks;
        std::int32_t kind;
        std::int32_t colour;
        std::optional<PageCode> page;
    } cases[] = {
        {PageCode::LineTool, {{100, 100}, {300, 100}}, kind::kLine, 0x0000FF, static_cast<PageCode>(1024)},
        {PageCode::RectangleTool, {{100, 100}, {200, 100}, {180, 400}}, kind::kRectangle, 0xFF0000, static_cast<PageCode>(1047)},
        {PageCode::CircleTool, {{300, 300}, {350, 300}}, kind::kCircle, 0xFF0000, static_cast<PageCode>(1049)},
        {PageCode::StarTool, {{300, 300}, {320, 300}, {360, 300}}, kind::kStar, 0xFF0000, static_cast<PageCode>(1055)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(code(c.tool));
        const std::size_t before = liveItems().size();
        editor.selectTool(code(c.tool));
        EditOutcome out;
        for (const QPoint& p : c.clicks) {
            editor.move({p, Qt::NoButton, {}});
            out = click(p);
        }
        const std::vector<itemRec_t*> items = liveItems();
        ASSERT_EQ(items.size(), before + 1);
        const itemRec_t& made = *items.back();
        EXPECT_EQ(made.item.kind, c.kind);
        EXPECT_EQ(made.item.lineColor, c.colour);
        EXPECT_EQ(made.item.stackOrder, std::int32_t(before + 1));
        EXPECT_FALSE(editor.hasSelection());
        EXPECT_EQ(out.page, c.page);
        if (c.kind == kind::kRectangle) {
            // Only the distance from the first side counts, however far the third click is.
            EXPECT_EQ(vertices(made), (std::vector<QPoint>{{100, 100}, {200, 100}, {200, 400}, {100, 400}}));
        }
        EXPECT_EQ(editor.editState(), static_cast<EditState>(code(c.tool) == 98 ? 1 : code(c.tool)));
    }
    // The canvas shows exactly what a repaint of the design shows: no preview is left behind.
    const QImage drawn = canvas().copy();
    editor.pipeline().fullRepaint(false);
    EXPECT_EQ(drawn, canvas());

    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveItems().size(), 3u) << "undo takes back the star alone";
}

TEST_F(EditorToolsTest, AHeldPressGivesTheFirstPointSoOneStrokeMakesACircle)
{
    editor.selectTool(code(PageCode::CircleTool));
    const EditOutcome pressed = editor.press({{200, 200}, Qt::LeftButton, {}});
    EXPECT_TRUE(pressed.holdTimer);
    editor.holdElapsed();
    editor.move({{230, 200}, Qt::LeftButton, {}});
    editor.move({{260, 200}, Qt::LeftButton, {}});
    editor.release({{260, 200}, Qt::LeftButton, {}});
    const std::vector<itemRec_t*> items = liveItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(vertices(*items[0]).at(0), QPoint(200, 200));
    EXPECT_EQ(vertices(*items[0]).at(1), QPoint(260, 200));
}

TEST_F(EditorToolsTest, EnterEndsASplineAtTheLastClickShiftClickAtThisOne)
{
    editor.selectTool(code(PageCode::SplineTool));
    clicks({{100, 100}, {200, 150}, {300, 100}});
    editor.move({{350, 200}, Qt::NoButton, {}});
    editor.key(Qt::Key_Return, {}, QStringLiteral("\r"));
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(vertices(*liveItems()[0]), (std::vector<QPoint>{{100, 100}, {200, 150}, {300, 100}}));

    clicks({{100, 300}, {200, 350}, {300, 300}}, Qt::ShiftModifier);
    ASSERT_EQ(liveItems().size(), 2u);
    EXPECT_EQ(vertices(*liveItems()[1]), (std::vector<QPoint>{{100, 300}, {200, 350}, {300, 300}}));
}

TEST_F(EditorToolsTest, TypingMakesASelectedTextWhoseLinesUndoTakesBackAtOnce)
{
    editor.selectTool(code(PageCode::TextTool));
    click({100, 200});
    const EditOutcome typed = type(QStringLiteral("Hi\rYo"));
    EXPECT_EQ(typed.caretBlinking, true);
    ASSERT_EQ(liveItems().size(), 1u);
    itemRec_t* text = liveItems()[0];
    EXPECT_EQ(document::getText(text), std::u16string(u"Hi\u07ECYo"));
    EXPECT_EQ(text->item.fontSize, 20);
    EXPECT_TRUE(isSelectedItem(*text));
    EXPECT_EQ(editor.typingTarget(), text);
    // Another tool ends the typing; the text stays as typed.
    EXPECT_EQ(editor.selectTool(code(PageCode::Pointer)).caretBlinking, false);
    EXPECT_EQ(editor.typingTarget(), nullptr);
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(liveItems().empty());
}

TEST_F(EditorToolsTest, ADoubleClickEditsASelectedTextAsOneStep)
{
    itemRec_t* text = quillmark::testing::addText(design, 100, 200, 300, 200, 1);
    document::setText(text, u"ab");
    open();
    click({200, 199});
    ASSERT_TRUE(isSelectedItem(*text));
    editor.press({{200, 199}, Qt::LeftButton, {}, true});
    editor.release({{200, 199}, Qt::LeftButton, {}});
    ASSERT_EQ(editor.editState(), EditState::EditingText);
    type(QStringLiteral("c"));
    editor.key(Qt::Key_Home, {});
    type(QStringLiteral("X"));
    EXPECT_EQ(document::getText(editor.typingTarget()), std::u16string(u"Xabc"));
    // A click far outside the box ends the editing.
    click({500, 450});
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    ASSERT_TRUE(editor.undo());
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(document::getText(liveItems()[0]), std::u16string(u"ab"));
}

TEST_F(EditorToolsTest, DraggingAHandleIsOneStepAndEscTakesALineDragBack)
{
    itemRec_t* line = quillmark::testing::addLine(design, 100, 100, 300, 100, 1);
    open();
    click({200, 101});
    ASSERT_TRUE(isSelectedItem(*line));
    // The end point, dragged down: the line follows it.
    drag({300, 100}, {300, 160});
    itemRec_t* now = liveItems().at(0);
    EXPECT_EQ(QPoint(now->item.x2, now->item.y2), QPoint(300, 160));
    EXPECT_EQ(QPoint(now->item.x1, now->item.y1), QPoint(100, 100));
    const QImage dragged = canvas().copy();
    editor.pipeline().fullRepaint(false);
    EXPECT_EQ(dragged, canvas());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveItems().at(0)->item.y2, 100);

    // Esc in the middle of a drag: the line is as it was and there is nothing to redo.
    click({200, 101});
    editor.press({{300, 100}, Qt::LeftButton, {}});
    editor.move({{300, 200}, Qt::LeftButton, {}});
    ASSERT_EQ(editor.editState(), EditState::DraggingLine);
    editor.key(Qt::Key_Escape, {});
    editor.release({{300, 200}, Qt::LeftButton, {}});
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    EXPECT_EQ(liveItems().at(0)->item.y2, 100);
    EXPECT_FALSE(editor.commands().canRedo);
    EXPECT_EQ(liveItems().size(), 1u);
}

TEST_F(EditorToolsTest, DeleteErasesAndUndoBringsItBack)
{
    addRect(design, 100, 100, 200, 200, 1);
    open();
    click({100, 150});
    const EditOutcome erased = editor.key(Qt::Key_Delete, {});
    EXPECT_TRUE(liveItems().empty());
    EXPECT_EQ(erased.page, static_cast<PageCode>(1038));
    EXPECT_EQ(erased.pageIfHintOff, PageCode::Pointer);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveItems().size(), 1u);
}

TEST_F(EditorToolsTest, PointEditsOfASplineFromTheKeyboard)
{
    itemRec_t* spline = quillmark::testing::addPoints(design, kind::kSpline, {{100, 100}, {200, 200}, {300, 100}}, 1);
    spline->item.shapeState = 0;
    open();
    click({150, 150});
    ASSERT_TRUE(isSelectedItem(*spline));

    // Ctrl-I with the pointer on the first edge: a point there, one step.
    editor.move({{150, 152}, Qt::NoButton, {}});
    editor.key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(liveItems()[0]->points.size(), 4u);

    // Ctrl-D over the new point's handle removes it again.
    const QPoint added = vertices(*liveItems()[0]).at(1);
    editor.redrawHandles();
    editor.move({added, Qt::NoButton, {}});
    editor.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(vertices(*liveItems()[0]), (std::vector<QPoint>{{100, 100}, {200, 200}, {300, 100}}));

    // Ctrl-A: the outline goes on from its end; Shift-click ends it, one step.
    editor.move({{350, 150}, Qt::NoButton, {}});
    editor.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor.editState(), EditState::AddingSplinePoints);
    clicks({{400, 200}, {450, 100}}, Qt::ShiftModifier);
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(vertices(*liveItems()[0]),
              (std::vector<QPoint>{{100, 100}, {200, 200}, {300, 100}, {400, 200}, {450, 100}}));
    EXPECT_EQ(liveItems()[0]->item.extending, 0);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveItems()[0]->points.size(), 3u);
}

TEST_F(EditorToolsTest, APasteHangsOnThePointerUntilAClickAndIsOneStep)
{
    addRect(design, 100, 100, 200, 200, 1);
    open();
    click({100, 150});
    document::Clipboard clipboard;
    editor.copySelection(clipboard);
    ASSERT_TRUE(clipboard.canPaste());
    editor.paste(clipboard);
    EXPECT_EQ(editor.editState(), EditState::PlacingPaste);
    ASSERT_EQ(liveItems().size(), 2u);
    // The pasted copy's middle follows the pointer, the button up, until the click.
    editor.move({{400, 300}, Qt::NoButton, {}});
    editor.move({{420, 320}, Qt::NoButton, {}});
    click({420, 320});
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    const itemRec_t* pasted = liveItems().back();
    EXPECT_EQ(QPoint(pasted->item.minX, pasted->item.minY), QPoint(370, 270));
    const QImage placed = canvas().copy();
    editor.pipeline().fullRepaint(false);
    EXPECT_EQ(placed, canvas());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(liveItems().size(), 1u) << "the paste and its placing are one step";
}

TEST_F(EditorToolsTest, AGroupMovesByItsPivotAndSplitsAgain)
{
    addRect(design, 100, 100, 200, 200, 1);
    addRect(design, 300, 100, 400, 200, 2);
    open();
    click({100, 150});
    click({400, 150}, Qt::ShiftModifier);
    editor.joinSelection();
    ASSERT_TRUE(editor.commands().groupedSelected);
    editor.redrawHandles();
    const itemRec_t* group = nullptr;
    for (const itemRec_t& r : design)
        if (r.isLive() && r.item.kind == kind::kGroup)
            group = &r;
    ASSERT_NE(group, nullptr);
    // Dragging the pivot moves both.
    const QPoint pivot(group->item.x1, group->item.y1);
    drag(pivot, pivot + QPoint(30, 40));
    std::vector<std::int32_t> left;
    for (itemRec_t* r : liveItems())
        left.push_back(r->item.minX);
    EXPECT_EQ(left, (std::vector<std::int32_t>{130, 330}));
    ASSERT_TRUE(editor.undo());
    left.clear();
    for (itemRec_t* r : liveItems())
        left.push_back(r->item.minX);
    EXPECT_EQ(left, (std::vector<std::int32_t>{100, 300}));
    click({100, 150});
    EXPECT_EQ(selectedCount(design), 3) << "a click on a member selects its group";
    editor.splitSelection();
    EXPECT_FALSE(editor.commands().groupedSelected);
    click({100, 150});
    EXPECT_EQ(selectedCount(design), 1);
}

// --- commands that meet a gesture under way ---------------------------------------------------

// What a design shows: kind, box and text of each live item, in list order.
using LiveState = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::u16string>>;

LiveState liveState(const document::itemList_t& design)
{
    LiveState state;
    for (const itemRec_t& r : design)
        if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind))
            state.emplace_back(r.item.kind, r.item.minX, r.item.minY, r.item.maxX, r.item.maxY,
                               r.item.kind == kind::kText ? document::getText(&r) : std::u16string());
    return state;
}

TEST_F(EditorToolsTest, EraseDeleteAndCutEndTheGestureUnderWayFirst)
{
    // The command takes the selected item away in the middle of a gesture. What the gesture
    // does next (keys, moves, the release, the placing press) must not reach the item taken
    // away, and one Undo gives back the design exactly as it was when the command came.
    enum class Gesture { TypingNewText, EditingText, Dragging, PlacingPaste };
    enum class Command { Erase, DeleteKey };   // Erase: the erase button and Edit > Cut
    const struct
    {
        const char* name;
        Gesture gesture;
        Command command;
    } cases[] = {
        // While a text is typed, Delete removes the character at the caret instead.
        {"typing a new text, Cut", Gesture::TypingNewText, Command::Erase},
        {"editing a text, Cut", Gesture::EditingText, Command::Erase},
        {"dragging, Cut", Gesture::Dragging, Command::Erase},
        {"dragging, Delete", Gesture::Dragging, Command::DeleteKey},
        {"pasted items on the pointer, Cut", Gesture::PlacingPaste, Command::Erase},
        {"pasted items on the pointer, Delete", Gesture::PlacingPaste, Command::DeleteKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        addRect(design, 100, 100, 200, 200, 1);
        itemRec_t* text = quillmark::testing::addText(design, 300, 300, 400, 300, 2);
        document::setText(text, u"ab");
        open();
        editor.selectTool(code(PageCode::Pointer));
        document::Clipboard clipboard;
        switch (c.gesture) {
        case Gesture::TypingNewText:
            editor.selectTool(code(PageCode::TextTool));
            click({100, 400});
            type(QStringLiteral("xy"));
            break;
        case Gesture::EditingText:
            click({350, 299});
            editor.press({{350, 299}, Qt::LeftButton, {}, true});
            editor.release({{350, 299}, Qt::LeftButton, {}});
            ASSERT_EQ(editor.editState(), EditState::EditingText);
            type(QStringLiteral("c"));
            break;
        case Gesture::Dragging:
            click({100, 150});
            editor.press({{150, 150}, Qt::LeftButton, {}});
            editor.move({{180, 190}, Qt::LeftButton, {}});
            break;
        case Gesture::PlacingPaste:
            click({100, 150});
            editor.copySelection(clipboard);
            editor.paste(clipboard);
            editor.move({{400, 150}, Qt::NoButton, {}});
            break;
        }
        const LiveState atCommand = liveState(design);
        const EditOutcome out = c.command == Command::Erase ? editor.eraseSelection() : editor.key(Qt::Key_Delete, {});
        EXPECT_EQ(out.page, static_cast<PageCode>(1038));
        EXPECT_EQ(liveState(design).size(), atCommand.size() - 1);
        EXPECT_EQ(editor.typingTarget(), nullptr);

        // The gesture goes on as the user's hands do.
        type(QStringLiteral("zz"));
        editor.move({{450, 420}, Qt::LeftButton, {}});
        editor.release({{450, 420}, Qt::LeftButton, {}});
        if (c.gesture == Gesture::PlacingPaste)
            click({450, 420});
        EXPECT_EQ(liveState(design).size(), atCommand.size() - 1);
        EXPECT_FALSE(editor.hasSelection());
        EXPECT_FALSE(isDragState(editor.editState()) || editor.editState() == EditState::PlacingPaste);
        const QImage shown = canvas().copy();
        editor.pipeline().fullRepaint(false);
        EXPECT_EQ(shown, canvas()) << "nothing of the gesture is left on the canvas";

        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(liveState(design), atCommand);
    }
}

TEST_F(EditorToolsTest, AHandleOfAVersionItsFileMarkedUndoneIsDraggedNotFreed)
{
    // A file that keeps its history can mark the version it shows as undone. The drag's step
    // clears the redo steps, and must keep that version: it is the one being replaced, and the
    // press has just grabbed its handle.
    itemRec_t* box = addRect(design, 100, 100, 200, 200, 1);
    box->setHistoryState(2);
    editor.designChanged();
    editor.pipeline().fullRepaint(false);
    ASSERT_TRUE(editor.commands().canRedo);
    click({100, 150});
    ASSERT_TRUE(isSelectedItem(*box));
    drag({150, 150}, {170, 180});
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(QPoint(liveItems()[0]->item.minX, liveItems()[0]->item.minY), QPoint(120, 130));
    EXPECT_FALSE(editor.commands().canRedo);
    ASSERT_TRUE(editor.undo());
    ASSERT_EQ(liveItems().size(), 1u);
    EXPECT_EQ(liveItems()[0]->item.minX, 100);
}

TEST_F(EditorToolsTest, PointEditsStepOverTheirOutlineAloneAndARefusedOneMakesNoStep)
{
    itemRec_t* spline = quillmark::testing::addPoints(design, kind::kSpline, {{100, 100}, {200, 200}, {300, 100}}, 1, 0);
    itemRec_t* box = addRect(design, 400, 100, 500, 200, 2);
    itemRec_t* single = quillmark::testing::addPoints(design, kind::kSpline, {{300, 400}}, 3, 0);
    open();
    click({150, 150});
    click({400, 150}, Qt::ShiftModifier);
    ASSERT_TRUE(isSelectedItem(*spline) && isSelectedItem(*box));

    // The other selected item is no part of the step: it stays the version it was, selected.
    editor.move({{150, 152}, Qt::NoButton, {}});
    const auto edited = [&] { return liveItems().back(); };   // a point edit appends the outline's new version
    editor.key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(edited()->item.kind, kind::kSpline);
    ASSERT_EQ(edited()->points.size(), 4u);
    EXPECT_TRUE(box->isLive() && isSelectedItem(*box));
    // The outline now follows the box in the list; the next point edit still finds it.
    const QPoint added(edited()->points[1].x, edited()->points[1].y);
    editor.redrawHandles();
    editor.move({added, Qt::NoButton, {}});
    editor.key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(edited()->item.kind, kind::kSpline);
    EXPECT_EQ(edited()->points.size(), 3u);
    EXPECT_TRUE(box->isLive() && isSelectedItem(*box));
    ASSERT_TRUE(editor.undo());

    // An outline with no edge takes no point: nothing to undo, and the redo step stays.
    ASSERT_TRUE(editor.commands().canRedo);
    const std::size_t records = std::distance(design.begin(), design.end());
    design.selectOnly(single);
    EXPECT_FALSE(editor.key(Qt::Key_I, Qt::ControlModifier).commandsChanged);
    EXPECT_TRUE(editor.commands().canRedo);
    EXPECT_EQ(std::size_t(std::distance(design.begin(), design.end())), records);
}

TEST_F(EditorToolsTest, PastedItemsHangWithTheirShadowAndHandlesUntilAPressPutsThemDown)
{
    itemRec_t* box = addRect(design, 100, 100, 200, 200, 1);
    box->item.shadowElevation = 200;
    box->item.shadowLightness = 100;
    open();
    click({100, 150});
    document::Clipboard clipboard;
    editor.copySelection(clipboard);
    const EditOutcome pasted = editor.paste(clipboard);
    ASSERT_EQ(pasted.page, PageCode::SelectedRectangle);
    // The main window shows the page the paste asks for, which tells the design its tool.
    editor.selectTool(code(*pasted.page));
    EXPECT_EQ(editor.editState(), EditState::PlacingPaste);

    editor.move({{400, 300}, Qt::NoButton, {}});
    const itemRec_t* copy = liveItems().back();
    EXPECT_EQ(QPoint(copy->item.minX, copy->item.minY), QPoint(350, 250));
    // The canvas shows what a repaint shows with the pasted item there, shadow and handles too.
    const QImage hanging = canvas().copy();
    EXPECT_EQ(canvas().pixel(350, 250) & 0xFFFFFF, kHandleYellow & 0xFFFFFF) << "a corner handle";
    editor.pipeline().fullRepaint(false);
    editor.redrawHandles();
    EXPECT_EQ(hanging, canvas());

    // A press inside the pasted rectangle puts it down; its release picks nothing.
    editor.move({{420, 330}, Qt::NoButton, {}});
    editor.press({{420, 330}, Qt::LeftButton, {}});
    EXPECT_EQ(editor.editState(), EditState::Pointer);
    editor.release({{420, 330}, Qt::LeftButton, {}});
    EXPECT_TRUE(isSelectedItem(*liveItems().back()));
    EXPECT_EQ(QPoint(liveItems().back()->item.minX, liveItems().back()->item.minY), QPoint(370, 280));
    editor.postPaint();
    const QImage placed = canvas().copy();
    editor.pipeline().fullRepaint(false);
    editor.redrawHandles();
    EXPECT_EQ(placed, canvas());
}

TEST_F(EditorToolsTest, PastedItemsOnThePointerGoOnFollowingItAfterAZoom)
{
    // The wheel zooms (or scrolls) while the items hang: the canvas is painted afresh, and the
    // placing goes on from the same point of the design, over the canvas as it is now.
    addRect(design, 100, 100, 200, 200, 1);
    open();
    click({100, 150});
    document::Clipboard clipboard;
    editor.copySelection(clipboard);
    editor.paste(clipboard);
    editor.move({{400, 300}, Qt::NoButton, {}});
    editor.pipeline().applyZoom(2.0);
    editor.move({{500, 460}, Qt::NoButton, {}});       // canvas units (250, 230) at 200 %
    const itemRec_t* copy = liveItems().back();
    EXPECT_EQ(QPoint(copy->item.minX, copy->item.minY), QPoint(200, 180));
    const QImage hanging = canvas().copy();
    editor.pipeline().fullRepaint(false);
    editor.redrawHandles();
    EXPECT_EQ(hanging, canvas());
    click({500, 460});
    EXPECT_EQ(QPoint(liveItems().back()->item.minX, liveItems().back()->item.minY), QPoint(200, 180));
}

TEST_F(EditorToolsTest, AClipMovedWithOtherItemsKeepsItsPlaceAmongThem)
{
    // A rectangle and a clip beside it: moved together, by a drag of a mixed selection or as a
    // paste on the pointer, both go by the pointer's displacement.
    addRect(design, 100, 100, 200, 200, 1);
    itemRec_t* clip = quillmark::testing::addClip(design, 300, 100, 360, 140, 2);
    open();
    const auto boxes = [&] {
        std::vector<QPoint> corners;
        for (itemRec_t* r : liveItems())
            corners.emplace_back(r->item.minX, r->item.minY);
        return corners;
    };
    click({100, 150});
    click({330, 100}, Qt::ShiftModifier);
    ASSERT_TRUE(isSelectedItem(*clip));
    drag({100, 100}, {130, 140});   // a corner handle of the rectangle moves both
    EXPECT_EQ(boxes(), (std::vector<QPoint>{{130, 140}, {330, 140}}));

    document::Clipboard clipboard;
    editor.copySelection(clipboard);
    editor.paste(clipboard);
    editor.move({{300, 400}, Qt::NoButton, {}});
    click({300, 400});
    const std::vector<QPoint> after = boxes();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[3] - after[2], QPoint(200, 0)) << "the pasted clip keeps its distance to the pasted rectangle";
}

TEST_F(EditorToolsTest, TransformButtonsTurnAndMirrorAClipsPictureAndSkipWhatTheyCannotChange)
{
    // A clip shown at its picture's own size, so that its pixels are the picture's.
    const QImage picture = quillmark::testing::numbered(24, 16);
    quillmark::testing::addPictureData(design, quillmark::testing::encoded(picture, "BMP"), 2);
    itemRec_t* clip = quillmark::testing::addClip(design, QRect(200, 150, 14, 10), QRect(3, 2, 14, 10));
    clip->setStackOrder(1);
    itemRec_t* line = quillmark::testing::addLine(design, 100, 400, 300, 400, 2);
    open();
    const auto liveClip = [&] {
        itemRec_t* c = nullptr;
        for (itemRec_t* r : liveItems())
            if (r->item.kind == kind::kPictureClip)
                c = r;
        return c;
    };
    const auto shownClip = [&] {
        editor.pipeline().fullRepaint(false);
        const itemRec_t* c = liveClip();
        return canvas().copy(QRect(QPoint(c->item.x1, c->item.y1), QPoint(c->item.x2 - 1, c->item.y2 - 1)));
    };
    const struct
    {
        SelectionTransform button;
        QTransform shown;
    } buttons[] = {
        {SelectionTransform::Mirror, QTransform(-1, 0, 0, 1, 0, 0)},
        {SelectionTransform::TurnClockwise, QTransform().rotate(90)},
        {SelectionTransform::Flip, QTransform(1, 0, 0, -1, 0, 0)},
        {SelectionTransform::TurnCounterClockwise, QTransform().rotate(-90)},
        {SelectionTransform::TurnCounterClockwise, QTransform().rotate(-90)},
    };
    const QImage original = picture.copy(3, 2, 14, 10);
    QImage before = shownClip();
    ASSERT_EQ(before, original);
    for (const auto& b : buttons) {
        SCOPED_TRACE(int(b.button));
        design.selectOnly(liveClip());
        EXPECT_TRUE(editor.transformSelection(b.button).commandsChanged);
        const QImage after = shownClip();
        EXPECT_EQ(after, before.transformed(b.shown));
        before = after;
    }
    for (std::size_t i = 0; i < std::size(buttons); ++i)
        ASSERT_TRUE(editor.undo());
    EXPECT_EQ(shownClip(), original);

    // The line alone does not change: no step, and the redo steps stay.
    design.selectOnly(line);
    EXPECT_FALSE(editor.transformSelection(SelectionTransform::Mirror).commandsChanged);
    EXPECT_TRUE(editor.commands().canRedo);

    // Line and clip: the clip turns, the line stays the version it was, in one step.
    design.selectOnly(line);
    liveClip()->item.selected = 255;
    EXPECT_TRUE(editor.transformSelection(SelectionTransform::TurnClockwise).commandsChanged);
    EXPECT_EQ(shownClip(), original.transformed(QTransform().rotate(90)));
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(shownClip(), original);
    EXPECT_EQ(liveItems().size(), 2u);
}

// A style change repaints around the changed item only, yet a shadow it loses is wiped too.
TEST_F(DesignEditorTest, StyleChangeRepaintsAroundTheItemAndWipesALostShadow)
{
    itemRec_t* a = addRect(design, 100, 100, 200, 200, 1);
    addRect(design, 400, 100, 500, 200, 2);
    open();
    click({100, 150});
    ASSERT_TRUE(document::isSelected(a));

    // A mark where nothing is drawn and far from the first rectangle: only a whole repaint erases it.
    const QPoint mark(450, 400);
    const_cast<QImage&>(canvas()).setPixel(mark, qRgb(1, 2, 3));

    editor.setLineColor(0x0000FF, false);
    EXPECT_EQ(canvas().pixel(mark) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(canvas().pixel(QPoint(100, 150)) & 0xFFFFFF, 0xFF0000u);

    // The shadow falls to the right of the rectangle, beyond its bounds.
    auto shadowInk = [&] {
        int n = 0;
        for (int x = 205; x < 240; ++x)
            n += (canvas().pixel(x, 160) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    editor.setShadow(200, 0, 100);
    ASSERT_GT(shadowInk(), 0);
    editor.setShadow(0, 0, 0);
    EXPECT_EQ(shadowInk(), 0);
}

} // namespace
} // namespace quillmark::editing
