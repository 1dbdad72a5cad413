#pragma once

#include "output/Export.h"
#include "output/SheetSides.h"

#include <QString>

#include <optional>

class QImage;
class QWidget;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::settings {
class PrinterCalibration;
struct TParams;
}

namespace quillmark::printing {

// The core's output types these commands take.
using output::PdfChoice;
using output::PdfPageBoxes;
using output::PdfXOptions;
using output::SheetSeries;
using output::SidesChoice;
using output::TurnEdge;

// The Print command of a document window, once the print selection is known (a multi-card
// design asks for it first: see output::isMultiCardLayout). Shows the print dialog, of which
// the copy count is used, asks the printer for the design's paper, then prints with a progress
// dialog that can be cancelled between tiles; the window stays responsive meanwhile. The chosen
// printer's offset in `calibration` moves the print (printing to a PDF file from the dialog
// included: it stands for the printer the file is for). Errors are shown in a message box. True
// when the sheet went to the printer. A PDF file chosen in the print dialog is written as `pdf`
// says: every item as what it is (as PDF export writes it, on a page of the design's paper at
// 300 dpi), or the sheet as one picture at the printer's resolution. With `series` (a merge) a
// page goes out per sheet of it. `sides` prints the fronts, the backs or both: both go to a
// two-sided printer (or a PDF file) as one job, each sheet's back after its front; any other
// printer prints the fronts, asks the user to turn the stack over, then prints the backs.
bool printDesign(QWidget* parent, const document::itemList_t& design, const QString& title, const QString& selection,
                 const settings::PrinterCalibration& calibration, const PdfChoice& pdf = {},
                 SheetSeries* series = nullptr, const SidesChoice& sides = {});

// What the user is asked between the fronts and the backs on a printer that prints one side.
QString turnTheStackQuestion(TurnEdge turn);

// "Printer Calibration": the offset of each printer, typed after printing a test sheet (of the
// design's layout when there is a design). OK keeps the offsets in `params`.
bool calibratePrinters(QWidget* parent, const document::itemList_t* design, settings::TParams& params);

// Export "Exact": the "Export" save dialog (starting in the `expdir` folder with the type of
// `expndx`, both remembered in `params`), "Replace the existing file?" for an existing file, then
// the picture or PDF of every card with progress for the slow formats; a PDF as the settings'
// PDF options say. True when written.
bool exportDesign(QWidget* parent, const document::itemList_t& design, settings::TParams& params,
                  SheetSeries* series = nullptr, const SidesChoice& sides = {});

// The "Export" save dialog alone, with the settings and the replace question as above: the path
// to write, or nothing when the user cancelled or declined. The types offered are JPEG, bitmap,
// PNG and, with `pdfOffered`, PDF; a name typed without an extension gets the chosen type's. A
// design's name, or a file that holds a design, is refused with a message
// (output::refuseDesignTarget).
std::optional<QString> askExportPath(QWidget* parent, settings::TParams& params, bool pdfOffered);

// The print preview's Export: the same dialog with the same types. A picture type saves the
// picture shown; PDF writes the design (with `series` and `sides`) as exportDesign does, since a
// PDF holds the items, not a screen picture. Errors are shown in a message box. True when written.
bool exportPreview(QWidget* parent, const QImage& picture, const document::itemList_t& design, settings::TParams& params,
                   SheetSeries* series = nullptr, const SidesChoice& sides = {});

// A print shop's PDF of `page` (output::printShopDesign, whose `boxes` it takes) to `path`, with
// progress and error messages; pictures that cannot be drawn are named first. True when written.
// A PDF/X file (`pdfx`) is then preflighted (Preflight.h) and the findings shown.
bool exportPrintShopPdf(QWidget* parent, const document::itemList_t& page, const PdfPageBoxes& boxes,
                        const QString& path, const QString& title, const PdfChoice& pdf, SheetSeries* series,
                        const SidesChoice& sides, const PdfXOptions& pdfx);

// Export to a known path with progress and error messages, for callers with a name already.
bool exportDesignTo(QWidget* parent, const document::itemList_t& design, const QString& path,
                    const PdfChoice& pdf = {}, SheetSeries* series = nullptr, const SidesChoice& sides = {});

} // namespace quillmark::printing
