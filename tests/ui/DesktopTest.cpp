// What the program shares with the desktop: the recent files, the channel a second start uses
// to hand over its files, the file-type registration, the host windows.
#include "ShellFixture.h"

#include "app/FileTypeRegistration.h"
#include "app/HostWindow.h"
#include "app/InstanceChannel.h"
#include "app/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include <future>

namespace quillmark::test {

using namespace quillmark::app;
using namespace quillmark::shell;

// Adding 17 paths to a list that keeps 16 pushes out card1, the first one added, and leaves card17
// first and card2 last.
TEST(RecentFilesList, NewPathsGoOnTopDuplicatesMoveAndTheSixteenthDropsOff)
{
    RecentFiles list;
    // Each add puts its path first, so after the loop the list runs from card17 down to card2.
    for (int i = 1; i <= 17; ++i)
        addRecentFile(list, QStringLiteral("/designs/card%1.qlmk").arg(i));
    EXPECT_EQ(list.front(), QStringLiteral("/designs/card17.qlmk"));
    EXPECT_EQ(list.back(), QStringLiteral("/designs/card2.qlmk"));   // card1 fell off

    // The same path in other capitals moves up instead of appearing twice.
    addRecentFile(list, QStringLiteral("/Designs/CARD9.qlmk"));
    EXPECT_EQ(list.front(), QStringLiteral("/Designs/CARD9.qlmk"));
    // The match is case-insensitive, so exactly one entry in any spelling proves the old card9
    // entry was removed and not kept alongside the new one.
    EXPECT_EQ(std::count_if(list.begin(), list.end(),
                            [](const QString& e) { return e.compare(QStringLiteral("/designs/card9.qlmk"), Qt::CaseInsensitive) == 0; }),
              1);
    // Moving an entry does not change the list's length, so card2 stays at the end.
    EXPECT_EQ(list.back(), QStringLiteral("/designs/card2.qlmk"));   // nothing else dropped
    // card17 slides from first to second because the moved card9 went above it.
    EXPECT_EQ(list[1], QStringLiteral("/designs/card17.qlmk"));

    // The surrounding spaces are ignored, and only the last suffix is taken off, so
    // "Happy.Birthday.qlmk" becomes "Happy.Birthday".
    EXPECT_EQ(displayName(QStringLiteral("  /a/b/Happy.Birthday.qlmk ")), QStringLiteral("Happy.Birthday"));
    clearRecentFiles(list);
    EXPECT_TRUE(recentFilesEmpty(list));
}

// Each test gets a socket path in the temp folder that includes this process's id, so test runs in
// separate processes use separate names.
class ChannelTest : public ::testing::Test
{
protected:
    QString name = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                       .filePath(QStringLiteral("quillmark-test-%1.socket").arg(QCoreApplication::applicationPid()));
};

TEST_F(ChannelTest, ASecondStartHandsItsPathsToTheFirst)
{
    InstanceChannel first(name);
    ASSERT_TRUE(first.listen());
    // The first instance answers a window-list request with what this callback returns. The
    // openWindows check below expects exactly these two titles.
    first.windowTitles = [] { return QStringList{QStringLiteral("card"), QStringLiteral("Untitled 1")}; };
    QStringList received;
    // The slot collects every path the first instance is asked to open, in the order they arrive.
    QObject::connect(&first, &InstanceChannel::openRequested, [&](const QString& p) { received << p; });

    // The second start runs in its own process; here a thread stands in for it while this
    // thread's event loop serves the first.
    auto handed = std::async(std::launch::async, [this] {
        // The middle path contains a line break. The expected list below leaves it out, so such a
        // path is dropped while the other two still arrive in order.
        return InstanceChannel::handOver(name, {QStringLiteral("/tmp/a b.qlmk"), QStringLiteral("/tmp/bad\nname"),
                                                QStringLiteral("/tmp/c.qlmk")});
    });
    // A zero wait only polls the future, so this thread stays free to serve the first channel. A
    // blocking get() here would leave the handover unanswered.
    ASSERT_TRUE(waitUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // handOver returns true once a listening instance has taken the paths.
    EXPECT_TRUE(handed.get());
    EXPECT_EQ(received, (QStringList{QStringLiteral("/tmp/a b.qlmk"), QStringLiteral("/tmp/c.qlmk")}));

    // openWindows runs on another thread for the same reason as the handover: this thread must
    // keep serving the listener.
    auto titles = std::async(std::launch::async, [this] { return InstanceChannel::openWindows(name); });
    ASSERT_TRUE(waitUntil([&] { return titles.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(titles.get(), (QStringList{QStringLiteral("card"), QStringLiteral("Untitled 1")}));

    // Only one instance listens.
    InstanceChannel second(name);
    // The name is taken by the first channel, so a second listen on it fails.
    EXPECT_FALSE(second.listen());
}

TEST_F(ChannelTest, NobodyListeningMeansStartNormallyAndAStaleSocketIsReplaced)
{
    // With no listener at the name, handOver returns false, which tells the caller to start
    // normally.
    EXPECT_FALSE(InstanceChannel::handOver(name, {QStringLiteral("/tmp/x.qlmk")}, 500));
    // A socket file left behind by a program that ended without cleaning up.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    InstanceChannel channel(name);
    // listen succeeds despite the leftover file, so it is replaced rather than treated as a live
    // instance.
    EXPECT_TRUE(channel.listen());
}

TEST(FileTypeRegistration, WritesTheTypeTheIconAndTheLauncherEntry)
{
    // The registration writes under this temporary folder as its data home, not the user's real
    // one.
    QTemporaryDir home;
    RegistrationTarget target;
    target.dataHome = home.path();
    // The program path contains a space, which the launcher entry must quote.
    target.programPath = QStringLiteral("/opt/Quill mark/bin/quillmark");
    // The desktop database tools run only when update-mime-database can be found on this machine.
    // Otherwise the database checks further down are skipped.
    target.runUpdateTools = !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty();
    // A result of 0 means no step failed. The next test shows a failing step's code being
    // returned.
    EXPECT_EQ(registerFileType(target), 0);

    const QByteArray mime = fileBytes(home.filePath(QStringLiteral("mime/packages/quillmark.xml")));
    EXPECT_TRUE(mime.contains("type=\"application/x-quillmark\""));
    EXPECT_TRUE(mime.contains("pattern=\"*.qlmk\""));
    // The signature rule must appear in the package file with this type, value and offset.
    EXPECT_TRUE(mime.contains("type=\"little32\" value=\"147483647\" offset=\"60\""));
    const QByteArray entry = fileBytes(home.filePath(QStringLiteral("applications/quillmark.desktop")));
    // The path is quoted because of its space, and %F lets the launcher pass several files.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/Quill mark/bin/quillmark\" %F\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-quillmark;"));
    EXPECT_FALSE(fileBytes(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/quillmark.svg"))).isEmpty());
    EXPECT_FALSE(fileBytes(home.filePath(QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-quillmark.svg"))).isEmpty());
    if (target.runUpdateTools) {
        // The desktop's own database now knows the extension.
        EXPECT_TRUE(fileBytes(home.filePath(QStringLiteral("mime/globs2"))).contains("application/x-quillmark:*.qlmk"));
        // ... and the signature: offset 60, the four bytes of 147483647 little-endian.
        const QByteArray magic = fileBytes(home.filePath(QStringLiteral("mime/magic")));
        // QByteArrayLiteral keeps the embedded zero byte. A plain C string given to contains()
        // would end at that byte and search for less.
        EXPECT_TRUE(magic.contains(QByteArrayLiteral("[60:application/x-quillmark]\n>60=\x00\x04\xff\x6b\xca\x08")))
            << magic.toStdString();
    }
}

TEST(FileTypeRegistration, EveryStepRunsAndTheLastFailureIsReported)
{
    QTemporaryDir home;
    // The desktop entry's folder cannot be made: a file stands where it would go.
    QFile blocker(home.filePath(QStringLiteral("applications")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The fields are the data home, the program path, and false so the update tools stay out of
    // this test.
    RegistrationTarget target{home.path(), QStringLiteral("/usr/bin/quillmark"), false};
    // The returned code names the step that failed instead of 0.
    EXPECT_EQ(registerFileType(target), registrationStep::kDesktopEntry);
    // The MIME package is still written, so one failing step does not stop the others.
    EXPECT_FALSE(fileBytes(home.filePath(QStringLiteral("mime/packages/quillmark.xml"))).isEmpty());
}

TEST_F(ShellTest, HostWindowsShowTheirCodeAndRememberWhereEachPanelWas)
{
    // These fakes stand for the two codes the host window is shown with below. They are built
    // before start().
    FakeHostCode weights(9);
    FakeHostCode speed(64);
    start();
    HostWindow* host = form->hostY();
    // Shown with code 64 and design title "card", the window title joins the panel's name and the
    // design title.
    form->showHost(shell::HostId::Y, 64, 0, QStringLiteral("card"));
    ASSERT_TRUE(host->isVisible());
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Speed - card"));
    EXPECT_EQ(host->findChild<QPushButton*>(QStringLiteral("Image1"))->text(), QStringLiteral("Apply"));
    EXPECT_EQ(host->findChild<QPushButton*>(QStringLiteral("Image2"))->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A chosen geometry is set here so the check after reshowing code 64 can tell whether it was
    // remembered.
    host->setGeometry(100, 120, 333, 222);
    const QRect speedPlace = host->geometry();
    // Cancel hides the window without completing it.
    host->findChild<QPushButton*>(QStringLiteral("Image2"))->click();
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(host->completed());

    // An empty design title leaves only the panel's name in the window title. The same host window
    // now shows another code.
    form->showHost(shell::HostId::Y, 9, 0, QString());
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Customize Line Weights"));
    EXPECT_EQ(host->findChild<QPushButton*>(QStringLiteral("Image1"))->text(), QStringLiteral("Save"));
    const int before = FakeHostedPanel::actions;
    // Save runs the panel's action once, marks the window completed and hides it.
    host->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    EXPECT_EQ(FakeHostedPanel::actions, before + 1);
    EXPECT_TRUE(host->completed());
    EXPECT_FALSE(host->isVisible());

    // Showing code 64 again restores the place set for it, even though code 9 used the same window
    // in between.
    form->showHost(shell::HostId::Y, 64, 0, QStringLiteral("card"));
    EXPECT_EQ(host->geometry(), speedPlace);

    // A code whose panel is not part of the program yet shows nothing.
    host->hideHost();
    // Code 510 has no panel, so the X host stays hidden.
    form->showHost(shell::HostId::X, 510, 0, QStringLiteral("card"));
    EXPECT_FALSE(form->hostX()->isVisible());
}

} // namespace quillmark::test
