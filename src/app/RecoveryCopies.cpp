// Recovery copies: when they are taken, when they go, and what becomes of those left behind.
#include "app/RecoveryCopies.h"

#include "app/FileCommands.h"
#include "app/RecoveryWindow.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "shell/Messages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

namespace quillmark::app {

using namespace quillmark::shell;

namespace {

constexpr int kQuietMs = 3000;      // the copy follows the last edit after this pause
constexpr int kRetryMs = 60 * 1000; // a copy that could not be written is tried again after this

} // namespace

// With an empty folder there is no store and on() stays false. The store's failure callback is
// queued, so writeFailed runs later in this object's thread, whichever thread the store reports
// from.
RecoveryCopies::RecoveryCopies(TForm1& form, const QString& folder) : QObject(&form), m_form(form)
{
    if (folder.isEmpty())
        return;
    m_store = std::make_unique<document::RecoveryStore>(folder);
    m_store->setWriteFailed([this](std::int32_t key, const QString& why) {
        QMetaObject::invokeMethod(this, [this, key, why] { writeFailed(key, why); }, Qt::QueuedConnection);
    });
    QString error;
    // Without its place the program runs as before, and tries again when there is a copy to take.
    if (!m_store->open(&error))
        cannotWrite(error);
}

RecoveryCopies::~RecoveryCopies() = default;

RecoveryWindow* RecoveryCopies::recoveryWindow() const { return m_window; }

// Copies are taken only when a store exists and the recovery setting is not 0.
bool RecoveryCopies::on() const { return m_store && m_form.params().recovery != 0; }

// Every failure is logged; only the first one is shown in the status bar.
void RecoveryCopies::cannotWrite(const QString& why)
{
    qWarning("quillmark: no recovery copies for now: %s", qUtf8Printable(why));
    // Said once in the window: the next failure most likely has the same cause.
    if (m_failureShown)
        return;
    m_failureShown = true;
    m_form.statusBar()->showMessage(QStringLiteral("Recovery copies cannot be written (%1). Quillmark keeps trying.").arg(why));
}

// Only the copy whose key failed is marked as not on disk; its due timer is started for a retry
// only if it is not already running.
void RecoveryCopies::writeFailed(std::int32_t key, const QString& why)
{
    cannotWrite(why);
    for (auto& [window, c] : m_copies) {
        if (c.key != key)
            continue;
        // Not on disk as it stands: taken again on the next edit, or after a while without one.
        c.onDisk = false;
        c.written = 0;
        if (!c.due->isActive())
            c.due->start(kRetryMs);
    }
}

// Makes the entry on first use, with a new key from the running counter and two single-shot timers
// parented to this object; both timers call writeNow, quiet after a pause in editing and due as a
// deadline.
RecoveryCopies::Copy& RecoveryCopies::copyOf(TSandbox& window)
{
    auto at = m_copies.find(&window);
    if (at != m_copies.end())
        return at->second;
    Copy& c = m_copies[&window];
    c.key = ++m_lastKey;
    c.quiet = new QTimer(this);
    c.quiet->setSingleShot(true);
    c.quiet->setInterval(kQuietMs);
    c.due = new QTimer(this);
    c.due->setSingleShot(true);
    for (QTimer* t : {c.quiet, c.due})
        connect(t, &QTimer::timeout, this, [this, w = &window] { writeNow(*w); });
    return c;
}

// An unchanged editCount does nothing, and an unmodified design starts no timers. quiet restarts
// on every edit, while due is started only if it is idle, so steady editing is still copied within
// recoverymin minutes; 5 minutes gives 300000 ms.
void RecoveryCopies::designTouched(TSandbox& window)
{
    if (!on())
        return;
    const document::itemList_t& design = window.design();
    Copy& c = copyOf(window);
    if (design.editCount() == c.seen)
        return;
    c.seen = design.editCount();
    if (!design.modified())
        return;
    c.quiet->start();
    if (!c.due->isActive())
        c.due->start(m_form.params().recoverymin * 60 * 1000);
}

// Both timers stop first. Nothing is written when copies are off, there is no design or no change,
// or the copy on disk already has this editCount. A store that cannot open is tried again after
// kRetryMs.
void RecoveryCopies::writeNow(TSandbox& window)
{
    Copy& c = copyOf(window);
    c.quiet->stop();
    c.due->stop();
    document::itemList_t& design = window.design();
    if (!on() || !design.header() || !design.modified() || (c.onDisk && c.written == design.editCount()))
        return;
    if (!m_store->isOpen()) {
        QString error;
        if (!m_store->open(&error)) {
            cannotWrite(error);
            c.due->start(kRetryMs);
            return;
        }
    }
    const QByteArray bytes = document::RecoveryStore::encode(design);
    if (bytes.isEmpty())
        return;
    // The copy counts as on disk once it has been handed to the store; a later failure comes back
    // through writeFailed, which clears onDisk again.
    m_store->write(c.key, bytes, noteOf(window));
    c.written = design.editCount();
    c.seen = c.written;
    c.onDisk = true;
}

// Empty unless this window has a copy on disk.
QString RecoveryCopies::copyPath(TSandbox& window) const
{
    const auto at = m_copies.find(&window);
    return enabled() && at != m_copies.end() && at->second.onDisk ? m_store->copyPath(at->second.key) : QString();
}

// The note holds the trimmed file name, the window title and the current UTC time.
document::RecoveryNote RecoveryCopies::noteOf(const TSandbox& window) const
{
    return {window.fileName().trimmed(), window.title(), QDateTime::currentDateTimeUtc()};
}

// Removes the copy from disk and stops its timers; keepTimers keeps the entry, its key and its
// timers for later copies, while false deletes the timers and erases the entry.
void RecoveryCopies::dropCopy(TSandbox* window, bool keepTimers)
{
    const auto at = m_copies.find(window);
    if (at == m_copies.end())
        return;
    Copy& c = at->second;
    if (c.onDisk && enabled())
        m_store->remove(c.key);
    c.onDisk = false;
    c.quiet->stop();
    c.due->stop();
    if (keepTimers)
        return;
    delete c.quiet;
    delete c.due;
    m_copies.erase(at);
}

// seen is set to the saved editCount, so a designTouched without a new edit does not start the
// timers again.
void RecoveryCopies::saved(TSandbox& window)
{
    dropCopy(&window, true);
    if (const auto at = m_copies.find(&window); at != m_copies.end())
        at->second.seen = window.design().editCount();
}

void RecoveryCopies::closed(TSandbox* window) { dropCopy(window, false); }

// When on, every modified window gets its quiet timer started, so a copy follows kQuietMs later.
void RecoveryCopies::settingsChanged()
{
    if (on()) {
        for (TSandbox* window : m_form.windows().sandboxes())
            if (window->design().modified())
                copyOf(*window).quiet->start();
        return;
    }
    // Switched off: no copy is kept of anything, nor taken later.
    for (auto& [window, copy] : m_copies) {
        if (copy.onDisk && enabled())
            m_store->remove(copy.key);
        copy.onDisk = false;
        copy.quiet->stop();
        copy.due->stop();
    }
}

// Stops every timer, closes the recovery window, then has the store release the leftovers and
// remove all copies.
void RecoveryCopies::quit()
{
    for (auto& [window, copy] : m_copies) {
        copy.quiet->stop();
        copy.due->stop();
        copy.onDisk = false;
    }
    if (m_window)
        m_window->close();
    if (m_store) {
        m_store->releaseLeftOver();
        m_store->removeAll();
    }
}

// Offered once per run; skipped listing lines are only logged, and an empty listing releases the
// leftovers straight away.
void RecoveryCopies::offerLeftOver()
{
    if (m_offered || !enabled())
        return;
    m_offered = true;
    document::RecoveryListing listing = m_store->leftOver();
    for (const QString& line : listing.ignored)
        qWarning("quillmark: %s", qUtf8Printable(line));
    if (listing.entries.empty()) {
        m_store->releaseLeftOver();
        return;
    }
    m_window = new RecoveryWindow(*this, std::move(listing.entries), &m_form);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// An unreadable entry, or one whose original file is already open in a window, is refused with
// false.
bool RecoveryCopies::restore(const document::RecoveryEntry& entry)
{
    if (!enabled() || !entry.unreadable.isEmpty())
        return false;
    const QString original = entry.note.originalPath;
    // A second window on the file would save over the changes of the first.
    if (!original.isEmpty()) {
        if (TSandbox* showing = m_form.windows().showingFile(original)) {
            m_form.windows().bringToFront(*showing);
            showMessage(m_window, MessageKind::Warning,
                        QStringLiteral("%1 is open. Close it before you restore its recovery copy.")
                            .arg(QFileInfo(original).fileName()),
                        QMessageBox::Ok);
            return false;
        }
    }
    TSandbox* window = m_form.files().openRestored(
        original, entry.copyPath, [this, &entry](document::itemList_t& target) { return m_store->restore(entry, target); });
    if (!window)
        return false;
    // From now on the copy is this run's copy of that window: nothing is lost between the
    // restore and the first copy of the window's own.
    Copy& c = copyOf(*window);
    // Adopting moves the restored copy under this window's key, so it is on disk at once at the
    // window's current editCount.
    if (m_store->adopt(entry, c.key, noteOf(*window))) {
        c.onDisk = true;
        c.written = window->design().editCount();
        c.seen = c.written;
    }
    return true;
}

// An entry without an original path opens nothing.
void RecoveryCopies::openOriginal(const document::RecoveryEntry& entry)
{
    if (!entry.note.originalPath.isEmpty())
        m_form.files().openRequest(entry.note.originalPath);
}

void RecoveryCopies::discard(const document::RecoveryEntry& entry)
{
    if (enabled())
        m_store->discard(entry);
}

void RecoveryCopies::recoveryWindowClosed()
{
    if (enabled())
        m_store->releaseLeftOver();
}

} // namespace quillmark::app
