// Recovery copies in the main window: when a copy goes, and what Restore makes of one left behind.
#include "ShellFixture.h"

#include "app/RecoveryCopies.h"
#include "app/RecoveryWindow.h"
#include "document/NewDesign.h"
#include "document/RecoveryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

namespace quillmark::test {

using app::TSandbox;
using Button = QMessageBox::StandardButton;

namespace {

class RecoveryTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        environment.recoveryFolder = path(QStringLiteral("recovery"));
    }

    // The copy of the window's design, on disk.
    QString copied(TSandbox& window)
    {
        form->recovery().writeNow(window);
        const QString copy = form->recovery().copyPath(window);
        EXPECT_FALSE(copy.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(copy); }));
        return copy;
    }

    // A run that ended badly, with a copy of a design of `lines` lines made from `original`.
    void leaveCopy(const QString& original, const QString& name, int lines)
    {
        document::RecoveryStore run(path(QStringLiteral("recovery")));
        ASSERT_TRUE(run.open());
        document::itemList_t design;
        document::buildNewDesign(design, 3, document::NewDesignSettings::factory(document::ScreenMetrics{96, 96}));
        for (int i = 0; i < lines; ++i) {
            document::itemRec_t* r = design.append(document::kind::kLine);
            r->item.x1 = 10;
            r->item.y1 = 10 + 20 * i;
            r->item.x2 = 90;
            r->item.y2 = 10 + 20 * i;
            r->setStackOrder(i + 1);
            document::deriveFields(*r);
        }
        run.write(1, document::RecoveryStore::encode(design), {original, name, QDateTime::currentDateTimeUtc()});
        run.waitForWrites();
    }

    app::RecoveryWindow* recoveryWindow()
    {
        EXPECT_TRUE(waitUntil([this] { return form->recovery().recoveryWindow() != nullptr; }));
        return form->recovery().recoveryWindow();
    }
};

int lines(const document::itemList_t& design)
{
    int n = 0;
    for (const auto& r : design)
        n += r.isClass0() && r.isLive() && r.item.kind == document::kind::kLine;
    return n;
}

} // namespace

TEST_F(RecoveryTest, TheCopyGoesWithASaveACloseTheSwitchOrANormalEnd)
{
    const struct { const char* how; std::function<void(TSandbox*)> end; } cases[] = {
        {"saved", [this](TSandbox* w) { form->save(*w); }},
        {"closed without saving", [](TSandbox* w) {
             MessageAnswers answers{Button::No};
             w->parentWidget()->close();
         }},
        {"copies switched off", [this](TSandbox*) {
             form->params().recovery = 0;
             form->recoverySettingsChanged();
         }},
        {"the program ended normally", [this](TSandbox*) { stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        writeDesignFile(path(QStringLiteral("card.qlmk")), 1);
        store.setValue(settings::storeKey::kSettings, QStringLiteral("recovery"), 1);   // the switch is kept
        start();
        form->openRequest(path(QStringLiteral("card.qlmk")));
        TSandbox* w = form->activeSandbox();
        touchDesign(*w);
        const QString copy = copied(*w);
        // Never beside the user's file.
        EXPECT_FALSE(copy.startsWith(dir.path() + QStringLiteral("/card")));
        c.end(w);
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(copy); }));
        stop();
    }
}

