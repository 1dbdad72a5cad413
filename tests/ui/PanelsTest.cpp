// The fine-tune panels: tool pages edit the tool settings, item pages change the selected items
// in one undo step each; "Customize..." entries, the fill list's rules, the transform buttons.
#include "ShellFixture.h"

#include "shell/HostCodes.h"
#include "shell/ImageButton.h"
#include "document/Geometry.h"
#include "editing/DesignEditor.h"
#include "editing/ShapeGeometry.h"
#include "panels/FineTunePanel.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "document/ClipField.h"
#include "panels/TColorbox.h"
#include "settings/DesignLinePatterns.h"
#include "settings/PageSetupRecord.h"
#include "settings/TParams.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>
#include <set>

namespace quillmark::test {

using app::TSandbox;
using document::itemList_t;
using document::itemRec_t;
using panels::SampleList;
namespace kind = document::kind;

class PanelsTest : public ShellTest
{
protected:
    // Runs the shell's own setup and start() first, then takes the active sandbox. The ASSERT_NE
    // is a fatal failure inside SetUp, so googletest skips the test body rather than letting it
    // run with a null window.
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        window = form->activeSandbox();
        ASSERT_NE(window, nullptr);
    }

    // Every helper below appends to this list through the window. The records it holds are the
    // ones the panels and the editor read and replace.
    itemList_t& design() { return window->design(); }

    // Builds a line directly in the design with weight 0 and a one-pixel width, without going
    // through the editor. deriveFields runs last, after every coordinate is set, so whatever it
    // computes sees the final ends.
    itemRec_t* addLine(int x1, int y1, int x2, int y2)
    {
        // The pointer returned is the record as appended. Once an edit replaces it with a copy,
        // tests must look the record up again through live().
        itemRec_t* r = design().append(kind::kLine);
        r->item.x1 = x1;
        r->item.y1 = y1;
        r->item.x2 = x2;
        r->item.y2 = y2;
        r->item.lineWeight = 0;
        r->item.lineWidthPx = 1;
        // Puts the new record one above the current top of the stack, so each helper call lands
        // above everything added before it. For example, a top position of 3 gives the new record
        // 4.
        r->setStackOrder(design().topStackPosition() + 1);
        document::deriveFields(*r);
        return r;
    }

    itemRec_t* addShape(std::int32_t k, const std::vector<std::pair<int, int>>& points)
    {
        return test::addShape(design(), k, points);
    }

    // Builds a 12-point text at weight 400. textOptions[3] starts at 1, the value
    // CenterJustifiedIsOneStepOnTheSelectedText expects back after undoing the c1 button, which
    // sets it to 2.
    itemRec_t* addText(int x1, int y1, int x2, int y2)
    {
        itemRec_t* r = design().append(kind::kText);
        document::setFontName(*r, "Liberation Sans");
        document::setText(r, u"Text");
        r->item.fontSize = 12;
        r->item.fontWeight = 400;
        r->item.textOptions[3] = 1;
        r->item.x1 = x1;
        r->item.y1 = y1;
        r->item.x2 = x2;
        r->item.y2 = y2;
        r->setStackOrder(design().topStackPosition() + 1);
        document::deriveFields(*r);
        return r;
    }

    // Builds a picture clip directly in the design, placed above everything else.
    // ClipPanelAppliesTheSlidersAndTakesTheFrameAway sets its frame and weight afterwards, before
    // selecting it.
    itemRec_t* addClip(int x1, int y1, int x2, int y2)
    {
        itemRec_t* r = design().append(kind::kPictureClip);
        r->item.clipShape = 1;
        r->item.x1 = x1;
        r->item.y1 = y1;
        r->item.x2 = x2;
        r->item.y2 = y2;
        r->setStackOrder(design().topStackPosition() + 1);
        document::deriveFields(*r);
        return r;
    }

    // Selects the records, as clicks would, and shows `page` for them.
    void selectAndShow(const std::vector<itemRec_t*>& records, int page)
    {
        // The editor is told the design changed before the selection is rewritten, because the
        // helpers appended their records without going through it.
        window->editor().designChanged();
        // selectOnly(nullptr) clears every selection flag first. An empty records vector therefore
        // leaves nothing selected, which ArrangeCommandsFollowTheSelectionAndAct relies on.
        design().selectOnly(nullptr);
        for (itemRec_t* r : records)
            r->item.selected = 255;
        // The page is switched only after the flags are set, so the panel it shows is built for
        // the new selection.
        form->switchPage(page, false, true);
    }

    // The live version of a record: edits replace records by copies with a new recordId.
    std::vector<const itemRec_t*> live(std::int32_t k)
    {
        // Collects live records of kind k in the design's iteration order. The vector is empty
        // when there are none, and callers use at(0) so an empty result throws instead of reading
        // past the end.
        std::vector<const itemRec_t*> out;
        for (const itemRec_t& r : design())
            if (r.item.kind == k && r.isLive())
                out.push_back(&r);
        return out;
    }

    panels::FineTunePanel* panel()
    {
        // FineTunePanel has no meta-object of its own: findChildren<> would take any widget.
        for (QWidget* w : form->findChildren<QWidget*>())
            if (auto* p = dynamic_cast<panels::FineTunePanel*>(w); p && p->isVisible())
                return p;
        return nullptr;
    }

    SampleList* list(const char* name)
    {
        // Takes the first visible FineTunePanel, so a panel left behind by an earlier page is
        // never searched.
        auto* p = panel();
        auto* l = p ? p->findChild<SampleList*>(QString::fromLatin1(name)) : nullptr;
        // EXPECT rather than ASSERT: a missing list is reported with its object name, and nullptr
        // is returned to the caller.
        EXPECT_NE(l, nullptr) << name;
        return l;
    }

