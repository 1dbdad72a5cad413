#include "document/RecoveryStore.h"
#include "document/NewDesign.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmark::document;

namespace {

const ScreenMetrics k96{96, 96};

// A design of `lines` lines, the way a window holds one.
void makeDesign(itemList_t& design, int lines)
{
    buildNewDesign(design, 5, NewDesignSettings::factory(k96));
    for (int i = 0; i < lines; ++i) {
        itemRec_t* r = design.append(kind::kLine);
        r->item.x1 = 10 * i;
        r->item.y1 = 20;
        r->item.x2 = 10 * i + 5;
        r->item.y2 = 80;
        r->setStackOrder(i + 1);
        deriveFromCanvasUnits(r, 96, 96);
    }
}

int liveLines(const itemList_t& design)
{
    int n = 0;
    for (const itemRec_t& r : design)
        n += r.isClass0() && r.isLive() && r.item.kind == kind::kLine;
    return n;
}

RecoveryNote note(const QString& original, const QString& name)
{
    return {original, name, QDateTime::fromString(QStringLiteral("2024-05-06T07:08:09.010Z"), Qt::ISODateWithMs)};
}

// A run that ended badly: its copy of `lines` lines and its note are on disk, and nothing holds
// its lock. The store is gone as a killed program's would be (its destructor only lets the lock go).
void leaveRun(const QString& folder, int lines, const RecoveryNote& n, QString* copy = nullptr)
{
    RecoveryStore run(folder);
    ASSERT_TRUE(run.open());
    itemList_t design;
    makeDesign(design, lines);
    run.write(1, RecoveryStore::encode(design), n);
    run.waitForWrites();
    if (copy)
        *copy = run.copyPath(1);
}

// The pid of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    EXPECT_TRUE(p.waitForFinished());
    return pid;
}

} // namespace

TEST(RecoveryStore, CopiesAreWrittenRemovedAndOfferedToTheNextRunWithTheirNotes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    {
        RecoveryStore run(folder);
        ASSERT_TRUE(run.open());
        itemList_t small;
        itemList_t larger;
        makeDesign(small, 2);
        makeDesign(larger, 5);
        // Two writes of one copy queued together: the later one is what stays.
        run.write(1, RecoveryStore::encode(small), note(QStringLiteral("/home/me/cards/d.qlmk"), QStringLiteral("d")));
        run.write(1, RecoveryStore::encode(larger), note(QStringLiteral("/home/me/cards/d.qlmk"), QStringLiteral("d")));
        run.write(2, RecoveryStore::encode(small), note(QString(), QStringLiteral("Untitled 1")));
        run.remove(2);
        run.waitForWrites();
        EXPECT_TRUE(QFile::exists(run.copyPath(1)));
        EXPECT_TRUE(QFile::exists(run.notePath(1)));
        EXPECT_FALSE(QFile::exists(run.copyPath(2)));
        EXPECT_FALSE(QFile::exists(run.notePath(2)));
    }   // the program ends without removing its copies

    RecoveryStore next(folder);
    ASSERT_TRUE(next.open());
    const RecoveryListing listing = next.leftOver();
    EXPECT_TRUE(listing.ignored.isEmpty()) << listing.ignored.join(u'\n').toStdString();
    ASSERT_EQ(listing.entries.size(), 1u);
    const RecoveryEntry& entry = listing.entries[0];
    EXPECT_EQ(entry.note.originalPath, "/home/me/cards/d.qlmk");
    EXPECT_EQ(entry.note.name, "d");
    EXPECT_EQ(entry.note.time, note({}, {}).time);
    EXPECT_FALSE(entry.cutShort);
    EXPECT_TRUE(entry.unreadable.isEmpty());
    itemList_t restored;
    ASSERT_TRUE(next.restore(entry, restored).ok());
    EXPECT_EQ(liveLines(restored), 5);

    // Taken over by this run, the copy leaves the run it came from, which then goes altogether.
    ASSERT_TRUE(next.adopt(entry, 7, entry.note));
    EXPECT_TRUE(QFile::exists(next.copyPath(7)));
    EXPECT_FALSE(QFile::exists(entry.copyPath));
    next.releaseLeftOver();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("run-*")}, QDir::Dirs).size(), 1);

    // Quitting normally leaves nothing behind.
    next.removeAll();
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(RecoveryStore, ARunningProgramKeepsItsCopiesAndADeadOnesAreTakenOver)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    auto running = std::make_unique<RecoveryStore>(folder);
    ASSERT_TRUE(running->open());
    itemList_t design;
    makeDesign(design, 3);
    running->write(1, RecoveryStore::encode(design), note(QString(), QStringLiteral("Untitled 1")));
    running->waitForWrites();

    RecoveryStore second(folder);
    ASSERT_TRUE(second.open());
    EXPECT_TRUE(second.leftOver().entries.empty());

    // The run ends, and its lock is left behind by a process that is gone: stale, taken over.
    const QString lockPath = running->runFolder() + QStringLiteral(".lock");
    QFile lockFile(lockPath);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = lockFile.readAll().split('\n');
    lockFile.close();
    running.reset();
    lines[0] = QByteArray::number(deadPid());
    {
        QFile stale(lockPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(lines.join('\n'));
    }
    const RecoveryListing listing = second.leftOver();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].note.name, "Untitled 1");

    // While the second holds that run, a third is not offered it as well.
    RecoveryStore third(folder);
    ASSERT_TRUE(third.open());
    EXPECT_TRUE(third.leftOver().entries.empty());
}

