// The canvas's desktop habits beside the program's own commands: Esc and Select All, the
// context menu, the arrow keys left alone; and the anchors on the rulers following their menu.
#include "ShellFixture.h"

#include "app/CanvasImage.h"
#include "app/CanvasMenu.h"
#include "document/Geometry.h"
#include "document/itemList.h"
#include "editing/DesignEditor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace quillmark::test {

using app::TSandbox;
using document::itemList_t;
using document::itemRec_t;
namespace kind = document::kind;

// Fixture that starts the shell and keeps its active design window, so each test works on one
// freshly started window with an empty selection to begin with.
class CanvasCommandsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        window = form->activeSandbox();
        // ASSERT here ends SetUp early, so no test body runs against a null window.
        ASSERT_NE(window, nullptr);
    }

    itemList_t& design() { return window->design(); }

    // Adds a triangle straight to the design list with vertices (20+dx,20), (80+dx,20) and
    // (50+dx,70); with dx 0 and 100 the two triangles span x 20..80 and 120..180, so they never
    // overlap and (300,300) stays empty canvas.
    itemRec_t* addTriangle(int dx)
    {
        itemRec_t* r = addShape(design(), kind::kTriangle, {{20 + dx, 20}, {80 + dx, 20}, {50 + dx, 70}});
        // The record was appended behind the editor's back, so the editor has to be told before it
        // will select, paint or edit it.
        window->editor().designChanged();
        return r;
    }

    // Marks the given records selected by writing their selected field directly rather than by
    // clicking; selectOnly(nullptr) comes first so earlier selections do not add to the count.
    void selectAll(const std::vector<itemRec_t*>& records)
    {
        design().selectOnly(nullptr);
        for (itemRec_t* r : records)
            r->item.selected = 255;
        // Direct field writes draw nothing on their own, so the design is repainted to show the
        // handles the later mouse press relies on.
        window->repaintDesign();
    }

    int selectedCount() { return design().selectionCount(false); }

    // Counts triangles whose records report isLive, so a deleted triangle drops out of the count
    // and comes back after undo.
    int liveTriangles()
    {
        int n = 0;
        for (const itemRec_t& r : design())
            n += r.item.kind == kind::kTriangle && r.isLive();
        return n;
    }

    // Sends a mouse-kind context menu event to the canvas at a canvas-local point, with the
    // matching global point, and returns the form's shared canvas menu, which the tests expect to
    // be showing afterwards.
    QMenu* rightClick(QPoint at)
    {
        QWidget* canvas = window->canvas();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
        QApplication::sendEvent(canvas, &event);
        return form->canvasMenu().menu();
    }

    TSandbox* window = nullptr;
};

TEST_F(CanvasCommandsTest, AnchorsComeAndGoOnTheRulersWithTheirMenu)
{
    auto* ruler = window->findChild<app::RulerStrip*>(QStringLiteral("rulerX"));
    ASSERT_NE(ruler, nullptr);
    // Grabs the ruler and counts clearly bluish pixels: blue above red by more than 60 and above
    // green by more than 40. (0,0,255) counts, while grey (128,128,128) or black ruler marks never
    // do.
    const auto anchorPixels = [ruler] {
        const QImage strip = ruler->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                n += c.blue() > c.red() + 60 && c.blue() > c.green() + 40;
            }
        return n;
    };
    action("gridBoth")->trigger();
    EXPECT_GT(anchorPixels(), 0);
    action("anchorsNone")->trigger();
    EXPECT_EQ(anchorPixels(), 0);
    action("anchorsHorizontal")->trigger();
    EXPECT_GT(anchorPixels(), 0);
}

// Esc lets go of the selection when it ends nothing else; a gesture under way keeps the items it
// works on selected.
TEST_F(CanvasCommandsTest, EscLetsGoOfTheSelectionOnlyWhenNoGestureIsUnderWay)
{
    // With a and b selected and the form moved to page 59, Esc has no gesture to end, so it clears
    // the selection and the form lands on page 20.
    itemRec_t* a = addTriangle(0);
    itemRec_t* b = addTriangle(100);
    selectAll({a, b});
    form->switchPage(59, false, true);
    EXPECT_TRUE(keyToCanvas(*window, Qt::Key_Escape));
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(form->currentPage(), 20);
    EXPECT_FALSE(action("editCut")->isEnabled());
    EXPECT_FALSE(keyToCanvas(*window, Qt::Key_Escape));     // nothing left to let go of

    // A corner held by its handle stays selected: the drag goes on.
    selectAll({a});
    spin(250);                                  // the handles are drawn after the paint
    QWidget* canvas = window->canvas();
    // (20,20) is triangle a's first vertex, so the press lands on a corner handle and starts a
    // drag.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), canvas->mapToGlobal(QPointF(20, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    ASSERT_TRUE(editing::isDragState(window->editor().editState()));
    keyToCanvas(*window, Qt::Key_Escape);
    EXPECT_EQ(selectedCount(), 1);
    // Releasing the button ends the drag, so it does not carry over into the typing part below.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), canvas->mapToGlobal(QPointF(20, 20)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);

    // A text being typed stays selected, and takes the next keys.
    form->switchPage(300, false, true);
    // After switching to page 300, a click on empty canvas followed by one letter leaves the
    // editor with a typing target; Esc must leave that target and its single selected item in
    // place.
    clickCanvas(*window, QPoint(200, 300));
    keyToCanvas(*window, Qt::Key_H, Qt::NoModifier, QStringLiteral("H"));
    ASSERT_NE(window->editor().typingTarget(), nullptr);
    keyToCanvas(*window, Qt::Key_Escape);
    EXPECT_NE(window->editor().typingTarget(), nullptr);
    EXPECT_EQ(selectedCount(), 1);
}

