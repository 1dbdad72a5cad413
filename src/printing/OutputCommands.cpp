/*
 * Runs the Print and Export commands of a document window on top of the output library. Each
 * command asks the user what it needs (a print or save dialog, or whether to go on without
 * pictures that cannot be drawn), hands the design and its options to printSheet, printToPdf,
 * output::exportDesign or savePicture, and turns a returned error into a message box, staying
 * quiet on cancellation. Progress wraps a QProgressDialog whose callback is passed to the output
 * calls; it repaints the window and reports the Cancel click. The export type and folder are
 * remembered in TParams as expndx, a 1-based index into kExportTypes, and expdir.
 */
#include "printing/OutputCommands.h"

#include "output/Preflight.h"

#include "document/itemList.h"
#include "output/Export.h"
#include "output/SheetSeries.h"
#include "printing/CalibrationDialog.h"
#include "printing/SheetPrinter.h"
#include "render/StandardEffects.h"
#include "render/clip/ClipPicture.h"
#include "settings/PrinterCalibration.h"
#include "settings/TParams.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark::printing {

using namespace output;

namespace {

// The types of the Export dialog in the order of `expndx` (1..4), each with the extension a
// name typed without one gets.
struct ExportType
{
    const char* filter;
    const char* extension;
};
// The position in this array is the value saved in expndx, so reordering the entries changes what
// saved settings mean, and kPdfType must stay the position of the PDF entry.
constexpr ExportType kExportTypes[] = {
    {"JPEG Image Files (*.jpg *.jpeg)", "jpg"},
    {"Bitmaps (*.bmp)", "bmp"},
    {"PNG Images (*.png)", "png"},
    {"PDF Documents (*.pdf)", "pdf"},
};
// A 1-based position, like expndx, not an array index.
constexpr int kPdfType = 4;

// Print and export draw with the program's own text, pictures, shadows and 3-D surface.
render::ItemEffects* outputEffects()
{
    return &render::standardEffects();
}

// Clips whose pictures cannot be drawn are left out of what is printed or exported: the user
// hears which before anything starts, and may stop there.
bool goOnWithoutRefusedPictures(QWidget* parent, const document::itemList_t& design, const QString& title)
{
    // An empty list goes on without asking anything.
    const QStringList refused = render::clip::refusedPictures(design);
    if (refused.isEmpty())
        return true;
    // Yes is the default button, so pressing Enter goes on without those pictures.
    return QMessageBox::warning(parent, title,
                                QObject::tr("%1\n\nGo on and leave them out?").arg(refused.join(QLatin1Char('\n'))),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

// A progress dialog that appears only when the work takes longer than a moment, and lets the
// window repaint and take the Cancel click between tiles.
class Progress
{
public:
    // The range starts at 0..1 until the first callback gives the real total. The dialog shows
    // only if the work still runs after 400 ms. With autoClose and autoReset off, reaching the
    // maximum neither hides nor resets the dialog while it is still in use.
    Progress(QWidget* parent, const QString& label)
        : m_dialog(std::make_unique<QProgressDialog>(label, QObject::tr("Cancel"), 0, 1, parent))
    {
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(400);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setValue(0);
    }

    // The lambda captures this, so it must not be called once the Progress is gone; each caller
    // keeps the Progress alive around one output call. It returns true as long as Cancel has not
    // been clicked.
    SheetProgress callback()
    {
        return [this](std::int32_t done, std::int32_t total) {
            // The maximum is at least 1 so that a total of 0 does not give a 0..0 range. done is
            // clamped to total, so done 5 of total 4 shows as 4 of 4.
            m_dialog->setMaximum(std::max(total, 1));
            m_dialog->setValue(std::min(done, total));
            // Without processing events here, the window would not repaint and the Cancel click
            // would not be seen until the work ended.
            QCoreApplication::processEvents();
            return !m_dialog->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// Printing to a PDF file from the print dialog writes the file that --print NAME.pdf writes:
// every item as what it is, a page of the design's paper per copy, replaced only when complete.
bool printPdfFile(QWidget* parent, const document::itemList_t& design, const QString& title, const QString& selection,
                  const QPrinter& printer, const PdfChoice& pdf, QPointF offsetMm, SheetSeries* series,
                  const SidesChoice& sides)
{
    PdfSheetOptions options(outputEffects());
    options.sides = sides;
    options.offsetMm = offsetMm;
    options.series = series;
    // The print dialog's copy count goes to printToPdf, which writes a page of the design's paper
    // per copy.
    options.copies = printer.copyCount();
    options.selection = selection;
    options.title = title;
    options.pdf = pdf;
    std::optional<ExportError> error;
    {
        Progress progress(parent, QObject::tr("Printing %1...").arg(title));
        options.progress = progress.callback();
        error = printToPdf(design, printer.outputFileName(), options);
    }
    // A cancelled run still returns false, but shows no message.
    if (error && error->kind != ExportError::Kind::Cancelled)
        QMessageBox::critical(parent, QObject::tr("Print"), QObject::tr("The design was not printed: %1.").arg(error->message));
    return !error;
}

} // namespace

QString turnTheStackQuestion(TurnEdge turn)
{
    return QObject::tr("The fronts are printed. Turn the printed sheets over their %1 edge and put them back into "
                       "the printer as they came out, then click OK to print the backs.")
        .arg(turn == TurnEdge::Long ? QObject::tr("long") : QObject::tr("short"));
}

bool printDesign(QWidget* parent, const document::itemList_t& design, const QString& title, const QString& selection,
                 const settings::PrinterCalibration& calibration, const PdfChoice& pdf, SheetSeries* series,
                 const SidesChoice& sides)
{
    // A design without a header prints nothing. Refused pictures are named before the print dialog
    // opens, so the user can stop early.
    if (!design.header() || !goOnWithoutRefusedPictures(parent, design, QObject::tr("Print")))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    choosePaper(printer, design);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("Print"));
    // A copy count below 1 is treated like Cancel.
    if (dialog.exec() != QDialog::Accepted || printer.copyCount() < 1)
        return false;
    // Numbered labels without a data file number on through the copies.
    if (series && series->takeCopies(printer.copyCount()))
        printer.setCopyCount(1);
    printer.setDocName(title);
    // Looked up after the dialog, by the printer the user chose there, not by the one the dialog
    // opened with.
    const settings::PrinterOffset offset = calibration.offsetFor(printerKey(printer));
    // Only a PDF file with the vector kind goes through printPdfFile. Any other PDF choice is
    // drawn by printSheet through the QPrinter like a printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && pdf.kind == PdfKind::Vector)
        return printPdfFile(parent, design, title, selection, printer, pdf, QPointF(offset.xMm, offset.yMm), series,
                            sides);

    // Both sides on a printer that prints one: the fronts, the stack turned, the backs.
    std::vector<SidesChoice> jobs{sides};
    // A two-sided printer gets one job with duplex turned on by the chosen edge; any other printer
    // gets two one-sided jobs, fronts then backs.
    if (sides.sides == PrintedSides::Both) {
        if (printsBothSides(printer))
            setTwoSided(printer, sides.turn);
        else
            jobs = {SidesChoice{PrintedSides::Front, sides.turn}, SidesChoice{PrintedSides::Back, sides.turn}};
    }
    std::optional<PrintError> error;
    // There are one or two jobs, and the loop stops at the first error.
    for (std::size_t job = 0; job < jobs.size() && !error; ++job) {
        // Before the backs the user is asked to turn the stack. Cancel returns false at once, with
        // no error message.
        if (job > 0
            && QMessageBox::question(parent, QObject::tr("Print"), turnTheStackQuestion(sides.turn),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
            return false;
        // Each job gets a new progress dialog, destroyed at the end of its pass through the loop.
        Progress progress(parent, QObject::tr("Printing %1...").arg(title));
        error = printSheet(printer, design, selection, outputEffects(), progress.callback(), document::screenMetrics(),
                           QPointF(offset.xMm, offset.yMm), series, jobs[job]);
    }
    if (error && !error->cancelled)
        QMessageBox::critical(parent, QObject::tr("Print"), QObject::tr("The design was not printed: %1.").arg(error->message));
    return !error;
}

bool exportDesignTo(QWidget* parent, const document::itemList_t& design, const QString& path, const PdfChoice& pdf,
                    SheetSeries* series, const SidesChoice& sides)
{
    // This function does not ask about refused pictures: exportDesign and exportPreview ask before
    // calling it.
    ExportOptions options(outputEffects());
    options.sides = sides;
    options.pdf = pdf;
    options.series = series;
    std::optional<ExportError> error;
    {
        Progress progress(parent, QObject::tr("Exporting %1...").arg(QFileInfo(path).fileName()));
        options.progress = progress.callback();
        // The busy cursor is set inside the block and restored before the progress dialog goes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        error = output::exportDesign(design, path, options);
        QApplication::restoreOverrideCursor();
    }
    if (error && error->kind != ExportError::Kind::Cancelled)
        QMessageBox::critical(parent, QObject::tr("Export"),
                              QObject::tr("%1 was not written: %2.").arg(QDir::toNativeSeparators(error->path), error->message));
    // A PDF holds all sheets in one file, so the numbered-file report is only for picture formats.
    if (!error && series && exportFormatFor(path) != ExportFormat::Pdf) {
        // The sheets are files of their own, numbered: the user hears which, and the pictures of
        // an earlier, longer run do not stay beside them as if they belonged.
        const std::int64_t count = series->sheetCount() * (sides.sides == PrintedSides::Both ? 2 : 1);
        // Removed before the report is shown, so the message can name the files that were removed.
        const QStringList stale = removeStaleSheetFiles(path, count);
        const QString first = QFileInfo(sheetFileName(path, 0, count)).fileName();
        const QString last = QFileInfo(sheetFileName(path, count - 1, count)).fileName();
        // A single sheet gets its own wording instead of a range from a file to the same file.
        QString text = count == 1 ? QObject::tr("The sheet was written as %1.").arg(first)
                                  : QObject::tr("The %1 sheets were written as %2 to %3.").arg(count).arg(first, last);
        if (!stale.isEmpty())
            text += QLatin1Char(' ') + QObject::tr("%1, left by an earlier export, went.").arg(stale.join(QLatin1String(", ")));
        QMessageBox::information(parent, QObject::tr("Export"), text);
    }
    return !error;
}

bool exportPrintShopPdf(QWidget* parent, const document::itemList_t& page, const PdfPageBoxes& boxes,
                        const QString& path, const QString& title, const PdfChoice& pdf, SheetSeries* series,
                        const SidesChoice& sides, const PdfXOptions& pdfx)
{
    // Unlike exportDesign, there is no header check here, only the check for refused pictures.
    if (!goOnWithoutRefusedPictures(parent, page, QObject::tr("Export")))
        return false;
    PdfSheetOptions options(outputEffects());
    options.pdf = pdf;
    options.series = series;
    options.sides = sides;
    options.boxes = boxes;
    options.title = title;
    options.pdfx = pdfx;
    std::optional<ExportError> error;
    {
        Progress progress(parent, QObject::tr("Exporting %1...").arg(QFileInfo(path).fileName()));
        options.progress = progress.callback();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        error = printToPdf(page, path, options);
        QApplication::restoreOverrideCursor();
    }
    if (error && error->kind != ExportError::Kind::Cancelled)
        QMessageBox::critical(parent, QObject::tr("Export"),
                              QObject::tr("%1 was not written: %2.").arg(QDir::toNativeSeparators(error->path), error->message));
    // Only a PDF/X file is preflighted. No findings gives the plain pass message.
    if (!error && pdfx.version != PdfXVersion::None) {
        // The press checks the file before it prints: the user hears first what it will find.
        const PreflightReport report = preflightPdf(path);
        const QString findings = report.lines().join(QLatin1Char('\n'));
        if (report.passed())
            QMessageBox::information(parent, QObject::tr("Export"),
                                     findings.isEmpty() ? QObject::tr("The file passes the press's checks.")
                                                        : QObject::tr("The file passes the press's checks, with "
                                                                      "warnings:\n\n%1").arg(findings));
        else
            QMessageBox::warning(parent, QObject::tr("Export"),
                                 QObject::tr("The file does not pass the press's checks:\n\n%1").arg(findings));
    }
    return !error;
}

std::optional<QString> askExportPath(QWidget* parent, settings::TParams& params, bool pdfOffered)
{
    QFileDialog dialog(parent, QObject::tr("Export"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // Types run 1..4. The PDF filter is left out unless pdfOffered.
    for (int type = 1; type <= int(std::size(kExportTypes)); ++type)
        if (type != kPdfType || pdfOffered)
            filters << QString::fromLatin1(kExportTypes[type - 1].filter);
    // Maps a filter's text back to its 1-based type. An unknown text falls back to 1, JPEG.
    const auto typeOf = [&filters](const QString& filter) {
        for (int type = 1; type <= int(std::size(kExportTypes)); ++type)
            if (filter == QLatin1String(kExportTypes[type - 1].filter))
                return type;
        return 1;
    };
    // A name typed without an extension gets the chosen type's, so that it is written as that type.
    const auto followType = [&dialog, &typeOf](const QString& filter) {
        dialog.setDefaultSuffix(QString::fromLatin1(kExportTypes[typeOf(filter) - 1].extension));
    };
    dialog.setNameFilters(filters);
    // The replace question is asked below, after refuseDesignTarget; the dialog's own question is
    // turned off so it is not asked twice, or asked about a target that would be refused anyway.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The saved type is used only when it is in 1..4 and is not PDF while PDF is not offered. For
    // example, expndx 4 with pdfOffered false starts on JPEG.
    const bool remembered = params.expndx >= 1 && params.expndx <= int(std::size(kExportTypes))
                            && (params.expndx != kPdfType || pdfOffered);
    const QString startFilter = QString::fromLatin1(kExportTypes[(remembered ? params.expndx : 1) - 1].filter);
    dialog.selectNameFilter(startFilter);
    followType(startFilter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followType);
    // A remembered folder that no longer exists is ignored and the dialog's own starting folder is
    // used.
    if (!params.expdir.isEmpty() && QFileInfo(params.expdir).isDir())
        dialog.setDirectory(params.expdir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The type comes from the filter selected at the end, so a name that already has an extension
    // keeps it even when it names another type.
    const int chosen = typeOf(dialog.selectedNameFilter());
    QString path = dialog.selectedFiles().constFirst();
    // A dialog of the desktop may hand the name over as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromLatin1(kExportTypes[chosen - 1].extension);
    // Folder and type are saved before the refusal and the replace question, so they are kept even
    // when nothing is written.
    params.expdir = QFileInfo(path).absolutePath();
    params.expndx = chosen;
    // Refused before the question whether to replace it, since Yes could not save it either.
    if (const std::optional<ExportError> refused = refuseDesignTarget(path)) {
        QMessageBox::warning(parent, QObject::tr("Export"), refused->message + QLatin1Char('.'));
        return std::nullopt;
    }
    // No is the default button, so pressing Enter keeps the existing file.
    if (QFileInfo::exists(path) &&
        QMessageBox::question(parent, QObject::tr("Export"), QObject::tr("Replace the existing file?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return std::nullopt;
    return path;
}

bool exportDesign(QWidget* parent, const document::itemList_t& design, settings::TParams& params,
                  SheetSeries* series, const SidesChoice& sides)
{
    if (!design.header() || !goOnWithoutRefusedPictures(parent, design, QObject::tr("Export")))
        return false;
    const std::optional<QString> path = askExportPath(parent, params, true);
    // pdfChoice(params) gives the PDF options from the settings.
    return path && exportDesignTo(parent, design, *path, pdfChoice(params), series, sides);
}

bool exportPreview(QWidget* parent, const QImage& picture, const document::itemList_t& design, settings::TParams& params,
                   SheetSeries* series, const SidesChoice& sides)
{
    // A null picture or a design without a header writes nothing and opens no dialog.
    if (picture.isNull() || !design.header())
        return false;
    const std::optional<QString> path = askExportPath(parent, params, true);
    if (!path)
        return false;
    // A PDF holds the items themselves, not the preview's screen picture: it is drawn from the
    // design as Export draws it.
    if (exportFormatFor(*path) == ExportFormat::Pdf)
        return goOnWithoutRefusedPictures(parent, design, QObject::tr("Export"))
            && exportDesignTo(parent, design, *path, pdfChoice(params), series, sides);
    // A picture type saves the preview's picture as it is: series and sides are not used on this
    // path.
    if (const std::optional<ExportError> error = savePicture(picture, *path)) {
        QMessageBox::critical(parent, QObject::tr("Export"),
                              QObject::tr("%1 was not written: %2.").arg(QDir::toNativeSeparators(error->path), error->message));
        return false;
    }
    return true;
}

bool calibratePrinters(QWidget* parent, const document::itemList_t* design, settings::TParams& params)
{
    // The dialog edits a copy, so Cancel leaves params.calibration as it was.
    CalibrationDialog dialog(params.calibration, design, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // OK replaces all offsets at once with the dialog's copy, including offsets of printers no
    // longer set up.
    params.calibration = dialog.calibration();
    return true;
}

} // namespace quillmark::printing
