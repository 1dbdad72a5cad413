// Zoom from the menu, the slider and the buttons, and what the document window does with it.
#include "ShellFixture.h"

#include "shell/ImageButton.h"
#include "app/TProcs.h"
#include "document/History.h"

#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace quillmark::test {

using app::TSandbox;

TEST_F(ShellTest, ZoomMenuSetsTheZoomEverywhereAndTheCanvasStaysBounded)
{
    start();
    TSandbox* w = form->sandboxes().front();
    w->parentWidget()->resize(700, 500);
    action("zoom300")->trigger();
    EXPECT_EQ(form->currentZoom(), 3.0);
    EXPECT_EQ(w->design().header()->header.zoom, 3.0);
    EXPECT_TRUE(action("zoom300")->isChecked());
    EXPECT_FALSE(action("zoom100")->isChecked());
    EXPECT_EQ(form->toolStrip()->slider()->value(), 300);
    EXPECT_EQ(form->toolStrip()->zoomLabel()->text(), QStringLiteral("300%"));

    // An 8.5 × 11 inch card at 300 % is far larger than the 1600-pixel canvas and the window.
    const auto& header = w->design().header()->header;
    EXPECT_GT(header.width, 1600);
    EXPECT_EQ(w->view().bitmap().width(), 1600);
    auto* barX = w->findChild<QScrollBar*>(QStringLiteral("ScrollBarX"));
    auto* barY = w->findChild<QScrollBar*>(QStringLiteral("ScrollBarY"));
    ASSERT_TRUE(barX && barY);
    EXPECT_TRUE(barX->isVisible());
    EXPECT_TRUE(barY->isVisible());
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Panel1"))->isVisible());
    EXPECT_EQ(barX->maximum(), w->view().layout().scrollX.maximum);

    // Scrolling to the far edge moves the tile over the design, and the canvas with it.
    barX->setValue(barX->maximum());
    auto* holder = w->findChild<QWidget*>(QStringLiteral("Panel2"));
    EXPECT_EQ(holder->geometry(), w->view().canvasPanel());
    EXPECT_EQ(w->view().tileOrigin().x(), header.width - 1600);
    EXPECT_LT(holder->x(), 0);

    // Back at 100 % the card fits again or nearly: the canvas is the card's size.
    action("zoom100")->trigger();
    EXPECT_EQ(w->view().bitmap().width(), w->design().header()->header.width);
    EXPECT_EQ(w->view().tileOrigin(), QPoint(0, 0));
}

