// Print, print preview, the print-area selection before them, and export of the active design.
#include "app/PrintCommands.h"

#include "app/FileDialogs.h"
#include "app/HostWindow.h"
#include "app/PrintShopDialog.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "document/PrintMarks.h"
#include "output/PrintShop.h"
#include "output/SheetLayout.h"
#include "settings/Codes.h"
#include "settings/TParams.h"
#include "printing/OutputCommands.h"
#include "shell/HostCodes.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace quillmark::app {

using namespace quillmark::shell;

// Parented to the form, so it is deleted with it and m_form stays valid for as long as this object
// exists.
PrintCommands::PrintCommands(TForm1& form) : QObject(&form), m_form(form) {}

void PrintCommands::printActive()
{
    if (TSandbox* active = m_form.windows().active())
        printSandbox(*active);
}

// A design without a header prints nothing. When the selection panel is shown, printing waits for
// confirmPrintSelection; without hostY, or when showCode returns false, it prints at once.
void PrintCommands::printSandbox(TSandbox& window)
{
    if (!window.design().header())
        return;
    // A sheet of several cards asks which of them to print first, a card with a back which sides;
    // its OK prints.
    HostWindow* hostY = m_form.hostY();
    if (asksWhatToPrint(window) && hostY
        && hostY->showCode({code(HostPanel::PrintSelection), window.windowId(), window.title()}))
        return;
    printNow(window);
}

// A false planRun ends the print quietly; run stays null for a design without a merge, and
// reportRun is called only after a print that succeeded with a merge run.
void PrintCommands::printNow(TSandbox& window)
{
    // A merge prints its records (or, without a data file, its numbered and dated labels).
    std::unique_ptr<merge::MergeRun> run;
    if (!m_form.merging().planRun(window, window.printSelection(), run))
        return;
    const bool printed =
        printing::printDesign(&m_form, window.design(), window.title(), window.printSelection(),
                                m_form.params().calibration, output::pdfChoice(m_form.params()), run.get(),
                                window.printSides());
    if (printed && run)
        m_form.merging().reportRun(*run);
}

void PrintCommands::previewActive(bool exportWhenShown)
{
    TSandbox* active = m_form.windows().active();
    if (!active || !active->design().header())
        return;
    // The smooth export takes the stored selection as it is, without asking.
    HostWindow* hostY = m_form.hostY();
    // Export uses the stored selection, so the selection panel is asked for only by a plain
    // preview.
    if (!exportWhenShown && asksWhatToPrint(*active) && hostY
        && hostY->showCode({code(HostPanel::PreviewSelection), active->windowId(), active->title()}))
        return;
    showPreview(*active, exportWhenShown);
}

// Without hostX the preview is simply not shown.
void PrintCommands::showPreview(TSandbox& window, bool exportWhenShown)
{
    if (HostWindow* hostX = m_form.hostX())
        hostX->showCode({code(HostPanel::Preview), window.windowId(), window.title(), exportWhenShown});
}

// An unknown window id gives an empty selection rather than failing.
QString PrintCommands::printSelection(std::int32_t windowId)
{
    const TSandbox* window = m_form.windows().byId(windowId);
    return window ? window->printSelection() : QString();
}

// An unknown window id gives a default-constructed SidesChoice.
output::SidesChoice PrintCommands::printSides(std::int32_t windowId)
{
    const TSandbox* window = m_form.windows().byId(windowId);
    return window ? window->printSides() : output::SidesChoice{};
}

bool PrintCommands::asksWhatToPrint(const TSandbox& window)
{
    return output::isMultiCardLayout(window.design().header()) || output::hasBack(window.design());
}

// The answer applies only if the window that asked is still the active one; otherwise it is
// dropped. Selection, sides and marks are stored before the preview or the print uses them.
void PrintCommands::confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview,
                                          const document::PrintMarks& marks, const output::SidesChoice& sides)
{
    TSandbox* window = m_form.windows().active();
    if (!window || window->windowId() != windowId)
        return;
    window->setPrintSelection(selection);
    window->setPrintSides(sides);
    window->setPrintMarks(marks);
    if (preview) {
        showPreview(*window, false);
        return;
    }
    // The print starts once the selection window has closed; a window closed meanwhile takes
    // its timer with it.
    QTimer::singleShot(100, window, [this, window] { printNow(*window); });
}

// An unknown window id does nothing; the timer uses the window as its context, so it is dropped if
// the window goes first.
void PrintCommands::printWindow(std::int32_t windowId)
{
    // After the caller (a host button) has returned, so that its host can hide first.
    if (TSandbox* window = m_form.windows().byId(windowId))
        QTimer::singleShot(0, window, [this, window] { printSandbox(*window); });
}

