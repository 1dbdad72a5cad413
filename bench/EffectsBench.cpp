// Shadows and the 3-D surface: a Letter sheet at 300 dpi of 200 items that all cast a shadow and
// all have a surface, rendered for output, beside the same sheet flat and with one effect each.
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/itemList.h"
#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "render/OutputRender.h"
#include "render/StandardEffects.h"
#include "render/effects/EffectArea.h"

#include <QImage>

#include <cstdio>
#include <random>

using namespace quillmark;
using namespace quillmark::document;
using namespace quillmark::render;
using bench::addPoint;

namespace {

// The design is built in these screen pixels, and the output scale below maps them to kDpi.
const ScreenMetrics kScreen{96, 96};
constexpr int kItems = 200;
// At 300 dpi the mapping scale is 300 / 96 = 3.125, so the 816 × 1056 card becomes a 2550 × 3300
// sheet.
constexpr double kDpi = 300;

// Every kind with a surface, 40 to 240 pixels across, over a Letter card of 816 × 1056 screen
// pixels: one in ten is a line of text. Shadows run from slight to broad, fades from hard to the
// softest, and every item has the "Round" surface.
void makeDesign(itemList_t& design)
{
    bench::buildPixelDesign(design, kScreen, 816, 1056);
    std::mt19937 rng(11);
    const auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    // Thirteen kinds, picked by i % 13.
    const std::int32_t kinds[] = {kind::kLine, kind::kTriangle, kind::kSquare, kind::kRectangle, kind::kCircle,
                                  kind::kEllipse, kind::kPolygon, kind::kStar, kind::kPie, kind::kText,
                                  kind::kArc, kind::kSpline, kind::kCurve};
    const std::uint8_t elevations[] = {42, 85, 128};
    const std::uint8_t fades[] = {0, 42, 85, 255};
    for (int i = 0; i < kItems; ++i) {
        // Texts come only from i % 10 == 9. kinds[9] is kText, so i % 13 == 9 is sent to index 0
        // instead; i = 22 gives a line, and i = 19 gives a text.
        const std::int32_t k = i % 10 == 9 ? kind::kText : kinds[i % 13 == 9 ? 0 : i % 13];
        itemRec_t* r = design.append(k);
        const int x = uniform(20, 580), y = uniform(20, 820), w = uniform(40, 240), h = uniform(40, 240);
        r->item.lineColor = int(rng() & 0xFFFFFF);
        r->item.lineWeight = uniform(3, 15) / 10.0;
        r->item.fill = i % 4 == 0 ? -1 : i % 4 == 1 ? -2 : int(rng() & 0xFFFFFF);
        r->item.sides = uniform(5, 8);
        r->item.shapeState = 2;
        // Elevation cycles every 3 items and fade every 12: i = 7 gets elevation 85 and fades[2] =
        // 85.
        r->item.shadowElevation = elevations[i % 3];
        r->item.shadowFade = fades[(i / 3) % 4];
        r->item.shadowLightness = std::uint8_t(uniform(60, 180));
        // 127 is the surface value that setEffects also uses, so makeDesign leaves the design in
        // the shadows-and-3-D state.
        r->item.plastic = 127;
        r->setStackOrder(i + 1);
        // Texts and lines get their extent from deriveFields and skip the outline box below
        // through continue; every other kind falls through to it.
        switch (k) {
        case kind::kText:
            r->item.x1 = x;
            // The text's two ends sit 40 pixels below the random y.
            r->item.y1 = y + 40;
            r->item.x2 = x + w;
            r->item.y2 = y + 40;
            r->item.fontSize = uniform(18, 40);
            r->item.fontWeight = 700;
            r->item.textColor = int(rng() & 0xFFFFFF);
            r->item.textOptions[3] = 1;
            setFontName(*r, "Arial");
            setText(r, u"Season's greetings");
            deriveFields(*r);
            continue;
        case kind::kLine:
            r->item.x1 = x;
            r->item.y1 = y;
            r->item.x2 = x + w;
            r->item.y2 = y + h / 3;
            r->item.lineWidthPx = uniform(6, 24);
            r->item.linePattern = i % 2 == 0 ? 0 : 2;
            deriveFields(*r);
            continue;
        case kind::kCircle:
        case kind::kPolygon:
        case kind::kStar:
            // Circles, polygons and stars take three points: the middle of a w-wide square, a
            // point w/2 to its right, and one w/4 above the middle.
            addPoint(r, x + w / 2, y + w / 2);
            addPoint(r, x + w, y + w / 2);
            addPoint(r, x + w / 2, y + w / 4);
            break;
        case kind::kEllipse:
        case kind::kPie:
        case kind::kArc:
            // Ellipses, pies and arcs take the middle of the w × h box, the middle of its right
            // side, and the middle of its top.
            addPoint(r, x + w / 2, y + h / 2);
            addPoint(r, x + w, y + h / 2);
            addPoint(r, x + w / 2, y);
            break;
        default:
            // Every remaining kind, triangle and curve included, gets the four corners of the w ×
            // h box.
            addPoint(r, x, y);
            addPoint(r, x + w, y);
            addPoint(r, x + w, y + h);
            addPoint(r, x, y + h);
            break;
        }
        // Curves get their control points recomputed from those corners with the default tension
        // before they are drawn for the box.
        if (k == kind::kCurve)
            recomputeCurveControlPoints(r->points, kDefaultCurveTension, r->item.shapeState);
        // The box as the creation tools leave it: around the outline.
        const Span box = pointExtent(flatDrawing(*r, DrawContext{CanvasMapping::screen(1, 0, 0), kScreen, &design, {}}));
        r->item.minX = int(box.left);
        r->item.minY = int(box.top);
        // The max fields are inclusive: a span from 20 to 261 gives minX 20 and maxX 260.
        r->item.maxX = int(box.right - 1);
        r->item.maxY = int(box.bottom - 1);
    }
}

// Switches shadows and surface on or off for every class-0 record except the header. Fade and
// lightness stay as makeDesign set them, so turning shadows back on restores the same look.
void setEffects(itemList_t& design, bool shadows, bool surface)
{
    int i = 0;
    // The same table as makeDesign; here its position comes from a count of the records changed,
    // not from the design index.
    const std::uint8_t elevations[] = {42, 85, 128};
    for (itemRec_t& r : design)
        if (r.isClass0() && r.item.kind != kind::kHeader) {
            r.item.shadowElevation = shadows ? elevations[i % 3] : 0;
            r.item.plastic = surface ? 127 : 0;
            ++i;
        }
}

} // namespace