TEST_F(ShellTest, ZoomButtonsStepBetweenTheLevels)
{
    start();
    app::TProcs* strip = form->toolStrip();
    const struct { double from; int button; double to; } cases[] = {
        {1.20, app::TProcs::kZoomIn, 1.25},
        {1.25, app::TProcs::kZoomIn, 1.50},
        {1.26, app::TProcs::kZoomOut, 1.25},
        {3.00, app::TProcs::kZoomIn, 3.00},
        {0.25, app::TProcs::kZoomOut, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        form->setZoom(c.from);
        shell::ImageButton* button = strip->button(c.button);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(form->currentZoom(), c.to);
        EXPECT_DOUBLE_EQ(form->activeSandbox()->zoom(), c.to);
    }
}

TEST_F(ShellTest, SliderZoomsOnReleaseAndIgnoresZero)
{
    start();
    QSlider* slider = form->toolStrip()->slider();
    slider->setValue(37);
    EXPECT_EQ(form->toolStrip()->zoomLabel()->text(), QStringLiteral("37%"));
    EXPECT_EQ(form->currentZoom(), 1.0);   // not before the release
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
    ASSERT_TRUE(waitUntil([this] { return form->currentZoom() == 0.37; }, 1000));
    for (const char* level : {"zoom25", "zoom50", "zoom75", "zoom100", "zoom300"})
        EXPECT_FALSE(action(level)->isChecked()) << level;
    EXPECT_DOUBLE_EQ(form->activeSandbox()->zoom(), 0.37);

    slider->setValue(0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
    spin(50);
    EXPECT_EQ(form->currentZoom(), 0.37);
    EXPECT_EQ(form->toolStrip()->zoomLabel()->text(), QStringLiteral("37%"));

    // The wheel does nothing on the slider.
    slider->setValue(100);
    QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(slider->value(), 100);
}

TEST_F(ShellTest, TheActiveWindowBringsItsOwnZoom)
{
    start();
    TSandbox* first = form->sandboxes().front();
    form->setZoom(2.0);
    form->newDesign();
    TSandbox* second = form->activeSandbox();
    ASSERT_NE(first, second);
    EXPECT_EQ(form->currentZoom(), 1.0);
    form->setZoom(0.5);

    QAction* entry = form->windowMenu()->actions().value(0);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_EQ(form->activeSandbox(), first);
    EXPECT_EQ(form->currentZoom(), 2.0);
    EXPECT_TRUE(action("zoom200")->isChecked());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(second->zoom(), 0.5);
}

// Zoom > Front and Back and the switch by the zoom show one side each, checked as it is shown;
// an undo of a step on the side not shown shows that side, and the checks follow.
TEST_F(ShellTest, FrontAndBackFollowTheSideShownAlsoAfterUndo)
{
    start();
    TSandbox* w = form->activeSandbox();
    shell::ImageButton* side = form->toolStrip()->button(app::TProcs::kSideSwitch);
    ASSERT_NE(side, nullptr);
    const auto shows = [&](document::Side s) {
        const bool back = s == document::Side::Back;
        EXPECT_EQ(w->editor().shownSide(), s);
        EXPECT_EQ(action("zoomFront")->isChecked(), !back);
        EXPECT_EQ(action("zoomBack")->isChecked(), back);
        EXPECT_EQ(side->pressedLook(), back);
        // The canvas looks alike on both sides: the title names the back.
        EXPECT_EQ(w->windowTitle().endsWith(QStringLiteral(" - Back[*]")), back) << w->windowTitle().toStdString();
    };
    shows(document::Side::Front);

    action("zoomBack")->trigger();
    shows(document::Side::Back);
    // A box on the back, as a creation tool makes it: one step of its own.
    document::itemList_t& design = w->design();
    const document::ChangeResult step = document::beginNewItems(design);
    document::itemRec_t* box = design.append(document::kind::kRectangle);
    box->setStackOrder(design.topStackPosition() + 1);
    document::recordNewItem(*box, step.step);
    w->editor().designChanged();

    QTest::mousePress(side, Qt::LeftButton);
    QTest::mouseRelease(side, Qt::LeftButton);
    shows(document::Side::Front);
    EXPECT_TRUE(action("editUndo")->isEnabled());
    action("editUndo")->trigger();
    shows(document::Side::Back);
    EXPECT_FALSE(box->isLive());
    action("zoomFront")->trigger();
    shows(document::Side::Front);
    // Choosing the side shown again leaves it checked.
    action("zoomFront")->trigger();
    shows(document::Side::Front);
}

// An undo leaves nothing selected: the left column no longer shows the page of what was
// selected, with its buttons still set as they were, on either side.
TEST_F(ShellTest, AfterAnUndoTheLeftColumnShowsNoPageOfSelectedItems)
{
    start();
    TSandbox* w = form->activeSandbox();
    for (const document::Side s : {document::Side::Front, document::Side::Back}) {
        SCOPED_TRACE(s == document::Side::Back ? "back" : "front");
        action(s == document::Side::Back ? "zoomBack" : "zoomFront")->trigger();
        addShape(w->design(), document::kind::kRectangle, {{20, 20}, {80, 20}, {80, 60}, {20, 60}});
        w->editor().designChanged();
        w->applyEdit(w->editor().selectAll());
        w->applyEdit(w->editor().setLineColor(255, false));
        form->switchPage(code(editing::PageCode::SelectedRectangle), false, true);
        ASSERT_TRUE(action("editUndo")->isEnabled());
        action("editUndo")->trigger();
        EXPECT_EQ(w->design().firstSelected(), nullptr);
        EXPECT_EQ(form->currentPage(), code(editing::PageCode::Pointer));
        EXPECT_EQ(w->editor().shownSide(), s);
        // A tool's page stays: the tool goes on.
        form->switchPage(code(editing::PageCode::LineTool), false, true);
        action("editRedo")->trigger();
        EXPECT_EQ(form->currentPage(), code(editing::PageCode::LineTool));
    }
}

// The switch took its room from the slider: the strip is no wider than it was, and it stays
// within the window's default width with every button shown.
TEST_F(ShellTest, TheSideSwitchLeavesTheStripAsWideAsBefore)
{
    start();
    app::TProcs* strip = form->toolStrip();
    strip->showSelectionButtons({true, true, true, true});
    spin(50);
    const int switchAndSpace = strip->button(app::TProcs::kSideSwitch)->width() + 1;
    EXPECT_EQ(strip->slider()->width() + switchAndSpace, 150);
    EXPECT_LE(form->minimumSizeHint().width(), 942);
}

// Typing a text when the side changes: the text is finished, and the left column shows the text
// tool's page again instead of a hint about a text now out of sight.
TEST_F(ShellTest, ChangingSidesWhileTypingShowsTheToolsPageAgain)
{
    start();
    TSandbox* w = form->activeSandbox();
    form->switchPage(code(editing::PageCode::TextTool), false, true);
    QWidget* canvas = w->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::keyClicks(canvas, QStringLiteral("Front"));
    ASSERT_NE(form->currentPage(), code(editing::PageCode::TextTool)) << "typing shows a hint of its own";
    action("zoomBack")->trigger();
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::TextTool));
    EXPECT_EQ(w->editor().shownSide(), document::Side::Back);
}

} // namespace quillmark::test
