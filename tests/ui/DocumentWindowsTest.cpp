// Opening, saving and closing designs: the window reuse rule, the dialogs, the recent files, the
// close and exit questions.
#include "ShellFixture.h"

#include "shell/PageCodes.h"
#include "app/ReadWarnings.h"
#include "app/RecentFiles.h"
#include "app/TProcs.h"
#include "document/DesignFile.h"
#include "document/itemRec.h"
#include "settings/Codes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>

namespace quillmark::test {

using app::TSandbox;
using Button = QMessageBox::StandardButton;

namespace {

// The count includes only live records of class 0 whose kind is a line. Deleted records and other
// items, such as the header and grid, are left out.
int lineCount(const document::itemList_t& design)
{
    int n = 0;
    for (const auto& r : design)
        if (r.isClass0() && r.isLive() && r.item.kind == document::kind::kLine)
            ++n;
    return n;
}

// The result is -1 when the file cannot be read, which keeps it apart from a readable design with
// no lines.
int linesInFile(const QString& path)
{
    document::itemList_t design;
    if (!document::readDesign(path, design).ok())
        return -1;
    return lineCount(design);
}

// The MDI sub-window that holds the sandbox is closed, which runs the same close path a user's
// click would.
void closeWindow(TSandbox* window) { window->parentWidget()->close(); }

} // namespace

TEST_F(ShellTest, AFileTakesTheOnlyUntouchedWindowOtherwiseANewOne)
{
    // Each file gets a different line count so lineCount can tell which one a window holds.
    writeDesignFile(path("first.qlmk"), 2);
    writeDesignFile(path("second.qlmk"), 1);
    writeDesignFile(path("third.qlmk"), 3);
    // Starting up shows one untouched "Untitled 1" window.
    start();
    TSandbox* untouched = form->sandboxes().front();

    // The only window is untouched, so the file loads into it and no second window opens.
    form->openRequest(path("first.qlmk"));
    ASSERT_EQ(form->sandboxes().size(), 1);
    EXPECT_EQ(form->sandboxes().front(), untouched);
    EXPECT_EQ(untouched->title(), QStringLiteral("first"));
    EXPECT_EQ(lineCount(untouched->design()), 2);
    // A freshly loaded design is unmodified and the tool is back to Pointer.
    EXPECT_FALSE(untouched->design().modified());
    EXPECT_EQ(untouched->tool(), code(editing::PageCode::Pointer));
    EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("first")});

    // Two windows open: a third comes.
    form->newDesign();
    ASSERT_EQ(form->sandboxes().size(), 2);
    // With two windows open, the rule does not apply and the file gets a window of its own, added
    // at the end.
    form->openRequest(path("second.qlmk"));
    EXPECT_EQ(form->windowTitles(),
              (QStringList{QStringLiteral("first"), QStringLiteral("Untitled 2"), QStringLiteral("second")}));
    // The Window menu has one action for each open window.
    EXPECT_EQ(form->windowMenu()->actions().size(), 3);

    // The only window, but not untouched: a second one.
    for (TSandbox* w : form->sandboxes().mid(1))
        closeWindow(w);
    // Closing finishes later, so the test waits until one window is left.
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().size() == 1; }));
    // Touching the design means the single window no longer counts as untouched.
    touchDesign(*form->sandboxes().front());
    // The only window has been touched, so the file takes a new window instead of it.
    form->openRequest(path("third.qlmk"));
    EXPECT_EQ(form->sandboxes().size(), 2);
}

// A name on the command line (or handed over by a second start) that names no file opens nothing
// and says why, as File > Open does for a file it cannot read.
TEST_F(ShellTest, AnOpenRequestForAMissingFileOrAFolderSaysWhy)
{
    // A real folder is made to test the folder cases.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cards")));
    start();
    // A missing name gets the same answer whatever its extension. A folder gets its own message,
    // with or without a trailing slash.
    const struct { const char* name; const char* says; } cases[] = {
        {"missing.qlmk", "The file does not exist."},
        {"missing.jpg", "The file does not exist."},
        {"cards", "This is a folder, not a design file."},
        {"cards/", "This is a folder, not a design file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case answers its one error box with Ok.
        MessageAnswers answers{Button::Ok};
        form->openRequest(path(QString::fromLatin1(c.name)));
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.texts()[0],
                  QStringLiteral("Cannot read the file %1.\n%2").arg(path(QString::fromLatin1(c.name)), QString::fromLatin1(c.says)));
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Critical);
        // After each failure the start-up window is still the only one.
        EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("Untitled 1")});
        // The .jpg case does not start the picture insertion that an existing picture would.
        EXPECT_FALSE(form->hostX()->isVisible());
    }
}

