// Recovery copies: this run's copies written on a worker, and the copies of runs that ended.
#include "document/RecoveryStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>

namespace quillmark::document {

namespace {

constexpr qint64 kMaxNoteBytes = 64 * 1024;      // a note holds a path, a name and a time
const QString kCopySuffix = QStringLiteral(".qlmk");
const QString kNoteSuffix = QStringLiteral(".note");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kRunPrefix = QStringLiteral("run-");

// Only a lock whose process is gone counts as stale; a run that has been open for days keeps
// its copies.
std::unique_ptr<QLockFile> tryLock(const QString& path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

bool saveWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QString describe(const FileError& error)
{
    switch (error.kind) {
    case FileError::Kind::Declined: return QStringLiteral("it is not a design file");
    case FileError::Kind::NoDesign: return QStringLiteral("it holds no design (%1)").arg(error.message);
    default: return error.message;
    }
}

} // namespace

QByteArray encodeRecoveryNote(const RecoveryNote& note)
{
    QJsonObject o;
    o.insert(QStringLiteral("original"), note.originalPath);
    o.insert(QStringLiteral("name"), note.name);
    o.insert(QStringLiteral("time"), note.time.toString(Qt::ISODateWithMs));
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<RecoveryNote> decodeRecoveryNote(const QByteArray& bytes, QString* why)
{
    const auto fail = [why](const QString& reason) -> std::optional<RecoveryNote> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (bytes.size() > kMaxNoteBytes)
        return fail(QStringLiteral("it is %1 bytes long, more than a note can be").arg(bytes.size()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("not a JSON object"));
    const QJsonObject o = doc.object();
    const QJsonValue original = o.value(QStringLiteral("original"));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue time = o.value(QStringLiteral("time"));
    if (!original.isString() || !name.isString() || !time.isString())
        return fail(QStringLiteral("\"original\", \"name\" and \"time\" must be texts"));
    // Save goes where the note points: only to a file named in full, never one found from
    // wherever the program happens to run.
    if (!original.toString().isEmpty() && !QDir::isAbsolutePath(original.toString()))
        return fail(QStringLiteral("the original \"%1\" is not a full path").arg(original.toString().left(256)));
    RecoveryNote note;
    note.originalPath = original.toString();
    note.name = name.toString();
    note.time = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    if (!note.time.isValid())
        return fail(QStringLiteral("the time \"%1\" is not a date and time").arg(time.toString().left(64)));
    return note;
}

RecoveryStore::RecoveryStore(const QString& folder)
    : m_folder(QDir::cleanPath(folder))
    , m_worker(std::make_unique<QThreadPool>())
{
    // One writer: two writes of one copy can never meet, and the disk sees one file at a time.
    m_worker->setMaxThreadCount(1);
}

RecoveryStore::~RecoveryStore()
{
    // The worker's tasks use the pending map: they end before any member goes.
    m_worker->waitForDone();
}

bool RecoveryStore::open(QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_own)
        return true;
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot make the folder %1").arg(m_folder));
    // The copies are the user's designs: nobody else reads them.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString run = kRunPrefix + QUuid::createUuid().toString(QUuid::Id128);
    // The lock comes before the folder: a run that lists copies never sees this folder unlocked.
    std::unique_ptr<QLockFile> lock = tryLock(m_folder + QLatin1Char('/') + run + kLockSuffix);
    if (!lock)
        return fail(QStringLiteral("cannot lock %1 in %2").arg(run + kLockSuffix, m_folder));
    if (!QDir(m_folder).mkdir(run))
        return fail(QStringLiteral("cannot make the folder %1 in %2").arg(run, m_folder));
    m_runName = run;
    m_own = std::move(lock);
    return true;
}

QString RecoveryStore::runFolder() const
{
    return m_runName.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_runName;
}

QString RecoveryStore::copyPath(std::int32_t key) const
{
    return runFolder() + QLatin1Char('/') + QString::number(key) + kCopySuffix;
}

QString RecoveryStore::notePath(std::int32_t key) const
{
    return runFolder() + QLatin1Char('/') + QString::number(key) + kNoteSuffix;
}

QByteArray RecoveryStore::encode(itemList_t& design)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writeDesign(design, buffer))
        return {};
    return bytes;
}

void RecoveryStore::write(std::int32_t key, const QByteArray& bytes, const RecoveryNote& note)
{
    if (!m_own || bytes.isEmpty())
        return;
    Pending wanted;
    wanted.bytes = bytes;
    wanted.note = note;
    ask(key, std::move(wanted));
}

void RecoveryStore::remove(std::int32_t key)
{
    if (!m_own)
        return;
    Pending wanted;
    wanted.remove = true;
    ask(key, std::move(wanted));
}

void RecoveryStore::ask(std::int32_t key, Pending wanted)
{
    bool start = false;
    {
        std::lock_guard guard(m_mutex);
        const auto at = m_pending.find(key);
        // A task queued before and not yet begun does what was asked last instead.
        start = at == m_pending.end();
        m_pending[key] = std::move(wanted);
    }
    if (start)
        m_worker->start([this, key] { carryOut(key); });
}

void RecoveryStore::carryOut(std::int32_t key)
{
    Pending taken;
    {
        std::lock_guard guard(m_mutex);
        const auto at = m_pending.find(key);
        if (at == m_pending.end())
            return;
        taken = std::move(at->second);
        m_pending.erase(at);
    }
    if (taken.remove) {
        QFile::remove(copyPath(key));
        QFile::remove(notePath(key));
        return;
    }
    // The note first: a copy is never on disk without the note that says whose it is.
    QString error;
    if (!saveWhole(notePath(key), encodeRecoveryNote(taken.note), &error)
        || !saveWhole(copyPath(key), taken.bytes, &error)) {
        qWarning("quillmark: the recovery copy of %s was not written: %s", qUtf8Printable(taken.note.name),
                 qUtf8Printable(error));
        if (m_writeFailed)
            m_writeFailed(key, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(runFolder()), error));
    }
}