// run is reset first, so every false return leaves it null; the merge run is moved in as a
// SheetSeries, which it converts to.
bool PrintCommands::printRun(std::int32_t windowId, std::unique_ptr<output::SheetSeries>& run)
{
    run.reset();
    TSandbox* window = m_form.windows().byId(windowId);
    if (!window || !window->design().header())
        return false;
    std::unique_ptr<merge::MergeRun> merged;
    if (!m_form.merging().planRun(*window, window->printSelection(), merged))
        return false;
    run = std::move(merged);
    return true;
}

// With an unknown window id the calibration gets a null design.
void PrintCommands::calibrate(std::int32_t windowId)
{
    const TSandbox* window = m_form.windows().byId(windowId);
    printing::calibratePrinters(&m_form, window ? &window->design() : nullptr, m_form.params());
}

// An empty selection is passed to planRun, and reportRun follows only an export that succeeded
// with a merge run.
void PrintCommands::exportActive()
{
    TSandbox* active = m_form.windows().active();
    if (!active || !active->design().header())
        return;
    std::unique_ptr<merge::MergeRun> run;
    if (!m_form.merging().planRun(*active, QString(), run))
        return;
    if (printing::exportDesign(&m_form, active->design(), m_form.params(), run.get(), active->printSides()) && run)
        m_form.merging().reportRun(*run);
}

// The steps run in order: the dialog, building the page and its boxes, the file name, refusing a
// design file as target, confirming a replacement, then planning the merge and exporting.
// Cancelling or failing at any step ends the export.
void PrintCommands::exportForPrintShop()
{
    TSandbox* active = m_form.windows().active();
    if (!active || !active->design().header())
        return;
    const document::itemList_t& design = active->design();
    settings::TParams& params = m_form.params();
    const bool inches = params.defaults.units == settings::units::kInches;
    const std::optional<document::PrintMarks> marks = document::designPrintMarks(design);
    // The design's own bleed is used when it is positive; otherwise 25.4 / 8 = 3.175 mm (an eighth
    // of an inch) for inch users, and 3 mm for everyone else.
    const double bleedMm = marks && marks->bleedMm > 0 ? marks->bleedMm : inches ? 25.4 / 8 : 3.0;
    PrintShopDialog dialog(bleedMm, inches, marks && marks->cropMarks, output::hasBack(design), &m_form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    document::itemList_t page;
    output::PdfPageBoxes boxes;
    // A non-empty problem is shown with its first letter capitalised and a full stop added, and
    // the export stops before any file is asked for.
    if (QString problem = output::printShopDesign(design, dialog.bleedMm(), dialog.cropMarks(), page, boxes);
        !problem.isEmpty()) {
        problem[0] = problem[0].toUpper();
        QMessageBox::warning(&m_form, QStringLiteral("Export"), problem + QLatin1Char('.'));
        return;
    }
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Export for a Print Shop");
    request.folder = params.expdir;
    // The suggested name is the window title without its extension.
    request.fileName = QFileInfo(active->windowTitle()).completeBaseName();
    request.defaultSuffix = QStringLiteral("pdf");
    request.filters = {QStringLiteral("PDF Documents (*.pdf)")};
    const std::optional<QString> chosen = runFileDialog(&m_form, request);
    if (!chosen)
        return;
    if (const std::optional<output::ExportError> refused = output::refuseDesignTarget(*chosen)) {
        QMessageBox::warning(&m_form, QStringLiteral("Export"), refused->message + QLatin1Char('.'));
        return;
    }
    // The default answer is No, so pressing Enter keeps the existing file.
    if (QFileInfo::exists(*chosen)
        && QMessageBox::question(&m_form, QStringLiteral("Export"), QStringLiteral("Replace the existing file?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // The folder is remembered as soon as a name is accepted, even if planning or export fails
    // afterwards.
    params.expdir = QFileInfo(*chosen).absolutePath();
    std::unique_ptr<merge::MergeRun> run;
    // The built print-shop page is handed to planRun, so the merge runs over that page.
    if (!m_form.merging().planRun(*active, QString(), run, &page))
        return;
    // A default PdfXOptions unless the dialog asked for the press; the profile then comes from the
    // settings.
    output::PdfXOptions pdfx;
    if (dialog.forPress()) {
        pdfx.version = output::PdfXVersion::X4;
        pdfx.profilePath = params.pressprofile;
    }
    if (printing::exportPrintShopPdf(&m_form, page, boxes, *chosen, QFileInfo(*chosen).fileName(),
                                       output::pdfChoice(params), run.get(), dialog.sides(), pdfx)
        && run)
        m_form.merging().reportRun(*run);
}

} // namespace quillmark::app
