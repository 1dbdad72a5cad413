/*
 * Turns a design into picture files (JPEG, BMP, ICO, PNG) or a PDF, choosing the format from the
 * target's suffix. exportDesign hands PDFs to printToPdf; a merge series, printed backs or a
 * design shown from its back go through exportSheets, which writes one file per face of each
 * sheet; anything else is one sheet drawn by exportPicture. Pictures are drawn by SheetRenderer at
 * the sheet device's resolution, resampled to the export size and written by savePicture through
 * QSaveFile, so an existing file changes only when the new one is whole. printToPdf paints pages
 * with QPdfWriter into a temporary file, which finishPdf then turns into the target. A progress
 * callback returning false cancels, and no partial output is written.
 */
#include "output/Export.h"

#include "document/DesignFile.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "output/PdfFinish.h"
#include "output/PictureFiles.h"
#include "output/RollPages.h"
#include "output/SheetSeries.h"
#include "output/VectorPdf.h"
#include "render/Resample.h"
#include "render/VectorPictures.h"
#include "render/picture/SvgPicture.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quillmark::output {

using document::roundToInt;

namespace {

ExportError error(ExportError::Kind kind, const QString& path, const QString& message)
{
    return ExportError{kind, path, message};
}

QString tooLarge(QSize size)
{
    return QStringLiteral("the picture would be %1 x %2 pixels, more than can be exported at once; "
                          "choose a lower resolution")
        .arg(size.width())
        .arg(size.height());
}

// Both sides must be between 1 and kMaxSheetSide, and the area at most kMaxPicturePixels; the
// product is taken in 64 bits so that two large sides cannot overflow an int.
bool withinPictureLimits(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSheetSide &&
           size.height() <= kMaxSheetSide && std::int64_t(size.width()) * size.height() <= kMaxPicturePixels;
}

// QSaveFile may fail with an empty error string, so a general message stands in for it.
QString fileErrorText(const QSaveFile& file)
{
    return file.errorString().isEmpty() ? QStringLiteral("cannot write the file") : file.errorString();
}

// While a picture of an export is drawn, a picture that takes long to draw asks the progress
// callback (which lets the window take a Cancel click) and stops when it says so; `cancelled`
// then tells the export that what was drawn is not to be written.
render::picture::SvgStopCheck stopCheck(const SheetProgress& progress, std::int64_t done, std::int64_t total,
                                        bool& cancelled)
{
    // The lambda holds `progress` and `cancelled` by reference, so both must outlive the returned
    // check; the callers keep them in scope for as long as the check exists.
    return render::picture::SvgStopCheck([&progress, done, total, &cancelled] {
        // Once cancelled it stays cancelled, even if the callback later answers true; the 64-bit
        // counts are clamped to INT32_MAX because the callback takes 32-bit values.
        cancelled = cancelled || (progress && !progress(std::int32_t(std::min<std::int64_t>(done, INT32_MAX)),
                                                        std::int32_t(std::min<std::int64_t>(total, INT32_MAX))));
        return !cancelled;
    });
}

// Progress of sheet `sheet` of `sheets` as progress of the whole: a thousand steps a sheet.
SheetProgress sheetShare(const SheetProgress& whole, std::int64_t sheet, std::int64_t sheets)
{
    // Without a callback there is nothing to report to, and the share is empty too.
    if (!whole)
        return {};
    return [whole, sheet, sheets](std::int32_t done, std::int32_t total) {
        // The sheet count is capped at INT32_MAX / 1000 so the total steps fit an int32. Example:
        // sheet 2 of 5, 250 of 500 done: steps 5000, at 2000 + 500 = 2500.
        const std::int64_t steps = std::min<std::int64_t>(sheets, INT32_MAX / 1000) * 1000;
        const std::int64_t at = sheet * 1000 + (total > 0 ? std::int64_t(done) * 1000 / total : 0);
        // `at` is capped at the total, so sheets past the cap report the end rather than
        // overflowing.
        return whole(static_cast<std::int32_t>(std::min(at, steps)), static_cast<std::int32_t>(steps));
    };
}

// The page limit checks only the sides; unlike a picture, no cap on the pixel count applies.
bool withinPageLimits(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSheetSide && size.height() <= kMaxSheetSide;
}

// Mirrors the checks each export makes: for PDF, a paper size that cannot be a page does not fit
// at any resolution; for pictures, both the device's printable area and the final size must be
// within limits, as exportFacePicture requires.
bool sheetFits(const document::itemRec_t& header, ExportFormat format, std::int32_t dpi,
               const document::ScreenMetrics& metrics)
{
    if (format == ExportFormat::Pdf) {
        const std::optional<QPageLayout> page = paperPageLayout(header, metrics);
        return page && withinPageLimits(SheetDevice::page(*page, dpi).printable);
    }
    return withinPictureLimits(exportDevice(header, double(dpi), metrics).printable) &&
           withinPictureLimits(exportPictureSize(header, double(dpi), metrics));
}

} // namespace

