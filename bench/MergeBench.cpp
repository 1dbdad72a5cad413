// A merge of many records on a sheet of 30 labels to a vector PDF: sheets per second beside
// exporting one sheet of the design alone, and the peak memory with 1,000 and 100,000 records
// (it must not grow with the file: records are read as the sheets ask for them).
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/itemList.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "render/StandardEffects.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace quillmark::bench {
namespace {

constexpr document::ScreenMetrics kScreen{96, 96};

QUILLMARK_BENCH_SECTION(merge, "merge")
{
    QTemporaryDir dir;
    document::itemList_t design;
    if (!makeAddressLabels(design, kScreen)) {
        std::printf("the page setup of 30 labels was refused\n");
        return;
    }
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen;

    // One sheet of the design as it stands, tokens and all.
    const double oneSheetMs = medianMs(3, [&] { output::exportDesign(design, dir.filePath("one.pdf"), options); });
    std::printf("one sheet, no merge:              %8.1f ms\n", oneSheetMs);

    for (int records : {1000, 100000}) {
        resetPeakMemory();
        const QString data = writeAddressData(dir.filePath(QStringLiteral("data-%1.csv").arg(records)), records);
        const auto openStart = std::chrono::steady_clock::now();
        merge::SourceError error;
        const auto source = merge::MergeSource::open(data, {}, error);
        const double openMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - openStart).count();
        if (!source) {
            std::printf("%s\n", qPrintable(error.text()));
            return;
        }
        merge::MergeRun::Setup setup;
        setup.design = &design;
        setup.source = source.get();
        setup.metrics = kScreen;
        const output::SheetLayout l =
            output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 300, kScreen), kScreen);
        QString problem;
        auto run = merge::MergeRun::plan(setup, l.cardsOnSheet(), {}, problem);
        options.series = run.get();
        const auto start = std::chrono::steady_clock::now();
        output::exportDesign(design, dir.filePath("all.pdf"), options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        options.series = nullptr;
        const double sheets = double(run->sheetCount());
        std::printf("%6d records: file %.1f MB read through in %.0f ms; %.0f sheets to PDF in %.1f s: %.1f sheets/s, "
                    "%.1f ms a sheet (%.2f x one sheet alone); PDF %.1f MB; peak memory %.1f MiB\n",
                    records, QFileInfo(data).size() / 1e6, openMs, sheets, ms / 1000, sheets * 1000 / ms,
                    ms / sheets, ms / sheets / oneSheetMs, QFileInfo(dir.filePath("all.pdf")).size() / 1e6,
                    peakMemoryMiB());
    }
}

} // namespace
} // namespace quillmark::bench
