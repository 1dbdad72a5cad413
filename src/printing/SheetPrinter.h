#pragma once

#include "document/Geometry.h"
#include "output/Export.h"
#include "output/SheetRenderer.h"
#include "output/SheetSides.h"

#include <QPageSize>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {
class SheetSeries;
}
namespace quillmark::settings {
class PrinterCalibration;
}

namespace quillmark::printing {

// The core's output types these commands take.
using output::PdfChoice;
using output::SheetProgress;
using output::SheetSeries;
using output::SidesChoice;
using output::TurnEdge;

// Why a print did not happen; `cancelled` when the user stopped it (nothing to report).
struct PrintError
{
    QString message;
    bool cancelled = false;
};

// Prints the design's sheet on a printer that is set up (name, copies, resolution, page): the
// device numbers come from the printer (resolution, printable area, physical page), the sheet
// is drawn in bands from a copy of the design on a thread of its own and sent in tiles from
// here, with `progress` called between tiles and while a band is awaited (where a window lets
// its events run). A cancelled job is aborted at the printer. `offsetMm` moves everything on
// the page, right and down: the printer's calibration. With `series` it prints a page per sheet
// of it (the labels of a merge), its cards made for that copy. `sides` says which faces of each
// sheet are printed: with both, each sheet's back follows its front as the next page (a job for
// a two-sided printer, or a PDF file).
std::optional<PrintError> printSheet(QPrinter& printer, const document::itemList_t& design, const QString& selection,
                                     render::ItemEffects* effects, const SheetProgress& progress = {},
                                     const document::ScreenMetrics& metrics = document::screenMetrics(),
                                     QPointF offsetMm = {}, SheetSeries* series = nullptr,
                                     const SidesChoice& sides = {});

// The printer prints both sides of a sheet in one job when asked (a PDF file counts as one).
bool printsBothSides(const QPrinter& printer);
// Asks the printer for two-sided printing turned over `turn`.
void setTwoSided(QPrinter& printer, TurnEdge turn);

// The test sheet of a printer's calibration (output/TestSheet.h) for the design's layout, or the
// scales alone without a design, moved by `offsetMm` as prints are.
std::optional<PrintError> printTestSheet(QPrinter& printer, const document::itemList_t* design, QPointF offsetMm,
                                         const document::ScreenMetrics& metrics = document::screenMetrics());

// What a printer's calibration is kept under: the queue's name, or, for the print dialog's
// printing to a PDF file, kPrintToFile.
QString printerKey(const QPrinter& printer);
inline const QString kPrintToFile = QStringLiteral("Print to File (PDF)");

// The printer's own size for a page within kSameSizeMm of `wanted` each way (a label printer's
// named label), or `wanted` itself: a PDF file or a printer without one.
QPageSize printerPageSize(const QPrinter& printer, const QPageSize& wanted);
inline constexpr double kSameSizeMm = 0.5;

// Asks the printer for the design's paper (the printer's own size when it has one that matches
// within kSameSizeMm).
void choosePaper(QPrinter& printer, const document::itemList_t& design,
                 const document::ScreenMetrics& metrics = document::screenMetrics());

// What printing without a window needs: the printer's name (empty for the default printer) or a
// file name ending in .pdf, the copies and the resolution (the printer's own when unset; 300 dpi
// for a PDF file).
struct PrintRequest
{
    explicit PrintRequest(render::ItemEffects* withEffects) : effects(withEffects) {}

    QString printer;
    std::int32_t copies = 1;
    QString selection;
    std::optional<double> sheetDpi;
    QString title;
    render::ItemEffects* effects;           // text, pictures, shadows, 3-D; null: flat only
    document::ScreenMetrics metrics = document::screenMetrics();
    PdfChoice pdf;                          // for a PDF file
    SheetSeries* series = nullptr;          // sheets that differ (a merge): a page per sheet
    SidesChoice sides;                      // the fronts, the backs, or both
    // The printers' calibration (borrowed): a printer's prints move by its offset, as the
    // window's do. A PDF file is no printer and is never moved.
    const settings::PrinterCalibration* calibration = nullptr;
};
std::optional<PrintError> printWithoutDialog(const document::itemList_t& design, const PrintRequest& request);

// The printers the system offers, for messages.
QStringList printerNames();

} // namespace quillmark::printing