PdfChoice pdfChoice(const settings::TParams& params)
{
    PdfChoice choice;
    // Only a pdfkind of 2 means a picture PDF; any other value gives vectors.
    choice.kind = params.pdfkind == 2 ? PdfKind::Picture : PdfKind::Vector;
    // The megapixel setting is clamped to 1..kMaxPdfPictureMegapixels before being multiplied in
    // 64 bits, so a zero or negative setting becomes one megapixel.
    choice.pictureLimit = std::int64_t(std::clamp(params.pdfpix, 1, kMaxPdfPictureMegapixels)) * 1'000'000;
    return choice;
}

// Binary search keeping `fits` a resolution that fits and `tooMany` one taken not to fit, on the
// premise that a higher resolution never fits where a lower one does not. With fits 1 and tooMany
// 9 the middle is 5; 5 fitting moves fits to 5, otherwise tooMany, until the two are adjacent.
// Returns 0 when not even 1 dpi fits.
std::int32_t maxSheetDpi(const document::itemRec_t& header, ExportFormat format, const document::ScreenMetrics& metrics)
{
    // The sheet grows with the resolution, so the last resolution that fits is found by halving.
    std::int32_t fits = 1;
    std::int32_t tooMany = static_cast<std::int32_t>(kMaxSheetDpi) + 1;
    if (!sheetFits(header, format, fits, metrics))
        return 0;
    while (tooMany - fits > 1) {
        const std::int32_t middle = fits + (tooMany - fits) / 2;
        (sheetFits(header, format, middle, metrics) ? fits : tooMany) = middle;
    }
    return fits;
}

// Refuses a target named .qlmk (compared trimmed and case-insensitively, so "a.QLMK " counts) and
// any existing file document::holdsDesign reports, whatever its name; an acceptable target gives
// nullopt.
std::optional<ExportError> refuseDesignTarget(const QString& path)
{
    const QFileInfo file(path.trimmed());
    const QString name = file.fileName();
    if (file.suffix().trimmed().compare(QLatin1String("qlmk"), Qt::CaseInsensitive) == 0)
        return error(ExportError::Kind::WouldReplaceDesign, path,
                     QStringLiteral("%1 is a name for a design (.qlmk), not for a picture; choose a name ending in "
                                    ".jpg, .bmp, .ico, .png or .pdf")
                         .arg(name));
    if (document::holdsDesign(path))
        return error(ExportError::Kind::WouldReplaceDesign, path,
                     QStringLiteral("%1 holds a design, which a picture written over it would destroy; choose "
                                    "another name")
                         .arg(name));
    return std::nullopt;
}

// The suffix is trimmed and lowercased, so "card.PNG " is a PNG; any other suffix, or none, is
// exported as JPEG.
ExportFormat exportFormatFor(const QString& path)
{
    const QString suffix = QFileInfo(path.trimmed()).suffix().trimmed().toLower();
    if (suffix == QLatin1String("bmp"))
        return ExportFormat::Bitmap;
    if (suffix == QLatin1String("ico"))
        return ExportFormat::Icon;
    if (suffix == QLatin1String("png"))
        return ExportFormat::Png;
    if (suffix == QLatin1String("pdf"))
        return ExportFormat::Pdf;
    return ExportFormat::Jpeg;
}

