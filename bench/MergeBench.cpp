// A merge of many records on a sheet of 30 labels to a vector PDF: sheets per second beside
// exporting one sheet of the design alone, and the peak memory with 1,000 and 100,000 records
// (it must not grow with the file: records are read as the sheets ask for them).
#include "Bench.h"

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/SheetLayout.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quillmark::bench {
namespace {

constexpr document::ScreenMetrics kScreen{96, 96};

// Address labels of 30 to a Letter sheet (the first labels preset with 30 cards), a name, a
// street, a town and a number on each.
bool makeLabels(document::itemList_t& design)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    settings::miry_t& m = setup.current();
    // Letter paper, labels of 2 5/8 x 1 inches, 3 across and 10 down.
    const char16_t* values[] = {u"8 1/2", u"11", u"2 5/8", u"1", u"3/16", u"1/2", u"3/16", u"1/2", u"10", u"3",
                                u"0", u"1/8"};
    for (int i = 0; i < 12; ++i)
        m.values[i] = QString::fromUtf16(values[i]);
    if (!output::applyPageSetup(design, setup, settings::designType::kLabels, true,
                                output::PageSetupContext{kScreen, {10, 1, 0.25}, {10, 1, 0.25}})
        || !design.header())
        return false;
    const output::SheetLayout l =
        output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 300, kScreen), kScreen);
    std::printf("labels on a sheet: %lld\n", static_cast<long long>(l.cardCount()));
    int stack = 1;
    for (const char16_t* line : {u"${Name}", u"${Street}", u"${Town}", u"No. ${#:00000}"}) {
        document::itemRec_t* t = design.append(document::kind::kText);
        document::setFontName(*t, "DejaVu Sans");
        document::setText(t, line);
        t->item.fontSize = 9;
        t->item.fontWeight = stack == 1 ? 700 : 400;
        t->item.x1 = 12;
        t->item.y1 = 14 + 14 * stack;
        t->item.x2 = 200;
        t->item.y2 = t->item.y1;
        t->item.textOptions[3] = 1;
        t->setStackOrder(stack++);
        render::text::computeTextBox(*t, kScreen);
    }
    return true;
}

QString writeData(const QString& path, int records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("Name,Street,Town\n");
    for (int i = 1; i <= records; ++i)
        f.write(QStringLiteral("Person %1,\"%2 Long Street, Flat %3\",Town %4\n").arg(i).arg(i % 997).arg(i % 13).arg(i % 101).toUtf8());
    return path;
}

QUILLMARK_BENCH_SECTION(merge, "merge")
{
    QTemporaryDir dir;
    document::itemList_t design;
    if (!makeLabels(design)) {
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
        const QString data = writeData(dir.filePath(QStringLiteral("data-%1.csv").arg(records)), records);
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
