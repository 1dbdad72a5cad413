// The hint pages: what every page says, how the boxes are arranged, where links and the
// check box lead, and the panel in the main window with its hint switches.
#include "ShellFixture.h"

#include "shell/HintPages.h"
#include "shell/ImageButton.h"
#include "app/NextActionPanel.h"
#include "shell/PageCodes.h"
#include "app/TProcs.h"
#include "document/itemList.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/TLinehelp.h"
#include "settings/TParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QRegularExpression>

namespace quillmark::test {

using shell::HintLink;
using shell::HintMoveOn;
using shell::HintText;

namespace {

// The texts users read, written out; %1 is the page's shape word. Empty: no text (no link).
struct PageTexts
{
    // Each entry pairs a page code with the word that fills %1 in that page's texts. Pages listed
    // together in one family share all their texts, links and key words, so a family such as the
    // thirteen shapes at 1043 to 1071 is checked once per code.
    std::vector<std::pair<int, const char*>> pages;     // page and its word
    // The four box texts, in box order 1 to 4; box numbers elsewhere in this file count from 1.
    std::array<const char*, 4> texts;
    // One link word per box. An empty string means the box has no link, and hintTexts is expected
    // to return an empty link for it.
    std::array<const char*, 4> links;
    // Families written with an empty brace here get four null pointers. The page test turns these
    // into an empty list, so null and "" both mean no key words.
    std::array<const char*, 4> keyWords;                  // each box's, separated by '|'

};

// Built once, on the first call, as a function-local static and returned by reference. The tests
// only read it.
const std::vector<PageTexts>& expectedTexts()
{
    // The last two families expect texts for a context where the spline and curve are open. The
    // closed family (1064, 1073) still lists "close" as a key word although its fourth text lacks
    // it. The bold test below relies on this to show that only words present in the text are
    // marked.
    static const std::vector<PageTexts> table = {
        {{{1024, ""}},
         {"Click where you want to start another line, or...",
          "Click on Draw next line to set the color and thickness of the next line, or...",
          "Click on Fine-tune this line to change the color or thickness of this line.",
          "Click on Move this line to adjust the position of this line. Then, move the line by dragging its center "
          "point, or change the angle by moving the end points."},
         {"", "Draw next line", "Fine-tune this line", "Move this line"},
         {}},
        {{{1025, ""}},
         {"To move the line, drag its center point (place the cursor over it, hold down the mouse key and move the "
          "mouse).",
          "To stretch the line, drag its edge points.",
          "To select another line, click on it. Hold down the Shift key to select more than one line.",
          "Any line that has a pre-set direction maintains that direction until you change the value in the "
          "Fine-tune menu."},
         {"", "", "", ""},
         {"move", "stretch", "select", ""}},
        {{{1028, ""}},
         {"Horizontal grid makes vertical lines to guide you in horizontal direction.",
          "When Snap is on, objects snap to the nearest gridline. Tools|Snap menu turns Snap on.",
          "Each gridline has an Anchor that you can move. Tools|Grid|Anchors turns Anchors on.",
          "When you move a gridline, the objects that are snapped to it move with it."},
         {"", "", "", ""},
         {"Horizontal grid|vertical gridlines", "Snap", "anchor", "move"}},
        {{{1029, ""}},
         {"If Snap is on, objects snap to the nearest gridline when you move their markers",
          "You can turn Snap on even when the gridlines are not visible.",
          "When you move a gridline, the objects that are snapped to it move with it.",
          "You can turn Snap on in only one direction, horizontal or vertical. Tools|Snap menu turns Snap on."},
         {"", "", "", ""},
         {}},
        {{{1035, ""}},
         {"Enter the text. Then, click where you want to start another line of text.",
          "Click on Start new text to set the color, size and font of the next line of text.",
          "Click on Fine-tune this text to change the color, size or font of this text.",
          "Click on Move this text to adjust the position of this text. Or, click on the pointer button (the button "
          "with the hand picture) when done editing the text."},
         {"", "Start new text", "Fine-tune this text", "Move this text"},
         {}},
        {{{1036, ""}},
         {"To move the text, drag its center point (place the cursor over it, hold down the mouse key and move the "
          "mouse).",
          "To stretch the text box, drag its edge points.",
          "To select another line of text, click on it. Hold down the Shift key to select more than one item.",
          "Any line of text, that has a pre-set angle, is rotated until you change the value in the Fine-tune menu."},
         {"", "", "", ""},
         {"move", "stretch", "select", "rotated"}},
        {{{1038, ""}},
         {"You can restore any deleted object by clicking on the Undo button.",
          "You can step back through all the work that you have done so far.",
          "You can then step forward all the way to this point by clicking on the Redo button.",
          "But, as soon as you make any edits, all the remaining Redo steps are cleared."},
         {"Undo", "", "Redo", ""},
         {}},
        {{{1042, ""}},
         {"Grid anchors are the starting points of gridlines, small blue cylinders that appear next to the rulers.",
          "You can move any gridline - place the cursor over its anchor, hold down the mouse button and move it.",
          "You can delete any gridline - place the cursor over its anchor, and press the 'Delete' key.",
          "You can insert a new gridline - hold down the Shift key and click between any two anchors."},
         {"", "", "", ""},
         {"Grid Anchors", "move", "delete", "insert"}},
        {{{1076, ""}},
         {"Click where you want to start another clip.",
          "Click on the pointer button and then select a clip, if you want to adjust its size or position.",
          "Click here to move the last clip or adjust the size of that clip.", ""},
         {"", "", "here", ""},
         {}},
        {{{1077, ""}},
         {"The picture or the clips are in the upper left corner of your canvas.",
          "Click on Insert new picture to bring in more pictures or clips.",
          "Click on Fine-tune to adjust the colors of this clip.",
          "Click on Move this clip to adjust the position of this clip. Then, move the clip by dragging its center "
          "point, or change the scale by moving the edge points."},
         {"", "Insert new picture", "Fine-tune", "Move this clip"},
         {}},
        {{{1078, ""}},
         {"To move the clip, drag its center point.", "To change the scale of the clip, drag one of the edge points.",
          "To change the angle of the clip, drag the green dot at the end of the dashed line that starts at the "
          "center of the clip.",
          "To select another clip, click on its edge."},
         {"", "", "", ""},
         {"move", "scale", "angle", "select"}},
        {{{1043, "triangle"}, {1045, "square"}, {1047, "rectangle"}, {1049, "circle"}, {1051, "ellipse"},
          {1053, "polygon"}, {1055, "star"}, {1057, "pie"}, {1059, "spline"}, {1062, "solid"}, {1065, "arc"},
          {1068, "curve"}, {1071, "oblong"}},
         {"Click where you want to start another %1, or...",
          "Click on Start next %1 to set the color or outline of the next %1, or...",
          "Click on Fine-tune to change the color or outline of this %1.",
          "Click on Move this %1 to adjust the position of this %1. Then, move the %1 by dragging its center point, "
          "or change the shape by moving the end points."},
         {"", "Start next %1", "Fine-tune", "Move this %1"},
         {}},
        {{{1044, "triangle"}, {1046, "square"}, {1048, "rectangle"}},
         {"To move the %1, drag its center point.", "To change the shape of the %1, drag its edge points.",
          "To rotate the %1, drag the dot at the end of the line stretching from its center.",
          "To select another item, click on its edge. Hold down the Shift key to select more than one item."},
         {"", "", "", ""},
         {"move", "change the shape", "rotate", "select"}},
        {{{1066, ""}},
         {"To move the arc, drag its center point.", "To change the size of the arc, drag one of its end points.",
          "To rotate the arc, drag the dot at the end of the line stretching from its center.",
          "To select another item, click on its edge. Hold down the Shift key to select more than one item."},
         {"", "", "", ""},
         {"move", "change the size", "rotate", "select"}},
        {{{1050, "circle"}, {1052, "ellipse"}, {1054, "polygon"}, {1056, "star"}, {1058, "pie"}},
         {"To move the %1, drag its center point.", "To change the size of the %1, drag one of its edge points.",
          "To select another item, click on its edge. Hold down the Shift key to select more than one item.",
          "Hold down the Ctrl key and move the mouse to select items inside an area."},
         {"", "", "", ""},
         {"move", "change the size", "select", ""}},
        {{{1060, "spline"}, {1069, "curve"}},
         {"To move the %1, drag its center point.", "To change the outline of the %1, drag one of the middle points.",
          "To select another item, click on its edge. Hold down the Shift key to select more than one item.",
          "Hold down the Ctrl key and move the mouse to select items inside an area."},
         {"", "", "", ""},
         {"move", "outline", "select", ""}},
        {{{1063, "solid"}, {1072, "oblong"}},
         {"To move the %1, drag its center point.", "To change the outline of the %1, drag one of the edge points.",
          "To select another item, click on its edge. Hold down the Shift key to select more than one item.",
          "Hold down the Ctrl key and move the mouse to select items inside an area."},
         {"", "", "", ""},
         {"move", "outline", "select", ""}},
        // With the spline and curve tools drawing open shapes (the context below).
        {{{1061, "spline"}, {1074, "spline"}, {1070, "curve"}, {1075, "curve"}},
         {"Hold down the Shift key to enter the final point.",
          "Press the Enter key to end the %1 at the last turning point.",
          "Press the Backspace key to remove the last point.",
          "Press 'C' to close the %1 and exit. Press the Esc key to erase this %1."},
         {"", "", "", ""},
         {"final point|Shift", "last", "remove", "close|erase"}},
        // The solid and the oblong are always closed.
        {{{1064, "solid"}, {1073, "oblong"}},
         {"Hold down the Shift key to enter the final point.",
          "Press the Enter key to end the %1 at the last turning point.",
          "Press the Backspace key to remove the last point.", "Press the Esc key to erase this %1."},
         {"", "", "", ""},
         {"final point|Shift", "last", "remove", "close|erase"}},
    };
    // Every test that walks the table sees the same object, so the page order here is the order in
    // which failures are reported.
    return table;
}

// Fills every %1 in the text with the word. For example, "Move this %1 to adjust the position of
// this %1" with "square" becomes "Move this square to adjust the position of this square". The arg
// call is made only when %1 is present, because QString::arg on a string with no placeholder warns
// about the missing argument. In that case the text is returned unchanged.
QString filled(const char* text, const char* word)
{
    QString s = QString::fromLatin1(text);
    return s.contains(QLatin1String("%1")) ? s.arg(QLatin1String(word)) : s;
}

// The words the box shows in bold.
QStringList boldIn(const HintText& t)
{
    // Asks InstructionBox for the same markup the box renders from the text, key words and link.
    // It then reads back which words ended up wrapped in bold tags.
    const QString html = panels::InstructionBox::markupWithKeyWords(t.text, t.keyWords, t.link, false);
    QStringList words;
    // Non-greedy, so two bold spans in one text come out as two words rather than one span
    // covering the text between them. The static regex is compiled once and reused across calls.
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
    // Words are collected in the order they appear in the text, not in the order of the key-word
    // list. This is why the 1061 case below expects "Shift" before "final point".
    for (auto it = bold.globalMatch(html); it.hasNext();)
        words << it.next().captured(1);
    return words;
}

// Only a release is built: the left button is the one that changed and no button is still held.
// The global position is mapped from the widget so that handlers reading either position agree.
// The panel tests show that a release alone is enough to fire a link or tick the check box.
QMouseEvent leftRelease(QWidget* w, QPointF at)
{
    return QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
}

} // namespace

TEST(HintPages, EveryPageSaysWhatItShould)
{
    // The two flags are passed in the same order as the splineOpen and curveOpen parameters of the
    // lambda in the next test. Both are open here, which is the state the open-tool family in the
    // table describes.
    const shell::HintContext open{true, true};
    // Records every page code compared against the table, for the coverage check after the loop.
    std::vector<int> covered;
    for (const PageTexts& family : expectedTexts()) {
        for (const auto& [page, word] : family.pages) {
            // The trace names the page, and the inner trace names the box counted from 1, so a
            // failure reads as a page and box number.
            SCOPED_TRACE(page);
            covered.push_back(page);
            const std::array<HintText, 4> texts = shell::hintTexts(page, open);
            for (std::size_t i = 0; i < 4; ++i) {
                SCOPED_TRACE(i + 1);
                EXPECT_EQ(texts[i].text, filled(family.texts[i], word));
                EXPECT_EQ(texts[i].link, filled(family.links[i], word));
                // Null key words count as none. With SkipEmptyParts, "" splits into an empty list
                // rather than a list holding one empty string. "Horizontal grid|vertical
                // gridlines" splits into two words.
                const char* keyWords = family.keyWords[i] ? family.keyWords[i] : "";
                EXPECT_EQ(texts[i].keyWords, QString::fromLatin1(keyWords).split(u'|', Qt::SkipEmptyParts));
            }
        }
    }
    // Every page with a hint switch has its texts here, and codes without a page say nothing.
    for (int page = 1024; page <= 1080; ++page)
        if (shell::hintSwitchOfPage(page) > 0)
            EXPECT_NE(std::find(covered.begin(), covered.end(), page), covered.end()) << page;
    // These codes, including 20, must return empty text in all four boxes.
    for (int page : {1026, 1027, 1067, 1079, 1080, 20})
        for (const HintText& t : shell::hintTexts(page, open))
            EXPECT_TRUE(t.text.isEmpty()) << page;
}

TEST(HintPages, ClosedSplineAndCurveToolsOnlyOfferErasing)
{
    // Returns only the fourth box, because the open and closed states of the spline and curve
    // tools differ only there.
    const auto fourth = [](int page, bool splineOpen, bool curveOpen) {
        return shell::hintTexts(page, {splineOpen, curveOpen})[3].text;
    };
    // Each page follows its own tool's flag and ignores the other. The spline pages 1061 and 1074
    // drop the "Press 'C'" sentence when the spline is closed, even though the curve is open. The
    // curve page 1070 keeps it while the curve is open. The curve page 1075 drops it when the
    // curve is closed, although the spline is open.
    EXPECT_EQ(fourth(1061, false, true), QStringLiteral("Press the Esc key to erase this spline."));
    EXPECT_EQ(fourth(1074, false, true), QStringLiteral("Press the Esc key to erase this spline."));
    EXPECT_EQ(fourth(1070, false, true), QStringLiteral("Press 'C' to close the curve and exit. Press the Esc key to erase this curve."));
    EXPECT_EQ(fourth(1075, true, false), QStringLiteral("Press the Esc key to erase this curve."));
}

TEST(HintPages, KeyWordsAreBoldOnlyWhereTheTextHasThemExactly)
{
    // Each case names a page, a box counted from 1, and the words expected in bold, in text order.
    // An empty list means no key word matched the text exactly, including case and plural.
    const struct { int page; int box; std::vector<const char*> bold; } cases[] = {
        {1028, 1, {"Horizontal grid"}},          // not "vertical gridlines": the text says "vertical lines"
        {1028, 3, {}},                           // "Anchor" and "Anchors", never "anchor"
        {1042, 1, {}},                           // "Grid anchors" is not "Grid Anchors"
        {1042, 2, {"move"}},
        {1061, 1, {"Shift", "final point"}},
        {1061, 4, {"close", "erase"}},
        {1064, 4, {"erase"}},
        {1025, 1, {"move"}},                     // the first of its two occurrences
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " box " << c.box);
        QStringList expected;
        for (const char* w : c.bold)
            expected << QString::fromLatin1(w);
        // Converts the 1-based box to an index. The context is a default-constructed HintContext
        // rather than the open one used in the first test.
        EXPECT_EQ(boldIn(shell::hintTexts(c.page, {})[std::size_t(c.box - 1)]), expected);
    }
    // Checks the markup directly. Only the first "move" is bolded and the second stays plain,
    // which is the rule behind the 1025 case above.
    EXPECT_EQ(panels::InstructionBox::markupWithKeyWords(QStringLiteral("To move the line and move it"),
                                                         {QStringLiteral("move")}, {}, false),
              QStringLiteral("To <b>move</b> the line and move it"));
}

