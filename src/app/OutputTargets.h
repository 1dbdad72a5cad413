#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark::app {

// What the command line writes at a path: a design, a picture of the export formats (by the
// extension, JPEG for any other) or a PDF.
enum class TargetKind { Design, Export };

// Why the command line must not write `path`, or nothing. A script's arguments put in the wrong
// order would otherwise destroy a file: the path is one of the run's inputs (`inputs`: the design,
// the data file), or an existing file holds something else than what is written there (a data
// file where a picture goes, anything but a design where a design goes), or it holds a design
// and `force` was not given. An empty file holds nothing to lose.
std::optional<QString> refusedTarget(const QString& path, TargetKind kind, const QStringList& inputs, bool force = false);
// Only the first: the path is one of the run's inputs. A name whose run writes numbered files
// beside it is still a mistake when it names an input.
std::optional<QString> refusedInput(const QString& path, const QStringList& inputs);

} // namespace quillmark::app
