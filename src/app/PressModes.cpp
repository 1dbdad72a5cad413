/*
 * Command-line helpers for press output: pdfXChoice checks --pdfx and --profile against the output
 * name and resolves the profile before any drawing; preflightMode prints a PDF's preflight
 * findings and turns the result into an exit status; pressModesUsage builds their usage lines from
 * the output library's thresholds.
 */
#include "app/PressModes.h"

#include "output/Export.h"
#include "output/Preflight.h"
#include "output/PressProfile.h"

#include <QTextStream>

namespace quillmark::app {

// No --pdfx and no --profile returns true with options untouched; --profile alone, a --pdfx value
// other than "4" or a non-PDF output name each fail with error set.
bool pdfXChoice(const std::map<QString, QString>& values, const QString& outPath, output::PdfXOptions& options,
                QString& error)
{
    const auto pdfx = values.find(QStringLiteral("--pdfx"));
    const auto profile = values.find(QStringLiteral("--profile"));
    if (pdfx == values.end()) {
        if (profile != values.end()) {
            error = QStringLiteral("--profile goes with --pdfx 4: a profile is for a PDF made for the press");
            return false;
        }
        return true;
    }
    // An exact string match, so a value such as "4.0" or " 4" is refused.
    if (pdfx->second != QLatin1String("4")) {
        error = QStringLiteral("--pdfx takes 4 (PDF/X-4), not \"%1\"").arg(pdfx->second);
        return false;
    }
    if (output::exportFormatFor(outPath) != output::ExportFormat::Pdf) {
        error = QStringLiteral("--pdfx makes a PDF; %1 is not a .pdf name").arg(outPath);
        return false;
    }
    options.version = output::PdfXVersion::X4;
    // Without --profile the path stays empty, which the usage text describes as taking the first
    // CMYK profile of the system's colour folders.
    options.profilePath = profile == values.end() ? QString() : profile->second;
    // Found out before the design is drawn: a profile that will not do, or none at all.
    return output::pressProfile(options.profilePath, &error).has_value();
}

// Every finding line is prefixed with the file's path, followed by a final verdict line: exit 0 on
// a pass, 1 otherwise.
int preflightMode(const QString& path)
{
    const output::PreflightReport report = output::preflightPdf(path);
    QTextStream out(stdout);
    for (const QString& line : report.lines())
        out << path << ": " << line << Qt::endl;
    if (report.passed()) {
        out << path << ": passes" << Qt::endl;
        return 0;
    }
    out << path << ": does not pass" << Qt::endl;
    return 1;
}

// The four placeholders are filled in order: colour folders, minimum pixels per inch, minimum text
// size and minimum line width.
QString pressModesUsage()
{
    return QStringLiteral(
        "  --pdfx 4 [--profile FILE.icc] (with --export OUT.pdf) makes the PDF for the press, as\n"
        "      PDF/X-4: every colour and picture in the CMYK of the profile, which is embedded as the\n"
        "      printing condition; without --profile, the first CMYK profile of the system's colour\n"
        "      folders (%1)\n"
        "  quillmark --preflight FILE.pdf\n"
        "      check a PDF as a print shop would: PDF/X version and printing condition, TrimBox\n"
        "      inside BleedBox inside MediaBox on every page, fonts embedded, no RGB colour; warns\n"
        "      of pictures below %2 pixels per inch as printed, text below %3 pt and lines below\n"
        "      %4 mm. Exit status 0 when it passes, 1 when not\n")
        .arg(output::colourProfileFolders().join(QLatin1String(", ")))
        .arg(output::kPreflightMinPpi)
        .arg(output::kPreflightMinTextPt)
        .arg(output::kPreflightMinLineMm);
}

} // namespace quillmark::app
