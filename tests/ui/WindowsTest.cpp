// How document windows sit in the workspace and answer the wheel, and what the image buttons tell
// assistive technology.
#include "ShellFixture.h"

#include "app/CanvasImage.h"
#include "shell/ImageButton.h"
#include "app/NextActionPanel.h"
#include "panels/FineTunePanel.h"
#include "shell/PageCodes.h"
#include "app/TProcs.h"
#include "app/ToolPictures.h"
#include "render/RulerScale.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace quillmark::test {

using app::TSandbox;

namespace {

void wheel(QWidget* target, QPoint degrees, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), degrees, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(ShellTest, NewDesignWindowsCascadeInsideTheWorkspace)
{
    start();
    form->resize(1000, 700);
    form->newDesign();
    form->newDesign();
    form->newDesign();
    const QRect area = form->mdiArea()->viewport()->rect();
    QList<QPoint> corners;
    for (QMdiSubWindow* sub : form->mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        SCOPED_TRACE(sub->geometry().x());
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y() << " "
                                                    << sub->width() << "x" << sub->height();
        corners << sub->geometry().topLeft();
    }
    // Each new window is visibly apart from the one before.
    for (int i = 1; i < corners.size(); ++i)
        EXPECT_NE(corners[i], corners[i - 1]);
}

// The buttons that come with a selection, the clipboard or a group used to raise the window's
// minimum width: the window grew at the first selection, never shrank, and the canvas jumped.
TEST_F(ShellTest, ButtonsAppearingInTheToolStripLeaveTheWindowAsItIs)
{
    start();
    spin(50);
    const QSize size = form->size();
    const QPoint workspace = form->mdiArea()->mapTo(form.get(), QPoint(0, 0));
    app::TProcs* strip = form->toolStrip();
    for (const bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        strip->showSelectionButtons({shown, shown, shown, shown});
        spin(50);
        EXPECT_EQ(form->size(), size);
        EXPECT_LE(form->minimumSizeHint().width(), size.width());
        EXPECT_LE(form->minimumWidth(), size.width());
        EXPECT_EQ(form->mdiArea()->mapTo(form.get(), QPoint(0, 0)), workspace);
        EXPECT_EQ(strip->button(36)->isVisible(), shown);
    }
    // Narrow, the strip keeps its order, what does not fit going under the overflow button; wide,
    // the zoom sits at the right end again.
    form->resize(600, size.height());
    spin(50);
    EXPECT_EQ(form->width(), 600);
    EXPECT_LT(strip->button(9)->mapTo(strip, QPoint()).x(), strip->button(36)->mapTo(strip, QPoint()).x());
    form->resize(1400, size.height());
    spin(50);
    EXPECT_GT(strip->zoomLabel()->mapTo(strip, QPoint(strip->zoomLabel()->width(), 0)).x(), strip->width() - 10);
}

// At the first-start size (936 x 655) the strip is wider than the window: the zoom controls keep
// their room at the right end with or without a selection (whose buttons widen the strip), and
// every button is either in view or offered by the overflow button, which does what it does.
TEST_F(ShellTest, AtTheFirstStartSizeTheZoomStaysInViewAndTheRestOverflows)
{
    start();
    form->resize(936, 655);
    spin(50);
    TSandbox* w = form->activeSandbox();
    ASSERT_NE(w, nullptr);
    app::TProcs* strip = form->toolStrip();
    const QRect window = form->rect();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "an item selected" : "nothing selected");
        if (selected) {
            addShape(w->design(), document::kind::kTriangle, {{20, 20}, {80, 20}, {50, 70}});
            w->editor().designChanged();
            w->design().selectOnly(nullptr);
            w->editor().selectLast();
            form->showSelectionState();
            ASSERT_TRUE(strip->button(14)->isVisibleTo(strip));
        }
        spin(50);
        EXPECT_EQ(form->size(), QSize(936, 655));
        const QWidget* zoomParts[] = {strip->slider(), strip->zoomLabel(), strip->button(app::TProcs::kZoomIn),
                                      strip->button(app::TProcs::kZoomOut)};
        for (const QWidget* part : zoomParts) {
            SCOPED_TRACE(part->objectName().toStdString());
            EXPECT_TRUE(part->isVisible());
            const QRect inWindow(part->mapTo(form.get(), QPoint(0, 0)), part->size());
            EXPECT_FALSE(inWindow.isEmpty());
            EXPECT_TRUE(window.contains(inWindow)) << inWindow.x() << "," << inWindow.y() << " " << inWindow.width();
            EXPECT_FALSE(part->visibleRegion().isEmpty());
        }
        // Assistive technology finds the slider on the screen, inside the window.
        QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(strip->slider());
        ASSERT_NE(slider, nullptr);
        EXPECT_FALSE(slider->rect().isEmpty());
        EXPECT_TRUE(QRect(form->mapToGlobal(QPoint(0, 0)), form->size()).contains(slider->rect()));

