// New, open, save, save as, close and exit questions, open requests, dropped files, recent files.
#include "app/FileCommands.h"

#include "app/FileDialogs.h"
#include "app/MenuTable.h"
#include "app/OneShotTimer.h"
#include "app/PictureCommand.h"
#include "app/PictureInsertion.h"
#include "app/ReadWarnings.h"
#include "app/RecentFiles.h"
#include "app/RecoveryCopies.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "document/DesignFile.h"
#include "document/Identifiers.h"
#include "document/MergeRecord.h"
#include "output/NewDesignSetup.h"
#include "shell/HostCodes.h"
#include "shell/Messages.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;
using shell::HostId;

namespace {

constexpr int kNewDesignMs = 500;       // Timer2

} // namespace

FileCommands::FileCommands(TForm1& form) : QObject(&form), m_form(form)
{
    Timer2 = oneShotTimer(this, "Timer2", kNewDesignMs);
    connect(Timer2, &QTimer::timeout, this, &FileCommands::timer2Fired);
}

void FileCommands::buildReopenMenu(QMenu* parent)
{
    m_reopenMenu = parent->addMenu(QStringLiteral("&Reopen"));
    m_reopenMenu->setObjectName(QStringLiteral("fileReopen"));
    for (int i = 0; i < settings::kReopenCount; ++i) {
        QAction* a = m_reopenMenu->addAction(QString());
        a->setObjectName(QStringLiteral("reopen%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { reopen(i + 1); });
        m_reopenActions.push_back(a);
    }
    m_reopenMenu->addSeparator();
    m_clearRecent = m_reopenMenu->addAction(QStringLiteral("Clear..."));
    m_clearRecent->setObjectName(QStringLiteral("reopenClear"));
    connect(m_clearRecent, &QAction::triggered, this, &FileCommands::clearRecentFilesAsked);
    rebuildReopenMenu();
}

void FileCommands::startNewDesignTimer() { Timer2->start(); }

void FileCommands::timer2Fired()
{
    const QStringList pending = std::exchange(m_pendingRequests, {});
    for (const QString& path : pending)
        openRequest(path);
    if (m_form.windows().sandboxes().isEmpty())
        newDesign();
    // Over the new design: what an earlier run that ended badly left behind.
    m_form.recovery().offerLeftOver();
}

TSandbox* FileCommands::openPath(const QString& path) { return openWindow(path, nullptr); }

TSandbox* FileCommands::openRestored(const QString& originalPath, const QString& copyPath,
                                     const std::function<ReadResult(itemList_t&)>& read)
{
    const Restoring restoring{copyPath, read};
    return openWindow(originalPath, &restoring);
}

TSandbox* FileCommands::openWindow(const QString& path, const Restoring* restoring)
{
    WindowList& windows = m_form.windows();
    settings::TParams& params = m_form.params();
    // A design that is open already comes forward: a second window on the same file would save
    // over the changes made in the first. A copy of it is not restored beside it.
    if (!path.isEmpty() && (restoring || !isPictureFile(path)))
        if (TSandbox* showing = windows.showingFile(path)) {
            windows.bringToFront(*showing);
            return restoring ? nullptr : showing;
        }
    const QList<TSandbox*> open = windows.sandboxes();
    const std::int32_t id = drawIdentifier(0, [&open](std::int32_t v) {
        return std::any_of(open.begin(), open.end(), [v](const TSandbox* w) { return w->windowId() == v; });
    });

    // An untouched new design in the only window gives way to the file (or the restored copy).
    TSandbox* window = nullptr;
    if (open.size() == 1 && open.front()->design().untouched() && (!path.isEmpty() || restoring)) {
        window = open.front();
        windows.removeEntry(window->windowId());
    } else {
        window = windows.create();
    }
    window->startDesign(path, id, output::newDesignSettings(params));
    const auto untitled = [this, window] {
        window->setFileName(QString());
        window->setUntitledNumber(QString::number(++m_untitledCounter));
    };

    bool loaded = false;
    bool newerVersion = false;
    std::optional<qint64> cutAt;
    const bool picture = !restoring && isPictureFile(path);
    if (restoring) {
        const ReadResult result = restoring->read(window->design());
        if (result.ok()) {
            window->designLoaded(id);
            loaded = true;
            if (result.cutShort)
                cutAt = result.cutAt;
        } else {
            showMessage(&m_form, MessageKind::Error,
                        QStringLiteral("Cannot read the recovery copy %1.\n%2").arg(restoring->copyPath, result.error->message),
                        QMessageBox::Ok);
        }
        // The design as the copy kept it, not yet in its file: Save writes it where it came
        // from, and closing asks first.
        if (!loaded || path.isEmpty())
            untitled();
        window->design().setModified(1);
    } else if (picture) {
        untitled();
        m_lastPicture = path;
    } else if (!path.isEmpty()) {
        ReadOptions options;
        options.acceptInvalidFile = [this] {
            return showMessage(&m_form, MessageKind::Warning, QString::fromLatin1(kInvalidFileQuestion),
                               QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes;
        };
        const ReadResult result = readDesign(path, window->design(), options);
        if (result.ok()) {
            window->designLoaded(id);
            loaded = true;
            newerVersion = result.newerVersion();
            if (result.cutShort)
                cutAt = result.cutAt;
        } else {
            // A missing file or a declined one opens nothing; a failed read, or a file that
            // holds no design (empty, cut short at its start, foreign), says why. The window
            // keeps the new design it was started with.
            const FileError::Kind kind = result.error->kind;
            if (kind == FileError::Kind::CannotRead || kind == FileError::Kind::NoDesign)
                showMessage(&m_form, MessageKind::Error,
                            QStringLiteral("Cannot read the file %1.\n%2").arg(path, result.error->message),
                            QMessageBox::Ok);
            untitled();
        }
    } else {
        untitled();
        window->selectTool(windows.toolForNextDesign());
    }

    window->refreshTitle();
    windows.showEntry(*window);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    window->markSetUp();
    sub->show();
    windows.bringToFront(*window);
    // A reused window was active already, so activating it checked nothing: its entry is new.
    windows.checkEntry();
    if (loaded)
        m_form.showZoom(window->zoom());
    m_form.refreshCommands();
    window->paintProgressively();
    if (cutAt)
        showMessage(&m_form, MessageKind::Warning, cutShortWarning(restoring ? restoring->copyPath : path, *cutAt),
                    QMessageBox::Ok);
    if (newerVersion)
        showMessage(&m_form, MessageKind::Warning, QString::fromLatin1(kNewerVersionWarning), QMessageBox::Ok);
    if (picture)
        m_form.showHost(HostId::X, kInsertPictureCode, 0, path);
    return window;
}

void FileCommands::newDesign() { openPath(QString()); }

bool FileCommands::acceptsDrop(const QMimeData& data) const
{
    for (const QUrl& url : data.urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && (isDesignFile(path) || isPictureFile(path)))
            return true;
    }
    return false;
}

bool FileCommands::openDropped(const QList<QUrl>& urls)
{
    QStringList designs;
    QString picture;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (isDesignFile(path))
            designs << path;
        else if (isPictureFile(path) && picture.isEmpty())
            picture = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    if (designs.isEmpty() && picture.isEmpty())
        return false;
    // After the drop has returned: opening shows message boxes and windows of its own.
    QTimer::singleShot(0, this, [this, designs, picture] {
        for (const QString& path : designs)
            openRequest(path);
        // One clip editor at a time: of several pictures the first is taken.
        if (!picture.isEmpty())
            m_form.pictures().openPictureInsertion(picture);
    });
    return true;
}

void FileCommands::openWithDialog()
{
    settings::TParams& params = m_form.params();
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = QStringLiteral("Open");
    request.folder = params.docdir;
    request.fileName = m_lastOpenedFile;
    request.defaultSuffix = QStringLiteral("qlmk");
    request.filters = designFileFilters();
    request.selectedFilter = 1;
    const auto chosen = runFileDialog(&m_form, request);
    if (!chosen)
        return;
    params.docdir = QFileInfo(*chosen).absolutePath();
    addRecent(*chosen);
    m_lastOpenedFile = *chosen;
    openPath(*chosen);
}

void FileCommands::openRequest(const QString& path)
{
    settings::TParams& params = m_form.params();
    if (!params.setupdone) {
        m_pendingRequests << path;
        return;
    }
    // A name given on the command line that names no file says so, as File > Open does for a
    // file it cannot read; the program goes on without it.
    if (const auto missing = missingFile(path)) {
        if (!path.isEmpty())
            showMessage(&m_form, MessageKind::Error,
                        QStringLiteral("Cannot read the file %1.\n%2").arg(path, missing->message), QMessageBox::Ok);
        return;
    }
    const QFileInfo info(path);
    const QString full = QDir::cleanPath(info.absoluteFilePath());
    params.docdir = info.absolutePath();
    addRecent(full);
    m_lastOpenedFile = full;
    openPath(full);
}

void FileCommands::reopen(int entry)
{
    if (entry < 1 || entry > settings::kReopenCount)
        return;
    const QString path = m_form.params().reopen[entry - 1].trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(&m_form, MessageKind::Warning, QStringLiteral("Cannot find the file."), QMessageBox::Cancel);
        return;
    }
    openPath(path);
}

void FileCommands::clearRecentFilesAsked()
{
    if (showMessage(&m_form, MessageKind::Confirmation, QStringLiteral("Clear the list of recently used files?"),
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    clearRecentFiles(m_form.params().reopen);
    rebuildReopenMenu();
}

void FileCommands::addRecent(const QString& path)
{
    addRecentFile(m_form.params().reopen, path);
    rebuildReopenMenu();
}

void FileCommands::rebuildReopenMenu()
{
    const auto& reopen = m_form.params().reopen;
    for (int i = 0; i < int(m_reopenActions.size()); ++i) {
        const QString entry = reopen[i].trimmed();
        m_reopenActions[i]->setText(menuText(displayName(entry)));
        m_reopenActions[i]->setToolTip(entry);
        m_reopenActions[i]->setVisible(!entry.isEmpty());
    }
    m_reopenMenu->setEnabled(!recentFilesEmpty(reopen));
}

bool FileCommands::writeTo(TSandbox& window, const QString& path)
{
    // The data file of a merge is found from where the design is saved, whichever folder that is.
    const QString oldFolder = window.fileName().isEmpty() ? QString() : QFileInfo(window.fileName()).absolutePath();
    const QString newFolder = QFileInfo(path).absolutePath();
    document::settleMergeForSave(window.design(), oldFolder, newFolder);
    if (const auto error = writeDesign(window.design(), path)) {
        document::settleMergeForSave(window.design(), newFolder, oldFolder);
        // The old file is as it was and the design stays modified.
        showMessage(&m_form, MessageKind::Error,
                    QStringLiteral("Cannot save the file %1.\n%2").arg(path, error->message), QMessageBox::Ok);
        return false;
    }
    // Only once the file holds the design does its recovery copy go.
    m_form.recovery().saved(window);
    return true;
}

bool FileCommands::save(TSandbox& window, bool fromQuestion)
{
    const QString name = window.fileName().trimmed();
    const bool saved = !name.isEmpty() && QFileInfo(name).isFile() ? writeTo(window, name)
                                                                   : saveAs(window, fromQuestion);
    window.refreshTitle();
    m_form.windows().showEntry(window);
    m_form.windows().checkEntry();
    return saved;
}

bool FileCommands::saveAs(TSandbox& window, bool fromQuestion)
{
    settings::TParams& params = m_form.params();
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save As");
    request.folder = params.docdir;
    // From a close or exit question an untitled design suggests the title it shows.
    request.fileName = fromQuestion && window.fileName().trimmed().isEmpty()
        ? window.title()
        : QFileInfo(window.fileName().trimmed()).fileName();
    request.defaultSuffix = QStringLiteral("qlmk");
    request.filters = designFileFilters();
    request.selectedFilter = 1;
    const auto chosen = runFileDialog(&m_form, request);
    if (!chosen)
        return false;
    params.docdir = QFileInfo(*chosen).absolutePath();
    if (QFileInfo::exists(*chosen)
        && showMessage(&m_form, MessageKind::Confirmation, QStringLiteral("Replace the existing file?"),
                       QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return false;   // the design keeps its own name, so a later Save cannot hit that file
    if (!writeTo(window, *chosen))
        return false;
    window.setFileName(*chosen);
    addRecent(*chosen);
    window.refreshTitle();
    m_form.windows().showEntry(window);
    m_form.windows().checkEntry();
    return true;
}

bool FileCommands::mayClose(TSandbox& window)
{
    bool mayClose = true;
    if (window.design().modified()) {
        const QString name = window.fileName().trimmed();
        const QString question = name.isEmpty()
            ? QStringLiteral("Do you want to save the file?")
            : QStringLiteral("Do you want to save changes to %1?").arg(displayName(name));
        // Titled as the window of that design is: a business card is not asked about as a
        // greeting card.
        const document::itemRec_t* header = window.design().header();
        const std::int64_t type = header ? std::abs(std::int64_t(header->header.pageSetupType)) : 0;
        const auto answer = showMessage(&m_form, MessageKind::Confirmation, question,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                        programTitle(type <= INT32_MAX ? std::int32_t(type) : 0));
        if (answer == QMessageBox::Yes)
            mayClose = save(window, true);
        else
            mayClose = answer == QMessageBox::No;
    }
    if (!window.fileName().trimmed().isEmpty())
        addRecent(window.fileName().trimmed());
    return mayClose;
}

bool FileCommands::mayExit()
{
    const auto firstModified = [this]() -> TSandbox* {
        for (TSandbox* window : m_form.windows().sandboxes())
            if (window->design().modified())
                return window;
        return nullptr;
    };
    if (firstModified()) {
        const auto answer = showMessage(
            &m_form, MessageKind::Warning,
            QStringLiteral("One or more files were modified, but the changes have not been saved.\n"
                           "Do you want to save the files?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return false;
        if (answer == QMessageBox::Yes) {
            while (TSandbox* window = firstModified()) {
                auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
                m_form.windows().bringToFront(*window);
                if (!save(*window, true))
                    return false;
                sub->close();
            }
        }
    }
    return true;
}

} // namespace quillmark::app