// A design that is open already comes forward however it is opened again, so that no second
// window can save over the changes made in the first.
TEST_F(ShellTest, OpeningADesignThatIsOpenBringsItsWindowForward)
{
    // Enough lines that neither counts as an untouched design, which the next file would take.
    writeDesignFile(path("card.qlmk"), 3);
    // The symlink lets the "a link" way below reach card.qlmk under another name.
    writeDesignFile(path("other.qlmk"), 2);
    ASSERT_TRUE(QFile::link(path("card.qlmk"), path("link.qlmk")));
    start();
    form->openRequest(path("card.qlmk"));
    TSandbox* card = form->activeSandbox();
    form->openRequest(path("other.qlmk"));
    TSandbox* other = form->activeSandbox();
    ASSERT_NE(card, other);
    // Touching card adds a fourth line and marks it modified. A reload from disk would bring back
    // 3 lines and clear the mark, so both checks below catch a second load.
    touchDesign(*card);
    DialogAnswers dialogs;
    const struct { const char* how; std::function<void()> open; } ways[] = {
        {"dropped", [&] { form->openDropped({QUrl::fromLocalFile(path("card.qlmk"))}); }},
        {"File > Open", [&] { dialogs.add(path("card.qlmk")); form->openWithDialog(); }},
        {"Reopen", [&] { form->files().reopen(1); }},
        {"another spelling", [&] { form->openRequest(dir.path() + QStringLiteral("/./card.qlmk")); }},
        {"a link", [&] { form->openRequest(path("link.qlmk")); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Putting other in front before each way shows that the open itself brings card forward.
        form->windows().bringToFront(*other);
        way.open();
        // spin gives time for activation that happens after the call returns.
        spin(50);
        // No way of opening adds a window or changes the order.
        EXPECT_EQ(form->sandboxes(), (QList<TSandbox*>{card, other}));
        EXPECT_EQ(form->activeSandbox(), card);
        EXPECT_EQ(form->mdiArea()->activeSubWindow(), card->parentWidget());
        EXPECT_TRUE(card->design().modified());
        EXPECT_EQ(lineCount(card->design()), 4);
    }
}

// The window's title carries the unsaved-changes mark while the design is modified: an edit sets
// it, a save takes it away, an undo after the save sets it again.
TEST_F(ShellTest, TheTitleShowsWhetherTheDesignHasUnsavedChanges)
{
    writeDesignFile(path("card.qlmk"), 3);
    start();
    form->openRequest(path("card.qlmk"));
    TSandbox* window = form->activeSandbox();
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    // "[*]" is Qt's placeholder for the modified mark, shown only while windowModified is set.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("card[*]"));
    EXPECT_FALSE(sub->isWindowModified());

    window->design().selectLast();
    window->eraseSelection();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(sub->isWindowModified());
    // windowTitles lists names without the placeholder.
    EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("card")});

    EXPECT_TRUE(form->save(*window));
    EXPECT_FALSE(sub->isWindowModified());
    // Undoing after the save moves the design away from the saved state, so the mark comes back.
    window->undo();
    EXPECT_TRUE(sub->isWindowModified());
}

TEST_F(ShellTest, OpenDialogStartsInTheLastFolderAndRemembersTheFile)
{
    writeDesignFile(path("card.qlmk"), 1);
    start();
    DialogAnswers dialogs;
    // The first dialog chooses card.qlmk. The second one, from the direct call below, is
    // cancelled.
    dialogs.add(path("card.qlmk"));
    dialogs.add(std::nullopt);
    action("fileOpen")->trigger();
    form->openWithDialog();   // cancelled: nothing happens

    ASSERT_EQ(dialogs.shown().size(), 2u);
    const auto& first = dialogs.shown()[0];
    EXPECT_EQ(first.title, QStringLiteral("Open"));
    EXPECT_FALSE(first.saving);
    // The first dialog opens in the test folder, which is where the last file was.
    EXPECT_EQ(first.directory, QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("qlmk"));
    ASSERT_EQ(first.filters.size(), 2);
    // Of the two filters, the second, the design-file one, is selected.
    EXPECT_EQ(first.selectedFilter, first.filters[1]);
    EXPECT_TRUE(first.filters[1].contains(QStringLiteral("*.qlmk")));
    // The second time the name box holds the file chosen the first time.
    EXPECT_EQ(QFileInfo(dialogs.shown()[1].fileName).fileName(), QStringLiteral("card.qlmk"));

    EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("card")});
    EXPECT_EQ(recentFiles(), QStringList{path("card.qlmk")});
    EXPECT_EQ(form->lastOpenedFile(), path("card.qlmk"));
}

