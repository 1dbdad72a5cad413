#pragma once

#include "document/RecoveryStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class QTimer;

namespace quillmark::app {

class RecoveryWindow;
class TForm1;
class TSandbox;

// Recovery copies of the open designs, and the copies a run that ended badly left behind.
//
// While a design has unsaved changes, a copy of it is taken a few seconds after the last edit,
// and at the latest a set number of minutes after the first edit not yet in a copy, however busy
// the user is (the settings `recovery` and `recoverymin`). The window's thread only encodes the
// design; the store writes it on its worker. Saving or closing a design removes its copy, and
// the program's normal end removes them all, so that what is left at the next start is what a
// crash, a kill or a power cut kept: those are listed in the recovery window.
class RecoveryCopies : public QObject
{
public:
    // `folder` is the recovery folder; empty keeps no copies (tests of the windows).
    RecoveryCopies(TForm1& form, const QString& folder);
    ~RecoveryCopies() override;

    bool enabled() const { return m_store && m_store->isOpen(); }

    // A document window showed its design after something happened to it; whether the design
    // changed is seen from its edit count.
    void designTouched(TSandbox& window);
    // The design was written to its file, or its window is gone: its copy goes.
    void saved(TSandbox& window);
    void closed(TSandbox* window);
    // The settings of the copies changed (the speed options): off removes the copies there are.
    void settingsChanged();
    // The program ends normally: every copy of this run goes.
    void quit();

    // At start-up, once: the recovery window, when runs that ended left copies.
    void offerLeftOver();
    RecoveryWindow* recoveryWindow() const;

    // What the recovery window does with an entry. Restore opens the design as it was copied,
    // modified, under the original's path (untitled when it had none); true when it opened.
    bool restore(const document::RecoveryEntry& entry);
    void openOriginal(const document::RecoveryEntry& entry);
    void discard(const document::RecoveryEntry& entry);
    // The recovery window closed: what is left in it is offered again at the next start.
    void recoveryWindowClosed();

    // Takes the copy of `window` now, as its timers do when they fire (tests skip the wait).
    void writeNow(TSandbox& window);
    // The file the copy of `window` is written to, empty when it has none.
    QString copyPath(TSandbox& window) const;

private:
    struct Copy
    {
        std::int32_t key = 0;
        std::uint64_t seen = 0;       // the design's edit count when it was last looked at
        std::uint64_t written = 0;    // ... when the copy on disk was taken
        bool onDisk = false;
        QTimer* quiet = nullptr;      // a few seconds after the last edit
        QTimer* due = nullptr;        // the longest wait while edits go on
    };

    bool on() const;
    // The copies could not be written: said in the window once a run; the timers try again.
    void cannotWrite(const QString& why);
    void writeFailed(std::int32_t key, const QString& why);
    Copy& copyOf(TSandbox& window);
    void dropCopy(TSandbox* window, bool keepTimers);
    document::RecoveryNote noteOf(const TSandbox& window) const;

    TForm1& m_form;
    std::unique_ptr<document::RecoveryStore> m_store;
    std::map<TSandbox*, Copy> m_copies;
    std::int32_t m_lastKey = 0;
    QPointer<RecoveryWindow> m_window;
    bool m_offered = false;
    bool m_failureShown = false;
};

} // namespace quillmark::app
