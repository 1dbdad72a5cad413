// The left column's pages: next-action sets, the history behind Back and Forward.
#include "ShellFixture.h"

#include "shell/ImageButton.h"
#include "app/NextActionPanel.h"
#include "shell/PageCodes.h"
#include "app/PageHistory.h"

namespace quillmark::test {

using namespace quillmark::app;
using namespace quillmark::shell;

namespace {

// Collects the set's members in ascending order from 1 to kNextActionCount inclusive. Index 0 is
// never read.
std::vector<int> members(const NextActionSet& set)
{
    std::vector<int> m;
    for (int a = 1; a <= kNextActionCount; ++a)
        if (set.test(a))
            m.push_back(a);
    return m;
}

// Only the page and line colour are set; the rest of the entry keeps its defaults. Two entries
// that differ only in colour count as different settings.
historyEntry_t entry(int page, std::int32_t color = 0)
{
    historyEntry_t e;
    e.page = page;
    e.line.color = color;
    return e;
}

} // namespace

TEST(PageCodes, NextActionSetsFollowThePageAndTheSelection)
{
    const NextActionContext none;
    NextActionContext selected;
    selected.activeHasSelection = true;
    NextActionContext text = selected;
    text.firstSelectedIsText = true;
    // Pages 20, 205, 250, 400 and 1061 give empty sets. A selection adds 3 on page 98, and a text
    // selection adds 6 on page 302.
    const struct { int page; NextActionContext context; std::vector<int> actions; } cases[] = {
        {20, none, {}},
        {59, none, {1, 52, 53}},
        {98, none, {1}},
        {98, selected, {1, 3}},
        {99, none, {1, 2}},
        {150, none, {1}},
        {203, none, {1, 17}},
        {208, none, {1, 38}},
        {299, none, {1, 23}},
        {205, none, {}},
        {250, none, {}},
        {300, selected, {1}},
        {302, text, {1, 6}},
        {301, none, {1, 5}},
        {401, none, {1, 47, 50, 51}},
        {1024, none, {1, 2, 3, 4}},
        {1049, none, {1, 17, 18, 19}},
        {1072, none, {1, 44, 45}},
        {1061, none, {}},
        {1078, none, {1, 47, 48}},
        {1038, none, {1}},
        {400, none, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(members(nextActionsOfPage(c.page, c.context)), c.actions);
    }
    // With no limit, all four members of page 1049 stay visible.
    EXPECT_EQ(visibleNextActions(nextActionsOfPage(1049, none)), (std::vector<int>{1, 17, 18, 19}));
    // A limit of 2 keeps the first two of {1, 47, 50, 51}.
    EXPECT_EQ(visibleNextActions(nextActionsOfPage(401, none), 2), (std::vector<int>{1, 47}));
}

TEST(PageCodes, CaptionsAndTargetsOfTheNextActions)
{
    EXPECT_EQ(nextActionCaption(1), QStringLiteral("Insert new item"));
    EXPECT_EQ(nextActionCaption(9), QStringLiteral("Fine-tune"));
    EXPECT_EQ(nextActionCaption(10), QStringLiteral("Move this triangle"));
    EXPECT_EQ(nextActionCaption(18), QStringLiteral("Fine-tune this circle"));
    EXPECT_EQ(nextActionCaption(38), QStringLiteral("Start new arc"));
    EXPECT_EQ(nextActionCaption(46), QStringLiteral("Move this oblong"));
    EXPECT_EQ(nextActionCaption(48), QStringLiteral("Fine-tune this clip"));

    // Targets give the command to run. Target 24 also asks for the last item to be selected.
    EXPECT_EQ(nextActionTarget(23).command, 199);
    EXPECT_EQ(nextActionTarget(24).command, 299);
    EXPECT_TRUE(nextActionTarget(24).selectLast);
    EXPECT_EQ(nextActionTarget(25).command, 1054);
    // With hint switch 2 off, target 4 runs command 99 instead of 1025.
    const NextActionTarget moveLine = nextActionTarget(4);
    EXPECT_EQ(moveLine.command, 1025);
    EXPECT_EQ(moveLine.hintSwitch, 2);
    EXPECT_EQ(moveLine.commandWhenHintOff, 99);
    EXPECT_EQ(nextActionTarget(47).kind, NextActionTarget::Kind::Deferred);
}

TEST(PageCodesHistory, RepeatingAToolWithTheSameSettingsIsOneEntry)
{
    PageHistory h;
    // The three page-100 entries share the same settings, so only the first is recorded, leaving
    // 20 and 100.
    for (const historyEntry_t& e : {entry(20), entry(100), entry(100), entry(100)})
        if (h.wouldRecord(e))
            h.append(e);
    EXPECT_EQ(h.entries().size(), 2u);
    EXPECT_TRUE(h.wouldRecord(entry(100, 0xFF)));    // other settings: a new entry
    EXPECT_TRUE(h.wouldRecord(entry(200)));          // item pages are always recorded
    EXPECT_FALSE(h.wouldRecord(entry(503)));         // not a kept page
    // Serials count appended entries from 1, so the second entry carries 2.
    EXPECT_EQ(h.entries().back().serial, 2);
}

TEST(PageCodesHistory, BackSkipsWhatCannotBeReachedAndANewPageDropsTheForwardEntries)
{
    PageHistory h;
    // After these appends the present entry is the last, page 300.
    for (int page : {20, 98, 200, 300})
        h.append(entry(page));
    const auto reachable = [](const historyEntry_t& e) { return e.page != 200; };
    // Back passes over page 200 because the predicate calls it unreachable. Forward skips it the
    // same way.
    EXPECT_EQ(h.back(reachable)->page, 98);         // 200 skipped
    EXPECT_TRUE(h.canGoForward(reachable));
    EXPECT_EQ(h.forward(reachable)->page, 300);
    EXPECT_EQ(h.back(reachable)->page, 98);
    // Appending at 98 drops 200 and 300. The new entry gets serial 3 (the entry count), not 5.
    h.append(entry(101));
    EXPECT_EQ(h.entries().size(), 3u);
    EXPECT_FALSE(h.canGoForward(reachable));
    EXPECT_EQ(h.entries().back().serial, 3);
    EXPECT_EQ(h.back(reachable)->page, 98);
    EXPECT_EQ(h.back(reachable)->page, 20);
    // Back from the first entry returns nothing, and the present stays on page 20.
    EXPECT_FALSE(h.back(reachable).has_value());
    EXPECT_EQ(h.entries()[h.presentIndex()].page, 20);
}

TEST_F(ShellTest, BackAndForwardWalkThePagesAndRestoreToolSettings)
{
    start();
    NextActionPanel* area = form->nextActionPanel();
    EXPECT_FALSE(area->backInColour());
    // The colour in effect when page 98 is entered is what its entry records.
    form->params().lineColor = 0x0000FF;
    form->switchPage(98, false, true);
    form->params().lineColor = 0x00FF00;   // changed while another tool is chosen
    for (int i = 0; i < 3; ++i)
        form->switchPage(100, false, true);
    // Back lights up once there is an earlier entry. Forward stays grey at the newest one.
    EXPECT_TRUE(area->backInColour());
    EXPECT_FALSE(area->forwardInColour());

    form->goBack();
    EXPECT_EQ(form->currentPage(), 98);       // the triangle tool once, not three times
    // Going back restores the colour recorded with the entry, undoing the later change to green.
    EXPECT_EQ(form->params().lineColor, 0x0000FF);
    EXPECT_TRUE(area->forwardInColour());
    form->goBack();
    EXPECT_EQ(form->currentPage(), 20);
    EXPECT_FALSE(area->backInColour());
    // Two steps forward pass 98 and return to 100, which becomes the active sandbox's tool again.
    form->goForward();
    form->goForward();
    EXPECT_EQ(form->currentPage(), 100);
    EXPECT_EQ(form->activeSandbox()->tool(), 100);
}

TEST_F(ShellTest, BackToAnItemOfAClosedDesignSkipsIt)
{
    writeDesignFile(path("lines.qlmk"), 2);
    start();
    form->openRequest(path("lines.qlmk"));
    TSandbox* lines = form->activeSandbox();
    form->switchPage(98, false, true);
    lines->design().selectLast();
    form->switchPage(99, false, true);       // a selected line: the item carries the entry's tag
    // The item is deselected so that going back has to select it again.
    lines->design().firstSelected()->item.selected = 0;
    form->switchPage(20, false, true);

    form->goBack();
    EXPECT_EQ(form->currentPage(), 99);
    ASSERT_NE(lines->design().firstSelected(), nullptr);   // selected again by its tag
    form->goForward();

    // A new design keeps one sandbox alive after the lines design closes, which the wait counts
    // on.
    form->newDesign();
    lines->parentWidget()->close();
    ASSERT_TRUE(waitUntil([&] { return form->sandboxes().size() == 1; }));
    // Page 99 belonged to the closed design, so Back skips it and lands on 98.
    form->goBack();
    EXPECT_EQ(form->currentPage(), 98);
}

TEST_F(ShellTest, NextActionButtonsShowTheFirstFourAndRunTheirAction)
{
    writeDesignFile(path("one.qlmk"), 1);
    start();
    form->openRequest(path("one.qlmk"));
    form->switchPage(1024, false, true);      // a line was drawn
    NextActionPanel* area = form->nextActionPanel();
    // After page 1024 the buttons show actions 1 to 4, and button index 3 is action 4.
    EXPECT_EQ(area->shownActions(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(area->actionButton(3)->caption(), QStringLiteral("Move this line"));
    EXPECT_TRUE(area->actionButton(3)->isVisibleTo(form.get()));

    // "Move this line" with its hint switched off fine-tunes the last line instead.
    form->params().hints[1] = false;
    form->chooseNextAction(3);
    EXPECT_EQ(form->currentPage(), 99);
    EXPECT_NE(form->activeSandbox()->design().firstSelected(), nullptr);
    // Page 99 offers two actions, so the third button (index 2) is hidden.
    EXPECT_EQ(area->shownActions(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(area->actionButton(2)->isVisibleTo(form.get()));

    // Button index 1 on page 99 is action 2.
    form->chooseNextAction(1);                // "Draw next line"
    EXPECT_EQ(form->currentPage(), 98);

    // Deferred through the 100 ms timer: the picture command asks for a file.
    DialogAnswers dialogs;
    dialogs.add(std::nullopt);
    form->switchPage(401, false, true);
    // Button index 1 on page 401 is action 47, whose target is deferred.
    form->chooseNextAction(1);                // "Insert new picture"
    EXPECT_TRUE(dialogs.shown().empty());
    // The file dialog appears only once the event loop runs the timer, hence the 1000 ms wait.
    ASSERT_TRUE(waitUntil([&] { return dialogs.shown().size() == 1; }, 1000));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Open"));
    EXPECT_EQ(form->currentPage(), 401);
}

TEST_F(ShellTest, HintSwitchesShowAllAndShowNone)
{
    start();
    form->params().hints.fill(true);
    form->params().hints[5] = false;
    QMenu* help = form->findChild<QMenu*>(QStringLiteral("Help1"));
    ASSERT_NE(help, nullptr);
    // The check marks are set when the Help menu is about to show, so the signal is emitted before
    // each read.
    emit help->aboutToShow();
    // With one switch off, neither "all" nor "none" is checked.
    EXPECT_FALSE(action("hintsShowAll")->isChecked());
    EXPECT_FALSE(action("hintsShowNone")->isChecked());
    action("hintsShowNone")->trigger();
    // Show None turns every hint switch off.
    EXPECT_TRUE(std::none_of(form->params().hints.begin(), form->params().hints.end(), [](bool b) { return b; }));
    emit help->aboutToShow();
    EXPECT_TRUE(action("hintsShowNone")->isChecked());
    action("hintsShowAll")->trigger();
    emit help->aboutToShow();
    EXPECT_TRUE(action("hintsShowAll")->isChecked());
    EXPECT_FALSE(action("hintsShowNone")->isChecked());
}

TEST_F(ShellTest, StandardShortcutsSitBesideTheProgramsOwn)
{
    start();
    // Tests whether the action's list of shortcuts contains the key, among any others it has.
    const auto has = [this](const char* name, QKeySequence key) {
        return action(name)->shortcuts().contains(key);
    };
    EXPECT_TRUE(has("editCopy", QKeySequence(Qt::CTRL | Qt::Key_Insert)));
    EXPECT_TRUE(has("editCopy", QKeySequence(Qt::CTRL | Qt::Key_C)));
    EXPECT_TRUE(has("editCut", QKeySequence(Qt::CTRL | Qt::Key_Delete)));
    EXPECT_TRUE(has("editCut", QKeySequence(Qt::CTRL | Qt::Key_X)));
    EXPECT_TRUE(has("editPaste", QKeySequence(Qt::SHIFT | Qt::Key_Insert)));
    EXPECT_TRUE(has("editPaste", QKeySequence(Qt::CTRL | Qt::Key_V)));
    EXPECT_TRUE(has("editRedo", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)));
    EXPECT_TRUE(has("editRedo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_TRUE(has("editRedo", QKeySequence(Qt::CTRL | Qt::Key_Y)));
    // Ctrl+A adds points to a selected spline or curve: Select All takes Shift with it.
    EXPECT_EQ(action("editSelectAll")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});
    // value(0) gives an empty sequence if Undo has no shortcut, so this checks that Ctrl+Z comes
    // first.
    EXPECT_EQ(action("editUndo")->shortcuts().value(0), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

} // namespace quillmark::test
