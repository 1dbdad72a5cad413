// Insert ▸ Picture, the clip editor opened on a picture or a clip, and its Insert into the design.
#include "app/PictureInsertion.h"

#include "app/ClipboardCommands.h"
#include "app/FileCommands.h"
#include "app/HostCaptions.h"
#include "app/HostWindow.h"
#include "app/PageSwitcher.h"
#include "app/PictureCommand.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "document/DesignFile.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "panels/HostedPanel.h"
#include "shell/Messages.h"

#include <QTimer>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;
using shell::HostId;

namespace {

constexpr int kInsertedClipsMs = 200;   // new clips are painted once the clip editor has gone
constexpr int kInsertedClipsHint = 1077;   // "The picture or the clips are in the upper left corner..."
constexpr int kPictureOptionsMs = 200; // a hint page sends the picture editor back to its options

} // namespace

PictureInsertion::PictureInsertion(TForm1& form) : QObject(&form), m_form(form) {}

void PictureInsertion::insertPicture()
{
    FileCommands& files = m_form.files();
    const auto chosen = runFileDialog(&m_form, pictureDialogRequest(m_form.params(), files.lastPicture()));
    if (!chosen)
        return;
    if (rememberPictureChoice(m_form.params(), *chosen) == PictureChoice::Design) {
        if (!m_form.windows().active())
            files.newDesign();
        pasteDesignFile(*chosen);
        return;
    }
    openPictureInsertion(*chosen);
}

void PictureInsertion::openPictureInsertion(const QString& path)
{
    if (!m_form.windows().active())
        m_form.files().newDesign();
    m_form.files().setLastPicture(path);
    m_form.showHost(HostId::X, kInsertPictureCode, 0, path);
}

void PictureInsertion::pasteDesignFile(const QString& path)
{
    itemList_t read;
    ReadOptions options;
    options.acceptInvalidFile = [this] {
        return showMessage(&m_form, MessageKind::Warning, QString::fromLatin1(kInvalidFileQuestion),
                           QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    const ReadResult result = readDesign(path, read, options);
    ClipboardCommands& clipboard = m_form.clipboard();
    if (!result.ok()) {
        // Whatever the clipboard held is gone either way, so that a later Paste cannot bring in
        // half of this file or something the user no longer expects.
        clipboard.contents().clear();
        const FileError::Kind kind = result.error->kind;
        if (kind == FileError::Kind::CannotRead || kind == FileError::Kind::NoDesign)
            showMessage(&m_form, MessageKind::Error,
                        QStringLiteral("Cannot read the file %1.\n%2").arg(path, result.error->message), QMessageBox::Ok);
        m_form.showSelectionState();
        return;
    }
    clipboard.contents().takeDesign(read);
    m_form.files().setLastPicture(path);
    clipboard.paste();
    m_form.showSelectionState();
}

void PictureInsertion::editSelectedClip(int command)
{
    // The window is named after the picture the clip was cut from, as when it went in.
    TSandbox* active = m_form.windows().active();
    QString pictureFile;
    if (const itemRec_t* first = active ? active->design().firstSelected() : nullptr;
        first && first->item.kind == kind::kPictureClip)
        if (const itemRec_t* data = active->design().findPictureData(first->item.pictureKey))
            pictureFile = QString::fromStdU16String(getText(data));
    m_form.showHost(HostId::X, command, 0, pictureFile);
}

void PictureInsertion::clipEditorAsked(TSandbox& window)
{
    if (&window != m_form.windows().active())
        return;
    if (!m_form.pages().commandPending())
        m_form.pages().deferCommand(code(HostPanel::EditClip));
}

editing::ClipInsertResult::Failure PictureInsertion::insertClips(const editing::ClipEditor& clipEditor)
{
    using Failure = editing::ClipInsertResult::Failure;
    // The design the picture was opened for may have been closed meanwhile: as when the picture
    // was chosen, a new one takes it, so that the work done in the editor is not lost.
    const auto open = [this] {
        TSandbox* active = m_form.windows().active();
        return active && !active->isClosing() ? active : nullptr;
    };
    if (!open() && clipEditor.mode() == editing::ClipEditorMode::NewPicture)
        m_form.files().newDesign();
    TSandbox* window = open();
    if (!window)
        return Failure::NoClip;
    const settings::TParams& params = m_form.params();
    editing::ClipInsertSettings settings;
    settings.style.clframe = params.clframe;
    settings.style.frcolor = params.frcolor;
    settings.style.frwidth = params.frwidth;
    settings.style.shpict[0] = params.shpict.elevation;
    settings.style.shpict[1] = params.shpict.fade;
    settings.style.shpict[2] = params.shpict.lightness;
    settings.style.frplas = params.frplas;
    settings.drawPictureKey = [this] { return m_form.clipboard().drawPictureKey(); };
    settings.hint1077 = m_form.hintEnabled(kInsertedClipsHint);
    editing::ClipInsertResult result;
    window->applyEdit(window->editor().insertClips(clipEditor, settings, result));
    if (!result.ok()) {
        // The handles went before the records were looked at: they come back.
        window->repaintDesign();
        return result.failure;
    }
    m_form.showSelectionState();
    const int page = code(result.page);
    if (result.fullRepaint) {
        if (result.select)
            window->design().selectOnly(result.select);
        window->repaintDesign();
        window->restartSelectionTimer();
        m_form.pages().switchPage(page, false, true);
        return Failure::None;
    }
    // Once the clip editor has gone; a window closed meanwhile takes its timer with it.
    QTimer::singleShot(kInsertedClipsMs, window, [this, window, page] {
        window->repaintDesign();
        if (window == m_form.windows().active())
            m_form.pages().switchPage(page, false, true);
    });
    return Failure::None;
}

void PictureInsertion::pictureEditorToOptions(bool lastOutline)
{
    // After the hint page's own click has returned, and only while the editor is still open.
    QTimer::singleShot(kPictureOptionsMs, this, [this, lastOutline] {
        const std::optional<HostCode> editor = hostCode(kInsertPictureCode, QString());
        HostWindow* host = editor && editor->host == HostId::Y ? m_form.hostY() : m_form.hostX();
        const int shown = host ? host->code() : 0;
        const bool clipEditor = shown == kInsertPictureCode || shown == code(HostPanel::EditClip)
            || shown == code(HostPanel::MultiplyClips);
        if (clipEditor && host->isVisible() && host->panel())
            host->panel()->showOptionsPage(lastOutline);
    });
}

} // namespace quillmark::app
