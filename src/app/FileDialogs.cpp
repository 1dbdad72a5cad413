/*
 * Builds the program's Open and Save As dialogs from a FileDialogRequest and returns the chosen
 * path, made absolute and cleaned. When a responder set through setFileDialogResponder is
 * non-empty, it gets the fully configured dialog in place of exec, so both paths go through the
 * same setup.
 */
#include "app/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace quillmark::app {

namespace {

// A function-local static, built on first use, so setFileDialogResponder and runFileDialog always
// share the same object.
FileDialogResponder& responder()
{
    static FileDialogResponder r;
    return r;
}

} // namespace

QStringList designFileFilters()
{
    // "*" rather than "*.*": on this platform a file name need not contain a dot.
    return {QStringLiteral("All files (*)"), QStringLiteral("Quillmark files (*.qlmk)")};
}

std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(request.mode == FileDialogRequest::Mode::Open ? QStringLiteral("OpenDialog1")
                                                                      : QStringLiteral("SaveDialog1"));
    const bool saving = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(request.filters);
    // An index outside the list keeps the dialog's own default filter; designFileFilters with
    // selectedFilter 1 selects "Quillmark files (*.qlmk)".
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters[request.selectedFilter]);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A remembered folder that no longer exists is skipped, and the dialog opens at its default
    // place.
    if (!request.folder.isEmpty() && QFileInfo(request.folder).isDir())
        dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    std::optional<QString> chosen;
    // A non-empty responder answers instead of the user, and exec is never called.
    if (responder()) {
        chosen = responder()(dialog);
    } else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        chosen = dialog.selectedFiles().constFirst();
    }
    // An empty answer counts as Cancel, the same as nothing.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // A relative answer resolves against the current directory; cleanPath removes "." and ".."
    // parts and doubled separators.
    return QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
}

void setFileDialogResponder(FileDialogResponder r) { responder() = std::move(r); }

} // namespace quillmark::app