TEST(HintPages, BoxesStackWithoutOverlapAndLongTextsTakeRoomFromTheFourth)
{
    // The reference layout for page 1024. The first box starts at y 43, the fourth at x 19 with
    // height 130, and the check box sits at y 382.
    const shell::HintLayout plain = shell::hintLayout(1024);
    EXPECT_EQ(plain.texts[0].y, 43);
    EXPECT_EQ(plain.texts[3].x, 19);
    EXPECT_EQ(plain.texts[3].height, 130);
    EXPECT_EQ(plain.checkY, 382);

    const shell::HintLayout grid = shell::hintLayout(1028);
    // Page 1028 has longer texts. Box 1 grows by 20, box 2 moves down by that same 20 and grows by
    // 36, and box 3 grows by 40.
    EXPECT_EQ(grid.texts[0].height, 54 + 20);
    EXPECT_EQ(grid.texts[1].y, 103 + 20);
    EXPECT_EQ(grid.texts[1].height, 62 + 36);
    EXPECT_EQ(grid.texts[2].height, 70 + 40);
    // Even so, the check box stays where it is on page 1024. All the growth has to come out of the
    // fourth box, as the test name says.
    EXPECT_EQ(grid.checkY, plain.checkY);

    // Sweeps every code from 1024 to 1078, including codes without a page.
    for (int page = 1024; page <= 1078; ++page) {
        SCOPED_TRACE(page);
        const shell::HintLayout l = shell::hintLayout(page);
        // Starts at 0, so the first shown box only needs y of at least 6. Hidden boxes are skipped
        // and do not advance the bottom.
        int bottom = 0;
        for (const shell::HintBoxPlace& box : l.texts) {
            if (!box.shown)
                continue;
            // Each shown box must begin at least 6 below the previous one's bottom and be taller
            // than 20. The last shown box must end at or above the check box.
            EXPECT_GE(box.y, bottom + 6);
            EXPECT_GT(box.height, 20);
            bottom = box.y + box.height;
        }
        EXPECT_LE(bottom, l.checkY);
    }

    // Page 1076 has an empty fourth text, so box 4 is hidden. Box 3 sits 6 below box 2.
    const shell::HintLayout outlined = shell::hintLayout(1076);
    EXPECT_FALSE(outlined.texts[3].shown);
    EXPECT_EQ(outlined.texts[1].height, 62 + 20);
    EXPECT_EQ(outlined.texts[2].y, outlined.texts[1].y + outlined.texts[1].height + 6);
    // The check box then moves up to follow box 3: checkY equals box 3's bottom plus 4. For
    // example, if box 3 ended at y 300, the check box would be at 304.
    EXPECT_EQ(outlined.checkY + 2, outlined.texts[2].y + outlined.texts[2].height + 6);
}

