#pragma once

#include "document/Geometry.h"
#include "output/PdfFinish.h"
#include "output/PdfX.h"
#include "output/SheetRenderer.h"
#include "output/SheetSides.h"

#include <QImage>
#include <QSize>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document
namespace quillmark::render {
class ItemEffects;
}
namespace quillmark::settings {
struct TParams;
}

namespace quillmark::output {

class SheetSeries;

// The file formats of an exported design, chosen by the file name's extension (trimmed, any
// case): .bmp, .ico, .png and .pdf; anything else, no extension included, is JPEG.
enum class ExportFormat { Jpeg, Bitmap, Icon, Png, Pdf };
ExportFormat exportFormatFor(const QString& path);

struct ExportError
{
    enum class Kind {
        NoHeader,       // the design has no header record
        CannotDraw,     // the sheet cannot be drawn: too large, a damaged layout, no memory
        CannotWrite,    // creating, writing or replacing the file failed
        Cancelled,      // the progress callback said stop; the old file is untouched
        WouldReplaceDesign,   // the name is a design's, or the file holds one: nothing written
    };
    Kind kind;
    QString path;
    QString message;
};

// Every name that is not a picture's becomes a JPEG, so a design's name typed in its place (the
// names of an export swapped by mistake) would turn the design into a picture: a name ending in
// .qlmk, or an existing file that holds a design, is refused. Every writer below asks this first.
std::optional<ExportError> refuseDesignTarget(const QString& path);

// The resolution a PDF is drawn at unless asked otherwise: a Letter sheet is 2550 x 3300 pixels,
// drawn in bands.
inline constexpr double kDefaultPdfDpi = 300.0;
// Whole pictures (every format but PDF) are held in memory at once: at most this many pixels,
// 512 MiB as 32-bit pixels, which a 600 dpi sheet of any common paper stays well within.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 27;

// The most dots per inch a sheet is ever drawn at.
inline constexpr double kMaxSheetDpi = 4800.0;

// The highest whole resolution at which the design's sheet can be drawn in `format`, never above
// kMaxSheetDpi: a picture is held whole (kMaxSheetSide pixels a side and kMaxPicturePixels in
// all), a PDF page is drawn in bands (kMaxSheetSide a side). So it depends on the sheet's size:
// a Letter sheet goes to about 1198 dpi as a picture and 2978 as a PDF. 0 when not even 1 dpi
// fits, or for a PDF of a paper that cannot be a page.
std::int32_t maxSheetDpi(const document::itemRec_t& header, ExportFormat format,
                         const document::ScreenMetrics& metrics = document::screenMetrics());

// How a PDF holds the sheet.
enum class PdfKind {
    Vector,    // every item as what it is: text in its fonts, paths, pictures at their resolution
    Picture,   // the sheet as one picture at the print resolution, for printers that need it
};

// Pictures in a vector PDF keep their own pixels up to this many (a 24-megapixel photograph
// stays whole); a larger one is resampled down to it. The user may choose from 1 to 64
// megapixels (the most a clip is ever prepared at).
inline constexpr std::int64_t kDefaultPdfPictureLimit = 40'000'000;
inline constexpr std::int32_t kMaxPdfPictureMegapixels = 64;

struct PdfChoice
{
    PdfKind kind = PdfKind::Vector;
    std::int64_t pictureLimit = kDefaultPdfPictureLimit;   // pixels
};
// The choice the settings hold (`pdfkind`, `pdfpix`).
PdfChoice pdfChoice(const settings::TParams& params);

// The effects (text, pictures, shadows, 3-D) are named by every caller: null draws the flat
// drawing only.
struct ExportOptions
{
    explicit ExportOptions(render::ItemEffects* withEffects) : effects(withEffects) {}

