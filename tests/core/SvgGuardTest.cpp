#include "render/picture/SvgGuard.h"
#include "render/picture/SvgPicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmark::render::picture;

namespace {

// A picture of its own for every case, so that no verdict of another case answers for it.
QByteArray picture(int n)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width=")" + QByteArray::number(n % 19 + 1)
           + R"(" height="5" fill="#f00"/></svg>)";
}

// A worker played by the shell: what it does with the picture is the script.
SvgGuardOptions shellWorker(const QString& script, int timeLimitMs = 15000)
{
    SvgGuardOptions options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), script};
    options.timeLimitMs = timeLimitMs;
    return options;
}

class SvgGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { clearSvgPictureCache(); }
    void TearDown() override
    {
        setSvgGuard({});
        clearSvgPictureCache();
    }

    // Loads as the program does, past the cache of parsed pictures.
    QString refusal(const QByteArray& bytes)
    {
        clearSvgPictureCache();
        QString error;
        const bool loaded = bool(SvgPicture::load(bytes, {}, &error));
        EXPECT_EQ(loaded, error.isEmpty());
        return error;
    }

    int runs() const
    {
        QFile file(count);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    QTemporaryDir folder;
    const QString count = folder.filePath(QStringLiteral("runs"));
};

} // namespace

TEST_F(SvgGuardTest, AWorkerThatFailsOrHangsRefusesThePictureAndTheCallerGoesOn)
{
    const struct {
        const char* name;
        const char* script;
        int timeLimitMs;
        const char* says;
    } cases[] = {
        {"an abort", "cat >/dev/null; kill -ABRT $$", 15000, "the SVG library fails on this picture (it aborted)"},
        {"an abort before reading", "kill -ABRT $$", 15000, "it aborted"},
        {"a stack overflow", "kill -SEGV $$", 15000, "a memory fault"},
        {"a panic, as the library reports it",
         R"(echo "thread '<unnamed>' panicked at 'assertion failed: h >= 0.0', src/text.rs:360:9" >&2; kill -ABRT $$)", 15000,
         "(it aborted: assertion failed: h >= 0.0)"},
        {"memory running out", "echo 'memory allocation of 1099511627776 bytes failed' >&2; kill -ABRT $$", 15000,
         "more than the 2048 MiB of memory"},
        {"a hang", "exec sleep 60", 700, "takes more than 0.7 s"},
        {"a hang with its output closed", "exec >&- 2>&-; sleep 60", 700, "takes more than 0.7 s"},
        {"a hang in a child it left behind", "sleep 60 & wait", 700, "takes more than 0.7 s"},
        {"an answer that is none", "cat >/dev/null; echo drawn", 15000, "fails on this picture (exit status 0)"},
        {"a flood of output", "yes drawn | head -c 10000000; exit 3", 15000, "exit status 3"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSvgGuard(shellWorker(QString::fromUtf8(c.script), c.timeLimitMs));
        QElapsedTimer clock;
        clock.start();
        const QString error = refusal(picture(++n));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        // The time limit holds, with room for a busy machine.
        EXPECT_LT(clock.elapsed(), c.timeLimitMs + 5000);
    }

    // A program that is not there, and the real worker, which draws what it can.
    SvgGuardOptions missing;
    missing.program = folder.filePath(QStringLiteral("no-such-worker"));
    setSvgGuard(missing);
    EXPECT_TRUE(refusal(picture(++n)).contains(QLatin1String("cannot be run")));
    setSvgGuard({});
    EXPECT_EQ(refusal(picture(++n)), QString());
}

TEST_F(SvgGuardTest, AVerdictIsReachedOncePerPictureAndKeptInTheCacheFolder)
{
    SvgGuardOptions options = shellWorker(QStringLiteral("echo run >> '%1'; cat >/dev/null; kill -ABRT $$").arg(count));
    options.verdictFolder = folder.filePath(QStringLiteral("verdicts"));
    setSvgGuard(options);
    const QString first = refusal(picture(1));
    EXPECT_TRUE(first.contains(QLatin1String("aborted"))) << first.toStdString();
    EXPECT_EQ(refusal(picture(1)), first);
    EXPECT_EQ(runs(), 1);

    // A new session answers from the folder; another picture asks the worker.
    setSvgGuard(options);
    EXPECT_EQ(refusal(picture(1)), first);
    EXPECT_EQ(runs(), 1);
    refusal(picture(2));
    EXPECT_EQ(runs(), 2);

    // A file that is no verdict (damaged, or written by another version of the library) is asked
    // again, and so is a time limit, which a busy machine may have missed.
    const QStringList kept = QDir(options.verdictFolder).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 2);
    for (const QString& name : kept) {
        QFile file(QDir(options.verdictFolder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("quillmark-svg-verdict 1\nlibrsvg 0.0.1\ndrawn\n");
    }
    setSvgGuard(options);
    refusal(picture(1));
    EXPECT_EQ(runs(), 3);

    SvgGuardOptions hanging = shellWorker(QStringLiteral("echo run >> '%1'; exec sleep 60").arg(count), 500);
    hanging.verdictFolder = options.verdictFolder;
    setSvgGuard(hanging);
    EXPECT_TRUE(refusal(picture(3)).contains(QLatin1String("takes more than")));
    setSvgGuard(hanging);
    refusal(picture(3));
    EXPECT_EQ(runs(), 5);
}
