/*
 * Decides whether the command line may write to a path, and gives the reason when it may not.
 * refusedTarget first runs refusedInput, which compares the path by file identity with each input
 * of the run. It then looks at what is already at the path: a missing or empty file passes and
 * anything that is not a file fails. A design target needs an existing design plus the force flag,
 * and an export target must already start with the signature of the format its extension picks.
 */
#include "app/OutputTargets.h"

#include "document/DesignFile.h"
#include "output/Export.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace quillmark::app {

namespace {

bool sameFile(const QString& a, const QString& b)
{
    // The non-throwing overload: a path that does not exist sets error, so the result is false
    // instead of an exception.
    std::error_code error;
    // Hard and symbolic links to one file are that file.
    return std::filesystem::equivalent(std::filesystem::path(a.toStdString()), std::filesystem::path(b.toStdString()),
                                       error)
           && !error;
}

QString typeName(output::ExportFormat format)
{
    switch (format) {
    case output::ExportFormat::Jpeg: return QStringLiteral("a JPEG picture");
    case output::ExportFormat::Bitmap: return QStringLiteral("a BMP picture");
    case output::ExportFormat::Icon: return QStringLiteral("an icon");
    case output::ExportFormat::Png: return QStringLiteral("a PNG picture");
    case output::ExportFormat::Pdf: return QStringLiteral("a PDF");
    }
    return {};
}

// Whether the first bytes of a file are those of the format.
bool startsAs(const QByteArray& head, output::ExportFormat format)
{
    switch (format) {
    case output::ExportFormat::Jpeg: return head.startsWith("\xFF\xD8\xFF");
    case output::ExportFormat::Bitmap: return head.startsWith("BM");
    case output::ExportFormat::Icon: return head.startsWith(QByteArray("\0\0\1\0", 4));
    case output::ExportFormat::Png: return head.startsWith("\x89PNG\r\n\x1A\n");
    case output::ExportFormat::Pdf: return head.startsWith("%PDF-");
    }
    return false;
}

} // namespace

std::optional<QString> refusedInput(const QString& path, const QStringList& inputs)
{
    // Empty entries stand for inputs not given and are skipped; a path that does not exist yet
    // cannot be an input.
    for (const QString& input : inputs)
        if (!input.isEmpty() && QFileInfo::exists(path) && sameFile(path, input))
            return QStringLiteral("%1 is an input of this run; nothing was written over it").arg(path);
    return std::nullopt;
}

std::optional<QString> refusedTarget(const QString& path, TargetKind kind, const QStringList& inputs, bool force)
{
    // Checked before the empty-file rule, so even an empty input is refused.
    if (std::optional<QString> input = refusedInput(path, inputs))
        return input;
    const QFileInfo file(path);
    if (!file.exists() || (file.isFile() && file.size() == 0))
        return std::nullopt;
    if (!file.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    if (kind == TargetKind::Design) {
        if (!document::holdsDesign(path))
            return QStringLiteral("%1 exists and is not a design; nothing was written over it").arg(path);
        if (!force)
            return QStringLiteral("%1 exists; give --force to write over it").arg(path);
        return std::nullopt;
    }
    QFile f(path);
    // A file that cannot be opened is refused with Qt's message, since its content could not be
    // checked.
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, f.errorString());
    const output::ExportFormat format = output::exportFormatFor(path);
    // Sixteen bytes cover every signature startsAs compares; a file shorter than its signature
    // fails.
    if (!startsAs(f.read(16), format))
        return QStringLiteral("%1 exists and is not %2; nothing was written over it").arg(path, typeName(format));
    return std::nullopt;
}

} // namespace quillmark::app