TEST(HintPages, LinksRunTheNextActionInTheirPosition)
{
    using Kind = HintLink::Kind;
    // box here is passed to hintLink as given, counted from 1. NextAction links carry an action
    // number and no tool button. Undo and Redo links carry a tool-strip button (6 and 7) and no
    // action. LastOutline carries neither. Boxes whose link word is empty in the table report
    // None.
    const struct { int page; int box; Kind kind; int action; int toolButton; } cases[] = {
        {1024, 2, Kind::NextAction, 2, 0},
        {1024, 4, Kind::NextAction, 4, 0},
        {1035, 3, Kind::NextAction, 6, 0},
        {1043, 2, Kind::NextAction, 8, 0},
        {1043, 4, Kind::NextAction, 10, 0},
        {1053, 3, Kind::NextAction, 24, 0},
        {1071, 4, Kind::NextAction, 46, 0},
        {1077, 2, Kind::NextAction, 47, 0},
        {1077, 4, Kind::NextAction, 49, 0},
        {1038, 1, Kind::UndoThenPointer, 0, 6},
        {1038, 3, Kind::Redo, 0, 7},
        {1076, 3, Kind::LastOutline, 0, 0},
        {1024, 1, Kind::None, 0, 0},
        {1044, 4, Kind::None, 0, 0},
        {1061, 2, Kind::None, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " box " << c.box);
        const HintLink link = shell::hintLink(c.page, c.box);
        EXPECT_EQ(link.kind, c.kind);
        EXPECT_EQ(link.nextAction, c.action);
        EXPECT_EQ(link.toolButton, c.toolButton);
    }
    // The fourth link moves the shape while its move page is on, else fine-tunes it.
    const shell::NextActionTarget move = shell::nextActionTarget(shell::hintLink(1045, 4).nextAction);
    EXPECT_EQ(move.command, 1046);
    EXPECT_EQ(move.hintSwitch, 12);
    EXPECT_EQ(move.commandWhenHintOff, 201);
    EXPECT_TRUE(move.selectLast);
}