// Without a resolution the screen's is used. Example of the pixel case: a design 800 pixels wide
// on a 96 dpi screen exported at 192 dpi comes out 1600 wide; at the screen's own resolution it
// keeps exactly 800.
QSize exportPictureSize(const document::itemRec_t& header, std::optional<double> dpi,
                        const document::ScreenMetrics& metrics)
{
    const double dpiX = dpi.value_or(metrics.dpiX);
    const double dpiY = dpi.value_or(metrics.dpiY);
    const document::headerBlock_t& h = header.header;
    // The type is taken by magnitude, in 64 bits so that the most negative int still has an
    // absolute value.
    const std::int64_t type = std::llabs(std::int64_t(h.pageSetupType));
    if (type <= settings::designType::kCount && designFamily(static_cast<std::int32_t>(type)) == DesignFamily::Image &&
        h.unitsMode == settings::units::kPixels) {
        // A web picture is exactly as many pixels as it was designed with.
        const double w = h.pageSetupValues[settings::pageValue::kPaperWidth];
        const double ht = h.pageSetupValues[settings::pageValue::kPaperHeight];
        return QSize(std::max(1, roundToInt(w * dpiX / metrics.dpiX)), std::max(1, roundToInt(ht * dpiY / metrics.dpiY)));
    }
    const DeviceSize device = previewDeviceSize(&header, metrics);
    // The device's resolution is floored at 1 so a zero cannot divide; its size in inches is then
    // multiplied by the export resolution.
    const double deviceDpiX = std::max(device.dpiX, 1.0);
    const double deviceDpiY = std::max(device.dpiY, 1.0);
    return QSize(std::max(1, roundToInt(device.width / deviceDpiX * dpiX)),
                 std::max(1, roundToInt(device.height / deviceDpiY * dpiY)));
}

namespace {

// The export picture's device: the paper at the export's resolution.
SheetDevice exportDeviceOf(const document::itemRec_t& header, const ExportOptions& options)
{
    return exportDevice(header, options.sheetDpi, options.metrics);
}

// What a sheet is drawn from: copies, because the progress callback may let a window's edits
// run, and the pictures' bands are drawn on a thread of their own. The back comes from a copy
// that shows it, and only where the sides printed take it.
struct DrawnSides
{
    document::itemList_t front;
    document::itemList_t back;
    // Any side other than Front yields the back copy, which stays empty unless the printed sides
    // include backs.
    const document::itemList_t& of(document::Side side) const { return side == document::Side::Front ? front : back; }
};

// The front is always copied, the back only when the printed sides take it; the series is pointed
// at these copies so the cards it supplies belong to the same lists that are drawn.
DrawnSides drawnSides(const document::itemList_t& design, const SidesChoice& sides, SheetSeries* series)
{
    DrawnSides drawn{document::liveCopy(design), {}};
    const bool backs = sides.sides != PrintedSides::Front;
    if (backs)
        drawn.back = document::liveCopy(design, document::Side::Back);
    if (series) {
        series->drawFrom(drawn.front);
        if (backs)
            series->drawBackFrom(drawn.back);
    }
    return drawn;
}

} // namespace

// Renders the whole sheet with no selection; without a header it fails with `problem` set and a
// null picture.
QImage exportPicture(const document::itemList_t& design, const ExportOptions& options, QString* problem,
                     const SheetCards* cards)
{
    const document::itemRec_t* header = design.header();
    if (!header) {
        if (problem)
            *problem = QStringLiteral("the design has no header record");
        return QImage();
    }
    // "Exact" prints every card: no selection.
    const SheetDevice device = exportDeviceOf(*header, options);
    const SheetFace face{document::Side::Front, layoutSheet(*header, device, options.metrics), QString()};
    return exportFacePicture(design, face, options, problem, cards);
}

