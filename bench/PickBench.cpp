// Picking: the item under the pointer in designs of 2,000 and 10,000 items of every kind, the
// handle under the pointer with every item's handles drawn, and one move of an area selection.
// Each looks only at the items near the pointer through the design's index, so the larger design
// (five times as many items on the same card) may cost at most about twice the smaller one per
// event. A bare walk over the records is timed beside it: what visiting every item would cost
// (2,000 records nearly fit the processor's second-level cache and 10,000 do not).
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/itemList.h"
#include "editing/AreaSelection.h"
#include "editing/FontCellCache.h"
#include "editing/HandleDrawing.h"
#include "editing/HandlePatches.h"
#include "editing/Handles.h"
#include "editing/HitTest.h"
#include "render/CanvasView.h"
#include "render/Outline.h"
#include "render/PaintPipeline.h"

#include <QImage>

#include <cstdio>
#include <functional>
#include <random>

using namespace quillmark;
using namespace quillmark::document;
using bench::addAnchoredPoint;
using bench::fitPointBox;
using bench::medianCpuMs;

namespace {

// Items of every kind, 10 to 150 units across, over a square of `side` units: on one 1600 × 1600
// card the larger design is the denser one, so more items lie near any point.
void makeDesign(itemList_t& design, int items, int side)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pos(0, side), size(10, 150), kindPick(0, 12);
    int stack = 0;
    const char* fonts[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
    for (int i = 0; i < items; ++i) {
        const int x = pos(random), y = pos(random), s = size(random);
        itemRec_t* r = nullptr;
        switch (kindPick(random)) {
        case 0:
            r = design.append(kind::kLine);
            r->item.x1 = x, r->item.y1 = y, r->item.x2 = x + s, r->item.y2 = y + s / 3;
            r->item.lineWeight = 0.5;
            deriveFields(*r);
            break;
        case 1: {
            r = design.append(kind::kText);
            setFontName(*r, fonts[i % 3]);
            setText(r, u"Picking");
            r->item.fontSize = 8 + i % 5 * 4;
            r->item.textAngle = (i % 4) * 450;
            r->item.x1 = x, r->item.y1 = y;
            const QPoint end = render::pointAt({x, y}, s, (i % 4) * 0.785398);
            r->item.x2 = end.x(), r->item.y2 = end.y();
            deriveFields(*r);
            break;
        }
        case 2:
            r = design.append(kind::kTriangle);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s, y), addAnchoredPoint(r, x, y + s);
            r->item.shapeState = 2;
            break;
        case 3:
            r = design.append(kind::kRectangle);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s, y);
            addAnchoredPoint(r, x + s, y + s / 2), addAnchoredPoint(r, x, y + s / 2);
            r->item.shapeState = 2;
            break;
        case 4:
            r = design.append(kind::kCircle);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s / 2, y);
            break;
        case 5:
            r = design.append(kind::kEllipse);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s / 2, y + s / 5), addAnchoredPoint(r, x, y + s / 4);
            break;
        case 6:
        case 7: {
            r = design.append(i % 2 ? kind::kPie : kind::kArc);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s / 2, y), addAnchoredPoint(r, x - s / 3, y - s / 3);
            break;
        }
        case 8: {
            r = design.append(kind::kPolygon);
            const int sides = 5 + i % 4;
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + s / 2, y);
            for (int k = 1; k <= sides; ++k) {
                const QPoint v = render::pointAt({x, y}, s / 2, k * 2 * 3.14159265358979 / sides);
                addAnchoredPoint(r, v.x(), v.y());
            }
            r->item.sides = sides;
            break;
        }
        case 9:
            r = design.append(kind::kSpline);
            for (int k = 0; k < 6; ++k)
                addAnchoredPoint(r, x + k * s / 5, y + (k % 2) * s / 4);
            r->item.shapeState = i % 3;
            break;
        case 10:
            r = design.append(kind::kCurve);
            for (int k = 0; k < 5; ++k)
                addAnchoredPoint(r, x + k * s / 4, y + (k % 2) * s / 3);
            r->item.shapeState = i % 3;
            render::recomputeCurveControlPoints(r->points, kDefaultCurveTension, r->item.shapeState);
            break;
        default:
            r = design.append(kind::kPictureClip);
            r->item.clipShape = 1 + i % 2;
            r->item.clipRotation = i % 3 == 0 ? 0.4 : 0;
            r->item.x1 = x, r->item.y1 = y, r->item.x2 = x + s, r->item.y2 = y + s * 2 / 3;
            deriveFields(*r);
            break;
        }
        if (!r->points.empty())
            fitPointBox(r);
        r->item.lineWeight = r->item.lineWeight > 0 ? r->item.lineWeight : 0.26;
        r->setStackOrder(++stack);
    }
}