    // Pictures are drawn at the screen's resolution unless set; PDF at kDefaultPdfDpi.
    std::optional<double> sheetDpi;
    render::ItemEffects* effects;
    document::ScreenMetrics metrics = document::screenMetrics();
    SheetProgress progress;                 // PDF: between bands and tiles, or items; pictures of
                                            // a series: between sheets
    PdfChoice pdf;
    // Sheets that differ (a merge), or null for the one sheet of the design: a PDF gets a page
    // per sheet, a picture format a file per sheet named by sheetFileName().
    SheetSeries* series = nullptr;
    // The fronts, the backs, or both: with both, each sheet's back follows its front, as the
    // next page of a PDF or the next file of a picture format (sheetFileName()).
    SidesChoice sides;
    PdfXOptions pdfx;                       // PDF: made for the press (PDF/X), or left RGB
};

// The exported picture's size: the sheet's physical size at the resolution (a Digital Images
// design in pixels: its own pixel size, scaled by resolution over screen resolution).
QSize exportPictureSize(const document::itemRec_t& header, std::optional<double> dpi = std::nullopt,
                        const document::ScreenMetrics& metrics = document::screenMetrics());

// The picture that export writes: the sheet with every card (or with `cards`), resampled with
// the triangle filter to exportPictureSize. A null image with `problem` set when it cannot be
// drawn.
QImage exportPicture(const document::itemList_t& design, const ExportOptions& options, QString* problem = nullptr,
                     const SheetCards* cards = nullptr);
// The same for one face of the sheet: `design` is the copy that shows the face's side.
QImage exportFacePicture(const document::itemList_t& design, const SheetFace& face, const ExportOptions& options,
                         QString* problem = nullptr, const SheetCards* cards = nullptr);

// Writes the design to `path` in the format its extension names. The file is replaced only when
// the new one was written completely. A series of sheets writes one file per sheet, each
// complete or not at all: cancelled, the sheets before stay and nothing of the next is left.
std::optional<ExportError> exportDesign(const document::itemList_t& design, const QString& path,
                                        const ExportOptions& options);

// Writes a picture already drawn (the print preview's) in the format its extension names; a PDF
// name is refused, since a PDF is drawn from the design. Replaces `path` only when the whole
// file was written.
std::optional<ExportError> savePicture(const QImage& picture, const QString& path);

// What printing to a PDF file needs besides the design.
struct PdfSheetOptions
{
    explicit PdfSheetOptions(render::ItemEffects* withEffects) : effects(withEffects) {}

    double dpi = kDefaultPdfDpi;
    std::int32_t copies = 1;                // one page per copy
    QString selection;                      // the print selection, one character per card
    QString title;                          // the document's title
    render::ItemEffects* effects;           // as for ExportOptions
    document::ScreenMetrics metrics = document::screenMetrics();
    SheetProgress progress;
    PdfChoice pdf;
    SheetSeries* series = nullptr;          // sheets that differ: a page per sheet and copy
    // Moves everything on the page, right and down: a printer's calibration when the file stands
    // for a print. Export leaves it at 0, 0.
    QPointF offsetMm;
    SidesChoice sides;                      // with both, each sheet's back is the next page
    // The pages' boxes (PdfFinish.h), for a page that is not the sheet (a print shop's); none:
    // TrimBox and BleedBox the paper.
    std::optional<PdfPageBoxes> boxes;
    PdfXOptions pdfx;                       // made for the press (PDF/X), or left RGB
};

// Prints the design to a PDF file as a printer without unprintable margins would: a page of the
// design's paper size per copy (per sheet of a series, each `copies` times), drawn from a copy of
// the design (which the series' cards are then made for). A vector PDF (VectorPdf) holds every
// item as what it is, laid out at `dpi`, with shadows and 3-D surfaces as pictures at that
// resolution; a picture PDF holds the sheet drawn at `dpi` (in bands, on a thread of their own)
// and sent in tiles. Replaces `path` only when the whole file was written.
std::optional<ExportError> printToPdf(const document::itemList_t& design, const QString& path,
                                      const PdfSheetOptions& options);

} // namespace quillmark::output