        // The buttons that do not fit are exactly those the overflow button offers.
        const std::vector<int> cut = strip->overflowButtons();
        ASSERT_FALSE(cut.empty());
        EXPECT_TRUE(strip->overflowButton()->isVisible());
        const int visibleRight = strip->overflowButton()->mapTo(strip, QPoint(0, 0)).x();
        for (auto* b : strip->findChildren<shell::ImageButton*>()) {
            if (!b->isVisibleTo(strip) || b->parentWidget() == strip->slider()->parentWidget())
                continue;
            const bool offered = std::find(cut.begin(), cut.end(), b->objectName().mid(5).toInt()) != cut.end();
            EXPECT_NE(b->mapTo(strip, QPoint(b->width(), 0)).x() <= visibleRight, offered)
                << b->objectName().toStdString();
        }
    }
    // The last button offered (Split group is hidden: the erase button is further on) does its
    // job from the menu: the selected triangle is erased.
    QMenu* menu = strip->overflowButton()->menu();
    emit menu->aboutToShow();
    QAction* erase = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == strip->button(14)->hint())
            erase = a;
    ASSERT_NE(erase, nullptr);
    erase->trigger();
    spin(20);
    EXPECT_FALSE(w->editor().hasSelection());
    EXPECT_TRUE(w->editor().commands().canUndo);
}

TEST_F(ShellTest, AnOpenThatReusesTheUntouchedWindowChecksItsWindowEntry)
{
    writeDesignFile(path("card.qlmk"), 1);
    start();
    form->openRequest(path("card.qlmk"));
    const QList<QAction*> entries = form->windowMenu()->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.front()->isChecked());
}

TEST_F(ShellTest, TheWheelScrollsAndCtrlWheelZooms)
{
    start();
    form->resize(700, 500);
    form->setZoom(2.0);
    TSandbox* w = form->activeSandbox();
    QApplication::processEvents();
    auto* barY = w->findChild<QScrollBar*>(QStringLiteral("ScrollBarY"));
    auto* barX = w->findChild<QScrollBar*>(QStringLiteral("ScrollBarX"));
    ASSERT_TRUE(barY->isVisible() && barX->isVisible());
    // Qt hands a wheel event sent from code to its receiver alone, so it goes to the window; the
    // desktop's own events rise there from the canvas.
    QWidget* canvas = w;

    wheel(canvas, QPoint(0, -120));                          // one notch down
    EXPECT_GT(barY->value(), 0);
    const int down = barY->value();
    wheel(canvas, QPoint(0, 120));
    EXPECT_LT(barY->value(), down);

    wheel(canvas, QPoint(0, -120), Qt::ShiftModifier);       // sideways
    EXPECT_GT(barX->value(), 0);

    wheel(canvas, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(form->currentZoom(), 3.0);
    EXPECT_EQ(w->zoom(), 3.0);
    wheel(canvas, QPoint(0, -60), Qt::ControlModifier);      // half a notch: not yet a step
    EXPECT_EQ(form->currentZoom(), 3.0);
    wheel(canvas, QPoint(0, -60), Qt::ControlModifier);
    EXPECT_EQ(form->currentZoom(), 2.0);
}

TEST_F(ShellTest, TheMouseOnTheCanvasSelectsMovesAndTheEditMenuFollowsTheHistory)
{
    writeDesignFile(path("line.qlmk"), 1);               // a line from (40, 40) to (200, 160)
    start();
    form->openRequest(path("line.qlmk"));
    TSandbox* w = form->activeSandbox();
    QWidget* canvas = w->canvas();
    EXPECT_FALSE(action("editUndo")->isEnabled());
    EXPECT_FALSE(action("editRedo")->isEnabled());
    EXPECT_FALSE(action("editCut")->isEnabled());

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(80, 70));
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::SelectedLine));
    EXPECT_TRUE(action("editCut")->isEnabled());

    // The line's middle point carries it along.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(120, 100));
    QTest::mouseMove(canvas, QPoint(140, 120));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 130));
    const auto liveLine = [w]() -> const document::itemRec_t* {
        for (const auto& r : w->design())
            if (r.isClass0() && r.isLive() && r.item.kind == document::kind::kLine)
                return &r;
        return nullptr;
    };
    ASSERT_NE(liveLine(), nullptr);
    EXPECT_EQ(liveLine()->item.x1, 70);
    EXPECT_TRUE(action("editUndo")->isEnabled());
    EXPECT_FALSE(action("editRedo")->isEnabled());

    action("editUndo")->trigger();
    EXPECT_EQ(liveLine()->item.x1, 40);
    EXPECT_FALSE(action("editUndo")->isEnabled());
    EXPECT_TRUE(action("editRedo")->isEnabled());
    EXPECT_FALSE(action("editCut")->isEnabled());        // undo leaves nothing selected
    action("editRedo")->trigger();
    EXPECT_EQ(liveLine()->item.x1, 70);
    EXPECT_TRUE(action("editUndo")->isEnabled());
}

