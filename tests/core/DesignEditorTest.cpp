// The design editor driven as the document window drives it: pointer presses, moves and releases
// in canvas pixels, and what it answers (selection, handles on the canvas, cursor, page).
#include "EditingFixtures.h"

#include "document/Clipboard.h"
#include "document/History.h"
#include "editing/DesignEditor.h"
#include "editing/Handles.h"
#include "editing/ItemOutline.h"
#include "editing/Selection.h"
#include "editing/ShapeGeometry.h"
#include "render/text/TextLayout.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(EditorToolsTest, TheBarcodeToolMakesTheDraggedBoxACodeWithWhatItsPageSetSelected)
{
    document::BarcodeOptions options;
    options.symbology = 20;   // Code 128
    options.showText = 0;
    editor.setNextBarcode(options, QStringLiteral("SHELF-42"));
    editor.selectTool(code(PageCode::BarcodeTool));
    editor.press({{100, 100}, Qt::LeftButton, {}});
    editor.holdElapsed();
    editor.move({{180, 140}, Qt::LeftButton, {}});
    editor.move({{260, 180}, Qt::LeftButton, {}});
    const EditOutcome out = editor.release({{260, 180}, Qt::LeftButton, {}});
    const std::vector<itemRec_t*> items = liveItems();
    ASSERT_EQ(items.size(), 1u);
    const itemRec_t& made = *items[0];
    EXPECT_EQ(made.item.kind, kind::kBarcode);
    EXPECT_EQ(QRect(QPoint(made.item.x1, made.item.y1), QPoint(made.item.x2, made.item.y2)),
              QRect(QPoint(100, 100), QPoint(260, 180)));
    EXPECT_EQ(document::barcodeOptions(made), options);
    EXPECT_EQ(document::barcodeData(made), QStringLiteral("SHELF-42"));
    EXPECT_TRUE(editor.hasSelection());
    EXPECT_EQ(out.page, PageCode::SelectedBarcode);
    ASSERT_TRUE(editor.undo());
    EXPECT_TRUE(liveItems().empty());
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

// A text restyled to measure wider gets the box of what it now draws: its end is picked, and the
// record keeps that box. The baseline grows away from where its justification holds it.
TEST_F(DesignEditorTest, ATextGrownFromThePanelIsPickedAtItsNewEnd)
{
    const struct
    {
        const char* name;
        std::uint8_t justification;
    } cases[] = {{"left", 1}, {"right", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        quillmark::testing::buildPixelDesign(design, 600, 500);
        itemRec_t* text = quillmark::testing::addText(design, 150, 200, 250, 200, 1);
        text->item.textOptions[3] = c.justification;
        fitTextToItsLines(*text, kScreen96);
        open();
        const QPoint start(text->item.x1, text->item.y1), end(text->item.x2, text->item.y2);
        const int narrow = end.x() - start.x();
        click({(start.x() + end.x()) / 2, 195});
        ASSERT_TRUE(isSelectedItem(*text));

        editor.setTextSize(36);
        itemRec_t* grown = design.firstSelected();
        ASSERT_NE(grown, nullptr);
        ASSERT_NE(grown, text);
        const QPoint from(grown->item.x1, grown->item.y1), to(grown->item.x2, grown->item.y2);
        EXPECT_NEAR(to.x() - from.x(), 3 * narrow, 3);
        EXPECT_EQ(c.justification == 1 ? from : to, c.justification == 1 ? start : end) << "held where it is justified";
        // What the file keeps is the box of the grown text.
        const auto box = [&] {
            return std::tuple(grown->item.minX, grown->item.minY, grown->item.maxX, grown->item.maxY);
        };
        const auto stored = box();
        render::text::computeTextBox(*grown, kScreen96);
        EXPECT_EQ(stored, box());
        EXPECT_GE(grown->item.maxX, to.x());
        EXPECT_LE(grown->item.minX, from.x());

        // The far end of the grown text, beyond where the narrow one ended, picks it.
        click({590, 490});
        ASSERT_FALSE(editor.hasSelection());
        const QPoint farEnd = c.justification == 1 ? QPoint(start.x() + 3 * narrow - 4, start.y() - 10)
                                                   : QPoint(end.x() - 3 * narrow + 4, end.y() - 10);
        EXPECT_EQ(click(farEnd).page, PageCode::SelectedText);
        EXPECT_TRUE(isSelectedItem(*grown));
    }
}

// --- partial repaints against a full one -------------------------------------------------------

// Whatever a gesture paints in part, the canvas ends as a full repaint of the design shows it: a
// soft shadow darkens once, antialiased text is blended once, and transient drawing (previews,
// guides, sketches, the caret) goes without a trace. The card holds what shows a fault soonest:
// a shadowed fill and texts beside and over each other.
class RepaintExactnessTest : public EditorToolsTest
{
protected:
    itemRec_t* label = nullptr;
    FontCellCache fonts;

    void SetUp() override
    {
        EditorToolsTest::SetUp();
        settings.tfont = QStringLiteral("Liberation Sans");
        itemRec_t* shadowed = addRect(design, 80, 80, 220, 200, 1);
        shadowed->item.fill = 0x40C0F0;
        shadowed->item.shadowElevation = 85;
        shadowed->item.shadowFade = 85;
        shadowed->item.shadowLightness = 90;
        label = quillmark::testing::addText(design, 60, 240, 260, 240, 2);
        document::setText(label, u"Quillmark");
        label->item.fontSize = 24;
        addRect(design, 300, 90, 450, 230, 3);
        itemRec_t* note = quillmark::testing::addText(design, 240, 300, 440, 300, 4);
        document::setText(note, u"Shadowed note");
        note->item.fontSize = 18;
        note->item.shadowElevation = 40;
        note->item.shadowFade = 30;
        note->item.shadowLightness = 120;
        for (itemRec_t& r : design)
            if (r.item.kind == kind::kText)
                render::text::computeTextBox(r, kScreen96);
        open();
    }

    // The canvas as shown once the post-paint step has run, caret off, against a full repaint
    // with the selection's marks drawn again. Afterwards the canvas is the full repaint, so each
    // step is judged on its own.
    void expectAsFullRepaint(const char* step)
    {
        SCOPED_TRACE(step);
        if (editor.caretShown())
            editor.caretBlink();
        editor.postPaint();   // Timer3, if a paint asked for it
        const QImage shown = canvas().copy();
        editor.pipeline().fullRepaint(false);
        editor.postPaint();
        int differing = 0;
        QRect where;
        QImage marked = canvas().copy();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != canvas().pixel(x, y)) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                    marked.setPixel(x, y, qRgb(255, 0, 255));
                }
        EXPECT_EQ(differing, 0) << "within " << where.x() << ", " << where.y() << ", " << where.width() << " x "
                                << where.height();
        if (differing > 0) {
            const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
            const QString name = test + u'-' + QString::fromLatin1(step).replace(u' ', u'-');
            shown.save(name + QStringLiteral("-shown.png"));
            marked.save(name + QStringLiteral("-full.png"));
        }
    }
};

