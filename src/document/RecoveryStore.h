#pragma once

#include "document/DesignFile.h"
#include "document/itemList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QLockFile;
class QThreadPool;

namespace quillmark::document {

// What is kept beside a recovery copy: where the design came from, and when the copy was taken.
struct RecoveryNote
{
    QString originalPath;    // the design's own file; empty for a design never saved
    QString name;            // the title its window showed ("Untitled 2" for one never saved)
    QDateTime time;          // when the copy was taken
};

// A copy left behind by a run of the program that ended without saving or closing the design.
struct RecoveryEntry
{
    QString copyPath;
    QString notePath;
    RecoveryNote note;
    // What reading the copy found: it ends early (the design is only what lies before `cutAt`),
    // or it holds no design at all (`unreadable` says why, and there is nothing to restore).
    bool cutShort = false;
    qint64 cutAt = 0;
    QString unreadable;
};

struct RecoveryListing
{
    std::vector<RecoveryEntry> entries;      // the newest copy first
    QStringList ignored;                     // one line for each note that could not be used
};

// The recovery copies of every run of the program, in one folder of the program's data.
//
// Each run keeps its copies in a folder of its own ("run-<id>") and holds a lock file beside it
// ("run-<id>.lock") for as long as it runs. Another run may take copies only from a folder whose
// lock it can take: the run that made them has ended (a lock left by a process that is gone is
// stale and taken over), so a running program never loses its copies to a second one.
//
// A copy is a design file as a save writes it, beside a small JSON note (original path, name,
// time). The design is encoded on the caller's thread, where its records live; the files are
// written on the store's own worker, one write at a time, each through QSaveFile so that a copy
// is whole before it replaces the one before it. Writes of the same copy that pile up while the
// worker is busy collapse into the latest.
class RecoveryStore
{
public:
    // `folder`: the recovery folder that every run shares. Nothing is made before open().
    explicit RecoveryStore(const QString& folder);
    // Waits for the writes under way and lets go of the locks. The copies stay where they are,
    // as they must for a run that did not end normally: the next run offers them.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // Takes this run's place: its lock, then its folder. False (and nothing is written later)
    // when the folder or the lock cannot be made; `error` says why.
    bool open(QString* error = nullptr);
    bool isOpen() const { return m_own != nullptr; }
    QString folder() const { return m_folder; }
    QString runFolder() const;

    // --- this run's copies -----------------------------------------------------------------
    // The live state of a design, as a save writes it; empty without a header. Runs on the
    // thread that owns the records.
    static QByteArray encode(itemList_t& design);
    // Replaces copy `key` with `bytes` and its note, on the worker.
    void write(std::int32_t key, const QByteArray& bytes, const RecoveryNote& note);
    // Told on the worker's thread when a copy could not be written, with its key and why. Set
    // before the first write.
    using WriteFailed = std::function<void(std::int32_t key, const QString& why)>;
    void setWriteFailed(WriteFailed handler) { m_writeFailed = std::move(handler); }
    // Removes copy `key` once the writes before it are done.
    void remove(std::int32_t key);
    void waitForWrites();
    // The run ends normally: every copy of this run goes, with its folder and its lock.
    void removeAll();
    QString copyPath(std::int32_t key) const;
    QString notePath(std::int32_t key) const;

    // --- copies of runs that ended -----------------------------------------------------------
    // Every copy in the folders of runs that have ended, each read to see whether it is whole.
    // Those runs stay locked to this one until releaseLeftOver(), so that a program started
    // meanwhile does not offer them too.
    RecoveryListing leftOver();
    // Reads the copy into `target` as a design file is read.
    ReadResult restore(const RecoveryEntry& entry, itemList_t& target) const;
    // The copy (and a fresh note) becomes this run's copy `key`: a restored design is covered
    // from the moment it is open, and the run it came from no longer holds it.
    bool adopt(const RecoveryEntry& entry, std::int32_t key, const RecoveryNote& note);
    // Removes the copy and its note.
    void discard(const RecoveryEntry& entry);
    // Lets go of the runs leftOver() took: a run with no copy left is removed, copies that are
    // left are offered again at the next start.
    void releaseLeftOver();

private:
    // What is to become of one copy, the latest wish only: a write of these bytes, or removal.
    struct Pending
    {
        QByteArray bytes;
        RecoveryNote note;
        bool remove = false;
    };

    // Queues a task for `key` unless one is queued and not yet begun, which takes `wanted`.
    void ask(std::int32_t key, Pending wanted);
    void carryOut(std::int32_t key);

    QString m_folder;
    QString m_runName;
    std::unique_ptr<QLockFile> m_own;
    std::map<QString, std::unique_ptr<QLockFile>> m_taken;   // runs that ended, by folder name
    std::unique_ptr<QThreadPool> m_worker;
    std::mutex m_mutex;                                       // guards m_pending
    std::map<std::int32_t, Pending> m_pending;               // wishes whose task has not begun
    WriteFailed m_writeFailed;
};

// The note as stored, and read back; nothing when the bytes are not a note (`why` says what is
// wrong).
QByteArray encodeRecoveryNote(const RecoveryNote& note);
std::optional<RecoveryNote> decodeRecoveryNote(const QByteArray& bytes, QString* why = nullptr);

} // namespace quillmark::document
