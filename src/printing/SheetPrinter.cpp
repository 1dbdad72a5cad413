#include "printing/SheetPrinter.h"

#include "document/itemList.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "output/SheetSeries.h"
#include "output/RollPages.h"
#include "output/TestSheet.h"
#include "settings/PrinterCalibration.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>
#include <vector>

namespace quillmark::printing {

using namespace output;

namespace {

PrintError failure(const QString& message)
{
    return PrintError{message, false};
}

// The printer's page as a sheet device: the painter's origin is the printable area's corner, one
// unit one device pixel.
SheetDevice printerDevice(const QPrinter& printer)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
    SheetDevice device;
    device.dpiX = device.dpiY = printer.resolution();
    device.offsetX = static_cast<std::int32_t>(std::lround(printable.left() - paper.left()));
    device.offsetY = static_cast<std::int32_t>(std::lround(printable.top() - paper.top()));
    device.sheetWidth = static_cast<std::int32_t>(std::lround(paper.width()));
    device.sheetHeight = static_cast<std::int32_t>(std::lround(paper.height()));
    device.printable = QSize(static_cast<int>(std::lround(printable.width())), static_cast<int>(std::lround(printable.height())));
    return device;
}

// The calibration moves whole device pixels: the tiles stay on the device's own grid.
void moveBy(QPainter& painter, const SheetDevice& device, QPointF offsetMm)
{
    painter.translate(std::round(offsetMm.x() / 25.4 * device.dpiX), std::round(offsetMm.y() / 25.4 * device.dpiY));
}

} // namespace

void choosePaper(QPrinter& printer, const document::itemList_t& design, const document::ScreenMetrics& metrics)
{
    const document::itemRec_t* header = design.header();
    if (!header)
        return;
    if (const std::optional<QPageLayout> page = paperPageLayout(*header, metrics)) {
        printer.setPageSize(printerPageSize(printer, page->pageSize()));
        printer.setPageOrientation(page->orientation());
    }
    // A label is drawn whole: the layout places it by the label's own corner, and the driver
    // leaves out what its printer cannot print, not a margin the program guesses.
    if (isOneLabelPage(*header, metrics))
        printer.setFullPage(true);
}

QPageSize printerPageSize(const QPrinter& printer, const QPageSize& wanted)
{
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return wanted;
    // A label printer's driver knows its labels by name: the name tells it which to feed.
    const QSizeF size = wanted.size(QPageSize::Millimeter);
    for (const QPageSize& known : QPrinterInfo(printer).supportedPageSizes()) {
        const QSizeF k = known.size(QPageSize::Millimeter);
        if (std::abs(k.width() - size.width()) <= kSameSizeMm && std::abs(k.height() - size.height()) <= kSameSizeMm)
            return known;
    }
    // The print server holds a size of its own in whole points, cutting off the fraction: asked
    // for the nearest whole points, the page is within a fifth of a millimetre of the label and
    // the drawing is not scaled down to fit a smaller one.
    if (wanted.id() == QPageSize::Custom) {
        const QSizeF points = wanted.definitionUnits() == QPageSize::Point ? wanted.definitionSize()
                                                                            : wanted.size(QPageSize::Point);
        return QPageSize(QSize(int(std::lround(points.width())), int(std::lround(points.height()))), QString(),
                         QPageSize::ExactMatch);
    }
    return wanted;
}

QString printerKey(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat ? kPrintToFile : printer.printerName();
}

bool printsBothSides(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return true;
    const QList<QPrinter::DuplexMode> modes = QPrinterInfo(printer).supportedDuplexModes();
    return modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide)
           || modes.contains(QPrinter::DuplexAuto);
}

void setTwoSided(QPrinter& printer, TurnEdge turn)
{
    if (printer.outputFormat() != QPrinter::PdfFormat)
        printer.setDuplex(turn == TurnEdge::Long ? QPrinter::DuplexLongSide : QPrinter::DuplexShortSide);
}

