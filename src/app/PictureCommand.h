#pragma once

#include "app/FileDialogs.h"

#include <QString>

namespace quillmark::settings {
struct TParams;
}

namespace quillmark::app {

// The Insert ▸ Picture command's file dialog and what it remembers between runs: the folder of
// the last choice (`picidr`) and the type last chosen (`picndx`, 1-based in the filter order).
// Widget-free, so that the memory can be checked without a dialog.

// What was chosen: a design to paste, or a picture for the clip editor.
enum class PictureChoice { Design, Picture };

// The dialog as it opens: the folder, the last picture as the file name, the filter of every
// type it takes first and chosen, then one filter per type; the default extension is that of
// the type chosen last.
FileDialogRequest pictureDialogRequest(const settings::TParams& params, const QString& lastPicture);
// The folder and type of a chosen file go into the settings; a ".jpeg" file leaves the type as it
// was (the JPEG filter shows both extensions). Says how the file is to be used.
PictureChoice rememberPictureChoice(settings::TParams& params, const QString& path);
// Whether a file opened as a document is a picture (by its extension, in any case).
bool isPictureFile(const QString& path);
// The extension a design file has.
bool isDesignFile(const QString& path);

} // namespace quillmark::app