TEST(HintPages, TickingMovesOnByPage)
{
    using Kind = HintMoveOn::Kind;
    // Each case gives the expected kind and command. Stay and PictureOptions carry command 0. On
    // pages 1061 and 1064, the command equals the page's own code.
    const struct { int page; Kind kind; int command; } cases[] = {
        {1024, Kind::Command, 98},   {1028, Kind::Command, 43},  {1042, Kind::Command, 43},
        {1035, Kind::Command, 303},  {1038, Kind::Command, 20},  {1043, Kind::Command, 100},
        {1053, Kind::Command, 199},  {1071, Kind::Command, 112}, {1025, Kind::ItemPageOrPointer, 99},
        {1036, Kind::ItemPageOrPointer, 301}, {1046, Kind::ItemPageOrPointer, 201},
        {1066, Kind::ItemPageOrPointer, 208}, {1061, Kind::Command, 1061}, {1064, Kind::Command, 1064},
        {1070, Kind::Command, 111},  {1073, Kind::Command, 112}, {1074, Kind::Command, 297},
        {1075, Kind::Command, 298},  {1076, Kind::PictureOptions, 0}, {1077, Kind::Stay, 0},
        {1078, Kind::Stay, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const HintMoveOn next = shell::hintMoveOn(c.page);
        EXPECT_EQ(next.kind, c.kind);
        EXPECT_EQ(next.command, c.command);
    }
}

TEST(HintPages, ReplacingScansOnAfterTheInsertedWord)
{
    // After a replacement, the scan resumes past the inserted word. So "spline", which itself
    // contains "line", is not replaced again, and both occurrences become "spline" exactly once.
    EXPECT_EQ(shell::replaceWord(QStringLiteral("line or line"), QStringLiteral("line"), QStringLiteral("spline")),
              QStringLiteral("spline or spline"));
    // Matching is case-sensitive: "Triangle" is left alone and only "triangle" becomes "pie".
    EXPECT_EQ(shell::replaceWord(QStringLiteral("Triangle triangle"), QStringLiteral("triangle"), QStringLiteral("pie")),
              QStringLiteral("Triangle pie"));
}

class HintPanelTest : public ShellTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then start() runs, so every test begins with the main
        // window already started.
        ShellTest::SetUp();
        start();
    }

    // Returns null when the hosted panel is not a TLinehelp, for example when no hint panel is up.
    // Each test asserts non-null before using the result.
    panels::TLinehelp* show(int page)
    {
        form->switchPage(page, false, true);
        return dynamic_cast<panels::TLinehelp*>(form->hostedPanel());
    }

    void addTriangle()
    {
        // A three-point triangle added to the active window's design. Tests that need a selection
        // select it afterwards with selectLast.
        addShape(form->activeSandbox()->design(), document::kind::kTriangle, {{10, 10}, {60, 10}, {35, 50}});
    }

    // Hint switches are numbered from 1, so hint(12) reads hints[11]. A test that writes hints[9]
    // is changing switch 10.
    bool hint(int n) const { return form->params().hints[std::size_t(n - 1)]; }
};