    // Chooses the entry with this caption, as the user does.
    void choose(const char* listName, const QString& caption)
    {
        // The ASSERTs here return only from this helper, not from the test, so a failed choice is
        // reported and the test carries on.
        SampleList* l = list(listName);
        ASSERT_NE(l, nullptr);
        ASSERT_TRUE(l->isEnabled()) << listName;
        const int index = l->findText(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        // setCurrentIndex alone does not emit QComboBox::activated, which is the signal for a
        // user's choice. The signal is emitted by hand so the panel reacts as it would to a pick
        // from the list.
        l->setCurrentIndex(index);
        emit l->activated(index);
    }

    void press(const char* button)
    {
        // Looks the button up by object name in the visible panel; click() delivers clicked
        // synchronously, so its effects are visible on return.
        auto* b = panel()->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    QString instructionText(int number)
    {
        // The instruction boxes are numbered in their object names, RichEdit1, RichEdit2 and so
        // on. A missing box yields an empty string, so the comparison fails instead of crashing.
        auto* box = panel()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit%1").arg(number));
        EXPECT_NE(box, nullptr) << number;
        return box ? box->plainText() : QString();
    }

    // Builds the record's points from the given clicks with editing::buildShape, the same call the
    // star in ItemPagesTurnLinesAndTextsRespikeStarsAndCopyCustomPatterns uses. Unlike the other
    // helpers it calls no deriveFields.
    itemRec_t* addCentred(std::int32_t k, const std::vector<QPoint>& points)
    {
        itemRec_t* r = design().append(k);
        editing::buildShape(*r, {k, points, 0, 5}, 0.27614237, 4);
        r->setStackOrder(design().topStackPosition() + 1);
        return r;
    }

    // Set once in SetUp from the form's active sandbox; every helper reads the design through it.
    TSandbox* window = nullptr;
};

TEST_F(PanelsTest, CustomizeInTheWeightListOpensTheWeightsAndLeavesTheLineAlone)
{
    itemRec_t* line = addLine(10, 10, 100, 50);
    selectAndShow({line}, 99);
    // The list's index before the choice is kept, so the test can check that the list returns to
    // it once Customize has been handled.
    const int before = list("ComboBox2")->currentIndex();
    // An unchanged nextEditStep afterwards proves that choosing Customize recorded no undo step.
    const std::int32_t step = design().nextEditStep();

    choose("ComboBox2", QStringLiteral("Customize..."));

    EXPECT_EQ(list("ComboBox2")->currentIndex(), before);
    EXPECT_EQ(design().nextEditStep(), step);
    ASSERT_EQ(live(kind::kLine).size(), 1u);
    EXPECT_EQ(live(kind::kLine)[0]->item.lineWeight, 0);
    EXPECT_TRUE(form->hostY()->isVisible());
    // The weights are shown in the Y host, not applied to the line, which keeps weight 0.
    EXPECT_EQ(form->hostY()->code(), shell::code(shell::HostPanel::LineWeights));
}

TEST_F(PanelsTest, FillAndOutlineListsOnlyForALineWideEnoughToFill)
{
    itemRec_t* line = addLine(10, 10, 100, 50);
    selectAndShow({line}, 99);
    // The cases alternate between shown and hidden, so each choice flips the lists' visibility
    // from the previous case, and a list stuck in either state fails.
    const struct { const char* weight; bool shown; } cases[] = {
        {"Wide", true}, {"Thin", false}, {"Broad", true}, {"Medium", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        choose("ComboBox2", QString::fromLatin1(c.weight));
        // isVisibleTo(panel()) checks the widget's own visibility relative to the panel,
        // independent of whether the panel's window is on screen.
        EXPECT_EQ(list("ComboBox5")->isVisibleTo(panel()), c.shown);
        EXPECT_EQ(list("ComboBox6")->isVisibleTo(panel()), c.shown);
        // The instructions give their room to the two lists.
        auto* box = panel()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit1"));
        EXPECT_EQ(box->isVisibleTo(panel()), !c.shown);
    }
}

TEST_F(PanelsTest, RecolouringThreeLinesIsOneUndoStep)
{
    // The three lines are selected together, so one choice of colour must change all three.
    std::vector<itemRec_t*> lines{addLine(10, 10, 100, 50), addLine(20, 80, 120, 90), addLine(5, 120, 60, 200)};
    selectAndShow(lines, 99);

    choose("ComboBox1", QStringLiteral("Red"));
    // Each line is replaced by a copy, so the check reads the live records, which must still
    // number three.
    auto now = live(kind::kLine);
    ASSERT_EQ(now.size(), 3u);
    for (const itemRec_t* r : now)
        EXPECT_EQ(r->item.lineColor, 255);

    // A single undo must bring every line back to 0, the colour the added lines start with; that
    // is what makes the recolouring one step.
    window->undo();
    now = live(kind::kLine);
    ASSERT_EQ(now.size(), 3u);
    for (const itemRec_t* r : now)
        EXPECT_EQ(r->item.lineColor, 0);
}

TEST_F(PanelsTest, TransformButtonsTurnOnlyTheShapesAndComeBackToTheStart)
{
    itemRec_t* line = addLine(10, 10, 100, 50);
    itemRec_t* triangle = addShape(kind::kTriangle, {{200, 200}, {260, 200}, {260, 150}});
    // A line and a triangle are selected together on the mixed page, so the buttons see both kinds
    // at once.
    selectAndShow({line, triangle}, 59);
    const auto pointsOf = [this] {
        std::vector<std::pair<int, int>> out;
        // Reads the live triangle each time, because every press replaces the record by a copy.
        for (const auto& p : live(kind::kTriangle).at(0)->points)
            out.emplace_back(p.x, p.y);
        return out;
    };
    const auto lineOf = [this] {
        const auto& i = live(kind::kLine).at(0)->item;
        return std::vector<int>{i.x1, i.y1, i.x2, i.y2};
    };
    const auto start = pointsOf();
    const auto lineStart = lineOf();

    // Each button is expected to return the shape to its start after this many presses: two for
    // Mirror and Flip, four for Rotate and RotateBack. The cases run one after another on the same
    // triangle, so each one starts from the points the previous case restored.
    const struct { const char* button; int times; } cases[] = {
        {"Mirror", 2}, {"Flip", 2}, {"Rotate", 4}, {"RotateBack", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        press(c.button);
        // The triangle (200,200), (260,200), (260,150) is not symmetric, so a single press must
        // move its points; this proves the button acted at all.
        EXPECT_NE(pointsOf(), start);
        for (int i = 1; i < c.times; ++i)
            press(c.button);
        EXPECT_EQ(pointsOf(), start);
        // The line is selected too, yet its ends never change: the transforms turn only the
        // shapes.
        EXPECT_EQ(lineOf(), lineStart);
    }
}

TEST_F(PanelsTest, SolidShapeOnTheSplineToolSwitchesToTheSolidToolWithItsFill)
{
    form->switchPage(109, false, true);
    // On the spline tool page the fill list starts disabled.
    EXPECT_FALSE(list("ComboBox5")->isEnabled());
    choose("ComboBox7", QStringLiteral("Solid Shape"));
    // The tool setting changes at once, while the page switch to 110 arrives later, hence the
    // waitUntil.
    EXPECT_EQ(form->params().polyshape, 2);
    ASSERT_TRUE(waitUntil([&] { return form->currentPage() == 110; }));
    EXPECT_TRUE(list("ComboBox5")->isEnabled());
}

TEST_F(PanelsTest, SidesListSetsTheToolsSides)
{
    form->switchPage(199, false, true);
    // The label of ComboBox7 on this page reads "Sides", confirming which list the next choice
    // goes through.
    EXPECT_EQ(panel()->findChild<QLabel*>(QStringLiteral("LabelComboBox7"))->text(), QStringLiteral("Sides"));
    choose("ComboBox7", QStringLiteral("16"));
    EXPECT_EQ(form->params().polysides, 16);
}

TEST_F(PanelsTest, SquareBecomesRectangleInOneStep)
{
    itemRec_t* square = addShape(kind::kSquare, {{10, 10}, {60, 10}, {60, 60}, {10, 60}});
    selectAndShow({square}, 201);
    choose("ComboBox7", QStringLiteral("Rectangle"));
    // The kind changes by replacing the record, so no live square is left and exactly one live
    // rectangle appears.
    EXPECT_EQ(live(kind::kSquare).size(), 0u);
    EXPECT_EQ(live(kind::kRectangle).size(), 1u);
    window->undo();
    EXPECT_EQ(live(kind::kSquare).size(), 1u);
}

// Beyond style, the item pages turn lines and texts, give stars a new number of spikes, and give
// lines a custom pattern of which the design keeps its own copy; each change is one step.
TEST_F(PanelsTest, ItemPagesTurnLinesAndTextsRespikeStarsAndCopyCustomPatterns)
{
    // The line runs right from (100,100) to (200,100), a length of 100.
    selectAndShow({addLine(100, 100, 200, 100)}, 99);
    choose("ComboBox4", QStringLiteral("Vertical (right)"));
    const auto lineEnds = [this] {
        const auto& i = live(kind::kLine).at(0)->item;
        return std::vector<int>{i.x1, i.y1, i.x2, i.y2};
    };
    // The first end stays put and the second moves to 100 above it: (200,100) becomes (100,0).
    EXPECT_EQ(lineEnds(), (std::vector<int>{100, 100, 100, 0}));
    EXPECT_EQ(live(kind::kLine).at(0)->item.directionLock, 90.0);

    // Fills slot 0 of the custom patterns with two segments and marks it in use, so it can be
    // offered by name.
    settings::custPatternRec_t& dots = form->params().custom.patterns[0];
    dots.name = QStringLiteral("Dots");
    dots.segmentCount = 2;
    dots.segmentMm[0] = 1.5;
    dots.segmentMm[1] = 0.5;
    dots.inUse = 1;
    // The page is shown again so the pattern list is built after the Dots pattern exists.
    form->switchPage(99, false, true);
    choose("ComboBox3", QStringLiteral("Dots"));
    // The line's linePattern leads to a pattern record in the design itself, and that copy must
    // carry the same segment lengths as the setting.
    const itemRec_t* pattern = settings::findLinePatternRecord(design(), live(kind::kLine).at(0)->item.linePattern);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(settings::linePatternSegmentsMm(*pattern), (std::vector<double>{1.5, 0.5}));
    window->undo();
    // Undo removes only the pattern step. The line's pattern goes back to 0, while its earlier
    // turn stays.
    EXPECT_EQ(live(kind::kLine).at(0)->item.linePattern, 0);
    EXPECT_EQ(lineEnds(), (std::vector<int>{100, 100, 100, 0}));

    selectAndShow({addText(300, 300, 400, 300)}, 301);
    choose("ComboBox6", QStringLiteral("Upside down"));
    const auto& text = live(kind::kText).at(0)->item;
    // Text from x 300 to 400 turned upside down about its first point: x2 becomes 200, 100 to the
    // left, and textAngle is 1800.
    EXPECT_EQ(text.textAngle, 1800);
    EXPECT_EQ(std::vector<int>({text.x1, text.y1, text.x2, text.y2}), (std::vector<int>{300, 300, 200, 300}));

    itemRec_t* star = design().append(kind::kStar);
    // A five-spike star from clicks at (500,300), (500,320) and (500,250) has 12 points.
    editing::buildShape(*star, {kind::kStar, {{500, 300}, {500, 320}, {500, 250}}, 0, 5}, 0.27614237, 4);
    star->setStackOrder(design().topStackPosition() + 1);
    selectAndShow({star}, 206);
    choose("ComboBox7", QStringLiteral("8"));
    const itemRec_t* now = live(kind::kStar).at(0);
    EXPECT_EQ(now->item.sides, 8);
    // The point count is 2 + 2 × spikes: 5 spikes gave 2 + 10 = 12 points, and 8 spikes give 2 +
    // 16 = 18.
    ASSERT_EQ(now->points.size(), 18u);
    EXPECT_EQ(std::pair(now->points[0].x, now->points[0].y), std::pair(500, 300));
    EXPECT_EQ(std::pair(now->points[1].x, now->points[1].y), std::pair(500, 250));
    // The centre (500,300) and the third click stay as points 0 and 1. Point 2 lies 20 from the
    // centre, the distance of the second click (500,320), so the spikes still begin there after
    // respiking.
    EXPECT_EQ(std::lround(std::hypot(now->points[2].x - 500, now->points[2].y - 300)), 20);
    window->undo();
    EXPECT_EQ(live(kind::kStar).at(0)->item.sides, 5);
    EXPECT_EQ(live(kind::kStar).at(0)->points.size(), 12u);
}

// Each panel gets the room it asks for, and a page shown again gets the width it had before:
// a wide page between does not leave the column wide.
TEST_F(PanelsTest, LeftColumnIsWideEnoughForEveryPanelAndTakesEachPagesWidth)
{
    // Remembers the width each page had on its first visit.
    std::map<int, int> widths;
    // Pages 20 and 98 are visited again after 100, so a page that widened the column in between is
    // caught if the column stays wide.
    for (const int page : {20, 98, 100, 20, 98}) {
        form->switchPage(page, false, true);
        // Lets the layout settle before any width is read.
        QApplication::processEvents();
        ASSERT_NE(panel(), nullptr) << page;
        // The panel must be at least as wide as its size hint, whichever page it shows.
        EXPECT_GE(panel()->width(), panel()->sizeHint().width()) << page;
        if (const auto seen = widths.find(page); seen != widths.end())
            EXPECT_EQ(panel()->width(), seen->second) << page;
        widths[page] = panel()->width();
    }
}

TEST_F(PanelsTest, PointerPanelStartsToolsAndPageSetupOfTheDesign)
{
    form->switchPage(20, false, true);
    auto* line = panel()->findChild<shell::ImageButton*>(QStringLiteral("ToolLine"));
    ASSERT_NE(line, nullptr);
    line->click();
    // The page switch after clicking ToolLine arrives later; 98 is the page the line tool shows in
    // these tests.
    ASSERT_TRUE(waitUntil([&] { return form->currentPage() == 98; }));

    form->switchPage(20, false, true);
    auto* link = panel()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit1"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->plainText(), QStringLiteral("Use Page Setup to change the card size and page layout."));
    // The link reacts to the mouse release, so a synthesized left-button release at (2,2) inside
    // the box stands for the click.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &click);
    // The link hides once clicked, and Page Setup opens in the X host with the design's title in
    // its window title.
    EXPECT_FALSE(link->isVisibleTo(panel()));
    app::HostWindow* host = form->hostX();
    ASSERT_TRUE(host->isVisible());
    ASSERT_EQ(host->code(), shell::code(shell::HostPanel::PageSetup));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Page Setup - ") + window->title());

    // Apply reaches the design, as File > Page Setup > (the design) does; the page setups of new
    // files stay as they were.
    const settings::pagesetArr_t settingsBefore = form->params().pageSetups;
    auto* back = panelControl<QPushButton>(host, QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    // Back is clicked only when shown, so the choices below are made on the same screen whatever
    // screen the host opened on.
    if (back->isVisible())
        back->click();
    panelControl<QPushButton>(host, QStringLiteral("type1"))->click();          // Illustrations
    panelControl<QComboBox>(host, QStringLiteral("unitsBox"))->setCurrentIndex(1);  // Millimeters
    panelControl<QComboBox>(host, QStringLiteral("presetBox"))->setCurrentIndex(5); // A5
    // Image1 applies the choices and closes the host.
    host->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    EXPECT_FALSE(host->isVisible());
    const document::headerBlock_t& h = design().header()->header;
    EXPECT_EQ(h.pageSetupType, settings::designType::kIllustrations);
    // A5 in millimetres: the design's card becomes 148 by 210.
    EXPECT_DOUBLE_EQ(h.cardWidth, 148);
    EXPECT_DOUBLE_EQ(h.cardHeight, 210);
    EXPECT_EQ(form->params().pageSetups, settingsBefore);
}

TEST_F(PanelsTest, BoldTheWeightListAndTheSliderStayInStep)
{
    form->switchPage(300, false, true);
    auto* bold = panel()->findChild<QToolButton*>(QStringLiteral("b1"));
    auto* slider = panel()->findChild<QSlider*>(QStringLiteral("TrackBar1"));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(slider, nullptr);

    // Bold, the weight list and the slider must agree after each change, whichever of the three
    // made it.
    bold->click();
    EXPECT_EQ(list("ComboBox5")->currentText(), QStringLiteral("Bold"));
    // After the bold button the slider reads 7 and the tool setting tbold is 700.
    EXPECT_EQ(slider->value(), 7);
    EXPECT_EQ(form->params().tbold, 700);

    bold->click();
    EXPECT_EQ(list("ComboBox5")->currentText(), QStringLiteral("Normal"));
    EXPECT_EQ(slider->value(), 4);

    // A slider position between Normal and Bold (6) names Semibold and leaves the bold button
    // unchecked.
    slider->setValue(6);
    EXPECT_EQ(list("ComboBox5")->currentText(), QStringLiteral("Semibold"));
    EXPECT_FALSE(bold->isChecked());
    // Choosing Bold in the list moves the slider back to 7 and checks the bold button again.
    choose("ComboBox5", QStringLiteral("Bold"));
    EXPECT_EQ(slider->value(), 7);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_EQ(form->params().tbold, 700);
}

TEST_F(PanelsTest, CenterJustifiedIsOneStepOnTheSelectedText)
{
    itemRec_t* text = addText(20, 20, 220, 80);
    selectAndShow({text}, 301);
    panel()->findChild<QToolButton*>(QStringLiteral("c1"))->click();
    ASSERT_EQ(live(kind::kText).size(), 1u);
    // c1 sets textOptions[3] from 1 to 2 and stays checked; undo brings back 1, so the change is a
    // single step.
    EXPECT_EQ(live(kind::kText)[0]->item.textOptions[3], 2);
    EXPECT_TRUE(panel()->findChild<QToolButton*>(QStringLiteral("c1"))->isChecked());
    window->undo();
    EXPECT_EQ(live(kind::kText)[0]->item.textOptions[3], 1);
}

TEST(ClipPanel, SliderTextsAndLightness)
{
    using panels::TColorbox;
    // From these cases, 512 shows 100% and 256 shows 50% on the positive side, while on the
    // negative side -128 shows -100%. Position 1 rounds to 0% and reads Normal like 0, whereas 3
    // reads 1%.
    const struct { int position; const char* text; } cases[] = {
        {256, "50%"}, {-64, "-50%"}, {0, "Normal"}, {512, "100%"}, {-128, "-100%"}, {1, "Normal"}, {3, "1%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(TColorbox::sliderText(c.position), QString::fromLatin1(c.text));
    }
    // 200 is stored as 100, while -60 is kept as -60.
    EXPECT_EQ(TColorbox::lightnessOf(200), 100);
    EXPECT_EQ(TColorbox::lightnessOf(-60), -60);
}

TEST_F(PanelsTest, ClipPanelAppliesTheSlidersAndTakesTheFrameAway)
{
    itemRec_t* clip = addClip(20, 20, 120, 100);
    clip->item.frameOn = 1;
    clip->item.lineWeight = 1;
    selectAndShow({clip}, 401);

    auto* lightness = panel()->findChild<QSlider*>(QStringLiteral("TrackBar3"));
    ASSERT_NE(lightness, nullptr);
    // 200 shows as 39% on the label, 200 of 512 rounded, while the clip stores 100, as lightnessOf
    // gives for 200.
    lightness->setValue(200);
    EXPECT_EQ(panel()->findChild<QLabel*>(QStringLiteral("LabelTrackBar3"))->text(), QStringLiteral("39%"));
    // The release is emitted by hand, so the value is applied the way it is at the end of a drag.
    emit lightness->sliderReleased();
    ASSERT_EQ(live(kind::kPictureClip).size(), 1u);
    EXPECT_EQ(live(kind::kPictureClip)[0]->item.lightness, 100);

    // Choosing Thin on the clip page turns the frame off and sets the weight to 0, instead of
    // giving the frame a new weight.
    choose("ComboBox1", QStringLiteral("Thin"));
    EXPECT_EQ(live(kind::kPictureClip)[0]->item.frameOn, 0);
    EXPECT_EQ(live(kind::kPictureClip)[0]->item.lineWeight, 0);
}

TEST(InstructionBox, KeyWordsAndLinksAreMarkedAtTheirFirstOccurrence)
{
    using panels::InstructionBox;
    // The cases show the rules: the bold word matches only its own case ("Edit" is passed over for
    // "edit"), while the link matches regardless of case. Only a hot link is coloured. Text is
    // escaped before marking, so "<" becomes &lt;, and an empty bold word or link marks nothing.
    const struct { const char* text; const char* bold; const char* link; bool hot; const char* html; } cases[] = {
        {"To edit the text, double-click on it.", "edit", "", false, "To <b>edit</b> the text, double-click on it."},
        {"Edit it and edit it", "edit", "", false, "Edit it and <b>edit</b> it"},
        {"No such word", "edit", "", false, "No such word"},
        {"Use page setup now", "", "Page Setup", false, "Use <u>page setup</u> now"},
        {"Use Page Setup now", "", "Page Setup", true, "Use <u style=\"color:#0000ff\">Page Setup</u> now"},
        {"a < b", "b", "", false, "a &lt; <b>b</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InstructionBox::markup(QString::fromLatin1(c.text), QString::fromLatin1(c.bold),
                                         QString::fromLatin1(c.link), c.hot),
                  QString::fromLatin1(c.html));
    }
}

// The fill list is on where the selected shapes have an area, whichever page shows them: a solid
// among closed splines is shown on the spline page, and still fills.
TEST_F(PanelsTest, FillListFollowsTheShapesNotThePage)
{
    const std::vector<std::pair<int, int>> outline = {{20, 20}, {120, 30}, {90, 120}};
    // shapeState 2 makes the shape fillable on either page, while closed (1) and open (0) do not.
    // Records from earlier cases stay in the design but lose their selection in selectAndShow.
    const struct { const char* what; std::int32_t kind; std::int32_t state; int page; bool fillable; } cases[] = {
        {"a solid on the spline page", kind::kSpline, 2, 209, true},
        {"an oblong on the curve page", kind::kCurve, 2, 211, true},
        {"a closed spline", kind::kSpline, 1, 209, false},
        {"an open curve", kind::kCurve, 0, 211, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemRec_t* r = addShape(c.kind, outline);
        r->item.shapeState = c.state;
        selectAndShow({r}, c.page);
        EXPECT_EQ(list("ComboBox5")->isEnabled(), c.fillable);
    }
    itemRec_t* solid = addShape(kind::kSpline, outline);
    itemRec_t* closed = addShape(kind::kSpline, {{200, 20}, {300, 30}, {260, 120}});
    closed->item.shapeState = 1;
    // A fillable solid among a closed spline on the spline page still turns the fill list on.
    selectAndShow({solid, closed}, 209);
    EXPECT_TRUE(list("ComboBox5")->isEnabled());

    // A pie built from centred clicks turns the fill list on; an arc from the same three points
    // does not.
    selectAndShow({addCentred(kind::kPie, {{300, 300}, {340, 300}, {300, 260}})}, 207);
    EXPECT_TRUE(list("ComboBox5")->isEnabled());
    selectAndShow({addCentred(kind::kArc, {{300, 300}, {340, 300}, {300, 260}})}, 208);
    EXPECT_FALSE(list("ComboBox5")->isEnabled());
}

TEST_F(PanelsTest, APastedSolidOrOblongShowsItsOwnPage)
{
    const struct { std::int32_t kind; int page; } cases[] = {{kind::kSpline, 210}, {kind::kCurve, 212}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        itemRec_t* r = addShape(c.kind, {{20, 20}, {120, 30}, {90, 120}});
        selectAndShow({r}, c.page);
        // Copies the shape selected on its own page, then pastes it from the pointer page. The
        // paste must bring up the shape's page, 210 or 212, with the fill list on.
        form->clipboard().copySelection();
        form->switchPage(20, false, true);
        form->clipboard().paste();
        EXPECT_EQ(form->currentPage(), c.page);
        EXPECT_TRUE(list("ComboBox5")->isEnabled());
        form->switchPage(20, false, true);      // puts the pasted copy down
    }
}

// Join Items from the Edit menu (or the tool strip) changes what the mixed panel offers, as its own
// link does.
TEST_F(PanelsTest, JoinAndSplitLinksFollowTheSelectionWhoeverChangesIt)
{
    selectAndShow({addLine(10, 10, 100, 50), addShape(kind::kTriangle, {{200, 200}, {260, 200}, {260, 150}})}, 59);
    // RichEdit1 is the join link and RichEdit2 the split link on the mixed page.
    const auto joinShown = [this] { return panel()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit1"))->isVisibleTo(panel()); };
    const auto splitShown = [this] { return panel()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit2"))->isVisibleTo(panel()); };
    EXPECT_TRUE(joinShown());
    EXPECT_FALSE(splitShown());

    // Joining from the Edit menu keeps page 59 but swaps the join link for the split link, as the
    // panel's own link would.
    action("editJoin")->trigger();
    EXPECT_EQ(form->currentPage(), 59);
    EXPECT_FALSE(joinShown());
    EXPECT_TRUE(splitShown());

    action("editSplit")->trigger();
    // Splitting brings up page 20 only later, so the test waits for it.
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 20; }));
}

// The Arrange menu and the panels' links show what the selection allows and act on it.
TEST_F(PanelsTest, ArrangeCommandsFollowTheSelectionAndAct)
{
    itemRec_t* a = addShape(kind::kRectangle, {{20, 20}, {80, 20}, {80, 60}, {20, 60}});
    itemRec_t* b = addShape(kind::kRectangle, {{100, 50}, {140, 50}, {140, 90}, {100, 90}});
    itemRec_t* c = addLine(200, 30, 260, 120);
    // Counts a link as offered only when it exists and is visible within the panel.
    const auto linkShown = [this](const char* name) {
        auto* box = panel()->findChild<panels::InstructionBox*>(QString::fromLatin1(name));
        return box && box->isVisibleTo(panel());
    };
    // Lists the rectangles' tops first, then the line's top, so aligned[0] and aligned[1] are the
    // two rectangles.
    const auto tops = [this] {
        std::vector<std::int32_t> out;
        for (const std::int32_t k : {kind::kRectangle, kind::kLine})
            for (const itemRec_t* r : live(k))
                out.push_back(r->item.minY);
        return out;
    };

    // Three units on the mixed panel: everything offered.
    selectAndShow({a, b, c}, 59);
    // showSelectionState is called so the links and the Arrange actions are brought up to date
    // with the new selection before they are checked.
    form->showSelectionState();
    for (const char* name : {"AlignLeftLink", "DistributeVerticallyLink", "CentreOnCardLink"})
        EXPECT_TRUE(linkShown(name)) << name;
    for (const char* name : {"alignTop", "distributeHorizontally", "centreOnCard"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;

    // The menu entry: one step, and the tops shared.
    const std::int32_t step = design().nextEditStep();
    action("alignTop")->trigger();
    // Align Top costs exactly one undo step, even though three items move.
    EXPECT_EQ(design().nextEditStep(), step + 1);
    const std::vector<std::int32_t> aligned = tops();
    ASSERT_EQ(aligned.size(), 3u);
    EXPECT_EQ(aligned[0], aligned[1]);
    // A panel's link: the selection, still three units, is spread out.
    auto* distribute = panel()->findChild<panels::InstructionBox*>(QStringLiteral("DistributeHorizontallyLink"));
    // The click lands 4 pixels from the left at mid height, where the link's text begins, and must
    // add a second step.
    QTest::mouseClick(distribute, Qt::LeftButton, {}, QPoint(4, distribute->height() / 2));
    EXPECT_EQ(design().nextEditStep(), step + 2);

    // One unit on the pointer panel: the links that line it up with the card, none to distribute.
    selectAndShow({const_cast<itemRec_t*>(live(kind::kLine).at(0))}, 20);
    form->showSelectionState();
    EXPECT_TRUE(linkShown("AlignRightLink"));
    EXPECT_FALSE(linkShown("DistributeHorizontallyLink"));
    // With one unit selected, distributing is offered neither as a link nor in the menu; lining it
    // up with the card still is, and costs a third step.
    EXPECT_FALSE(action("distributeHorizontally")->isEnabled());
    auto* centre = panel()->findChild<panels::InstructionBox*>(QStringLiteral("CentreOnCardLink"));
    QTest::mouseClick(centre, Qt::LeftButton, {}, QPoint(4, centre->height() / 2));
    EXPECT_EQ(design().nextEditStep(), step + 3);

    // Nothing selected: no links.
    selectAndShow({}, 20);
    EXPECT_FALSE(linkShown("AlignLeftLink"));

    // Arrange > Smart Guides turns the setting over and shows it.
    EXPECT_EQ(form->params().smartguides, 1);
    // The action flips the setting from 1 to 0, unchecks itself and carries the change into the
    // tool settings.
    action("smartGuides")->trigger();
    EXPECT_EQ(form->params().smartguides, 0);
    EXPECT_FALSE(action("smartGuides")->isChecked());
    EXPECT_FALSE(form->toolSettings().smartGuides);
}

// The sliders change the clip whenever their handle moves without being held (keys, the wheel, a
// click on the track); a drag changes it once, when the handle is let go.
TEST_F(PanelsTest, ClipSlidersChangeTheClipForKeysAndTrackClicksAndAtTheEndOfADrag)
{
    selectAndShow({addClip(20, 20, 120, 100)}, 401);
    auto* saturation = panel()->findChild<QSlider*>(QStringLiteral("TrackBar1"));
    ASSERT_NE(saturation, nullptr);
    const auto clipSaturation = [this] { return live(kind::kPictureClip).at(0)->item.saturation; };

    // triggerAction moves the handle without holding it: a page step stands for a click on the
    // track, a single step for a key or a wheel notch.
    const struct { const char* how; QAbstractSlider::SliderAction action; } moves[] = {
        {"a click on the track", QAbstractSlider::SliderPageStepAdd},
        {"an arrow key or a notch of the wheel", QAbstractSlider::SliderSingleStepAdd},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.how);
        const std::int32_t step = design().nextEditStep();
        saturation->triggerAction(m.action);
        // The change applies at once, giving the slider's value to the clip as one undo step per
        // move.
        EXPECT_EQ(clipSaturation(), saturation->value());
        EXPECT_EQ(design().nextEditStep(), step + 1);
    }

    const std::int32_t before = clipSaturation();
    // While the handle is held, setValue only updates the label (256 shows 50%) and leaves the
    // clip unchanged.
    saturation->setSliderDown(true);
    saturation->setValue(256);
    EXPECT_EQ(panel()->findChild<QLabel*>(QStringLiteral("LabelTrackBar1"))->text(), QStringLiteral("50%"));
    EXPECT_EQ(clipSaturation(), before);
    // setSliderDown(false) emits sliderReleased, which applies 256 to the clip. A single undo then
    // restores the value from before the drag, so the whole drag is one step.
    saturation->setSliderDown(false);      // let go
    EXPECT_EQ(clipSaturation(), 256);
    window->undo();
    EXPECT_EQ(clipSaturation(), before);
}

// The clip panel sets the field a merge takes each label's picture from, and fit or fill: each
// change one undo step, a name no field can have taken back.
TEST_F(PanelsTest, TheClipPanelChoosesThePictureFieldAndFitOrFill)
{
    selectAndShow({addClip(20, 20, 120, 100)}, 401);
    auto* field = panel()->findChild<QLineEdit*>(QStringLiteral("PictureField"));
    auto* fit = panel()->findChild<QComboBox*>(QStringLiteral("PictureFit"));
    ASSERT_TRUE(field && fit);
    const auto shown = [this] { return document::clipPictureField(*live(kind::kPictureClip).at(0)); };
    // A new clip has no picture field, so clipPictureField gives nullopt.
    EXPECT_EQ(shown(), std::nullopt);
    field->setText(QStringLiteral("Photo"));
    emit field->editingFinished();
    EXPECT_EQ(shown(), (document::ClipPictureField{QStringLiteral("Photo"), false}));
    fit->setCurrentIndex(1);
    emit fit->activated(1);
    EXPECT_EQ(shown(), (document::ClipPictureField{QStringLiteral("Photo"), true}));
    // A name containing a brace is refused, and the field shows "Photo" again. The two undos that
    // follow reach fit off and then no field, so the refused name recorded no step.
    field->setText(QStringLiteral("Ph}oto"));
    emit field->editingFinished();
    EXPECT_EQ(field->text(), QStringLiteral("Photo"));
    window->undo();
    EXPECT_EQ(shown(), (document::ClipPictureField{QStringLiteral("Photo"), false}));
    window->undo();
    EXPECT_EQ(shown(), std::nullopt);
}

// A change in a panel is a page of its own in the history: Back returns to the settings before it.
TEST_F(PanelsTest, BackUndoesAToolSettingChosenInThePanel)
{
    // Starts from a known colour so that Back can be seen to restore it.
    form->params().lineColor = 0;
    form->switchPage(98, false, true);
    choose("ComboBox1", QStringLiteral("Red"));
    EXPECT_EQ(form->params().lineColor, 255);
    // Back stays on page 98 but returns the colour to 0; Forward applies the choice again.
    form->goBack();
    EXPECT_EQ(form->currentPage(), 98);
    EXPECT_EQ(form->params().lineColor, 0);
    form->goForward();
    EXPECT_EQ(form->params().lineColor, 255);

    // The same holds for the bold button on the text page: Back returns tbold from 700 to 400.
    form->params().tbold = 400;
    form->switchPage(300, false, true);
    panel()->findChild<QToolButton*>(QStringLiteral("b1"))->click();
    EXPECT_EQ(form->params().tbold, 700);
    form->goBack();
    EXPECT_EQ(form->currentPage(), 300);
    EXPECT_EQ(form->params().tbold, 400);
}

// The instructions of a tool say where the next click goes, click by click.
TEST_F(PanelsTest, ToolInstructionsFollowTheClicks)
{
    form->params().hints.fill(false);     // the tool's own page stays up when the item is made
    const QPoint clicks[] = {{100, 100}, {220, 100}, {220, 180}};
    // Lines take two clicks, and the triangle, rectangle and ellipse three. All use the first
    // clicks of the shared list.
    const struct { int page; const char* word; int clicks; } tools[] = {
        {98, "line", 2}, {100, "triangle", 3}, {102, "rectangle", 3}, {104, "ellipse", 3},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.page);
        form->switchPage(t.page, false, true);
        const QString start = QStringLiteral("Click where you want to start the %1, or...").arg(QLatin1String(t.word));
        const QString end = QStringLiteral("Click where you want to end the %1.").arg(QLatin1String(t.word));
        EXPECT_EQ(instructionText(2), start);
        for (int i = 0; i < t.clicks; ++i) {
            clickCanvas(*window, clicks[i]);
            // After each click but the last, the instructions ask for the end. The last click
            // makes the item and shows the start again: for a triangle, end after clicks 1 and 2,
            // start after 3.
            EXPECT_EQ(instructionText(2), i + 1 < t.clicks ? end : start) << "after click " << i + 1;
        }
        // Esc gives the sequence up: the start again.
        clickCanvas(*window, clicks[0]);
        EXPECT_EQ(instructionText(2), end);
        // Esc after one click gives the sequence up, and the start text returns without an item
        // being made.
        keyToCanvas(*window, Qt::Key_Escape);
        EXPECT_EQ(instructionText(2), start);
    }

    // The text tool's first click asks for the text, also when the hint that would say so is off.
    form->switchPage(300, false, true);
    EXPECT_EQ(instructionText(1), QStringLiteral("Click where you want the text start."));
    // On the text tool the first click brings up page 302, which asks for the text, even with the
    // hints turned off.
    clickCanvas(*window, clicks[0]);
    EXPECT_EQ(form->currentPage(), 302);
    EXPECT_EQ(instructionText(1), QStringLiteral("Enter the text now."));
}

TEST_F(PanelsTest, ATextBeingEditedSaysHowToEndTheEdit)
{
    form->switchPage(20, false, true);
    selectAndShow({addText(100, 100, 240, 100)}, 301);
    // Before editing, the selected text's page says to double-click it.
    EXPECT_EQ(instructionText(1), QStringLiteral("To edit the text, double-click on it."));
    // The click at (150,95) with the last argument true must put the editor into EditingText, as
    // the ASSERT checks, before the end-of-edit instructions are read.
    clickCanvas(*window, QPoint(150, 95), Qt::NoModifier, true);
    ASSERT_EQ(window->editor().editState(), editing::EditState::EditingText);
    EXPECT_EQ(instructionText(1), QStringLiteral("To end edit, click outside the textbox."));
    EXPECT_EQ(instructionText(2),
              QStringLiteral("Or, click on the pointer button (the button with the hand picture) in the upper menu."));
    // A click at (500,400), outside the text, ends the edit, and the end-of-edit instruction goes
    // away.
    clickCanvas(*window, QPoint(500, 400));
    EXPECT_NE(window->editor().editState(), editing::EditState::EditingText);
    EXPECT_NE(instructionText(1), QStringLiteral("To end edit, click outside the textbox."));
}

// The star takes the three clicks its panel describes: centre, where the spikes begin, their tip.
TEST_F(PanelsTest, TheStarIsMadeWithTheClicksItsPanelDescribes)
{
    form->params().hints.fill(false);
    // Five spikes make the expected count 2 + 2 × 5 = 12 points.
    form->params().polysides = 5;
    form->switchPage(105, false, true);
    EXPECT_EQ(instructionText(2), QStringLiteral("Click where you want to place the star center."));
    EXPECT_EQ(instructionText(3),
              QStringLiteral("Then, move the mouse and click again to set where the spikes of the star begin."));
    EXPECT_EQ(instructionText(4), QStringLiteral("Finally, move the mouse and click again to set the length of the spikes."));

    const QPoint centre(300, 300);
    clickCanvas(*window, centre);
    clickCanvas(*window, centre + QPoint(20, 0));
    // The first two clicks, at the centre and 20 to its right, make no star yet.
    EXPECT_TRUE(live(kind::kStar).empty());        // two clicks make no star yet
    clickCanvas(*window, centre + QPoint(60, 0));
    ASSERT_EQ(live(kind::kStar).size(), 1u);
    const itemRec_t* star = live(kind::kStar)[0];
    ASSERT_EQ(star->points.size(), 12u);
    std::set<long> radii;
    // From index 2 on, every point lies either 20 from the centre (the second click) or 60 (the
    // third), so the set of rounded radii is exactly {20, 60}.
    for (std::size_t i = 2; i < star->points.size(); ++i)
        radii.insert(std::lround(std::hypot(star->points[i].x - star->points[0].x, star->points[i].y - star->points[0].y)));
    EXPECT_EQ(radii, (std::set<long>{20, 60}));
}

// A font this desktop lacks shows as the family it is drawn with, and new texts take that family.
TEST_F(PanelsTest, AMissingTextFontShowsAndDrawsAsTheDesktopsMatch)
{
    for (const char* font : {"Arial", "No Such Face At All"}) {
        SCOPED_TRACE(font);
        form->params().tfont = QString::fromLatin1(font);
        // Going to page 20 and then 300 builds the text page afresh with the new tfont.
        form->switchPage(20, false, true);
        form->switchPage(300, false, true);
        const QString shown = list("ComboBox2")->currentText();
        EXPECT_FALSE(shown.isEmpty());
        // The shown family exists on this desktop, and new texts take it through the tool
        // settings.
        EXPECT_TRUE(QFontDatabase::hasFamily(shown));
        EXPECT_EQ(form->toolSettings().tfont, shown);
        EXPECT_EQ(form->params().tfont, QString::fromLatin1(font));    // the setting is kept as chosen
    }
}

} // namespace quillmark::test
