#include "app/OutputModes.h"

#include "app/ReadWarnings.h"
#include "document/DesignFile.h"
#include "output/Export.h"
#include "output/ui/SheetPrinter.h"
#include "render/StandardEffects.h"

#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace quillmark::app {

namespace {

int fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "quillmark: " << message << Qt::endl;
    return code;
}

QString value(const std::map<QString, QString>& values, const char* name)
{
    const auto it = values.find(QString::fromLatin1(name));
    return it == values.end() ? QString() : it->second;
}

// --dpi-sheet: unset, or a number of dots per inch the renderer accepts.
bool sheetDpi(const std::map<QString, QString>& values, std::optional<double>& dpi, QString& error)
{
    const QString text = value(values, "--dpi-sheet");
    if (text.isNull())
        return true;
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (!ok || !(n >= 1.0 && n <= 4800.0)) {
        error = QStringLiteral("--dpi-sheet needs a number of dots per inch from 1 to 4800, not \"%1\"").arg(text);
        return false;
    }
    dpi = n;
    return true;
}

std::optional<QString> readInto(const QString& path, document::itemList_t& design)
{
    const document::ReadResult result = document::readDesign(path, design);
    if (!result.ok())
        return QStringLiteral("%1: %2").arg(result.error->path, result.error->message);
    if (!design.header())
        return QStringLiteral("%1: the design has no header record").arg(path);
    if (result.cutShort)
        QTextStream(stderr) << "quillmark: warning: " << cutShortWarning(path, result.cutAt) << Qt::endl;
    if (result.newerVersion())
        QTextStream(stderr) << "quillmark: warning: " << path << ": " << QString::fromLatin1(document::kNewerVersionWarning)
                            << Qt::endl;
    return std::nullopt;
}

// Print and export draw with the program's own text, pictures, shadows and 3-D surface.
render::ItemEffects* outputEffects()
{
    return &render::standardEffects();
}

} // namespace

QStringList outputValueOptions()
{
    return {"--export", "--print", "--printer", "--copies", "--cards", "--dpi-sheet"};
}

QString outputModesUsage()
{
    return QStringLiteral(
        "  quillmark --export OUT FILE.qlmk [--dpi-sheet N]\n"
        "      write the design as a picture: .jpg (also any other name), .bmp, .ico, .png or .pdf;\n"
        "      drawn at the screen's resolution, or at N dots per inch (PDF: 300 unless given)\n"
        "  quillmark --print FILE.qlmk [--printer NAME] [--copies N] [--cards SELECTION] [--dpi-sheet N]\n"
        "      print on the default printer or on NAME; NAME ending in .pdf prints to that file\n"
        "      (at 300 dots per inch unless --dpi-sheet says otherwise); SELECTION has one character\n"
        "      per card, row by row, and \"x\" leaves that card out\n");
}

int exportMode(const QString& outPath, const QStringList& positional, const std::map<QString, QString>& values)
{
    if (positional.size() != 1)
        return fail(QStringLiteral("--export needs the output file and one design: --export OUT FILE.qlmk"), 2);
    output::ExportOptions options(outputEffects());
    QString error;
    if (!sheetDpi(values, options.sheetDpi, error))
        return fail(error, 2);
    document::itemList_t design;
    if (const auto problem = readInto(positional.constFirst(), design))
        return fail(*problem);
    if (const std::optional<output::ExportError> e = output::exportDesign(design, outPath, options))
        return fail(QStringLiteral("%1: %2").arg(e->path, e->message));
    return 0;
}

int printMode(const QString& designPath, const QStringList& positional, const std::map<QString, QString>& values)
{
    if (!positional.isEmpty())
        return fail(QStringLiteral("--print takes one design; unexpected \"%1\"").arg(positional.constFirst()), 2);
    output::ui::PrintRequest request(outputEffects());
    request.printer = value(values, "--printer");
    request.selection = value(values, "--cards");
    QString error;
    if (!sheetDpi(values, request.sheetDpi, error))
        return fail(error, 2);
    if (const QString copies = value(values, "--copies"); !copies.isNull()) {
        bool ok = false;
        request.copies = copies.toInt(&ok);
        if (!ok || request.copies < 1 || request.copies > 999)
            return fail(QStringLiteral("--copies needs a number from 1 to 999, not \"%1\"").arg(copies), 2);
    }
    document::itemList_t design;
    if (const auto problem = readInto(designPath, design))
        return fail(*problem);
    request.title = QFileInfo(designPath).fileName();
    if (const auto e = output::ui::printWithoutDialog(design, request))
        return fail(e->message);
    return 0;
}

} // namespace quillmark::app
