#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillmark::app {

// An Open or Save As dialog as the program asks for it.
struct FileDialogRequest
{
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    QString folder;                 // used only when it exists
    QString fileName;               // pre-filled
    QString defaultSuffix;
    QStringList filters;
    int selectedFilter = 0;
};

// The design-file filters, the second one selected.
QStringList designFileFilters();

// Shows the dialog; the chosen path made absolute, or nothing when the user cancelled. The
// dialog asks nothing about replacing a file: the program asks that itself.
std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& request);

// Tests stand in for the user: the responder gets the dialog, set up as it would be shown, and
// returns the chosen path or nothing for Cancel. An empty responder restores the real dialog.
using FileDialogResponder = std::function<std::optional<QString>(QFileDialog& dialog)>;
void setFileDialogResponder(FileDialogResponder responder);

} // namespace quillmark::app