void RecoveryStore::waitForWrites() { m_worker->waitForDone(); }

void RecoveryStore::removeAll()
{
    m_worker->waitForDone();
    {
        std::lock_guard guard(m_mutex);
        m_pending.clear();
    }
    if (!m_own)
        return;
    QDir(runFolder()).removeRecursively();
    m_own->unlock();
    m_own.reset();
}

RecoveryListing RecoveryStore::leftOver()
{
    RecoveryListing out;
    const QDir root(m_folder);
    const QFileInfoList runs = root.entryInfoList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot,
                                                  QDir::Name);
    for (const QFileInfo& run : runs) {
        const QString name = run.fileName();
        if (name == m_runName)
            continue;
        if (!m_taken.count(name)) {
            std::unique_ptr<QLockFile> lock = tryLock(root.filePath(name + kLockSuffix));
            if (!lock)
                continue;   // that run is still going: its copies are its own
            m_taken[name] = std::move(lock);
        }
        const QDir folder(run.absoluteFilePath());
        for (const QFileInfo& copy : folder.entryInfoList({QLatin1Char('*') + kCopySuffix}, QDir::Files, QDir::Name)) {
            RecoveryEntry entry;
            entry.copyPath = copy.absoluteFilePath();
            entry.notePath = folder.filePath(copy.completeBaseName() + kNoteSuffix);
            // Without a note the copy is still the user's work: it is offered as a design never
            // saved, from the time of the copy.
            entry.note.name = QStringLiteral("Recovered design");
            entry.note.time = copy.lastModified();
            QFile noteFile(entry.notePath);
            QString why;
            if (!noteFile.exists())
                why = QStringLiteral("it is missing");
            else if (noteFile.size() > kMaxNoteBytes)
                why = QStringLiteral("it is %1 bytes long, more than a note can be").arg(noteFile.size());
            else if (!noteFile.open(QIODevice::ReadOnly))
                why = noteFile.errorString();
            else if (const auto note = decodeRecoveryNote(noteFile.readAll(), &why))
                entry.note = *note;
            if (!why.isEmpty())
                out.ignored << QStringLiteral("The note %1 of the recovery copy %2 was ignored (%3); the copy is "
                                              "offered without it.")
                                   .arg(entry.notePath, entry.copyPath, why);

            itemList_t scratch;
            const ReadResult read = readDesign(entry.copyPath, scratch);
            if (!read.ok()) {
                entry.unreadable = describe(*read.error);
            } else if (read.cutShort) {
                entry.cutShort = true;
                entry.cutAt = read.cutAt;
            }
            out.entries.push_back(std::move(entry));
        }
    }
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const RecoveryEntry& a, const RecoveryEntry& b) { return a.note.time > b.note.time; });
    return out;
}

ReadResult RecoveryStore::restore(const RecoveryEntry& entry, itemList_t& target) const
{
    return readDesign(entry.copyPath, target);
}

bool RecoveryStore::adopt(const RecoveryEntry& entry, std::int32_t key, const RecoveryNote& note)
{
    if (!m_own)
        return false;
    {
        std::lock_guard guard(m_mutex);
        m_pending.erase(key);
    }
    m_worker->waitForDone();
    // Both folders lie in the recovery folder: the rename moves the copy whole or not at all.
    QFile::remove(copyPath(key));
    if (!QFile::rename(entry.copyPath, copyPath(key)))
        return false;
    QString error;
    if (!saveWhole(notePath(key), encodeRecoveryNote(note), &error))
        qWarning("quillmark: the note of the recovery copy %s was not written: %s", qUtf8Printable(copyPath(key)),
                 qUtf8Printable(error));
    QFile::remove(entry.notePath);
    return true;
}

void RecoveryStore::discard(const RecoveryEntry& entry)
{
    QFile::remove(entry.copyPath);
    QFile::remove(entry.notePath);
}

void RecoveryStore::releaseLeftOver()
{
    for (auto& [name, lock] : m_taken) {
        QDir folder(m_folder + QLatin1Char('/') + name);
        // Notes without their copies tell nothing: a run with no copy left goes altogether.
        if (folder.entryList({QLatin1Char('*') + kCopySuffix}, QDir::Files).isEmpty())
            folder.removeRecursively();
        lock->unlock();
    }
    m_taken.clear();
}

} // namespace quillmark::document
