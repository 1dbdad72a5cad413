/*
 * Builds the message for a design file that could be read only up to the byte offset cutAt.
 */
#include "app/ReadWarnings.h"

namespace quillmark::app {

QString cutShortWarning(const QString& path, qint64 cutAt)
{
    return QStringLiteral("The file %1 ends early (at byte %2): only part of the design could be read, "
                          "and saving will replace the file with what was read.")
        .arg(path)
        .arg(cutAt);
}

} // namespace quillmark::app