std::optional<PrintError> printSheet(QPrinter& printer, const document::itemList_t& design, const QString& selection,
                                     render::ItemEffects* effects, const SheetProgress& progress,
                                     const document::ScreenMetrics& metrics, QPointF offsetMm, SheetSeries* series,
                                     const SidesChoice& sides)
{
    // The bands are drawn on a thread of their own while this one sends the tiles (a printer
    // takes its painting here only) and lets the window's events run: that thread draws from a
    // copy, which nothing the window does meanwhile can change or free. The back is drawn from
    // a copy that shows it.
    const document::itemList_t copy = document::liveCopy(design);
    const document::itemRec_t* header = copy.header();
    if (!header)
        return failure(QStringLiteral("the design has no header record"));
    const bool backs = sides.sides != PrintedSides::Front;
    const document::itemList_t backCopy = backs ? document::liveCopy(design, document::Side::Back) : document::itemList_t();
    if (series) {
        series->drawFrom(copy);
        if (backs)
            series->drawBackFrom(backCopy);
    }

    // The sheet is laid out on the design's whole page: a roll's label that fits its content
    // gets a page of its own length, which cuts the picture there.
    const SheetDevice device = printerDevice(printer);
    const SheetLayout layout = layoutSheet(*header, device, metrics);
    if (!layout.problem.isEmpty())
        return failure(layout.problem);
    const std::vector<SheetFace> faces = sheetFaces(layout, device, selection, sides);
    std::vector<std::unique_ptr<SheetRenderer>> renderers;
    for (const SheetFace& face : faces)
        renderers.push_back(std::make_unique<SheetRenderer>(face.side == document::Side::Front ? copy : backCopy,
                                                            face.layout, face.selection, effects, metrics));
    std::unique_ptr<RollFit> fit = RollFit::forDesign(copy, effects, metrics);
    QString problem;
    const std::int64_t sheets = series ? series->sheetCount() : 1;
    SheetCards cards;
    // The first sheet's length is the job's first page, asked for before the job starts.
    const auto pageFor = [&](std::int64_t sheet) {
        if (series && !series->sheetCards(sheet, cards, problem))
            return false;
        if (fit) {
            // The same margins: the printable area's corner stays where the layout has it.
            const SheetCards front = faces.front().cards(cards);
            QPageLayout next = printer.pageLayout();
            next.setPageSize(printerPageSize(printer, fit->page(fit->lengthMm(series ? &front : nullptr)).pageSize()));
            next.setOrientation(QPageLayout::Portrait);
            printer.setPageLayout(next);
        }
        return true;
    };
    if (sheets > 0 && !pageFor(0))
        return failure(problem);

    QPainter painter;
    if (!painter.begin(&printer))
        return failure(QStringLiteral("cannot start printing on %1").arg(printer.printerName()));
    PaintOutcome outcome = PaintOutcome::Done;
    const std::int64_t pages = sheets * std::int64_t(faces.size());
    std::int64_t page = 0;
    for (std::int64_t sheet = 0; sheet < sheets && outcome == PaintOutcome::Done; ++sheet) {
        if (sheet > 0 && !pageFor(sheet)) {
            outcome = PaintOutcome::CannotDraw;
            break;
        }
        for (std::size_t f = 0; f < faces.size() && outcome == PaintOutcome::Done; ++f, ++page) {
            if (series)
                renderers[f]->setCards(faces[f].cards(cards));
            if (page > 0 && !printer.newPage()) {
                problem = QStringLiteral("the printer took no further page");
                outcome = PaintOutcome::CannotDraw;
                break;
            }
            painter.resetTransform();
            moveBy(painter, device, offsetMm);
            SheetProgress share;
            if (progress)
                share = [&, page](std::int32_t done, std::int32_t total) {
                    const std::int64_t steps = std::min<std::int64_t>(pages, INT32_MAX / 1000) * 1000;
                    const std::int64_t at = page * 1000 + (total > 0 ? std::int64_t(done) * 1000 / total : 0);
                    return progress(std::int32_t(std::min(at, steps)), std::int32_t(steps));
                };
            outcome = paintSheetDrawingAhead(painter, *renderers[f], share);
        }
    }
    if (outcome != PaintOutcome::Done)
        printer.abort();
    painter.end();
    switch (outcome) {
    case PaintOutcome::Done: return std::nullopt;
    case PaintOutcome::Cancelled: return PrintError{QStringLiteral("cancelled"), true};
    case PaintOutcome::OutOfMemory: return failure(QStringLiteral("not enough memory for a band of the sheet"));
    case PaintOutcome::CannotDraw: return failure(problem.isEmpty() ? layout.problem : problem);
    }
    return std::nullopt;
}