TEST_F(HintPanelTest, ShowsThePageAndAClickAnywhereInALinkBoxRunsItLater)
{
    panels::TLinehelp* panel = show(1043);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("Title1"))->text(), QStringLiteral("Hints"));
    EXPECT_EQ(panel->text(2)->plainText(),
              QStringLiteral("Click on Start next triangle to set the color or outline of the next triangle, or..."));
    EXPECT_EQ(panel->text(2)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(panel->text(1)->cursor().shape(), Qt::ArrowCursor);
    // Box 4's widget is named RichEdit5, so object names do not follow box numbers. The check
    // box's text label is RichEdit4.
    EXPECT_EQ(panel->text(4)->objectName(), QStringLiteral("RichEdit5"));

    // Far from the link words: the box's blank corner.
    panels::InstructionBox* second = panel->text(2);
    // Clicks 2 pixels inside the bottom-right corner, far from the link words. This shows that the
    // whole box, not just the link text, reacts.
    QMouseEvent click = leftRelease(second, QPointF(second->width() - 2, second->height() - 2));
    QApplication::sendEvent(second, &click);
    // Right after the click, the box is already hidden but the page has not changed. The switch to
    // page 100 happens later, so the test waits up to one second for it.
    EXPECT_EQ(form->currentPage(), 1043);         // the panel outlives its click
    EXPECT_FALSE(second->isVisibleTo(panel));
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 100; }, 1000));
}