TEST(RecoveryStore, ACopyCutShortIsOfferedAsCutShortNeverAsWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("recovery"));
    QString copy;
    leaveRun(folder, 40, note(QStringLiteral("/home/me/d.qlmk"), QStringLiteral("d")), &copy);
    const qint64 whole = QFileInfo(copy).size();
    {
        QFile file(copy);
        ASSERT_TRUE(file.resize(whole * 2 / 3));
    }
    RecoveryStore next(folder);
    ASSERT_TRUE(next.open());
    const RecoveryListing listing = next.leftOver();
    ASSERT_EQ(listing.entries.size(), 1u);
    const RecoveryEntry& entry = listing.entries[0];
    EXPECT_TRUE(entry.cutShort);
    EXPECT_GT(entry.cutAt, 0);
    EXPECT_LE(entry.cutAt, whole * 2 / 3);
    itemList_t restored;
    const ReadResult read = next.restore(entry, restored);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.cutShort);
    EXPECT_LT(liveLines(restored), 40);

    // Cut before its first block ends, it holds no design: offered, but as nothing to restore.
    ASSERT_TRUE(QFile(entry.copyPath).resize(100));
    next.releaseLeftOver();
    const RecoveryListing again = next.leftOver();
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_FALSE(again.entries[0].unreadable.isEmpty());
}

TEST(RecoveryStore, ANoteThatCannotBeUsedIsNamedAndTheCopyStillOffered)
{
    const struct { const char* what; QByteArray note; bool present; } cases[] = {
        {"garbage", QByteArray("\x00\xff garbage \x01", 13), true},
        {"a JSON array", "[1, 2]", true},
        {"a time that is no time", R"({"original": "", "name": "d", "time": "yesterday"})", true},
        {"a name that is a number", R"({"original": "", "name": 5, "time": "2024-05-06T07:08:09Z"})", true},
        {"an original named in part", R"({"original": "d.qlmk", "name": "d", "time": "2024-05-06T07:08:09Z"})", true},
        {"far too long", QByteArray(200 * 1024, ' '), true},
        {"missing", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        QString copy;
        leaveRun(folder, 3, note(QStringLiteral("/home/me/d.qlmk"), QStringLiteral("d")), &copy);
        const QString notePath = QFileInfo(copy).path() + QStringLiteral("/1.note");
        QFile::remove(notePath);
        if (c.present) {
            QFile file(notePath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.note);
        }
        RecoveryStore next(folder);
        ASSERT_TRUE(next.open());
        const RecoveryListing listing = next.leftOver();
        ASSERT_EQ(listing.ignored.size(), 1);
        EXPECT_TRUE(listing.ignored[0].contains(notePath)) << listing.ignored[0].toStdString();
        ASSERT_EQ(listing.entries.size(), 1u);
        // Offered as a design never saved: nothing points Save at a file the note did not name.
        EXPECT_TRUE(listing.entries[0].note.originalPath.isEmpty());
        EXPECT_TRUE(listing.entries[0].note.time.isValid());
        itemList_t restored;
        ASSERT_TRUE(next.restore(listing.entries[0], restored).ok());
        EXPECT_EQ(liveLines(restored), 3);
    }
}