TEST_F(CanvasCommandsTest, SelectAllTakesEveryItemButNotInTheMiddleOfAGesture)
{
    addTriangle(0);
    addTriangle(100);
    // The line is appended by hand, so it needs a stack position above everything else, derived
    // fields computed and the editor told, exactly as addTriangle does for triangles.
    itemRec_t* line = design().append(kind::kLine);
    line->item.x1 = 10;
    line->item.y1 = 200;
    line->item.x2 = 200;
    line->item.y2 = 220;
    line->setStackOrder(design().topStackPosition() + 1);
    document::deriveFields(*line);
    window->editor().designChanged();

    // Select All takes both triangles and the line, moves the form to page 59, and enables Cut and
    // Join now that more than one item is selected.
    action("editSelectAll")->trigger();
    EXPECT_EQ(selectedCount(), 3);
    EXPECT_EQ(form->currentPage(), 59);
    EXPECT_TRUE(action("editCut")->isEnabled());
    EXPECT_TRUE(action("editJoin")->isEnabled());

    // A tool with no click made lets go too; between the two clicks of a line Select All selects
    // nothing, and the line goes on.
    form->switchPage(98, false, true);
    EXPECT_TRUE(keyToCanvas(*window, Qt::Key_Escape));
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(form->currentPage(), 98);
    // The first click of a line sets the click count to 1; Select All must leave that count and
    // page 98 untouched, so the half-made line can still be finished.
    clickCanvas(*window, QPoint(300, 300));
    ASSERT_EQ(window->editor().sequence().clickCount(), 1);
    action("editSelectAll")->trigger();
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(window->editor().sequence().clickCount(), 1);
    EXPECT_EQ(form->currentPage(), 98);
}

TEST_F(CanvasCommandsTest, ArrowKeysLeaveTheSelectionAndTheItemsAlone)
{
    itemRec_t* a = addTriangle(0);
    selectAll({a});
    // The design's next edit step is recorded so that any edit an arrow key made would show up as
    // a changed step.
    const std::int32_t step = design().nextEditStep();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        keyToCanvas(*window, key);
        EXPECT_EQ(selectedCount(), 1);
        EXPECT_EQ(design().nextEditStep(), step);
        // The first vertex of triangle a stays at its original x of 20, so no arrow key nudged it.
        EXPECT_EQ(a->points.front().x, 20);
    }
}

TEST_F(CanvasCommandsTest, TheContextMenuOffersTheEditCommandsEnabledAsTheEditMenuIs)
{
    itemRec_t* a = addTriangle(0);
    itemRec_t* b = addTriangle(100);
    // Nothing is selected yet, so every entry starts disabled, Paste included.
    QMenu* menu = rightClick(QPoint(300, 300));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList captions;
    QStringList enabled;
    const auto read = [&] {
        captions.clear();
        enabled.clear();
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator())
                continue;
            // Qt marks mnemonics with '&' in action text; removing it lets captions be compared as
            // plain words.
            const QString caption = entry->text().remove(QLatin1Char('&'));
            captions << caption;
            if (entry->isEnabled())
                enabled << caption;
        }
    };
    read();
    EXPECT_EQ(captions, (QStringList{"Cut", "Copy", "Paste", "Delete", "Join Items", "Split Group", "Place on Top",
                                     "Behind"}));
    EXPECT_EQ(enabled, QStringList());
    // The Edit menu's own entries: one command, one enabling rule.
    EXPECT_TRUE(menu->actions().contains(action("editCut")));
    EXPECT_TRUE(menu->actions().contains(action("editJoin")));
    menu->hide();

    selectAll({a, b});
    menu = rightClick(QPoint(300, 300));
    read();
    // With two triangles selected, every entry except Paste and Split Group is enabled.
    EXPECT_EQ(enabled, (QStringList{"Cut", "Copy", "Delete", "Join Items", "Place on Top", "Behind"}));
    menu->hide();

    // Place on Top and Delete do what the tool strip's buttons do.
    selectAll({a});
    rightClick(QPoint(300, 300));
    // The menu returned earlier is reused, since rightClick always hands back the same shared
    // canvas menu.
    menu->findChild<QAction*>(QStringLiteral("canvasOnTop"))->trigger();
    const itemRec_t* top = design().firstSelected();
    ASSERT_NE(top, nullptr);
    // The selected record's first vertex is still at x 20, so it is triangle a and not a copy; its
    // stack order now equals the design's top position.
    EXPECT_EQ(top->points.front().x, 20);
    EXPECT_EQ(top->item.stackOrder, design().topStackPosition());
    menu->hide();
    rightClick(QPoint(300, 300));
    menu->findChild<QAction*>(QStringLiteral("canvasDelete"))->trigger();
    EXPECT_EQ(liveTriangles(), 1);
    // A single undo brings the deleted triangle back, so the count returns from 1 to 2.
    window->undo();
    EXPECT_EQ(liveTriangles(), 2);
}

} // namespace quillmark::test
