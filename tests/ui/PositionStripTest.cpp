// The position strip under the tool strip and the pointer's position in the status bar.
#include "ShellFixture.h"

#include "app/PositionStrip.h"
#include "render/RulerScale.h"

#include <QAccessible>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>

#include <cmath>

namespace quillmark::test {

using app::TSandbox;
using editing::PlacementField;

class PositionStripTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        window = form->activeSandbox();
        ASSERT_NE(window, nullptr);
    }

    QDoubleSpinBox* field(const char* name) const
    {
        return form->positionStrip()->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    }

    // Types `text` into a field as the user does: select what it shows, type, Enter.
    void type(const char* name, const QString& text)
    {
        QDoubleSpinBox* box = field(name);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Canvas units per unit of the design.
    double perUnit() const { return editing::unitScale(window->design().header()->header).x(); }

    TSandbox* window = nullptr;
};

TEST_F(PositionStripTest, EachFieldIsNamedForAssistiveTechnologyAndEmptyWithoutASelection)
{
    const struct
    {
        const char* name;
        const char* caption;
    } fields[] = {{"positionX", "X"}, {"positionY", "Y"}, {"sizeWidth", "Width"}, {"sizeHeight", "Height"}, {"itemAngle", "Angle"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        QDoubleSpinBox* box = field(f.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->accessibleName(), QString::fromLatin1(f.caption));
        EXPECT_EQ(box->accessibleDescription(), QString::fromLatin1(f.name));
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->text().isEmpty());
    }
}

// X typed, then Width: the rectangle moves, then stretches from its left edge, one step each,
// and the fields follow; the angle stays off for a rectangle.
TEST_F(PositionStripTest, TypedXAndWidthMoveAndStretchTheSelectionOneStepEach)
{
    addShape(window->design(), document::kind::kRectangle, {{40, 40}, {160, 40}, {160, 100}, {40, 100}});
    window->editor().designChanged();
    clickCanvas(*window, QPoint(100, 40));
    ASSERT_TRUE(window->editor().hasSelection());
    const editing::Placement was = *window->editor().selectionPlacement();
    EXPECT_TRUE(field("positionX")->isEnabled());
    EXPECT_NEAR(field("sizeWidth")->value(), was.width, 0.01);
    EXPECT_FALSE(field("itemAngle")->isEnabled());
    const std::int32_t step = window->design().nextEditStep();

    const double unit = 1 / perUnit();   // one canvas unit in the design's unit
    type("positionX", QStringLiteral("1"));
    editing::Placement now = *window->editor().selectionPlacement();
    EXPECT_NEAR(now.x, 1, unit);
    EXPECT_NEAR(now.width, was.width, 1e-9);
    EXPECT_EQ(window->design().nextEditStep(), step + 1);
    EXPECT_NEAR(field("positionX")->value(), now.x, 0.01);

    type("sizeWidth", QString::number(was.width * 2, 'f', field("sizeWidth")->decimals()));
    now = *window->editor().selectionPlacement();
    EXPECT_NEAR(now.width, was.width * 2, 1.5 * unit);
    EXPECT_NEAR(now.x, 1, unit);
    EXPECT_NEAR(now.height, was.height, unit);
    EXPECT_EQ(window->design().nextEditStep(), step + 2);

    // Leaving a field as it shows makes no step.
    type("sizeHeight", field("sizeHeight")->cleanText());
    EXPECT_EQ(window->design().nextEditStep(), step + 2);

    window->undo();
    window->undo();
    for (const document::itemRec_t& r : window->design())
        if (r.isLive() && r.item.kind == document::kind::kRectangle) {
            EXPECT_EQ(r.item.minX, 40);
            EXPECT_EQ(r.item.maxX, 160);
        }
}

// Over the canvas the status bar reads where the pointer is on the card; off it, nothing.
TEST_F(PositionStripTest, TheStatusBarShowsThePointerOnTheCard)
{
    QWidget* canvas = window->canvas();
    const QPoint at(48, 96);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QPointF expected = *window->editor().designPosition(at);
    EXPECT_EQ(form->pointerPosition()->text(),
              render::pointerPositionText(expected, window->design().header()->header.unitsMode));
    EXPECT_FALSE(form->pointerPosition()->text().isEmpty());
    EXPECT_TRUE(form->pointerPosition()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    EXPECT_TRUE(form->pointerPosition()->text().isEmpty());
}

} // namespace quillmark::test