TEST_F(HintPanelTest, PointingAtALinkRaisesTheButtonInTheSamePosition)
{
    panels::TLinehelp* panel = show(1043);
    ASSERT_NE(panel, nullptr);
    // Next-action buttons are indexed from 0, so box 3's link matches button 2.
    shell::ImageButton* third = form->nextActionPanel()->actionButton(2);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // An enter event alone, with no move, is enough to highlight the link and raise its button.
    QApplication::sendEvent(panel->text(3), &enter);
    EXPECT_TRUE(panel->text(3)->highlighted());
    EXPECT_TRUE(third->isRaised());
    // Only the button in the same position is raised; its neighbour stays flat.
    EXPECT_FALSE(form->nextActionPanel()->actionButton(1)->isRaised());

    // Onto the check box's text: every link plain, every button flat.
    QEnterEvent onCheckText(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Entering the check box's text clears the link highlight and lowers the raised button.
    QApplication::sendEvent(panel->findChild<QLabel*>(QStringLiteral("RichEdit4")), &onCheckText);
    EXPECT_FALSE(panel->text(3)->highlighted());
    EXPECT_FALSE(third->isRaised());

    // After an erase the Undo link raises the tool strip's Undo button instead.
    panel = show(1038);
    // The Undo link raises tool-strip button 6, the same button hintLink reported for page 1038,
    // box 1.
    QApplication::sendEvent(panel->text(1), &enter);
    EXPECT_TRUE(form->toolStrip()->button(6)->isRaised());
    EXPECT_FALSE(form->nextActionPanel()->actionButton(0)->isRaised());
}

TEST_F(HintPanelTest, TickingTurnsTheSwitchOffAndMovesOn)
{
    // The move page of a square with nothing selected goes to the pointer page.
    panels::TLinehelp* panel = show(1046);
    ASSERT_NE(panel, nullptr);
    // Ticking turns switch 12 off at once. The page change only follows later, which is why the
    // test waits.
    panel->checkBox()->setChecked(true);
    EXPECT_FALSE(hint(12));
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 20; }, 1000));

    // With its last item selected the move page goes to the item page.
    form->params().hints.fill(true);
    addTriangle();
    form->activeSandbox()->editor().selectLast();
    panel = show(1044);
    panel->checkBox()->setChecked(true);
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 200; }, 1000));

    // A click on the text ticks the box, never unticks it; 1061 and 1074 share their switch.
    panel = show(1061);
    auto* text = panel->findChild<QLabel*>(QStringLiteral("RichEdit4"));
    // The same release event is sent twice, so a second click tests that the box stays ticked.
    QMouseEvent click = leftRelease(text, QPointF(3, 3));
    QApplication::sendEvent(text, &click);
    EXPECT_TRUE(panel->checkBox()->isChecked());
    // Switch 27 is shared by pages 1061 and 1074, so ticking either page turns off both.
    EXPECT_FALSE(hint(27));
    QApplication::sendEvent(text, &click);
    EXPECT_TRUE(panel->checkBox()->isChecked());
    // Moving on takes the panel to page 109.
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 109; }, 1000));
    EXPECT_EQ(form->history().entries().back().page, 1061);   // the tool page was not recorded

    // Page 1077 stays; Help shows that not every hint is on any more.
    panel = show(1077);
    panel->checkBox()->setChecked(true);
    EXPECT_FALSE(hint(41));
    // Lets pending work run for 250 ms. A move-on would have had time to happen, and page 1077
    // must still be up.
    spin(250);
    EXPECT_EQ(form->currentPage(), 1077);
    // Emitting aboutToShow makes the Help menu refresh its checks. With just one switch off,
    // neither "show all" nor "show none" may be checked.
    emit form->findChild<QMenu*>(QStringLiteral("Help1"))->aboutToShow();
    EXPECT_FALSE(action("hintsShowAll")->isChecked());
    EXPECT_FALSE(action("hintsShowNone")->isChecked());

    // Unticking turns it back on.
    panel->checkBox()->setChecked(false);
    // Unticking writes the switch back at once; there is no wait.
    EXPECT_TRUE(hint(41));
}