TEST_F(ShellTest, ReopenShowsNamesHidesEmptyEntriesAndReportsMissingFiles)
{
    writeDesignFile(path("kept.qlmk"), 1);
    // The recent entries are seeded in the store before start so the menu is built from them.
    store.setValue(settings::storeKey::kSettings, QStringLiteral("reopen1"), path("gone.qlmk"));
    // Spaces around the stored path are ignored both in the menu text and when the entry is
    // opened.
    store.setValue(settings::storeKey::kSettings, QStringLiteral("reopen2"), QStringLiteral("  ") + path("kept.qlmk") + QStringLiteral(" "));
    start();
    EXPECT_TRUE(form->reopenMenu()->isEnabled());
    EXPECT_EQ(action("reopen1")->text(), QStringLiteral("gone"));
    EXPECT_EQ(action("reopen2")->text(), QStringLiteral("kept"));
    EXPECT_TRUE(action("reopen2")->isVisible());
    // An empty slot's action is hidden.
    EXPECT_FALSE(action("reopen3")->isVisible());

    const QStringList before = recentFiles();
    {
        // The missing-file warning offers only Cancel.
        MessageAnswers answers{Button::Cancel};
        action("reopen1")->trigger();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, QStringLiteral("Cannot find the file."));
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
    }
    // A missing file is not removed from the recent list.
    EXPECT_EQ(recentFiles(), before);
    EXPECT_EQ(form->sandboxes().size(), 1);

    action("reopen2")->trigger();
    EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("kept")});

    {
        // The first Clear is answered No and the second Yes.
        MessageAnswers answers{Button::No, Button::Yes};
        action("reopenClear")->trigger();
        // After the No, the list is unchanged.
        EXPECT_EQ(recentFiles(), before);
        action("reopenClear")->trigger();
        EXPECT_EQ(answers.texts().value(1), QStringLiteral("Clear the list of recently used files?"));
        EXPECT_EQ(answers.shown()[1].icon, QMessageBox::Question);
    }
    EXPECT_TRUE(recentFiles().isEmpty());
    // With the list empty, the Reopen menu is disabled.
    EXPECT_FALSE(form->reopenMenu()->isEnabled());
}

TEST_F(ShellTest, OpeningTheSamePathInTwoCasesLeavesOneRecentEntry)
{
    // The design is saved under one spelling and added again below as "CARD".
    writeDesignFile(path("Card.qlmk"));
    start();
    DialogAnswers dialogs;
    dialogs.add(path("Card.qlmk"));
    form->openWithDialog();
    app::addRecentFile(form->params().reopen, path("other.qlmk"));
    app::addRecentFile(form->params().reopen, path("CARD.qlmk"));
    // The "CARD" spelling replaced the "Card" entry at the top instead of adding a third one.
    EXPECT_EQ(recentFiles(), (QStringList{path("CARD.qlmk"), path("other.qlmk")}));
}

// --- closing ---------------------------------------------------------------------------------------

class CloseTest : public ShellTest
{
protected:
    // A window showing a saved design that was then changed.
    TSandbox* modifiedFile(const QString& name)
    {
        // touchDesign adds one line to this one-line file, so a saved result reads back with 2.
        writeDesignFile(path(name), 1);
        form->openRequest(path(name));
        TSandbox* w = form->activeSandbox();
        touchDesign(*w);
        return w;
    }
};