struct Figures
{
    double walkUs = 0;
    double pickUs = 0;
    double handleUs = 0;
    double areaMs = 0;
};

Figures measure(int items, int side = 1600)
{
    itemList_t design;
    render::CanvasView view;
    render::PaintPipeline pipeline(design, view, ScreenMetrics{96, 96});
    makeDesign(design, items, side);
    render::ItemIndex& index = pipeline.index();
    const editing::PickContext context{render::CanvasMapping::screen(1.0, 0, 0), ScreenMetrics{96, 96}, nullptr, &index};
    editing::FontCellCache fonts;
    editing::PickContext cached = context;
    cached.fonts = &fonts;
    // The index is built with the first question asked of it, as when a design is opened.
    const double buildMs = medianCpuMs(1, [&] { index.anyShadow(); });

    std::mt19937 random(5);
    std::uniform_int_distribution<int> pos(0, side);
    std::vector<QPoint> points(200);
    for (QPoint& p : points)
        p = QPoint(pos(random), pos(random));

    Figures f;
    int picked = 0;
    f.walkUs = medianCpuMs(7, [&] {
        for (std::size_t i = 0; i < points.size(); ++i)
            for (const itemRec_t& r : design)
                picked += r.item.hidden;
    }) * 1000 / points.size();
    f.pickUs = medianCpuMs(7, [&] {
        for (const QPoint& p : points)
            picked += editing::pickItem(design, p, cached) ? 1 : 0;
    }) * 1000 / points.size();

    // Every item selected with its handles drawn: the hover test runs on every pointer move.
    QImage canvas(side, side, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    editing::HandlePatches patches;
    for (itemRec_t& r : design)
        r.item.selected = 255;
    editing::drawSelectionHandles(canvas, patches, design, context.mapping);
    f.handleUs = medianCpuMs(7, [&] {
        for (const QPoint& p : points)
            picked += editing::pickHandle(design, patches, p, [] { return false; }, index) ? 1 : 0;
    }) * 1000 / points.size();
    for (itemRec_t& r : design)
        r.item.selected = 0;

    // One pointer move of a Shift+Ctrl area drag over a quarter of the card.
    editing::AreaSelection area(ScreenMetrics{96, 96});
    int toggle = 0;
    f.areaMs = medianCpuMs(7, [&] {
        ++toggle;
        area.update(design, {side / 8, side / 8}, {side * 5 / 8 + toggle % 2, side * 5 / 8}, true, &index);
    });
    std::printf("  %6d items on %d units square: pick %.1f us (bare walk %.1f us), handle under the pointer %.1f us, area move %.2f ms"
                " (%d hits); index built in %.2f ms\n",
                items, side, f.pickUs, f.walkUs, f.handleUs, f.areaMs, picked, buildMs);
    return f;
}

} // namespace

QUILLMARK_BENCH_SECTION(picking, "picking")
{
    std::printf("picking (per pointer event, CPU time, median of 7 rounds of 200 points)\n");
    const Figures small = measure(2000);
    const Figures large = measure(10000);
    std::printf("  10,000 / 2,000 items: pick x%.2f (bare walk x%.2f), handle x%.2f, area x%.2f (5 is linear; at most"
                " 2 wanted)\n",
                large.pickUs / small.pickUs, large.walkUs / small.walkUs, large.handleUs / small.handleUs,
                large.areaMs / small.areaMs);
    // The same number of items near any point: what the index saves apart from the density.
    const Figures spread = measure(10000, 3578);
    std::printf("  10,000 items as dense as the 2,000 / 2,000 items: pick x%.2f, handle x%.2f, area x%.2f\n",
                spread.pickUs / small.pickUs, spread.handleUs / small.handleUs, spread.areaMs / small.areaMs);
}