TEST_F(RepaintExactnessTest, TypingEditingAndDeselectingAText)
{
    // A new text typed over the shadowed fill and the other text.
    editor.selectTool(code(PageCode::TextTool));
    click({120, 230});
    type(QStringLiteral("Over"));
    expectAsFullRepaint("typed");
    editor.key(Qt::Key_Backspace, {});
    type(QStringLiteral("r and on\rtwo"));
    expectAsFullRepaint("typed two lines");
    // The text tool's next click finishes it and deselects it.
    click({500, 420});
    expectAsFullRepaint("finished by a click");
    editor.selectTool(code(PageCode::Pointer));
    expectAsFullRepaint("pointer chosen");

    // An existing text edited after a double click, then left by a click outside.
    click({120, 239});
    ASSERT_TRUE(isSelectedItem(*liveItems().at(1)));
    editor.press({{120, 239}, Qt::LeftButton, {}, true});
    editor.release({{120, 239}, Qt::LeftButton, {}});
    ASSERT_EQ(editor.editState(), EditState::EditingText);
    type(QStringLiteral(" grows"));
    expectAsFullRepaint("edited");
    editor.key(Qt::Key_Home, {});
    editor.key(Qt::Key_Delete, {});
    expectAsFullRepaint("shrunk");
    click({560, 470});
    expectAsFullRepaint("deselected");
}