// Draws one face at the sheet device's resolution and resamples it to the export size. The
// resolution is checked before any size, and both the device area and the final size must be
// within limits before anything is allocated; every failure returns a null picture with `problem`
// set.
QImage exportFacePicture(const document::itemList_t& design, const SheetFace& face, const ExportOptions& options,
                         QString* problem, const SheetCards* cards)
{
    const auto failed = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return QImage();
    };
    const document::itemRec_t* header = design.header();
    if (!header)
        return failed(QStringLiteral("the design has no header record"));
    // The test is written negated so that a NaN resolution, which fails every comparison, is
    // refused as well.
    if (options.sheetDpi && !(*options.sheetDpi >= 1.0 && *options.sheetDpi <= kMaxSheetDpi))
        return failed(QStringLiteral("the resolution must be between 1 and %1 dots per inch").arg(kMaxSheetDpi));

    const SheetDevice device = exportDeviceOf(*header, options);
    const QSize size = exportPictureSize(*header, options.sheetDpi, options.metrics);
    if (!withinPictureLimits(device.printable))
        return failed(tooLarge(device.printable));
    if (!withinPictureLimits(size))
        return failed(tooLarge(size));

    SheetRenderer renderer(design, face.layout, face.selection, options.effects, options.metrics);
    if (!renderer.layout().problem.isEmpty())
        return failed(renderer.layout().problem);
    // With cards from a series the renderer draws this sheet's records; without, it draws the
    // design as it stands.
    if (cards)
        renderer.setCards(*cards);
    QImage sheet = renderer.render();
    if (sheet.isNull())
        return failed(QStringLiteral("not enough memory for a picture of %1 x %2 pixels")
                          .arg(device.printable.width())
                          .arg(device.printable.height()));
    // When the device already has the export size the rendered sheet is returned without
    // resampling.
    if (sheet.size() == size)
        return sheet;
    QImage picture(size, sheet.format());
    if (picture.isNull())
        return failed(QStringLiteral("not enough memory for a picture of %1 x %2 pixels").arg(size.width()).arg(size.height()));
    // The filter needs two pixels a side; a sliver of a picture is simply scaled.
    if (!render::resample(sheet, picture, render::ResampleFilter::Triangle))
        picture = sheet.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return picture;
}

// A file per sheet of a series.
static std::optional<ExportError> exportSheets(const document::itemList_t& design, const QString& path,
                                               const ExportOptions& options);

// Checks run in order: a design target is refused, then a missing header, then the suffix picks
// the path. For PDF the export options are copied into PdfSheetOptions with kDefaultPdfDpi when no
// resolution is given; fields not set here keep PdfSheetOptions' defaults.
std::optional<ExportError> exportDesign(const document::itemList_t& design, const QString& path,
                                        const ExportOptions& options)
{
    if (auto refused = refuseDesignTarget(path))
        return refused;
    if (!design.header())
        return error(ExportError::Kind::NoHeader, path, QStringLiteral("the design has no header record"));
    const ExportFormat format = exportFormatFor(path);
    if (format == ExportFormat::Pdf) {
        PdfSheetOptions pdf(options.effects);
        pdf.dpi = options.sheetDpi.value_or(kDefaultPdfDpi);
        pdf.title = QFileInfo(path).completeBaseName();
        pdf.metrics = options.metrics;
        pdf.progress = options.progress;
        pdf.pdf = options.pdf;
        pdf.series = options.series;
        pdf.sides = options.sides;
        pdf.pdfx = options.pdfx;
        return printToPdf(design, path, pdf);
    }
    // A design showing its back is drawn from copies, which show each side where it is wanted.
    if (options.series || options.sides.sides != PrintedSides::Front || design.shownSide() != document::Side::Front)
        return exportSheets(design, path, options);

    QString problem;
    bool cancelled = false;
    // The stop check lives only while the picture is drawn, so it is gone before `cancelled` is
    // read.
    const QImage picture = [&] {
        const render::picture::SvgStopCheck check = stopCheck(options.progress, 0, 1, cancelled);
        return exportPicture(design, options, &problem);
    }();
    // Cancellation is checked before the null test, so a stopped drawing reports Cancelled and
    // whatever was drawn is not saved.
    if (cancelled)
        return error(ExportError::Kind::Cancelled, path, QStringLiteral("cancelled"));
    if (picture.isNull())
        return error(ExportError::Kind::CannotDraw, path, problem);
    return savePicture(picture, path);
}

