// The built program in real windows under Xvfb: started with a design on its command line, a
// second start that hands its file over and ends, then Exit from the File menu.
#include "app/InstanceChannel.h"
#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "settings/QSettingsStore.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace quillmark;

// The program under test, taken from a macro the build must define.
const QString kProgram = QStringLiteral(QUILLMARK_PROGRAM);

// Polls every 50 ms and returns true as soon as done() holds. The timeout is checked only after a
// failed check, so one slow check can run past it.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// An unreadable or missing file yields an empty array, which then compares as empty content.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Line i runs from (30 + 40i, 60) to (300, 200 + 30i). lines sets how many there are, which gives
// each file distinct bytes.
void writeDesign(const QString& path, int lines)
{
    document::itemList_t design;
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(document::screenMetrics()));
    for (int i = 0; i < lines; ++i) {
        document::itemRec_t* r = design.append(document::kind::kLine);
        r->item.x1 = 30 + 40 * i;
        r->item.y1 = 60;
        r->item.x2 = 300;
        r->item.y2 = 200 + 30 * i;
        r->setStackOrder(i + 1);
        document::deriveFromCanvasUnits(r, 96, 96);
        document::deriveFields(*r);
    }
    // The library writer returns an error only on failure, so no value means the file was written.
    ASSERT_FALSE(document::writeDesign(design, path).has_value());
}

// xdotool's output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    // Returns nothing on a timeout or a non-zero exit. Otherwise the output is trimmed, so a
    // search that found several windows gives one id per line.
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class Smoke : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test is skipped, not failed, without an X display or xdotool.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X display: run under xvfb-run";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(dir.isValid());
        // The program, and this test reading its settings, use folders of their own.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = dir.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(name, folder.toLocal8Bit());
        }
        // The setupdone value is committed to disk before the program starts, so the child process
        // reads it from the redirected config folder.
        settings::QSettingsStore store;
        ASSERT_TRUE(store.writable(settings::storeKey::kSettings));
        store.setValue(settings::storeKey::kSettings, QStringLiteral("setupdone"), 1);
        ASSERT_TRUE(store.commit());
        channel = app::InstanceChannel::defaultServerName();
    }

    void TearDown() override
    {
        // Stops the first instance if the test ended before File > Exit closed it.
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }

    QStringList openWindows() const
    {
        // Asks the running instance for its windows within 2 s. No answer gives an empty list,
        // which lets waitUntil keep polling.
        return app::InstanceChannel::openWindows(channel, 2000).value_or(QStringList());
    }

    QTemporaryDir dir;
    QString channel;
    QProcess first;
};

TEST_F(Smoke, SecondStartHandsOverItsFileAndExitFromTheMenuLosesNothing)
{
    const QString alpha = dir.filePath(QStringLiteral("alpha.qlmk"));
    const QString beta = dir.filePath(QStringLiteral("beta.qlmk"));
    writeDesign(alpha, 2);
    writeDesign(beta, 3);
    const QByteArray alphaBytes = bytesOf(alpha);
    const QByteArray betaBytes = bytesOf(beta);

    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(kProgram, {alpha});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Windows are reported by file name without the extension, so alpha.qlmk shows as "alpha".
    ASSERT_TRUE(waitUntil([&] { return openWindows() == QStringList{QStringLiteral("alpha")}; }, 20000))
        << openWindows().join(u',').toStdString();

    // The second start finds the first, gives it the file and ends at once.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    second.start(kProgram, {QStringLiteral("-open"), beta});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Under 5 s for the second start, which hands the file over instead of running on with a
    // window of its own.
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_TRUE(waitUntil([&] { return openWindows() == QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}; },
                          10000))
        << openWindows().join(u',').toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // The main window, found by its title as the desktop sees it.
    const auto window = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(first.processId()), QStringLiteral("--name"),
                                 QStringLiteral("^Quillmark Greeting Cards")});
    ASSERT_TRUE(window && !window->isEmpty());
    // Takes the first id when the search returned several lines.
    const QString id = window->section(u'\n', 0, 0);

    // File > Exit, from the keyboard as a user would reach it.
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
    // The pauses give the focus change and then the opening menu time to take effect before the
    // next key.
    QThread::msleep(300);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    QThread::msleep(500);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
    ASSERT_TRUE(first.waitForFinished(15000)) << "the program did not end after File > Exit";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // Nothing lost: both files as they were, and the settings written on the way out with the
    // files as the most recent ones.
    EXPECT_EQ(bytesOf(alpha), alphaBytes);
    EXPECT_EQ(bytesOf(beta), betaBytes);
    settings::QSettingsStore store;
    // beta was opened last, so it is reopen1 and alpha is reopen2.
    EXPECT_EQ(store.value(settings::storeKey::kSettings, QStringLiteral("reopen1")).value_or(QVariant()).toString(), beta);
    EXPECT_EQ(store.value(settings::storeKey::kSettings, QStringLiteral("reopen2")).value_or(QVariant()).toString(), alpha);
    // After the exit, no instance answers on the channel within 500 ms.
    EXPECT_FALSE(app::InstanceChannel::openWindows(channel, 500).has_value());
}

} // namespace

int main(int argc, char** argv)
{
    // A QCoreApplication suffices, since the test only starts processes and reads files and
    // settings.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
