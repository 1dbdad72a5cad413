// Export and print output: a busy Letter sheet as JPEG at screen resolution, as PNG at 300 dpi,
// and as PDF at 300 and 600 dpi both as one picture and with every item as it is (shadows as
// pictures at that resolution), with the peak memory and the size of each.
#include "Bench.h"

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "render/StandardEffects.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

using namespace quillmark;

namespace {

// Screen metrics shared by the new design, the page setup and every export, so all of them work in
// the same screen units.
constexpr document::ScreenMetrics kScreen{96, 96};

// 2,000 items over a Letter sheet: filled and outlined rectangles and lines in many colours,
// every tenth item with a shadow.
void makeDesign(document::itemList_t& design)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    output::applyPreset(setup, settings::designType::kIllustrations, settings::units::kInches, 0);
    output::applyPageSetup(design, setup, settings::designType::kIllustrations, true,
                           output::PageSetupContext{kScreen, {10, 1, 0.25}, {10, 1, 0.25}});
    for (int i = 0; i < 2000; ++i) {
        // Multiplying by 37 and 53 and wrapping at 760 and 1000 scatters successive items over the
        // sheet: item 1 lands at (37, 53), item 2 at (74, 106), item 21 at (17, 113).
        const int x = (i * 37) % 760;
        const int y = (i * 53) % 1000;
        // The product wraps in unsigned 32-bit arithmetic and the mask keeps the low 24 bits, so
        // neighbouring items get unrelated colours.
        const std::int32_t color = (i * 2654435761u) & 0xFFFFFF;
        document::itemRec_t* r = nullptr;
        // Every third item (i = 2, 5, 8, ...) is a line, 666 in all; the other 1,334 are
        // rectangles.
        if (i % 3 == 2) {
            r = design.append(document::kind::kLine);
            r->item.x1 = x;
            r->item.y1 = y;
            r->item.x2 = x + 50;
            r->item.y2 = y + 30;
            r->item.lineWidthPx = 2;
            r->item.lineWeight = 0.5;
            // The line's derived fields are filled from its end points; the rectangle branch sets
            // its box by hand instead.
            document::deriveFields(*r);
        } else {
            r = design.append(document::kind::kRectangle);
            // Width runs from 20 to 59 and height from 15 to 44; item 41, for example, is 21 × 26.
            const int w = 20 + i % 40, h = 15 + i % 30;
            for (const auto& [px, py] : {std::pair{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}) {
                document::pointRec_t p;
                p.x = px;
                p.y = py;
                r->points.push_back(p);
            }
            r->item.fill = i % 2 ? -2 : -1;
            r->item.lineWeight = 0.3;
            r->item.lineWidthPx = 1;
            r->item.shapeState = 2;
            // The box is set straight from the four corners pushed above.
            r->item.minX = x;
            r->item.maxX = x + w;
            r->item.minY = y;
            r->item.maxY = y + h;
        }
        r->item.lineColor = color;
        // Stack order follows append order, starting at 1.
        r->setStackOrder(i + 1);
        // Items 0, 10, 20, ... 1990 get a shadow: 200 of the 2,000.
        if (i % 10 == 0) {
            r->item.shadowElevation = 40;
            r->item.shadowFade = 30;
            r->item.shadowLightness = 150;
        }
    }
}

void measure(const char* what, const document::itemList_t& design, const QString& path, std::optional<double> dpi,
             int runs, output::PdfKind pdf = output::PdfKind::Picture)
{
    output::ExportOptions options(&render::standardEffects());
    options.sheetDpi = dpi;
    options.metrics = kScreen;
    options.pdf.kind = pdf;
    // Freed heap is handed back before the peak is reset, so earlier work does not raise the
    // resident baseline of this export.
    malloc_trim(0);
    bench::resetPeakMemory();
    bool ok = true;
    // As the negation shows, the export's result is false on success. Once a run fails, && skips
    // the export in every later run.
    const double ms = bench::medianMs(runs, [&] { ok = ok && !output::exportDesign(design, path, options); });
    // Each run writes the same path, so the size reported is that of the file the last run left
    // there.
    std::printf("  %-34s %8.0f ms  peak %6.0f MiB  %8.0f KiB%s\n", what, ms, bench::peakMemoryMiB(),
                QFileInfo(path).size() / 1024.0, ok ? "" : "  (failed)");
    std::fflush(stdout);
}

} // namespace

QUILLMARK_BENCH_SECTION(output, "output")
{
    document::itemList_t design;
    makeDesign(design);
    QTemporaryDir dir;
    std::printf("  2,000 items (200 with shadows) on a Letter sheet; median of the runs, peak resident memory\n");
    // Larger outputs get fewer runs: 5 for the screen JPEG, 3 at 300 dpi and 1 at 600 dpi.
    measure("JPEG at screen resolution (96 dpi)", design, dir.filePath("sheet.jpg"), std::nullopt, 5);
    measure("PNG at 300 dpi", design, dir.filePath("sheet.png"), 300.0, 3);
    measure("PDF at 300 dpi, one picture", design, dir.filePath("sheet.pdf"), 300.0, 3);
    measure("PDF at 300 dpi, every item as it is", design, dir.filePath("vector.pdf"), 300.0, 3, output::PdfKind::Vector);
    measure("PDF at 600 dpi, one picture", design, dir.filePath("sheet600.pdf"), 600.0, 1);
    measure("PDF at 600 dpi, every item as it is", design, dir.filePath("vector600.pdf"), 600.0, 1, output::PdfKind::Vector);
}