TEST(RulerStrip, ShowsTicksAtEveryZoomAndUnit)
{
    const struct { int unit; double zoom; } cases[] = {
        {2, 0.25}, {2, 0.5}, {3, 0.25}, {1, 0.25}, {2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        app::RulerStrip ruler(Qt::Horizontal, nullptr);
        ruler.resize(600, 18);
        render::RulerPicture picture;
        picture.marks = render::rulerMarks(render::RulerSide::Top, c.unit, c.zoom, document::ScreenMetrics{96, 96}, 0, 600);
        picture.cardStart = 10;
        picture.cardEnd = 510;
        ruler.setPicture(picture);
        const QImage strip = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Every tick reaches the inner edge.
        int tickColumns = 0;
        for (int x = 0; x < strip.width(); ++x)
            tickColumns += strip.pixel(x, strip.height() - 1) == qRgb(80, 80, 80);
        EXPECT_GT(tickColumns, 5);
    }
}

TEST_F(ShellTest, APointerMoveOverTheCanvasMarksBothRulersWhereThePointerIs)
{
    start();
    form->resize(900, 700);
    TSandbox* w = form->activeSandbox();
    QApplication::processEvents();
    auto* canvas = w->findChild<app::CanvasImage*>(QStringLiteral("Image1"));
    auto* rulerX = w->findChild<app::RulerStrip*>(QStringLiteral("rulerX"));
    auto* rulerY = w->findChild<app::RulerStrip*>(QStringLiteral("rulerY"));
    ASSERT_TRUE(canvas && rulerX && rulerY);
    // The rulers are no ancestors of the canvas: the mark is found through the screen here.
    const QPoint at(120, 90);
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QPoint onX = rulerX->mapFromGlobal(canvas->mapToGlobal(at));
    const QPoint onY = rulerY->mapFromGlobal(canvas->mapToGlobal(at));
    const QImage stripX = rulerX->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage stripY = rulerY->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(stripX.pixel(onX.x(), 1), qRgb(255, 0, 0));
    EXPECT_EQ(stripY.pixel(1, onY.y()), qRgb(255, 0, 0));
}

TEST_F(ShellTest, ImageButtonsAreButtonsWithAPressActionAndTheToolChecked)
{
    start();
    form->switchPage(code(editing::PageCode::TriangleTool), false, true);
    shell::ImageButton* triangle = nullptr;
    shell::ImageButton* pointer = nullptr;
    for (auto* b : form->toolStrip()->findChildren<shell::ImageButton*>()) {
        if (b->objectName() == QLatin1String("bmenu21"))
            triangle = b;
        if (b->objectName() == QLatin1String("bmenu9"))
            pointer = b;
    }
    ASSERT_TRUE(triangle && pointer);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(triangle);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_TRUE(a->state().checkable);
    EXPECT_TRUE(a->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(pointer)->state().checked);

    // Pressing through assistive technology does what a click does.
    QAccessibleActionInterface* press = QAccessible::queryAccessibleInterface(pointer)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::Pointer));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(pointer)->state().checked);

    // The Back and Forward arrows keep their size beside the Back label.
    form->switchPage(code(editing::PageCode::LineTool), false, true);
    QApplication::processEvents();
    for (const char* name : {"back1button", "forward1button"}) {
        auto* arrow = form->nextActionPanel()->findChild<shell::ImageButton*>(QLatin1String(name));
        ASSERT_NE(arrow, nullptr);
        EXPECT_GE(arrow->width(), 24) << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(arrow)->role(), QAccessible::Button);
    }
}

// The record bar's buttons, the one it shows for what does not fit included, tell assistive
// technology what they are.
TEST_F(ShellTest, EveryButtonOfTheRecordBarHasAName)
{
    start();
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("mergeNavigator"));
    ASSERT_NE(bar, nullptr);
    const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
    ASSERT_GE(buttons.size(), 6);
    for (QToolButton* b : buttons) {
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        EXPECT_EQ(b->accessibleDescription(), b->objectName());
    }
}

TEST_F(ShellTest, TheBarcodeButtonChoosesTheBarcodeToolAndItsPanel)
{
    start();
    shell::ImageButton* barcode = form->toolStrip()->button(37);
    ASSERT_NE(barcode, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(barcode);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Insert barcode"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("bmenu37"));
    EXPECT_FALSE(app::toolPicture(37).toImage().isNull());

    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::BarcodeTool));
    EXPECT_TRUE(a->state().checked);
    ASSERT_NE(form->hostedPanel(), nullptr);
    EXPECT_NE(form->hostedPanel()->findChild<QWidget*>(QStringLiteral("Symbology")), nullptr);
}

