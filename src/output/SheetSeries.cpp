#include "output/SheetSeries.h"

#include <QFileInfo>

#include <algorithm>

namespace quillmark::output {

QString sheetFileName(const QString& path, std::int64_t index, std::int64_t count)
{
    const QFileInfo file(path);
    const int digits = std::max(3, int(QString::number(std::max<std::int64_t>(count, 1)).size()));
    const QString number = QString::number(index + 1).rightJustified(digits, QLatin1Char('0'));
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    const QString name = suffix.isEmpty() ? QStringLiteral("%1-%2").arg(base, number)
                                          : QStringLiteral("%1-%2.%3").arg(base, number, suffix);
    const QString folder = file.path();
    return folder == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : folder + QLatin1Char('/') + name;
}

} // namespace quillmark::output