// Writes one file per face of each sheet, numbered by `n` across all sheets; without a series
// there is a single sheet. Each sheet's cards are fetched from the series first, and a failure
// there is reported under the name of the file that would have come next.
static std::optional<ExportError> exportSheets(const document::itemList_t& design, const QString& path,
                                               const ExportOptions& options)
{
    const DrawnSides sides = drawnSides(design, options.sides, options.series);
    const document::itemList_t& drawn = sides.front;
    const SheetDevice device = exportDeviceOf(*drawn.header(), options);
    const std::vector<SheetFace> faces =
        sheetFaces(layoutSheet(*drawn.header(), device, options.metrics), device, QString(), options.sides);
    const std::int64_t sheets = options.series ? options.series->sheetCount() : 1;
    // Example: a series of 3 sheets printing fronts and backs gives 6 files, numbered 0 to 5.
    const std::int64_t count = sheets * std::int64_t(faces.size());
    std::int64_t n = 0;
    for (std::int64_t sheet = 0; sheet < sheets; ++sheet) {
        SheetCards cards;
        QString problem;
        if (options.series && !options.series->sheetCards(sheet, cards, problem))
            return error(ExportError::Kind::CannotDraw, sheetFileName(path, n, count), problem);
        for (const SheetFace& face : faces) {
            // One picture alone (the back of a design without a merge) keeps the name chosen; the
            // sheets of a merge are numbered however many there are.
            const QString name = count == 1 && !options.series ? path : sheetFileName(path, n, count);
            // The callback is asked before each file is drawn, so a false answer stops before any
            // more work.
            if (options.progress && !options.progress(std::int32_t(std::min<std::int64_t>(n, INT32_MAX)),
                                                      std::int32_t(std::min<std::int64_t>(count, INT32_MAX))))
                return error(ExportError::Kind::Cancelled, name, QStringLiteral("cancelled"));
            // Each face gets only its share of the sheet's cards, and only when there is a series;
            // otherwise the renderer draws the design itself.
            const SheetCards faceCards = face.cards(cards);
            bool cancelled = false;
            const QImage picture = [&] {
                const render::picture::SvgStopCheck check = stopCheck(options.progress, n, count, cancelled);
                return exportFacePicture(sides.of(face.side), face, options, &problem,
                                         options.series ? &faceCards : nullptr);
            }();
            if (cancelled)
                return error(ExportError::Kind::Cancelled, name, QStringLiteral("cancelled"));
            if (picture.isNull())
                return error(ExportError::Kind::CannotDraw, name, problem);
            if (auto e = savePicture(picture, name))
                return e;
            ++n;
        }
    }
    // A last report of count of count marks the work done; its answer no longer matters.
    if (options.progress)
        options.progress(std::int32_t(std::min<std::int64_t>(count, INT32_MAX)),
                         std::int32_t(std::min<std::int64_t>(count, INT32_MAX)));
    return std::nullopt;
}

