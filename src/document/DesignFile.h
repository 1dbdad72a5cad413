#pragma once

#include "document/Geometry.h"
#include "document/itemList.h"

#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace quillmark::document {

struct FileError
{
    enum class Kind {
        NotFound,      // empty path, no such file, or a folder
        CannotRead,    // the system refused or failed a read
        CannotWrite,   // creating, writing or replacing the file failed
        NoHeader,      // a design without its header record cannot be written
        Declined,      // the file failed the signature check and the user said No
        NoDesign,      // the file holds no document header: empty, cut short or foreign
    };
    Kind kind;
    QString path;
    QString message;   // the system's own words where there are any
};

struct ReadOptions
{
    ScreenMetrics metrics = screenMetrics();
    // Asked once, at the first block whose signature is wrong: true opens the file anyway.
    // Unset means No.
    std::function<bool()> acceptInvalidFile;
};

struct ReadResult
{
    std::optional<FileError> error;        // empty when the design was read
    bool acceptedInvalid = false;          // the user chose to open a file with a bad signature
    std::int32_t fileVersion = 0;
    // The file ended inside a block or a payload, or held more gridlines than a design may: the
    // design is only the part before `cutAt`, the offset of the first byte that did not make it
    // into the design (the cut block or payload, or the first gridline ignored). Saving it would
    // replace the whole file with that part, so the caller says so.
    bool cutShort = false;
    qint64 cutAt = 0;
    bool ok() const { return !error; }
    // The caller warns "This file was created on a newer version..." after opening.
    bool newerVersion() const { return ok() && fileVersion > kFormatVersion; }
};

inline const char* kInvalidFileQuestion = "Not a valid Quillmark file. Attempt to open it anyway?";
inline const char* kNewerVersionWarning =
    "This file was created on a newer version of Quillmark software.\n"
    "Update your software. Otherwise, this file might not display correctly.";

// Reads a design file. The records are built in a list of their own and replace the target's
// records only when the file was read to its end (or to where it was cut short) and accepted;
// on failure the target is untouched.
ReadResult readDesign(const QString& path, itemList_t& target, const ReadOptions& options = {});
ReadResult readDesign(QIODevice& device, itemList_t& target, const ReadOptions& options = {});

// Why `path` names no file to read (NotFound: no name, no such file, or a folder), or nothing
// when it names a file. readDesign() asks this first; callers that only pass a path on ask it too.
std::optional<FileError> missingFile(const QString& path);

// True when the file at `path` begins with a design's first block (its signature is where every
// block carries it), whatever the file is called. Writers of other files use it so that a mistyped
// name never turns a design into a picture.
bool holdsDesign(const QString& path);

// Writes the live state of a design. The file is replaced only once every byte is written;
// on failure the old file is intact and the design stays modified.
std::optional<FileError> writeDesign(itemList_t& design, const QString& path);
// The same bytes to any device (no atomic replace); false on a write error.
bool writeDesign(itemList_t& design, QIODevice& device, QString* errorText = nullptr);

} // namespace quillmark::document