// Where the copies cannot be written, the window says so once, and the copy is taken as soon as
// it can be: whether the folder could not be made at the start or a write failed later.
TEST_F(RecoveryTest, CopiesThatCannotBeWrittenAreSaidOnceAndTriedAgain)
{
    const QString blocked = path(QStringLiteral("blocked"));
    // A file where a folder must be.
    const auto block = [](const QString& where) {
        QDir(where).removeRecursively();
        QFile file(where);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    };
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "no folder at the start" : "a write failing later");
        environment.recoveryFolder = blocked + QStringLiteral("/recovery");
        if (atStart)
            block(blocked);
        writeDesignFile(path(QStringLiteral("card.qlmk")), 1);
        store.setValue(settings::storeKey::kSettings, QStringLiteral("recovery"), 1);
        start();
        form->openRequest(path(QStringLiteral("card.qlmk")));
        TSandbox* w = form->activeSandbox();
        QString runFolder;
        if (!atStart) {
            touchDesign(*w);
            const QString copy = copied(*w);
            ASSERT_FALSE(copy.isEmpty());
            runFolder = QFileInfo(copy).absolutePath();
            ASSERT_TRUE(runFolder.startsWith(blocked + QLatin1Char('/'))) << runFolder.toStdString();
            block(runFolder);
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            touchDesign(*w);
            form->recovery().writeNow(*w);
            // A failed write comes back from the store's worker: the copy is not on disk.
            EXPECT_TRUE(waitUntil([&] { return form->recovery().copyPath(*w).isEmpty(); }));
            const QString said = form->statusBar()->currentMessage();
            if (attempt == 0)
                EXPECT_TRUE(said.startsWith(QStringLiteral("Recovery copies cannot be written"))) << said.toStdString();
            else
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            form->statusBar()->clearMessage();
        }
        // Mended: the next try takes the copy of the same state, without another edit.
        if (atStart) {
            QFile::remove(blocked);
        } else {
            QFile::remove(runFolder);
            QDir().mkpath(runFolder);
        }
        form->recovery().writeNow(*w);
        const QString copy = form->recovery().copyPath(*w);
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(copy); }));
        stop();
        QDir(blocked).removeRecursively();
        QFile::remove(blocked);
    }
}

TEST_F(RecoveryTest, RestoreOpensTheCopyModifiedUnderItsOriginalOrUntitled)
{
    writeDesignFile(path(QStringLiteral("card.qlmk")), 1);
    leaveCopy(path(QStringLiteral("card.qlmk")), QStringLiteral("card"), 4);
    leaveCopy(QString(), QStringLiteral("Untitled 2"), 2);
    start();
    app::RecoveryWindow* shown = recoveryWindow();
    ASSERT_NE(shown, nullptr);
    auto* list = shown->findChild<QListWidget*>(QStringLiteral("RecoveryList"));
    ASSERT_EQ(list->count(), 2);

    for (int row = 0; row < 2; ++row) {
        list->setCurrentRow(0);
        const bool untitled = list->item(0)->text().contains(QStringLiteral("Never saved"));
        SCOPED_TRACE(untitled ? "untitled" : "saved before");
        shown->findChild<QPushButton*>(QStringLiteral("Restore"))->click();
        TSandbox* w = form->activeSandbox();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->design().modified());
        EXPECT_TRUE(w->isWindowModified());
        EXPECT_EQ(w->fileName(), untitled ? QString() : path(QStringLiteral("card.qlmk")));
        EXPECT_EQ(lines(w->design()), untitled ? 2 : 4);
        if (untitled)
            EXPECT_TRUE(w->title().startsWith(QStringLiteral("Untitled ")));
        // The copy is the window's own now, until the design is saved or closed.
        EXPECT_TRUE(QFile::exists(form->recovery().copyPath(*w)));
    }
    EXPECT_TRUE(waitUntil([this] { return form->recovery().recoveryWindow() == nullptr; }));
    // The first restored design took the place of the untouched new one.
    EXPECT_EQ(form->sandboxes().size(), 2);
}

TEST_F(RecoveryTest, ACopyIsNotRestoredBesideItsOriginalOpenInAWindow)
{
    writeDesignFile(path(QStringLiteral("card.qlmk")), 1);
    leaveCopy(path(QStringLiteral("card.qlmk")), QStringLiteral("card"), 4);
    start();
    app::RecoveryWindow* shown = recoveryWindow();
    ASSERT_NE(shown, nullptr);
    shown->findChild<QPushButton*>(QStringLiteral("OpenOriginal"))->click();
    ASSERT_EQ(form->activeSandbox()->fileName(), path(QStringLiteral("card.qlmk")));
    MessageAnswers answers{Button::Ok};
    shown->findChild<QPushButton*>(QStringLiteral("Restore"))->click();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains(QStringLiteral("Close it before")));
    EXPECT_EQ(form->sandboxes().size(), 1);
    EXPECT_EQ(lines(form->activeSandbox()->design()), 1);
    // The copy waits for the user's decision.
    EXPECT_EQ(shown->findChild<QListWidget*>(QStringLiteral("RecoveryList"))->count(), 1);
}

} // namespace quillmark::test