// A key typed into a text that casts a shadow repaints what the text and its shadow covered and
// cover, exactly, and nothing else: a pixel far from it is left alone. Shadows near and far,
// hard and soft, of turned texts.
TEST_F(RepaintExactnessTest, TypingIntoAShadowedTextRepaintsOnlyWhatItCovers)
{
    const struct
    {
        std::uint8_t elevation, fade, lightness;
        std::int32_t angleTenths;
    } cases[] = {{40, 30, 120, 0}, {85, 0, 60, 0}, {85, 120, 90, 0}, {20, 60, 120, 450}, {60, 120, 0, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.elevation) << " " << int(c.fade) << " " << c.angleTenths);
        editor.selectNone();
        itemRec_t* note = nullptr;
        for (itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && r.item.kind == kind::kText && r.item.stackOrder == 4)
                note = &r;
        ASSERT_NE(note, nullptr);
        note->item.shadowElevation = c.elevation;
        note->item.shadowFade = c.fade;
        note->item.shadowLightness = c.lightness;
        note->item.textAngle = c.angleTenths;
        render::text::computeTextBox(*note, kScreen96);
        open();
        design.selectOnly(note);
        editor.redrawHandles();
        editor.press({{10, 10}, Qt::LeftButton, {}, true});
        editor.release({{10, 10}, Qt::LeftButton, {}});
        ASSERT_EQ(editor.editState(), EditState::EditingText);
        const QPoint far(5, 495);
        const QRgb under = canvas().pixel(far);
        editor.view().bitmap().setPixel(far, qRgb(255, 0, 255));
        type(QStringLiteral(" and more"));
        editor.key(Qt::Key_Backspace, {});
        EXPECT_EQ(canvas().pixel(far) & 0xFFFFFF, 0xFF00FFu) << "the whole canvas was painted again";
        editor.view().bitmap().setPixel(far, under);
        expectAsFullRepaint("typed and erased");
        editor.key(Qt::Key_Escape, {});
        click({590, 490});
    }
}

TEST_F(RepaintExactnessTest, PreviewsAndNewItemsWithShadows)
{
    settings.shpoly[0] = 85;
    settings.shpoly[1] = 85;
    settings.shpoly[2] = 60;
    settings.polyfill = 0x2080FF;
    settings.polywidth = 0.8;

    // A rectangle's preview dragged across the card and given up.
    editor.selectTool(code(PageCode::RectangleTool));
    clicks({{100, 120}, {300, 140}});
    for (const QPoint p : {QPoint(280, 260), QPoint(150, 330), QPoint(320, 180)})
        editor.move({p, Qt::NoButton, {}});
    editor.key(Qt::Key_Escape, {});
    expectAsFullRepaint("rectangle preview given up");

    // A filled rectangle made over the other items.
    clicks({{100, 120}, {300, 140}, {250, 260}});
    ASSERT_EQ(liveItems().back()->item.kind, kind::kRectangle);
    expectAsFullRepaint("rectangle made");

    // A heavy line, previewed and made.
    settings.lineWidth = 2.0;
    settings.lineColor = 0x008000;
    editor.selectTool(code(PageCode::LineTool));
    clicks({{60, 380}});
    for (const QPoint p : {QPoint(400, 100), QPoint(200, 300), QPoint(480, 400)})
        editor.move({p, Qt::NoButton, {}});
    clicks({{480, 400}});
    ASSERT_EQ(liveItems().back()->item.kind, kind::kLine);
    expectAsFullRepaint("line made");

    // A text box dragged out with the text tool over the shadowed items.
    settings.shtext[0] = 85;
    settings.shtext[1] = 60;
    settings.shtext[2] = 80;
    editor.selectTool(code(PageCode::TextTool));
    clicks({{90, 150}});
    for (const QPoint p : {QPoint(300, 160), QPoint(200, 280)})
        editor.move({p, Qt::NoButton, {}});
    clicks({{320, 170}});
    type(QStringLiteral("Boxed"));
    expectAsFullRepaint("text made by its box");
}


// The picture the progressive pass paints out of sight replaces the quick one while a gesture
// may be under way: what a preview or the caret saved under them is then the old picture.
TEST_F(RepaintExactnessTest, MarksOfAGestureOutlastTheProgressivePass)
{
    const auto passToItsEnd = [&] {
        while (editor.pipeline().continueProgressivePaint(std::chrono::milliseconds(0))) {
        }
    };
    settings.shpoly[0] = 85;
    settings.shpoly[2] = 60;
    editor.selectTool(code(PageCode::RectangleTool));
    editor.pipeline().quickRepaint();
    editor.pipeline().progressiveFullPaint(std::chrono::milliseconds(0));
    clicks({{100, 120}, {300, 140}});
    ASSERT_TRUE(editor.pipeline().progressivePaintRunning());
    editor.move({{250, 260}, Qt::NoButton, {}});
    passToItsEnd();
    clicks({{180, 300}});
    ASSERT_EQ(liveItems().back()->item.kind, kind::kRectangle);
    expectAsFullRepaint("preview over the pass");

    // In the shadow below the filled rectangle, which the quick picture leaves out.
    editor.selectTool(code(PageCode::TextTool));
    click({200, 222});
    type(QStringLiteral("Caret"));
    editor.pipeline().quickRepaint();
    editor.pipeline().progressiveFullPaint(std::chrono::milliseconds(0));
    editor.key(Qt::Key_Home, {});
    ASSERT_TRUE(editor.pipeline().progressivePaintRunning());
    passToItsEnd();
    editor.caretBlink();
    editor.caretBlink();
    expectAsFullRepaint("caret over the pass");
}