QUILLMARK_BENCH_SECTION(effects, "effects")
{
    itemList_t design;
    makeDesign(design);
    // 300 / 96 gives 3.125 on both axes.
    const double scale = kDpi / 96.0;
    const CanvasMapping output = CanvasMapping::output(scale, scale, 0, 0);
    std::printf("Letter sheet at %.0f dpi (%d x %d), %d items, every one shadowed and with a surface\n", kDpi,
                int(8.5 * kDpi), int(11 * kDpi), kItems);
    const struct { const char* name; bool shadows; bool surface; } runs[] = {
        {"flat", false, false}, {"shadows only", true, false}, {"3-D only", false, true}, {"shadows and 3-D", true, true},
    };
    for (const auto& run : runs) {
        setEffects(design, run.shadows, run.surface);
        // The sheet is allocated and filled before the peak is reset, so the "before" figure
        // includes its 2550 × 3300 × 4 bytes and the printed increase is over the sheet.
        QImage sheet(int(8.5 * kDpi), int(11 * kDpi), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        bench::resetPeakMemory();
        const double before = bench::peakMemoryMiB();
        // The refill inside the timed body makes each of the three renders start from a white
        // sheet.
        const double ms = bench::medianMs(3, [&] {
            sheet.fill(Qt::white);
            renderDesignForOutput(sheet, design, output, &standardEffects(), kScreen);
        });
        const double peak = bench::peakMemoryMiB();
        std::printf("  %-16s %8.0f ms  (%5.1f ms an item)   peak memory %6.1f MiB (+%.1f over the sheet)\n", run.name,
                    ms, ms / kItems, peak, peak - before);
        // Only the shadows-and-3-D run is saved, and only when QUILLMARK_BENCH_KEEP is set.
        if (run.shadows && run.surface && qEnvironmentVariableIsSet("QUILLMARK_BENCH_KEEP"))
            sheet.save(QStringLiteral("effects-sheet.png"));
    }
}
