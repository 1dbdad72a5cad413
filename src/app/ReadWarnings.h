#pragma once

#include <QString>

namespace quillmark::app {

// Said when a design file ended early (or held more than a design may) and was opened as far as
// it could be read: in a warning box by the window, on standard error by the command line.
// `cutAt` is the byte offset of the first byte that is not in the design.
QString cutShortWarning(const QString& path, qint64 cutAt);

} // namespace quillmark::app
