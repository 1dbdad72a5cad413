// The window while a sheet prints: a sheet of 70 labels (A4, 14 rows of 5, each with a shadowed
// frame, a disc and a line of shadowed text) printed to a PDF file at 1,200 dpi, with the
// progress callback the window's print uses (it lets the events run between tiles). A timer due
// every millisecond records the longest pause of the event loop:
//   build/bench/print/quillmark_print_bench [runs]
// Figures: the whole print (what the window waited when nothing ran in between), the longest
// pause with the bands drawn on the window's thread between the tiles, and the longest pause
// with the bands drawn ahead on a thread of their own, as the window prints now.
#include "BenchDesigns.h"

#include "document/Geometry.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/SheetLayout.h"
#include "output/SheetRenderer.h"
#include "printing/SheetPrinter.h"
#include "render/StandardEffects.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quillmark;
using namespace quillmark::document;
using bench::addPoint;

namespace {

constexpr ScreenMetrics kScreen{96, 96};
constexpr int kDpi = 1200;

void shadowed(itemRec_t* r)
{
    r->item.shadowElevation = 85;
    r->item.shadowFade = 85;
    r->item.shadowLightness = 120;
}

// A label of 40 x 20 mm: 151 x 76 pixels of the screen.
void makeLabels(itemList_t& design)
{
    buildNewDesign(design, 1, NewDesignSettings::factory(kScreen));
    settings::pageset_t setup;
    setup.units = settings::units::kMillimeters;
    output::applyPreset(setup, settings::designType::kLabels, settings::units::kMillimeters, 2);
    output::applyPageSetup(design, setup, settings::designType::kLabels, true,
                           output::PageSetupContext{kScreen, {10, 1, 0.25}, {10, 1, 0.25}});
    itemRec_t* frame = design.append(kind::kRectangle);
    for (const auto& [x, y] : {std::pair{4, 4}, {146, 4}, {146, 71}, {4, 71}})
        addPoint(frame, x, y);
    frame->item.lineColor = 0x7F3F00;
    frame->item.lineWeight = 0.5;
    frame->item.fill = -1;
    frame->item.minX = 4;
    frame->item.minY = 4;
    frame->item.maxX = 146;
    frame->item.maxY = 71;
    shadowed(frame);
    frame->setStackOrder(1);

    itemRec_t* disc = design.append(kind::kCircle);
    addPoint(disc, 28, 38);
    addPoint(disc, 44, 38);
    addPoint(disc, 28, 30);
    disc->item.lineColor = 0x0000C0;
    disc->item.fill = 0x40A0FF;
    disc->item.minX = 12;
    disc->item.minY = 22;
    disc->item.maxX = 44;
    disc->item.maxY = 54;
    shadowed(disc);
    disc->setStackOrder(2);

    itemRec_t* text = design.append(kind::kText);
    text->item.x1 = 52;
    text->item.y1 = 44;
    text->item.x2 = 140;
    text->item.y2 = 44;
    text->item.fontSize = 11;
    text->item.fontWeight = 700;
    text->item.textColor = 0x202020;
    setFontName(*text, "Arial");
    setText(text, u"Quillmark");
    shadowed(text);
    text->setStackOrder(3);
    deriveFields(*text);
}

// Runs `print` under an event loop that is asked to fire every millisecond; the longest wait
// between two firings (and the whole print) in milliseconds.
struct Pauses
{
    double longestMs = 0;
    double totalMs = 0;
};

Pauses measure(const std::function<void(const output::SheetProgress&)>& print)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    // What the window's progress dialog does between tiles.
    const output::SheetProgress progress = [](std::int32_t, std::int32_t) {
        QCoreApplication::processEvents();
        return true;
    };
    print(progress);
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {longest / 1e6, end / 1e6};
}

void preparePrinter(QPrinter& printer, const QString& path, const itemList_t& design)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(kDpi);
    printer.setFullPage(false);
    printing::choosePaper(printer, design, kScreen);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    itemList_t design;
    makeLabels(design);

    std::vector<double> totals, onThisThread, ahead;
    for (int i = 0; i < runs; ++i) {
        {
            // The bands drawn here, between the tiles: the way the window printed before.
            QPrinter printer(QPrinter::HighResolution);
            preparePrinter(printer, dir.filePath(QStringLiteral("here.pdf")), design);
            const Pauses p = measure([&](const output::SheetProgress& progress) {
                const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
                const QRectF page = printer.pageRect(QPrinter::DevicePixel);
                output::SheetDevice device;
                device.dpiX = device.dpiY = printer.resolution();
                device.offsetX = int(page.left() - paper.left());
                device.offsetY = int(page.top() - paper.top());
                device.sheetWidth = int(paper.width());
                device.sheetHeight = int(paper.height());
                device.printable = page.size().toSize();
                output::SheetRenderer renderer(design, output::layoutSheet(*design.header(), device, kScreen), QString(),
                                               &render::standardEffects(), kScreen);
                QPainter painter(&printer);
                output::paintSheet(painter, renderer, progress);
            });
            totals.push_back(p.totalMs);
            onThisThread.push_back(p.longestMs);
        }
        {
            QPrinter printer(QPrinter::HighResolution);
            preparePrinter(printer, dir.filePath(QStringLiteral("ahead.pdf")), design);
            const Pauses p = measure([&](const output::SheetProgress& progress) {
                printing::printSheet(printer, design, QString(), &render::standardEffects(), progress, kScreen);
            });
            ahead.push_back(p.longestMs);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("== printing 70 labels to PDF at %d dpi (median of %d) ==\n", kDpi, runs);
    std::printf("the whole print (the window blocked this long when nothing ran between): %8.1f ms\n", median(totals));
    std::printf("longest pause of the window's events, bands drawn on its thread:          %8.1f ms\n",
                median(onThisThread));
    std::printf("longest pause of the window's events, bands drawn ahead on a worker:      %8.1f ms\n", median(ahead));
    return 0;
}
