#pragma once

#include "document/DesignFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMimeData;
class QTimer;
class QUrl;

namespace quillmark::app {

class TForm1;
class TSandbox;

// The File menu's work on designs: new, open (from the dialog, the Reopen list, the desktop and
// dropped files), save, save as, the unsaved-changes questions of closing and exiting, and the
// recent files.
class FileCommands : public QObject
{
public:
    explicit FileCommands(TForm1& form);

    // Fills the generated Reopen submenu below `parent`.
    void buildReopenMenu(QMenu* parent);
    QMenu* reopenMenu() const { return m_reopenMenu; }

    // Opens a design file, a picture (as a new design with the picture insertion) or, for an
    // empty path, a new design. A design that is open already is brought to the front instead.
    // Returns the window it is in.
    TSandbox* openPath(const QString& path);
    // A recovery copy opened as the design it keeps: `read` fills the window's list from the
    // copy at `copyPath`; the design is shown modified under `originalPath` (untitled when that
    // is empty). Null when the original is open already (it comes to the front instead).
    TSandbox* openRestored(const QString& originalPath, const QString& copyPath,
                           const std::function<document::ReadResult(document::itemList_t&)>& read);
    void newDesign();
    void openWithDialog();
    void reopen(int entry);          // 1..16
    void clearRecentFilesAsked();
    // A path handed over by the command line or the desktop (another start of the program):
    // opened as by File ▸ Open when it names an existing file; a missing file or a folder is
    // named in a message. Kept until the first-time setup is done.
    void openRequest(const QString& path);
    // Whether a drag carries a design or a picture file.
    bool acceptsDrop(const QMimeData& data) const;
    // Files dropped onto the window: designs open, the first picture goes into the clip editor.
    // False when none of them is either.
    bool openDropped(const QList<QUrl>& urls);
    // In half a second: the open requests kept so far, and a new design when none is open.
    void startNewDesignTimer();

    // Saves the design of `window`. `fromQuestion`: started by a close or exit question.
    bool save(TSandbox& window, bool fromQuestion = false);
    bool saveAs(TSandbox& window, bool fromQuestion = false);
    // The window's close box or File > Close: asks about unsaved changes. False keeps it open.
    bool mayClose(TSandbox& window);
    // Exit asks about every modified design and saves them when told to. False keeps the program
    // running.
    bool mayExit();

    QString lastOpenedFile() const { return m_lastOpenedFile; }
    // The last picture opened as a design or chosen for insertion.
    QString lastPicture() const { return m_lastPicture; }
    void setLastPicture(const QString& path) { m_lastPicture = path; }

private:
    struct Restoring
    {
        QString copyPath;
        std::function<document::ReadResult(document::itemList_t&)> read;
    };

    TSandbox* openWindow(const QString& path, const Restoring* restoring);
    void timer2Fired();
    void addRecent(const QString& path);
    void rebuildReopenMenu();
    bool writeTo(TSandbox& window, const QString& path);

    TForm1& m_form;
    QTimer* Timer2 = nullptr;
    QMenu* m_reopenMenu = nullptr;
    std::vector<QAction*> m_reopenActions;
    QAction* m_clearRecent = nullptr;
    int m_untitledCounter = 0;
    QString m_lastOpenedFile;
    QString m_lastPicture;
    QStringList m_pendingRequests;               // open requests before the program was ready
};

} // namespace quillmark::app