// Repeats the design-target check because it can be called on its own; PDF targets and null
// pictures are refused before the file is opened.
std::optional<ExportError> savePicture(const QImage& picture, const QString& path)
{
    if (auto refused = refuseDesignTarget(path))
        return refused;
    const ExportFormat format = exportFormatFor(path);
    if (format == ExportFormat::Pdf)
        return error(ExportError::Kind::CannotWrite, path,
                     QStringLiteral("a picture is saved as .jpg, .bmp, .ico or .png, not as PDF"));
    if (picture.isNull())
        return error(ExportError::Kind::CannotDraw, path, QStringLiteral("there is no picture to save"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return error(ExportError::Kind::CannotWrite, path, fileErrorText(file));
    QString writeError;
    bool written = false;
    switch (format) {
    case ExportFormat::Bitmap: written = writeBmp(picture, file, &writeError); break;
    case ExportFormat::Icon: written = writeIcon(picture, file, &writeError); break;
    case ExportFormat::Png: written = writePng(picture, file, &writeError); break;
    // Every format not named above is written as JPEG, matching exportFormatFor's default.
    default: written = writeJpeg(picture, file, &writeError); break;
    }
    // Until commit() an existing file stays as it was.
    if (!written) {
        // Discards what was written, leaving any existing file untouched.
        file.cancelWriting();
        return error(ExportError::Kind::CannotWrite, path, writeError);
    }
    if (!file.commit())
        return error(ExportError::Kind::CannotWrite, path, fileErrorText(file));
    return std::nullopt;
}

// Validates the header, resolution, copies, paper size and press profile before drawing anything.
// One renderer or vector painter is built per face, then each sheet's pages are painted through
// QPdfWriter into a temporary file, which finishPdf turns into the target through QSaveFile.
std::optional<ExportError> printToPdf(const document::itemList_t& design, const QString& path,
                                      const PdfSheetOptions& options)
{
    if (auto refused = refuseDesignTarget(path))
        return refused;
    const document::itemRec_t* header = design.header();
    if (!header)
        return error(ExportError::Kind::NoHeader, path, QStringLiteral("the design has no header record"));
    if (!(options.dpi >= 1.0 && options.dpi <= kMaxSheetDpi))
        return error(ExportError::Kind::CannotDraw, path,
                     QStringLiteral("the resolution must be between 1 and %1 dots per inch").arg(kMaxSheetDpi));
    if (options.copies < 1)
        return error(ExportError::Kind::CannotDraw, path, QStringLiteral("the number of copies must be at least 1"));
    const std::optional<QPageLayout> page = paperPageLayout(*header, options.metrics);
    if (!page)
        return error(ExportError::Kind::CannotDraw, path,
                     QStringLiteral("the design's paper size cannot be a page (it must be above 0 and at most 200 inches)"));

    // A press file without a profile to convert into is refused before anything is drawn.
    if (QString problem; options.pdfx.version != PdfXVersion::None && !pressProfile(options.pdfx.profilePath, &problem))
        return error(ExportError::Kind::CannotDraw, path, problem);

    // The writer takes a whole resolution, so e.g. 299.6 becomes 300, and the layout is made at
    // that same value so it matches the pages.
    const std::int32_t dpi = roundToInt(options.dpi);
    const SheetDevice device = SheetDevice::page(*page, dpi);
    const SheetLayout layout = layoutSheet(*header, device, options.metrics);
    if (!layout.problem.isEmpty())
        return error(ExportError::Kind::CannotDraw, path, layout.problem);
    const DrawnSides sides = drawnSides(design, options.sides, options.series);
    // Per face, one of the two is used: the sheet as one picture, or every item as what it is.
    const std::vector<SheetFace> faces = sheetFaces(layout, device, options.selection, options.sides);
    // Only one of these two vectors is filled, each entry at the same index as its face in
    // `faces`.
    std::vector<std::unique_ptr<SheetRenderer>> renderers;
    std::vector<std::unique_ptr<VectorPdf>> vectors;
    render::VectorPictures vectorPictures;
    for (const SheetFace& face : faces) {
        const document::itemList_t& faceDesign = sides.of(face.side);
        if (options.pdf.kind == PdfKind::Picture) {
            renderers.push_back(
                std::make_unique<SheetRenderer>(faceDesign, face.layout, face.selection, options.effects, options.metrics));
        } else {
            vectors.push_back(std::make_unique<VectorPdf>(faceDesign, face.layout, face.selection, options.effects,
                                                          options.pdf.pictureLimit, options.metrics));
            // All vector painters share one collection of vector pictures, which finishPdf
            // receives afterwards.
            vectors.back()->setVectorPictures(&vectorPictures);
        }
    }

    // Qt writes the pages into a file of its own; the finished file replaces the target only
    // when it is whole (QSaveFile), and until then an existing one stays as it was.
    QTemporaryFile drawn;
    if (!drawn.open())
        return error(ExportError::Kind::CannotWrite, path, drawn.errorString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return error(ExportError::Kind::CannotWrite, path, fileErrorText(file));
    // A roll's label that fits its content is a page of its own length, which cuts the sheet
    // laid out on the design's whole page there.
    // Measured on the front the series draws its records' cards from.
    std::unique_ptr<RollFit> fit = RollFit::forDesign(sides.of(document::Side::Front), options.effects, options.metrics);
    const std::int64_t sheets = options.series ? options.series->sheetCount() : 1;
    SheetCards cards;
    std::optional<QPageLayout> fitted;
    // A sheet's cards, and its page when it has one of its own.
    const auto takeSheet = [&](std::int64_t sheet, QString& problem) {
        if (options.series) {
            if (!options.series->sheetCards(sheet, cards, problem))
                return false;
            for (std::size_t f = 0; f < faces.size(); ++f) {
                if (!renderers.empty())
                    renderers[f]->setCards(faces[f].cards(cards));
                else
                    vectors[f]->setCards(faces[f].cards(cards));
            }
        }
        if (fit) {
            const SheetCards front = faces.front().cards(cards);
            // Only with a series is the label measured on the sheet's front cards; otherwise it is
            // measured on the design itself.
            fitted = fit->page(fit->lengthMm(options.series ? &front : nullptr));
        }
        return true;
    };
    // Sheet 0 is taken before the writer exists so that the first page can already have the fitted
    // layout; with zero sheets nothing is taken and no page is painted.
    if (QString problem; sheets > 0 && !takeSheet(0, problem)) {
        file.cancelWriting();
        return error(ExportError::Kind::CannotDraw, path, problem);
    }
    PaintOutcome outcome = PaintOutcome::Done;
    {
        // The writer lives in this block, so it is closed before the temporary file is flushed and
        // read.
        QPdfWriter writer(&drawn);
        writer.setResolution(dpi);
        writer.setPageLayout(fitted.value_or(*page));
        writer.setTitle(options.title);
        writer.setCreator(QStringLiteral("Quillmark"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return error(ExportError::Kind::CannotWrite, path, QStringLiteral("cannot start the PDF document"));
        }
        // Whole device pixels, as a printer's calibration moves its prints.
        painter.translate(std::round(options.offsetMm.x() / 25.4 * dpi), std::round(options.offsetMm.y() / 25.4 * dpi));
        const std::int64_t faceCount = std::int64_t(faces.size());
        // Example: 3 sheets, 2 copies and 2 faces give 12 pages; `pageIndex` counts across all
        // three loops for progress and page breaks.
        const std::int64_t pages = sheets * options.copies * faceCount;
        std::int64_t pageIndex = 0;
        for (std::int64_t sheet = 0; sheet < sheets && outcome == PaintOutcome::Done; ++sheet) {
            if (QString problem; sheet > 0 && !takeSheet(sheet, problem)) {
                painter.end();
                file.cancelWriting();
                return error(ExportError::Kind::CannotDraw, path, problem);
            }
            // Each copy of a sheet is its front and then its back, as a two-sided print lays it.
            for (std::int32_t copy = 0; copy < options.copies && outcome == PaintOutcome::Done; ++copy) {
                for (std::size_t f = 0; f < faces.size() && outcome == PaintOutcome::Done; ++f, ++pageIndex) {
                    // The page's size is set before the page is begun.
                    if (fitted && pageIndex > 0)
                        writer.setPageLayout(*fitted);
                    // The first page is started by painter.begin(), so only later pages need
                    // newPage().
                    if (pageIndex > 0)
                        writer.newPage();
                    const SheetProgress progress = sheetShare(options.progress, pageIndex, pages);
                    // Tells a vector painter whether another page follows this one.
                    const bool again = pageIndex + 1 < pages;
                    outcome = !renderers.empty() ? paintSheetDrawingAhead(painter, *renderers[f], progress)
                                                 : vectors[f]->paint(painter, progress, again);
                }
            }
        }
        painter.end();
    }
    // Every outcome other than Done discards the output; CannotDraw reports the layout's problem
    // text.
    switch (outcome) {
    case PaintOutcome::Done: break;
    case PaintOutcome::Cancelled:
        file.cancelWriting();
        return error(ExportError::Kind::Cancelled, path, QStringLiteral("cancelled"));
    case PaintOutcome::OutOfMemory:
        file.cancelWriting();
        return error(ExportError::Kind::CannotDraw, path, QStringLiteral("not enough memory for a band of the sheet"));
    case PaintOutcome::CannotDraw:
        file.cancelWriting();
        return error(ExportError::Kind::CannotDraw, path, layout.problem);
    }
    // finishPdf reads the temporary file by name, so everything written must be on disk first.
    if (!drawn.flush()) {
        file.cancelWriting();
        return error(ExportError::Kind::CannotWrite, path, drawn.errorString());
    }
    PdfFinishing finishing;
    finishing.vectors = &vectorPictures;
    // An SVG's filters come out at the sheet's resolution where it is shown at its own size (CSS
    // pixels of 1/96 inch).
    finishing.vectorScale = double(dpi) / 96.0;
    if (options.boxes)
        finishing.boxes.push_back(*options.boxes);
    finishing.pdfx = options.pdfx;
    // A problem in finishing leaves the target as it was.
    if (const QString problem = finishPdf(drawn.fileName(), file, finishing); !problem.isEmpty()) {
        file.cancelWriting();
        return error(ExportError::Kind::CannotWrite, path, problem);
    }
    // Only the commit replaces an existing target with the finished PDF.
    if (!file.commit())
        return error(ExportError::Kind::CannotWrite, path, fileErrorText(file));
    return std::nullopt;
}

} // namespace quillmark::output
