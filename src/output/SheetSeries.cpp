/*
 * Names the numbered picture files of a sheet series and removes those left by a longer earlier
 * run. sheetFileName pads the sheet number to at least three digits, and keeps a folder only when
 * the path gave one. removeStaleSheetFiles matches the same base-number-suffix pattern and keeps
 * the names this run wrote. It deletes any other match only when the file's opening bytes show the
 * picture format of the path; a PDF path removes nothing.
 */
#include "output/SheetSeries.h"

#include "output/Export.h"
#include "render/picture/PictureDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace quillmark::output {

QString sheetFileName(const QString& path, std::int64_t index, std::int64_t count)
{
    const QFileInfo file(path);
    // Count 1500 gives four digits; a count of 0 counts as 1, so three.
    const int digits = std::max(3, int(QString::number(std::max<std::int64_t>(count, 1)).size()));
    const QString number = QString::number(index + 1).rightJustified(digits, QLatin1Char('0'));
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    const QString name = suffix.isEmpty() ? QStringLiteral("%1-%2").arg(base, number)
                                          : QStringLiteral("%1-%2.%3").arg(base, number, suffix);
    const QString folder = file.path();
    // "labels.png" has folder "." and stays bare, while "./labels.png" keeps its "./" prefix.
    return folder == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : folder + QLatin1Char('/') + name;
}

QStringList removeStaleSheetFiles(const QString& path, std::int64_t count)
{
    using render::picture::PictureFormat;
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    const QRegularExpression numbered(QStringLiteral("^%1-(\\d{3,})%2$")
                                          .arg(QRegularExpression::escape(base),
                                               suffix.isEmpty() ? QString()
                                                                : QRegularExpression::escape(QLatin1Char('.') + suffix)));
    PictureFormat format = PictureFormat::Jpeg;
    switch (exportFormatFor(path)) {
    case ExportFormat::Bitmap: format = PictureFormat::Bmp; break;
    case ExportFormat::Icon: format = PictureFormat::Icon; break;
    case ExportFormat::Png: format = PictureFormat::Png; break;
    case ExportFormat::Pdf: return {};
    case ExportFormat::Jpeg: break;
    }
    QStringList removed;
    const QDir folder = file.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const qlonglong number = m.captured(1).toLongLong(&ok);
        // A number in range can still be stale when its padding differs: with count 12,
        // "labels-0005.png" is not the "labels-005.png" written, so it goes on to the format
        // check.
        if (ok && number >= 1 && number <= count && QFileInfo(sheetFileName(path, number - 1, count)).fileName() == name)
            continue;
        QFile stale(folder.filePath(name));
        // A file that cannot be opened, or holds another format, is left alone.
        if (!stale.open(QIODevice::ReadOnly) || render::picture::detectPictureFormat(stale.read(64)) != format)
            continue;
        stale.close();
        if (stale.remove())
            removed << name;
    }
    return removed;
}

} // namespace quillmark::output