TEST_F(HintPanelTest, LinksWithTheirHintOffFallBack)
{
    addTriangle();
    // Switch 10 off. The fourth link on page 1043 then takes the fallback target instead.
    form->params().hints[9] = false;         // the triangle's move page
    panels::TLinehelp* panel = show(1043);
    panels::InstructionBox* fourth = panel->text(4);
    QMouseEvent click = leftRelease(fourth, QPointF(3, 3));
    QApplication::sendEvent(fourth, &click);
    // The fallback selects the item at once, while the move to page 200 comes later.
    EXPECT_NE(form->activeSandbox()->design().firstSelected(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 200; }, 1000));
}

TEST_F(HintPanelTest, AfterAnEraseUndoBringsItBackAndWithEveryHintOffThePointerPageShows)
{
    addTriangle();
    app::TSandbox& window = *form->activeSandbox();
    window.editor().selectLast();
    window.eraseSelection();
    // Erasing the selection puts page 1038 up synchronously, with no wait needed.
    ASSERT_EQ(form->currentPage(), 1038);
    auto* panel = dynamic_cast<panels::TLinehelp*>(form->hostedPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(window.design().findLiveByKind(document::kind::kTriangle), nullptr);

    panels::InstructionBox* undo = panel->text(1);
    QMouseEvent click = leftRelease(undo, QPointF(3, 3));
    // Undo restores the triangle immediately, before the page changes.
    QApplication::sendEvent(undo, &click);
    EXPECT_NE(window.design().findLiveByKind(document::kind::kTriangle), nullptr);
    EXPECT_FALSE(panel->text(3)->isVisibleTo(panel));      // no "Redo" for what is about to go
    // Undo then leads to the pointer page, 20.
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 20; }, 1000));

    // Turns every switch off. A second erase then leaves page 20 up and hosts no hint panel.
    action("hintsShowNone")->trigger();
    // Selects the restored triangle again, so the erase has something to remove.
    window.editor().selectLast();
    window.eraseSelection();
    EXPECT_EQ(form->currentPage(), 20);
    EXPECT_EQ(dynamic_cast<panels::TLinehelp*>(form->hostedPanel()), nullptr);
}