std::optional<PrintError> printTestSheet(QPrinter& printer, const document::itemList_t* design, QPointF offsetMm,
                                         const document::ScreenMetrics& metrics)
{
    const SheetDevice device = printerDevice(printer);
    const TestSheet sheet = testSheet(device, design ? design->header() : nullptr, metrics);
    QPainter painter;
    if (!painter.begin(&printer))
        return failure(QStringLiteral("cannot start printing on %1").arg(printer.printerName()));
    moveBy(painter, device, offsetMm);
    paintTestSheet(painter, sheet);
    painter.end();
    if (printer.printerState() == QPrinter::Error)
        return failure(QStringLiteral("the printer \"%1\" reported an error").arg(printer.printerName()));
    return std::nullopt;
}

QStringList printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

std::optional<PrintError> printWithoutDialog(const document::itemList_t& design, const PrintRequest& request)
{
    if (request.copies < 1)
        return failure(QStringLiteral("the number of copies must be at least 1"));
    if (request.sheetDpi && !(*request.sheetDpi >= 1.0 && *request.sheetDpi <= kMaxSheetDpi))
        return failure(QStringLiteral("the resolution must be between 1 and %1 dots per inch").arg(kMaxSheetDpi));

    if (request.printer.trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        PdfSheetOptions pdf(request.effects);
        pdf.dpi = request.sheetDpi.value_or(kDefaultPdfDpi);
        pdf.copies = request.copies;
        pdf.selection = request.selection;
        pdf.title = request.title;
        pdf.metrics = request.metrics;
        pdf.pdf = request.pdf;
        pdf.series = request.series;
        pdf.sides = request.sides;
        if (const std::optional<ExportError> e = printToPdf(design, request.printer, pdf))
            return failure(QStringLiteral("%1: %2").arg(e->path, e->message));
        return std::nullopt;
    }

    const QStringList names = printerNames();
    if (names.isEmpty())
        return failure(QStringLiteral("no printers are set up on this system (give --printer FILE.pdf to print to a file)"));
    QString name = request.printer;
    if (name.isEmpty()) {
        name = QPrinterInfo::defaultPrinterName();
        if (name.isEmpty())
            return failure(QStringLiteral("there is no default printer; choose one with --printer NAME (%1)")
                               .arg(names.join(QLatin1String(", "))));
    } else if (!names.contains(name)) {
        return failure(QStringLiteral("unknown printer \"%1\"; the printers are: %2").arg(name, names.join(QLatin1String(", "))));
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    if (!printer.isValid())
        return failure(QStringLiteral("the printer \"%1\" cannot be used").arg(name));
    if (request.sheetDpi)
        printer.setResolution(static_cast<int>(std::lround(*request.sheetDpi)));
    printer.setCopyCount(request.copies);
    printer.setDocName(request.title);
    printer.setFullPage(false);
    choosePaper(printer, design, request.metrics);
    // Without a dialog nobody can turn the stack: both sides need a two-sided printer.
    if (request.sides.sides == PrintedSides::Both) {
        if (!printsBothSides(printer))
            return failure(QStringLiteral("the printer \"%1\" cannot print on both sides; print the fronts and the "
                                          "backs one after the other").arg(name));
        setTwoSided(printer, request.sides.turn);
    }
    const settings::PrinterOffset offset =
        request.calibration ? request.calibration->offsetFor(name) : settings::PrinterOffset{};
    if (auto e = printSheet(printer, design, request.selection, request.effects, {}, request.metrics,
                            QPointF(offset.xMm, offset.yMm), request.series, request.sides))
        return e;
    if (printer.printerState() == QPrinter::Error)
        return failure(QStringLiteral("the printer \"%1\" reported an error").arg(name));
    return std::nullopt;
}

} // namespace quillmark::printing