// The left column is as wide as the page it shows: a wide page does not hold it wide after it,
// and while it shows, the user may still narrow it.
TEST_F(ShellTest, TheLeftColumnTakesTheWidthOfThePageShown)
{
    start();
    QWidget* column = form->findChild<QWidget*>(QStringLiteral("Panel3"))->parentWidget();
    auto* splitter = form->findChild<QSplitter*>(QStringLiteral("Splitter2"));
    ASSERT_NE(splitter, nullptr);
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    const int pointerWidth = column->width();
    form->switchPage(code(editing::PageCode::BarcodeTool), false, true);
    QApplication::processEvents();
    ASSERT_NE(form->hostedPanel(), nullptr);
    EXPECT_GE(column->width(), form->hostedPanel()->sizeHint().width());
    EXPECT_GT(column->width(), pointerWidth);
    splitter->setSizes({pointerWidth, total - pointerWidth});
    EXPECT_EQ(column->width(), pointerWidth);
    form->switchPage(code(editing::PageCode::Pointer), false, true);
    QApplication::processEvents();
    EXPECT_EQ(column->width(), pointerWidth);
}

// The fields of the QR code's contact card show a whole e-mail address.
TEST_F(ShellTest, TheQrComposeFieldsShowAWholeAddress)
{
    start();
    form->switchPage(code(editing::PageCode::BarcodeTool), false, true);
    ASSERT_NE(form->hostedPanel(), nullptr);
    auto* compose = form->hostedPanel()->findChild<QPushButton*>(QStringLiteral("Compose"));
    ASSERT_NE(compose, nullptr);
    const QString address = QStringLiteral("firstname.lastname@example.com");
    int shown = 0, needed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (auto* email = dialog->findChild<QLineEdit*>(QStringLiteral("ContactEmail"))) {
            email->setText(address);
            shown = email->width();
            needed = email->fontMetrics().horizontalAdvance(address) + 8;   // with the frame and margins
        }
        dialog->reject();
    });
    poll.start(20);
    compose->click();
    EXPECT_GE(shown, needed);
    EXPECT_GT(needed, 8);
}

// The hint texts speak of "the button with the hand picture": the pointer's picture is a hand,
// its fingers apart across the upper half.
TEST(ToolPictures, ThePointerButtonShowsAHand)
{
    const QImage picture = app::toolPicture(9).toImage();
    const int row = app::kToolPictureSide / 4;
    int fingers = 0;
    bool inFinger = false;
    for (int x = 0; x < picture.width(); ++x) {
        const bool opaque = qAlpha(picture.pixel(x, row)) >= 128;
        fingers += opaque && !inFinger;
        inFinger = opaque;
    }
    EXPECT_EQ(fingers, 4);
}

// The hint texts call anchors "small blue cylinders": a body shaded across, round at both ends,
// blue (red while highlighted), on either ruler.
TEST(RulerStrip, AnchorsAreSmallShadedCylinders)
{
    for (const bool top : {true, false}) {
        for (const bool highlighted : {false, true}) {
            SCOPED_TRACE(testing::Message() << (top ? "top" : "left") << (highlighted ? " highlighted" : ""));
            app::RulerStrip ruler(top ? Qt::Horizontal : Qt::Vertical, nullptr);
            ruler.resize(top ? QSize(100, 12) : QSize(12, 100));
            render::RulerPicture picture;
            picture.anchors.push_back({40, highlighted});
            ruler.setPicture(picture);
            const QImage strip = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Pixel `across` of the marker's row `along` (0 at the end away from the canvas).
            const auto at = [&](int along, int across) {
                const int a = 40 + across, b = render::kMarkerFirstRow + along;
                return strip.pixelColor(top ? a : b, top ? b : a);
            };
            const auto marker = [&](QColor c) {
                return highlighted ? c.red() > c.blue() + 60 && c.red() > c.green() + 60
                                   : c.blue() > c.red() + 60 && c.blue() > c.green() + 40;
            };
            const auto width = [&](int along) {
                int n = 0;
                for (int across = 0; across < render::kMarkerSide; ++across)
                    n += marker(at(along, across));
                return n;
            };
            EXPECT_EQ(width(3), render::kMarkerSide);
            EXPECT_LT(width(0), render::kMarkerSide);
            EXPECT_LT(width(render::kMarkerSide - 1), render::kMarkerSide);
            std::set<QRgb> shades;
            for (int across = 0; across < render::kMarkerSide; ++across)
                shades.insert(at(3, across).rgb());
            EXPECT_GE(shades.size(), 3u);
        }
    }
}

} // namespace quillmark::test