TEST_F(RepaintExactnessTest, DragsShowTheirGuidesAndLeaveNothingBehind)
{
    itemRec_t* arc = design.append(kind::kArc);
    buildShape(*arc, {kind::kArc, {{420, 400}, {480, 400}, {420, 340}}, 0, 5}, 0.27614237, 4);
    arc->item.lineWeight = 0.5;
    arc->setStackOrder(5);
    itemRec_t* curve = design.append(kind::kCurve);
    buildShape(*curve, {kind::kCurve, {{100, 400}, {180, 460}, {260, 400}}, 0, 0}, 0.27614237, 4);
    curve->setStackOrder(6);
    // A line held to 30°: its end slides along it.
    itemRec_t* held = quillmark::testing::addLine(design, 300, 470, 387, 420, 7);
    held->item.directionLock = 30;
    for (itemRec_t* r : {arc, curve, held})
        document::takeReferencePoints(*r);
    open();

    const auto handleAt = [&](HandleRole role) {
        for (const HandleMark& mark : handleLayout(*design.firstSelected(), editor.pipeline().mapping(), true))
            if (mark.role == role)
                return mark.at;
        ADD_FAILURE() << "no handle " << code(role);
        return QPoint();
    };
    // Every pixel of a guide is a red dot or the yellow between the dots.
    const auto guideNear = [&](QPointF at) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb c = canvas().pixel(at.toPoint() + QPoint(dx, dy)) & 0xFFFFFF;
                if (c == 0xFF0000 || c == 0xFFFF00)
                    return true;
            }
        return false;
    };
    const auto mid = [](QPoint a, QPoint b) { return QPointF(a + b) / 2; };
    const auto vertex = [](const itemRec_t& r, int i) { return QPoint(r.points[i].x, r.points[i].y); };

    const struct
    {
        const char* name;
        QPoint pick;
        HandleRole handle;
        QPoint by;
        std::function<std::vector<QPointF>(const itemRec_t&, QPoint pointer)> guides;
    } cases[] = {
        {"arc radii", {462, 358}, HandleRole::Third, {-30, 10},
         [&](const itemRec_t& r, QPoint) {
             return std::vector{mid(vertex(r, 0), vertex(r, 1)), mid(vertex(r, 0), vertex(r, 2))};
         }},
        {"curve through its turning points", {180, 460}, HandleRole::Center, {20, -30},
         [&](const itemRec_t& r, QPoint) {
             return std::vector{mid(vertex(r, 0), vertex(r, 1)), mid(vertex(r, 1), vertex(r, 2))};
         }},
        {"text box", {120, 239}, HandleRole::Third, {30, 25},
         [&](const itemRec_t& r, QPoint) {
             const auto corners = textBoxCorners(r, editor.pipeline().mapping(), kScreen96, fonts);
             return std::vector{(corners[0] + corners[1]) / 2, (corners[2] + corners[3]) / 2};
         }},
        {"slide of a preset direction", {330, 453}, HandleRole::Second, {40, 20},
         [&](const itemRec_t& r, QPoint pointer) { return std::vector{mid(QPoint(r.item.x2, r.item.y2), pointer)}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click({590, 490});
        click(c.pick);
        ASSERT_NE(design.firstSelected(), nullptr);
        const QPoint from = handleAt(c.handle);
        editor.press({from, Qt::LeftButton, {}});
        editor.move({from + c.by / 2, Qt::LeftButton, {}});
        editor.move({from + c.by, Qt::LeftButton, {}});
        const itemRec_t& dragged = *design.firstSelected();
        for (const QPointF& at : c.guides(dragged, from + c.by))
            EXPECT_TRUE(guideNear(at)) << at.x() << ", " << at.y();
        editor.release({from + c.by, Qt::LeftButton, {}});
        expectAsFullRepaint(c.name);
    }
    // The held line kept its direction while its end slid.
    const itemRec_t* line = design.findByRecordId(liveItems().back()->item.recordId);
    EXPECT_NEAR(std::atan2(line->item.y1 - line->item.y2, line->item.x2 - line->item.x1) * 180 / 3.14159265, 30.0, 1.0);
}

// The smart guides' lines cross the whole canvas over the shadows and texts; they go with the
// pixels saved under them, as does everything a nudge moves.
TEST_F(RepaintExactnessTest, SmartGuideLinesAndNudgesLeaveNothingBehind)
{
    const auto magentaPixels = [&] {
        int n = 0;
        for (int y = 0; y < canvas().height(); ++y)
            for (int x = 0; x < canvas().width(); ++x)
                n += (canvas().pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
        return n;
    };
    // The plain rectangle, its left brought 3 right of the shadowed fill's right edge.
    click({300, 160});
    ASSERT_NE(design.firstSelected(), nullptr);
    const QPoint from(375, 160), to(375 - 77, 190);
    editor.press({from, Qt::LeftButton, {}});
    for (const QPoint p : {QPoint(340, 175), to + QPoint(0, 2), to})
        editor.move({p, Qt::LeftButton, {}});
    EXPECT_GE(magentaPixels(), canvas().height());
    editor.release({to, Qt::LeftButton, {}});
    EXPECT_EQ(magentaPixels(), 0);
    // It went from where the pointer put it onto a line of another item or of the card.
    const std::vector<double> lines = guideTargets(design, cardExtent(design.header()->header)).x;
    const Extent moved = *drawnExtent(*design.firstSelected());
    EXPECT_NE(moved.left, 223);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](double x) {
        return x == moved.left || x == moved.centreX() || x == moved.right;
    })) << moved.left;
    expectAsFullRepaint("guided drag");

    for (int i = 0; i < 4; ++i)
        editor.key(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    editor.key(Qt::Key_Down, Qt::AltModifier);
    expectAsFullRepaint("nudged over the shadow");
}