TEST_F(CloseTest, ModifiedFileAsksAndEachAnswerDoesWhatItSays)
{
    start();
    TSandbox* w = modifiedFile("card.qlmk");
    const QByteArray original = fileBytes(path("card.qlmk"));
    // The list is emptied so the check after the cancel shows that closing added the file.
    app::clearRecentFiles(form->params().reopen);

    {   // Cancel: the window stays, and the file still goes to the top of the recent files.
        MessageAnswers answers{Button::Cancel};
        // The design is modified, so closing asks before anything else happens.
        closeWindow(w);
        ASSERT_EQ(answers.texts(), QStringList{QStringLiteral("Do you want to save changes to card?")});
        EXPECT_EQ(answers.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    EXPECT_EQ(form->sandboxes().size(), 1);
    EXPECT_FALSE(w->isClosing());
    // The file goes to the top of the recent list even though the close was cancelled.
    EXPECT_EQ(recentFiles(), QStringList{path("card.qlmk")});

    {   // Yes: saved to its file, then closed.
        MessageAnswers answers{Button::Yes};
        closeWindow(w);
    }
    // The window leaves the list only once the close has finished, hence the wait.
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    EXPECT_NE(fileBytes(path("card.qlmk")), original);
    // Two lines in the file show the saved content is the touched design, not the original.
    EXPECT_EQ(linesInFile(path("card.qlmk")), 2);

    // No: closed, the file as it was.
    TSandbox* again = modifiedFile("other.qlmk");
    const QByteArray other = fileBytes(path("other.qlmk"));
    {
        MessageAnswers answers{Button::No};
        closeWindow(again);
    }
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    // Answering No leaves the file byte for byte as it was.
    EXPECT_EQ(fileBytes(path("other.qlmk")), other);
}

// The question names the design's type in its title, as the main window does.
TEST_F(CloseTest, TheSaveQuestionIsTitledWithTheDesignsType)
{
    start();
    const struct
    {
        std::int32_t type;
        const char* title;
    } cases[] = {
        {settings::designType::kBusinessCards, "Quillmark Business Cards"},
        {settings::designType::kLabels, "Quillmark Labels"},
        {-settings::designType::kBusinessCards, "Quillmark Business Cards"},   // read without its sign
        {0, "Quillmark Greeting Cards"},   // not a type: the program's title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        form->newDesign();
        TSandbox* w = form->activeSandbox();
        ASSERT_NE(w, nullptr);
        // The type is written straight into the header before the design is touched.
        w->design().header()->header.pageSetupType = c.type;
        touchDesign(*w);
        MessageAnswers answers{Button::No};
        // Answering No closes the window without saving, so each case starts from a new design.
        closeWindow(w);
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].title, QString::fromLatin1(c.title));
    }
}

TEST_F(CloseTest, UntitledDesignSuggestsItsTitleAndACancelledSaveKeepsItOpen)
{
    start();
    TSandbox* w = form->sandboxes().front();
    touchDesign(*w);
    DialogAnswers dialogs;
    // The first Save As is cancelled and the second chooses named.qlmk.
    dialogs.add(std::nullopt);
    dialogs.add(path("named.qlmk"));
    {
        // Both save questions are answered Yes. The first one leads to the cancelled dialog.
        MessageAnswers answers{Button::Yes, Button::Yes};
        closeWindow(w);
        ASSERT_EQ(answers.texts().value(0), QStringLiteral("Do you want to save the file?"));
        // A cancelled Save As leaves the window open and the design still modified.
        EXPECT_EQ(form->sandboxes().size(), 1);
        EXPECT_TRUE(w->design().modified());
        closeWindow(w);
    }
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Save As"));
    EXPECT_TRUE(dialogs.shown()[0].saving);
    // The name offered in the dialog is the design's title.
    EXPECT_EQ(QFileInfo(dialogs.shown()[0].fileName).completeBaseName(), QStringLiteral("Untitled 1"));
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    // The saved file has the single line that touchDesign added to the empty design.
    EXPECT_EQ(linesInFile(path("named.qlmk")), 1);
    EXPECT_EQ(recentFiles().value(0), path("named.qlmk"));
}

TEST_F(CloseTest, UnmodifiedFileClosesWithoutAQuestionAndGoesToTheTopOfTheRecentFiles)
{
    writeDesignFile(path("plain.qlmk"));
    start();
    form->openRequest(path("plain.qlmk"));
    // Another path is added on top so the check below shows that closing moved plain.qlmk back
    // above it.
    app::addRecentFile(form->params().reopen, path("later.qlmk"));
    // A responder with no answers is in place, so the close is expected to ask nothing.
    MessageAnswers none;
    closeWindow(form->activeSandbox());
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    EXPECT_EQ(recentFiles().value(0), path("plain.qlmk"));
}