// Edit > Undo leaves the erase's page up: its Redo link takes the erase again.
TEST_F(HintPanelTest, TheRedoLinkAfterAnEraseRedoesIt)
{
    addTriangle();
    app::TSandbox& window = *form->activeSandbox();
    window.editor().selectLast();
    window.eraseSelection();
    ASSERT_EQ(form->currentPage(), 1038);
    // The menu's Undo leaves page 1038 hosted, so its Redo box is still there to click.
    action("editUndo")->trigger();
    ASSERT_NE(window.design().findLiveByKind(document::kind::kTriangle), nullptr);
    auto* panel = dynamic_cast<panels::TLinehelp*>(form->hostedPanel());
    ASSERT_NE(panel, nullptr);

    panels::InstructionBox* redo = panel->text(3);
    QMouseEvent click = leftRelease(redo, QPointF(3, 3));
    QApplication::sendEvent(redo, &click);
    EXPECT_EQ(window.design().findLiveByKind(document::kind::kTriangle), nullptr);
    // The Redo link consumed the only redo step, so the Redo menu action ends disabled.
    EXPECT_FALSE(action("editRedo")->isEnabled());
}

// A page the user asked not to be shown again is not shown by Back either.
TEST_F(HintPanelTest, BackSkipsAHintPageTickedOff)
{
    addTriangle();
    form->activeSandbox()->editor().selectLast();
    // Visits the item page first, so 200 is in the history before the hint page.
    form->switchPage(200, false, true);
    panels::TLinehelp* panel = show(1044);
    ASSERT_NE(panel, nullptr);
    panel->checkBox()->setChecked(true);
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 200; }, 1000));

    // The first Back lands on the earlier 200 and never on the ticked-off 1044. The second Back
    // reaches 20.
    form->goBack();
    EXPECT_EQ(form->currentPage(), 200);
    form->goBack();
    EXPECT_EQ(form->currentPage(), 20);
    // Going forward twice also passes over 1044 and stops on 200. At that point the panel reports
    // forwardInColour as false.
    form->goForward();
    form->goForward();
    EXPECT_EQ(form->currentPage(), 200);
    EXPECT_FALSE(form->nextActionPanel()->forwardInColour());
}

} // namespace quillmark::test