TEST_F(RepaintExactnessTest, ARestyledTextRepaintsExactly)
{
    click({120, 239});
    ASSERT_TRUE(isSelectedItem(*label));
    editor.setTextSize(40);
    expectAsFullRepaint("grown");
    editor.setTextWeight(700);
    editor.setShadow(85, 85, 60, DesignEditor::ShadowTargets::Texts);
    expectAsFullRepaint("shadowed");
    editor.setTextSize(10);
    expectAsFullRepaint("shrunk");
}

// A pie's or arc's box grows by its own pen at the zoom it is made or edited at, or by the
// handles when they are wider.
TEST_F(EditorToolsTest, APieBoxGrowsByItsOwnPenAtTheZoom)
{
    design.clear();
    quillmark::testing::buildPixelDesign(design, 600, 500, 2.0);
    open();
    const render::CanvasMapping map = editor.pipeline().mapping();
    const auto image = [&](QPoint unitsPoint) { return map.toCanvas(unitsPoint.x(), unitsPoint.y()); };
    // The stored box against the outline's own box grown by `by`.
    const auto expectWidenedBy = [&](itemRec_t& r, std::int32_t by) {
        const auto stored = std::tuple(r.item.minX, r.item.minY, r.item.maxX, r.item.maxY);
        recomputeShapeBox(r, 0);
        EXPECT_EQ(stored, std::tuple(r.item.minX - by, r.item.minY - by, r.item.maxX + by, r.item.maxY + by));
    };
    // round(2 · 3 mm · 96 / 25.4) = 23 pixels of pen at 200 %.
    constexpr std::int32_t kPen = 23;

    settings.polywidth = 3.0;
    editor.selectTool(code(PageCode::PieTool));
    clicks({image({100, 100}), image({140, 100}), image({100, 60})});
    ASSERT_EQ(liveItems().size(), 1u);
    itemRec_t* pie = liveItems()[0];
    ASSERT_EQ(pie->item.kind, kind::kPie);
    expectWidenedBy(*pie, kPen);
    recomputeShapeBox(*pie, kPen);

    // Dragged with a thin pen in the tool: the pie keeps to its own.
    settings.polywidth = 0.1;
    editor.selectTool(code(PageCode::Pointer));
    click(image({140, 100}));
    ASSERT_TRUE(isSelectedItem(*pie));
    std::optional<QPoint> end;
    for (const HandleMark& mark : handleLayout(*pie, map, true))
        if (mark.role == HandleRole::Third)
            end = mark.at;
    ASSERT_TRUE(end.has_value());
    drag(*end, *end + QPoint(-40, 20));
    ASSERT_EQ(liveItems().size(), 1u);
    ASSERT_NE(vertices(*liveItems()[0]), vertices(*pie));
    expectWidenedBy(*liveItems()[0], kPen);
}

} // namespace
} // namespace quillmark::editing