TEST_F(CloseTest, ClosingTheLastWindowResetsZoomAndDisablesTheFileCommands)
{
    start();
    form->setZoom(2.0);
    // Switching to another page first shows that closing brings the page back to Pointer.
    form->switchPage(101, false, true);
    closeWindow(form->sandboxes().front());
    // Resetting the zoom happens after the close, so the test waits up to 1000 for it.
    ASSERT_TRUE(waitUntil([this] { return form->currentZoom() == 1.0; }, 1000));
    EXPECT_FALSE(action("fileSave")->isEnabled());
    EXPECT_FALSE(action("fileSaveAs")->isEnabled());
    EXPECT_FALSE(action("fileClose")->isEnabled());
    EXPECT_FALSE(action("filePrint")->isEnabled());
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::Pointer));
    EXPECT_TRUE(action("zoom100")->isChecked());
    EXPECT_EQ(form->toolStrip()->zoomLabel()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(action("pageSetupCurrent")->isVisible());
    EXPECT_FALSE(form->windowMenu()->menuAction()->isVisible());
}

// --- exit ---------------------------------------------------------------------------------------------

TEST_F(CloseTest, ExitWithNothingModifiedEndsWithoutAQuestion)
{
    start();
    MessageAnswers none;
    action("fileExit")->trigger();
    // quits counts requests to end the application. Exactly one was made.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(CloseTest, ExitSavesInWindowOrderAndStopsAtACancelledSave)
{
    start();
    TSandbox* named = modifiedFile("named.qlmk");
    form->newDesign();
    TSandbox* untitled = form->activeSandbox();
    touchDesign(*untitled);
    // The earlier wait for an untouched window is gone, so two windows remain.
    ASSERT_EQ(form->sandboxes().size(), 2);   // the untouched start-up design gave way to the file

    DialogAnswers dialogs;
    // The Save As for the untitled design will be cancelled.
    dialogs.add(std::nullopt);
    {
        MessageAnswers answers{Button::Yes};
        // One Yes to the all-files question saves named.qlmk, then stops at the cancelled Save As.
        // close() returns false and the application keeps running.
        EXPECT_FALSE(form->close());
        ASSERT_EQ(answers.texts().value(0),
                  QStringLiteral("One or more files were modified, but the changes have not been saved.\n"
                                 "Do you want to save the files?"));
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
    }
    EXPECT_EQ(quits, 0);
    // named.qlmk was saved before the stop: it has its original line plus the touched one.
    EXPECT_EQ(linesInFile(path("named.qlmk")), 2);
    // The saved window closes, and the untitled one stays.
    ASSERT_TRUE(waitUntil([&] { return form->sandboxes() == QList<TSandbox*>{untitled}; }));
    // The Save As suggested the untitled design's own title.
    EXPECT_EQ(QFileInfo(dialogs.shown().at(0).fileName).completeBaseName(), untitled->title());
    (void)named;
}

TEST_F(CloseTest, ExitCancelKeepsEverythingAndNoLeavesTheFilesAlone)
{
    start();
    modifiedFile("one.qlmk");
    const QByteArray bytes = fileBytes(path("one.qlmk"));
    {
        MessageAnswers answers{Button::Cancel};
        // Cancel keeps every window and does not quit.
        EXPECT_FALSE(form->close());
    }
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(form->sandboxes().size(), 1);
    {
        MessageAnswers answers{Button::No};
        // No ends the application without saving.
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(fileBytes(path("one.qlmk")), bytes);
    // Destroying the main window afterwards asks nothing more.
    MessageAnswers none;
    // stop() destroys the main window while a responder with no answers is in place, so any
    // further question would be recorded.
    stop();
}

TEST_F(CloseTest, TheRealQuestionBoxCanBeAnswered)
{
    // No responder: the question is a real modal box, answered here as a user would.
    start();
    touchDesign(*form->sandboxes().front());
    QString seen;
    // The timer fires inside the modal box's event loop, because closeWindow does not return until
    // the box is answered.
    QTimer::singleShot(100, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // ASSERT_NE here ends only the lambda, not the test.
        ASSERT_NE(box, nullptr);
        seen = box->text();
        // Clicking Cancel on the real box keeps the window, as the checks below confirm.
        box->button(QMessageBox::Cancel)->click();
    });
    closeWindow(form->sandboxes().front());
    EXPECT_EQ(seen, QStringLiteral("Do you want to save the file?"));
    EXPECT_EQ(form->sandboxes().size(), 1);
}

// --- saving ------------------------------------------------------------------------------------------

TEST_F(ShellTest, SaveAsOntoAnExistingFileAsksFirst)
{
    writeDesignFile(path("taken.qlmk"), 3);
    const QByteArray taken = fileBytes(path("taken.qlmk"));
    start();
    TSandbox* w = form->sandboxes().front();
    touchDesign(*w);
    DialogAnswers dialogs;
    // The same path is offered twice, once for each Save As.
    dialogs.add(path("taken.qlmk"));
    dialogs.add(path("taken.qlmk"));
    {
        // The replace question is answered No the first time and Yes the second.
        MessageAnswers answers{Button::No, Button::Yes};
        action("fileSaveAs")->trigger();
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Replace the existing file?")});
        EXPECT_EQ(answers.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // No: nothing written, and the design does not take that name (a later Save would
        // overwrite the file the user just declined to replace).
        EXPECT_EQ(fileBytes(path("taken.qlmk")), taken);
        // The declined name is not taken, so the design stays unnamed and modified.
        EXPECT_TRUE(w->fileName().isEmpty());
        EXPECT_TRUE(w->design().modified());

        action("fileSaveAs")->trigger();
    }
    // The Yes writes the design, which has one line after the touch, over the three-line file.
    EXPECT_EQ(linesInFile(path("taken.qlmk")), 1);
    EXPECT_EQ(w->fileName(), path("taken.qlmk"));
    EXPECT_EQ(w->title(), QStringLiteral("taken"));
    EXPECT_FALSE(w->design().modified());
    EXPECT_EQ(recentFiles().value(0), path("taken.qlmk"));
    // The Window menu and the page-setup action now show the new name.
    EXPECT_EQ(form->windowMenu()->actions().value(0)->text(), QStringLiteral("taken"));
    EXPECT_EQ(action("pageSetupCurrent")->text(), QStringLiteral("taken"));

    // Save now goes straight to the file.
    touchDesign(*w);
    // With a name set, Save writes straight to the file with no dialog, and the second touch makes
    // it 2 lines.
    action("fileSave")->trigger();
    EXPECT_EQ(linesInFile(path("taken.qlmk")), 2);
}

TEST_F(ShellTest, AFailedSaveSaysWhyAndKeepsTheDesignModified)
{
    start();
    TSandbox* w = form->sandboxes().front();
    touchDesign(*w);
    DialogAnswers dialogs;
    // The parent folders do not exist, so writing the file fails.
    dialogs.add(path("no/such/folder/card.qlmk"));
    MessageAnswers answers{Button::Ok};
    EXPECT_FALSE(form->save(*w));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(answers.shown()[0].text.contains(path("no/such/folder/card.qlmk")));
    EXPECT_TRUE(w->design().modified());
    // A failed save leaves no name on the design and adds nothing to the recent list.
    EXPECT_TRUE(w->fileName().isEmpty());
    EXPECT_TRUE(recentFiles().isEmpty());
}

// --- files that are not plain designs ----------------------------------------------------------------

TEST_F(ShellTest, APictureFileBecomesAnUntitledDesignWithThePictureInsertion)
{
    FakeHostCode insertion(shell::kInsertPictureCode);
    QFile picture(path("Holiday.JPG"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The file starts with a few leading bytes followed by text that is not a real picture.
    picture.write("\xFF\xD8\xFF\xE0 not really a picture");
    picture.close();
    start();
    form->openRequest(path("Holiday.JPG"));
    // The picture replaces the untouched start-up window rather than opening beside it, yet the
    // title moves on to "Untitled 2".
    ASSERT_EQ(form->sandboxes().size(), 1);
    TSandbox* w = form->activeSandbox();
    EXPECT_TRUE(w->fileName().isEmpty());
    EXPECT_EQ(w->title(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(form->lastPicture(), path("Holiday.JPG"));
    ASSERT_EQ(insertion.requests.size(), 1u);
    // The insertion request carries the picture's path, and the X host is titled with its base
    // name.
    EXPECT_EQ(insertion.requests[0].text, path("Holiday.JPG"));
    EXPECT_EQ(form->hostX()->windowTitle(), QStringLiteral("Holiday"));
    EXPECT_EQ(form->hostX()->code(), shell::kInsertPictureCode);
}

TEST_F(ShellTest, AForeignFileIsOpenedOnlyWhenTheUserSaysSo)
{
    QFile foreign(path("notes.qlmk"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    // The file is 896 bytes of 'x', which is not a design.
    foreign.write(QByteArray(2 * 448, 'x'));
    foreign.close();
    start();
    {
        // Answering No opens nothing from it.
        MessageAnswers answers{Button::No};
        form->openRequest(path("notes.qlmk"));
        EXPECT_EQ(answers.texts().value(0), QString::fromLatin1(document::kInvalidFileQuestion));
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.shown()[0].buttons, Button::Yes | Button::No);
    }
    ASSERT_EQ(form->sandboxes().size(), 1);
    EXPECT_TRUE(form->activeSandbox()->fileName().isEmpty());
    // The start-up window is the one left, still untitled.
    EXPECT_TRUE(form->activeSandbox()->title().startsWith(QStringLiteral("Untitled")));
}

TEST_F(ShellTest, ANewerFileOpensWithAWarning)
{
    writeDesignFile(path("future.qlmk"), 1);
    QFile file(path("future.qlmk"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const std::int32_t newer = document::kFormatVersion + 1;
    // The version field is overwritten in place with one higher than this build's format version,
    // using this machine's byte order.
    bytes.replace(offsetof(document::headerBlock_t, formatVersion), 4, reinterpret_cast<const char*>(&newer), 4);
    file.seek(0);
    file.write(bytes);
    file.close();
    start();
    MessageAnswers answers{Button::Ok};
    form->openRequest(path("future.qlmk"));
    // A newer file still opens, with this warning first.
    EXPECT_EQ(answers.texts().value(0), QString::fromLatin1(document::kNewerVersionWarning));
    EXPECT_EQ(form->activeSandbox()->title(), QStringLiteral("future"));
}

// A file cut short opens as far as it can be read, and warns before anyone saves over it.
TEST_F(ShellTest, AFileCutShortOpensWithAWarningThatSaysWhere)
{
    writeDesignFile(path("whole.qlmk"), 3);   // header and its text, grid and its gridlines, 3 lines
    const QByteArray whole = fileBytes(path("whole.qlmk"));
    std::int32_t headerText = 0;
    // The first block's payload size gives the length of the header's text, which the grid offset
    // depends on.
    std::memcpy(&headerText, whole.constData() + offsetof(document::itemBlock_t, payloadSize), 4);
    const qsizetype gridPayload = 448 + headerText + 448;
    const struct
    {
        const char* name;
        qsizetype length;
        qint64 cutAt;
        int lines;
    } cases[] = {
        {"in-a-block.qlmk", whole.size() - 100, whole.size() - 448, 2},
        {"in-a-payload.qlmk", gridPayload + 20, gridPayload, 0},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(whole.left(c.length));
        file.close();
        MessageAnswers answers{Button::Ok};
        form->openRequest(path(c.name));
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, app::cutShortWarning(path(c.name), c.cutAt));
        EXPECT_TRUE(answers.shown()[0].text.contains(QString::number(c.cutAt)));
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answers.shown()[0].buttons, QMessageBox::StandardButtons(Button::Ok));
        // The design opens as far as it could be read, under the file's base name.
        EXPECT_EQ(form->activeSandbox()->title(), QFileInfo(c.name).baseName());
        EXPECT_EQ(lineCount(form->activeSandbox()->design()), c.lines);
    }
}

TEST_F(ShellTest, AFileWithoutItsHeaderSaysWhyAndOpensNothing)
{
    writeDesignFile(path("short.qlmk"), 4);
    QByteArray bytes = fileBytes(path("short.qlmk"));
    QFile file(path("short.qlmk"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Keeping only 10 bytes leaves no whole header.
    file.write(bytes.left(10));
    file.close();
    start();
    form->newDesign();
    MessageAnswers answers{Button::Ok};
    form->openRequest(path("short.qlmk"));
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Critical);
    // Nothing opened: the active window is the one that was already there.
    EXPECT_EQ(form->activeSandbox()->title(), QStringLiteral("Untitled 3"));
    // That window keeps its own valid header and no lines.
    ASSERT_NE(form->activeSandbox()->design().header(), nullptr);
    EXPECT_EQ(lineCount(form->activeSandbox()->design()), 0);
}

} // namespace quillmark::test
