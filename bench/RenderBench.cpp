// Rendering: full repaints of a busy canvas, print-resolution sheets, and the picture resampler
// against the libvips command-line tool when it is installed.
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "document/LinePatternRecord.h"
#include "render/CanvasView.h"
#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "render/OutputRender.h"
#include "render/PaintPipeline.h"
#include "render/PolygonFill.h"
#include "render/Raster.h"
#include "render/StandardEffects.h"
#include "render/Resample.h"

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

using namespace quillmark;
using namespace quillmark::document;
using namespace quillmark::render;
using bench::addPoint;
using bench::medianCpuMs;

namespace {

const ScreenMetrics kScreen{96, 96};

// 5,000 flat items of every outline family over a 1600 × 1600 pixel card: lines in every
// pattern, some with edge bands, and shapes with every fill, 10 to 150 pixels across.
void makeDesign(itemList_t& design, int items, int cardSide = 1600)
{
    bench::buildPixelDesign(design, kScreen, cardSide, cardSide);
    std::mt19937 rng(7);
    const auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    const std::int32_t kinds[] = {kind::kLine, kind::kTriangle, kind::kSquare, kind::kRectangle, kind::kCircle,
                                  kind::kEllipse, kind::kPolygon, kind::kStar, kind::kPie, kind::kArc,
                                  kind::kSpline, kind::kCurve};
    for (int i = 0; i < items; ++i) {
        const std::int32_t k = kinds[i % 12];
        itemRec_t* r = design.append(k);
        const int x = uniform(0, cardSide - 100), y = uniform(0, cardSide - 100), w = uniform(10, 150), h = uniform(10, 150);
        r->item.lineColor = int(rng() & 0xFFFFFF);
        r->item.lineWeight = uniform(1, 10) / 10.0;
        r->item.fill = i % 3 == 0 ? -2 : i % 3 == 1 ? -1 : int(rng() & 0xFFFFFF);
        r->item.sides = uniform(5, 8);
        r->item.shapeState = k == kind::kSpline || k == kind::kCurve ? i % 3 : 2;
        r->setStackOrder(i + 1);
        switch (k) {
        case kind::kLine:
            r->item.x1 = x;
            r->item.y1 = y;
            r->item.x2 = x + w;
            r->item.y2 = y + (i % 2 ? h : 0);
            r->item.lineWidthPx = uniform(1, 12);
            r->item.lineWeight = r->item.lineWidthPx / kScreen.pixelsPerMmY();
            r->item.outlineWeight = i % 4 == 0 ? 0.5 : 0;
            r->item.linePattern = i % 5;
            deriveFields(*r);
            break;
        case kind::kTriangle:
            addPoint(r, x, y + h);
            addPoint(r, x + w / 2, y);
            addPoint(r, x + w, y + h);
            break;
        case kind::kSquare:
        case kind::kRectangle:
            addPoint(r, x, y);
            addPoint(r, x + w, y);
            addPoint(r, x + w, y + (k == kind::kSquare ? w : h));
            addPoint(r, x, y + (k == kind::kSquare ? w : h));
            break;
        case kind::kCircle:
        case kind::kPolygon:
            addPoint(r, x + w / 2, y + w / 2);
            addPoint(r, x + w, y + w / 2);
            break;
        case kind::kEllipse:
        case kind::kStar:
        case kind::kPie:
        case kind::kArc:
            addPoint(r, x + w / 2, y + h / 2);
            addPoint(r, x + w, y + h / 3);
            addPoint(r, x + w / 3, y);
            break;
        default:
            for (int n = 0; n < 6; ++n)
                addPoint(r, x + uniform(0, w), y + uniform(0, h));
            if (k == kind::kCurve)
                recomputeCurveControlPoints(r->points, kDefaultCurveTension, r->item.shapeState);
            break;
        }
        if (!r->points.empty())
            bench::fitPointBox(r);
    }
}

struct Figure
{
    double wall, cpu;
};

Figure fullRepaintMs(itemList_t& design, QImage::Format format, double zoom)
{
    CanvasView view(format);
    PaintPipeline pipeline(design, view, kScreen);
    design.header()->header.zoom = zoom;
    recomputeCardRect(*design.header());
    pipeline.layOut(QSize(1800, 1800));
    const double wall = bench::medianMs(7, [&] { pipeline.fullRepaint(false); });
    const double cpu = medianCpuMs(7, [&] { pipeline.fullRepaint(false); });
    design.header()->header.zoom = 1.0;
    recomputeCardRect(*design.header());
    return {wall, cpu};
}

// A quick repaint, then the progressive pass slice by slice until the canvas shows it: what
// opening a design or changing the zoom costs in all.
double quickThenProgressiveCpuMs(itemList_t& design)
{
    CanvasView view;
    PaintPipeline pipeline(design, view, kScreen);
    pipeline.layOut(QSize(1800, 1800));
    return medianCpuMs(7, [&] {
        pipeline.quickRepaint();
        pipeline.progressiveFullPaint();
        while (pipeline.continueProgressivePaint()) {
        }
    });
}

double outputMs(const itemList_t& design, double dpi)
{
    const QSize letter(int(8.5 * dpi), int(11 * dpi));
    return bench::medianMs(3, [&] {
        QImage sheet(letter, kCanvasFormat);
        sheet.fill(Qt::white);
        renderDesignForOutput(sheet, design, CanvasMapping::output(dpi / 96.0, dpi / 96.0, 0, 0), nullptr, kScreen);
    });
}

// A photograph-like picture: smooth gradients with fine noise on them.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28);
            row[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, ((x + y) / 8 + n) & 255);
        }
    }
    return image;
}

// Runs the libvips command line, median of `runs`; -1 when it fails.
double vipsMs(const QString& vips, const QStringList& arguments, int runs)
{
    bool ok = true;
    const double ms = bench::medianMs(runs, [&] {
        QProcess process;
        process.start(vips, arguments);
        ok = ok && process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    });
    return ok ? ms : -1;
}

// Writes the picture as raw 24-bit rows and has vips turn them into its own uncompressed format,
// so that loading costs vips next to nothing.
bool writeVipsPicture(const QString& vips, const QImage& image, const QString& raw, const QString& native)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int y = 0; y < rgb.height(); ++y)
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), qint64(rgb.width()) * 3);
    file.close();
    QProcess process;
    process.start(vips, {"rawload", raw, native, QString::number(rgb.width()), QString::number(rgb.height()), "3"});
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

void resampleCase(const QString& vips, const QTemporaryDir& dir, QSize from, QSize to, int runs)
{
    const QImage src = picture(from.width(), from.height());
    QImage dst(to, QImage::Format_RGB32);
    const double ours = bench::medianMs(runs, [&] { resample(src, dst, ResampleFilter::Mitchell); });
    std::printf("  Mitchell %dx%d -> %dx%d: %.1f ms", from.width(), from.height(), to.width(), to.height(), ours);
    if (vips.isEmpty()) {
        std::printf("  (vips not installed: no comparison)\n");
        return;
    }
    const QString raw = dir.filePath("in.raw"), in = dir.filePath("in.v"), out = dir.filePath("out.v");
    if (!writeVipsPicture(vips, src, raw, in)) {
        std::printf("  (vips could not load the picture)\n");
        return;
    }
    const double hscale = double(to.width()) / from.width(), vscale = double(to.height()) / from.height();
    const double theirs = vipsMs(vips, {"resize", in, out, QString::number(hscale, 'g', 10), "--vscale",
                                        QString::number(vscale, 'g', 10), "--kernel", "mitchell"}, runs);
    const double overhead = vipsMs(vips, {"copy", in, out}, runs);
    std::printf("; vips resize --kernel mitchell: %.1f ms (of which start, load and save: %.1f ms by vips copy);"
                " ratio %.2f\n", theirs, overhead, theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

QUILLMARK_BENCH_SECTION(render, "render")
{
    itemList_t design;
    makeDesign(design, 5000);
    for (const double zoom : {1.0, 3.0}) {
        const Figure rgb32 = fullRepaintMs(design, QImage::Format_RGB32, zoom);
        const Figure rgb888 = fullRepaintMs(design, QImage::Format_RGB888, zoom);
        std::printf("  full repaint, 1600x1600 canvas, 5000 flat items, zoom %g: %.1f ms (CPU %.1f ms) on the RGB32"
                    " canvas; %.1f ms (CPU %.1f ms) on a 24-bit RGB888 one (QPainter alone: outlines are written"
                    " directly only into 32-bit pixels)\n",
                    zoom, rgb32.wall, rgb32.cpu, rgb888.wall, rgb888.cpu);
    }
    std::printf("  quick repaint and then the progressive pass to its end, zoom 1: CPU %.1f ms\n",
                quickThenProgressiveCpuMs(design));
    {
        // What a key typed into a text costs the canvas: the area of a short line repainted as a
        // full repaint paints it there.
        CanvasView view;
        PaintPipeline pipeline(design, view, kScreen);
        pipeline.layOut(QSize(1800, 1800));
        pipeline.fullRepaint(false);
        std::printf("  repaint of a 200x40 area among them, exact: CPU %.2f ms",
                    medianCpuMs(21, [&] { pipeline.repaintArea(QRect(700, 700, 200, 40)); }));
        // Shadows reach past their items: every tenth item casts one.
        int n = 0;
        for (itemRec_t& r : design)
            if (r.isClass0() && ++n % 10 == 0)
                r.item.shadowElevation = 40, r.item.shadowFade = 60, r.item.shadowLightness = 120;
        std::printf("; with every tenth item casting a soft shadow: CPU %.2f ms\n",
                    medianCpuMs(21, [&] { pipeline.repaintArea(QRect(700, 700, 200, 40)); }));
        for (itemRec_t& r : design)
            r.item.shadowElevation = 0;
    }
    std::printf("  render for output, Letter sheet at 300 dpi (2550x3300): %.1f ms\n", outputMs(design, 300));
    std::printf("  render for output, Letter sheet at 600 dpi (5100x6600): %.1f ms\n", outputMs(design, 600));
    std::printf("  peak memory: %.1f MiB\n", bench::peakMemoryMiB());
}

// A 1,000-unit line in patterns finer than a pixel beside the same line solid, on the canvas at
// 100 % and 300 % (flat and with the 3-D surface) and on a 1,200 dpi sheet. "Walked" is what
// drawing each dash of the pattern as it rounds, without joining what the pixels cannot show,
// costs: the walk the fine patterns are spared.
QUILLMARK_BENCH_SECTION(finePattern, "fine-pattern")
{
    itemList_t design;
    bench::buildPixelDesign(design, kScreen, 1200, 400);
    itemRec_t* line = design.append(kind::kLine);
    line->item.x1 = 100;
    line->item.y1 = 200;
    line->item.x2 = 1100;
    line->item.y2 = 200;
    line->item.lineWidthPx = 6;
    line->item.lineWeight = 6 / kScreen.pixelsPerMmY();
    line->item.lineColor = 0x203040;
    line->setStackOrder(1);
    deriveFields(*line);

    const struct
    {
        const char* name;
        std::vector<double> mm;
    } patterns[] = {
        {"0.001 mm dash and gap (\"Tiny\")", {0.001, 0.001}},
        {"0.001 mm dots 0.26 mm apart", {0.001, 0.26}},
        {"eleven 0.001 mm segments and a 0.26 mm gap",
         {0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, 0.26}},
        {"1 mm dash and gap (visible, for comparison)", {1.0, 1.0}},
    };
    for (const double zoom : {1.0, 3.0})
        for (const std::int32_t level : {0, 127}) {
            design.header()->header.zoom = zoom;
            recomputeCardRect(*design.header());
            CanvasView view;
            PaintPipeline pipeline(design, view, kScreen);
            pipeline.setEffects(&standardEffects());
            pipeline.layOut(QSize(4000, 2000));
            line->item.plastic = std::uint8_t(level);
            const auto drawMs = [&](std::int32_t pattern) {
                line->item.linePattern = pattern;
                return medianCpuMs(41, [&] { pipeline.paintItem(*line, 0); });
            };
            const double solid = drawMs(0);
            std::printf("  canvas at %g %%, %s: solid %.3f ms\n", zoom * 100, level ? "3-D surface" : "flat", solid);
            for (const auto& p : patterns) {
                const std::int32_t pattern = addLinePatternRecord(design, p.mm);
                const double ms = drawMs(pattern);
                // The same dashes as they round, each drawn (flat only: the 3-D routine takes the
                // stroke as drawn).
                double walked = -1;
                if (level == 0) {
                    QPainter painter(&view.bitmap());
                    PainterRasteriser raster(painter);
                    const DrawContext context{pipeline.mapping(), kScreen, &design,
                                              QRect(QPoint(0, 0), view.bitmap().size())};
                    walked = medianCpuMs(41, [&] {
                        LineStroke stroke = lineStroke(*line, context);
                        stroke.pattern = buildDashPattern(*line, &design, zoom, kScreen);
                        stroke.patternPhase = 0;
                        Drawing d;
                        for (const Dash& dash : visibleDashes(stroke, context))
                            appendFlatDash(d, stroke, dash);
                        raster.draw(d);
                    });
                }
                std::printf("    %s: %.3f ms, ratio to solid %.2f", p.name, ms, ms / solid);
                if (walked >= 0)
                    std::printf(" (walked: %.3f ms, ratio %.2f)", walked, walked / solid);
                std::printf("\n");
            }
        }
    // Print: the sheet is the line's own strip at 1,200 dpi.
    line->item.plastic = 0;
    design.header()->header.zoom = 1.0;
    recomputeCardRect(*design.header());
    const double scale = 1200.0 / 96.0;
    QImage sheet(int(1200 * scale), int(400 * scale / 4), kCanvasFormat);
    const auto printMs = [&](std::int32_t pattern) {
        line->item.linePattern = pattern;
        const CanvasMapping map = CanvasMapping::output(scale, scale, 0, int(-150 * scale));
        return medianCpuMs(9, [&] { renderDesignForOutput(sheet, design, map, &standardEffects(), kScreen); });
    };
    const double solid = printMs(0);
    std::printf("  1,200 dpi sheet: solid %.2f ms\n", solid);
    for (const auto& p : patterns) {
        const double ms = printMs(addLinePatternRecord(design, p.mm));
        std::printf("    %s: %.2f ms, ratio to solid %.2f\n", p.name, ms, ms / solid);
    }
}

QUILLMARK_BENCH_SECTION(resample, "resample")
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    QTemporaryDir dir;
    resampleCase(vips, dir, QSize(6000, 4000), QSize(2000, 1333), 5);
    resampleCase(vips, dir, QSize(600, 400), QSize(1800, 1200), 7);
    std::printf("  peak memory: %.1f MiB\n", bench::peakMemoryMiB());
}


// The full repaint at 100 % alone, for profiling: the figure the canvas must keep within a frame.
// On one thread, and shared between two (the canvas's way on a machine with two processors or
// more): wall time is what the user waits, the processor time of all threads what it costs.
QUILLMARK_BENCH_SECTION(flatRepaint, "flat-repaint")
{
    itemList_t design;
    makeDesign(design, 5000);
    CanvasView view;
    PaintPipeline pipeline(design, view, kScreen);
    pipeline.layOut(QSize(1800, 1800));
    const int runs = qEnvironmentVariableIntValue("QUILLMARK_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("QUILLMARK_BENCH_RUNS") : 21;
    // The median wall time of a full repaint on one thread or shared between two, and the median
    // processor time of all threads.
    const auto repaintMs = [&](PaintPipeline& repainted, bool halves) {
        paintInBands = halves;
        std::vector<double> wall, cpu;
        for (int i = 0; i < runs; ++i) {
            const double c = bench::processCpuMs();
            wall.push_back(bench::medianMs(1, [&] { repainted.fullRepaint(false); }));
            cpu.push_back(bench::processCpuMs() - c);
        }
        paintInBands = true;
        return std::pair{bench::median(wall), bench::median(cpu)};
    };
    for (const bool halves : {false, true}) {
        const auto [wall, cpu] = repaintMs(pipeline, halves);
        std::printf("  full repaint, 1600x1600 canvas, 5000 flat items, zoom 1, %s: %.1f ms (CPU of all threads %.1f ms)"
                    " beside one 60 Hz frame, 16.7 ms\n",
                    halves ? "halves on two threads" : "one thread", wall, cpu);
    }
    // What two processors give here: two one-thread repaints at once, each of its own design on
    // its own thread. Where they take longer than one alone, the processors share what they run
    // on, and the halves cannot run at twice the speed.
    {
        paintInBands = false;
        itemList_t second;
        makeDesign(second, 5000);
        CanvasView otherView;
        PaintPipeline other(second, otherView, kScreen);
        other.layOut(QSize(1800, 1800));
        std::vector<double> together;
        for (int i = 0; i < runs; ++i) {
            std::thread t([&] { other.fullRepaint(false); });
            together.push_back(bench::medianMs(1, [&] { pipeline.fullRepaint(false); }));
            t.join();
        }
        std::printf("  two one-thread repaints at once, each on its own thread: %.1f ms each\n", bench::median(together));
    }
    paintInBands = true;

    // The same design with every tenth item a text, as a label sheet has them, a 3-D surface or
    // a soft shadow: all shared between the threads too.
    const auto variant = [&](const char* what, const std::function<void(itemList_t&)>& change) {
        itemList_t changed;
        makeDesign(changed, 5000);
        change(changed);
        CanvasView changedView;
        PaintPipeline changedPipeline(changed, changedView, kScreen);
        changedPipeline.setEffects(&standardEffects());
        changedPipeline.layOut(QSize(1800, 1800));
        for (const bool halves : {false, true}) {
            const auto [wall, cpu] = repaintMs(changedPipeline, halves);
            std::printf("  the same %s, %s: %.1f ms (CPU of all threads %.1f ms)\n", what,
                        halves ? "halves on two threads" : "one thread", wall, cpu);
        }
    };
    variant("with 500 of the items texts", [](itemList_t& texts) {
        const char* fonts[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};
        std::vector<itemRec_t*> replaced;
        for (itemRec_t& r : texts)
            if (r.isClass0() && r.item.stackOrder >= 1 && r.item.stackOrder % 10 == 0)
                replaced.push_back(&r);
        int n = 0;
        for (itemRec_t* r : replaced) {
            itemRec_t* t = texts.append(kind::kText);
            setFontName(*t, fonts[n % 3]);
            setText(t, n % 4 ? u"Quillmark 12" : u"Two lines\nof text");
            t->item.fontSize = 6 + n % 6 * 3;
            t->item.textAngle = n % 5 == 0 ? 900 : 0;
            t->item.textColor = int(0x203040 * (n % 7));
            t->item.x1 = r->item.minX, t->item.y1 = r->item.minY + 20;
            t->item.x2 = t->item.x1 + 100, t->item.y2 = t->item.y1;
            deriveFields(*t);
            t->setStackOrder(r->item.stackOrder);
            r->setHidden(255);
            ++n;
        }
    });
    variant("with 500 of the items given a 3-D surface", [](itemList_t& lit) {
        for (itemRec_t& r : lit)
            if (r.isClass0() && r.item.stackOrder >= 1 && r.item.stackOrder % 10 == 0)
                r.item.plastic = std::uint8_t(1 + r.item.stackOrder / 10 % 3);
    });
    variant("with 500 of the items casting soft shadows", [](itemList_t& shadows) {
        for (itemRec_t& r : shadows)
            if (r.isClass0() && r.item.stackOrder >= 1 && r.item.stackOrder % 10 == 0) {
                r.item.shadowElevation = 40;
                r.item.shadowLightness = 150;
                r.item.shadowFade = 50;
            }
    });

    // The fills alone: the design's filled polygons by Qt's aliased fill and written straight into
    // the bitmap, the part of the repaint the direct fill replaced.
    const DrawContext context{pipeline.mapping(), kScreen, &design, QRect(QPoint(0, 0), view.bitmap().size())};
    std::vector<Primitive> polygons;
    for (const itemRec_t* r = design.first; r; r = r->next)
        for (Primitive& p : flatDrawing(*r, context))
            if (p.form == Primitive::Form::Polygon && p.brush)
                polygons.push_back(std::move(p));
    QImage& bitmap = view.bitmap();
    const double byQt = bench::medianMs(runs, [&] {
        QPainter painter(&bitmap);
        painter.setPen(Qt::NoPen);
        for (const Primitive& p : polygons) {
            painter.setBrush(QColor::fromRgb(rgbFromColorRef(*p.brush)));
            painter.drawPolygon(p.points.data(), int(p.points.size()), Qt::OddEvenFill);
        }
    });
    const double direct = bench::medianMs(runs, [&] {
        for (const Primitive& p : polygons)
            fillPolygon(bitmap.bits(), bitmap.bytesPerLine(), bitmap.rect(), rgbFromColorRef(*p.brush), p.points.data(),
                        p.points.size());
    });
    std::printf("  %zu filled polygons alone: Qt's fill %.2f ms, written straight %.2f ms\n", polygons.size(), byQt, direct);
}

// Scroll steps of 100 pixels down a window of 1000 x 700 pixels: what the pipeline does and the
// window's copy of the canvas into its view. A card up to the canvas's largest side is drawn whole
// once, and a step only shows another part of it; a larger card is drawn a tile at a time, and the
// steps that move the tile repaint it.
QUILLMARK_BENCH_SECTION(scroll, "scroll")
{
    for (const int side : {1600, 3200}) {
        itemList_t design;
        makeDesign(design, side == 1600 ? 5000 : 20000, side);
        CanvasView view;
        PaintPipeline pipeline(design, view, kScreen);
        pipeline.layOut(QSize(1000, 700));
        const double full = bench::medianMs(7, [&] { pipeline.fullRepaint(false); });
        QImage window(view.layout().viewport.size(), kCanvasFormat);
        std::vector<double> steps, moving;
        int repainted = 0;
        for (std::int32_t p = 0; p + 100 <= view.layout().scrollY.maximum; p += 100) {
            const QPoint tile = view.tileOrigin();
            steps.push_back(bench::medianMs(1, [&] {
                pipeline.scrollY(p + 100);
                // The window shows the canvas where the view now puts it.
                QPainter painter(&window);
                const QRect shown = QRect(-view.viewOffset() - view.tileOrigin(), window.size()) & view.bitmap().rect();
                painter.drawImage(QPoint(0, 0), view.bitmap(), shown);
            }));
            if (view.tileOrigin() != tile) {
                ++repainted;
                moving.push_back(steps.back());
                if (qEnvironmentVariableIsSet("QUILLMARK_BENCH_VERBOSE"))
                    std::printf("    step to %d moved the tile by %d: %.2f ms\n", p + 100, view.tileOrigin().y() - tile.y(),
                                steps.back());
            }
        }
        std::printf("  card %dx%d, %zu items, full repaint %.1f ms: a 100-pixel step %.2f ms (median of %zu, ratio %.3f)",
                    side, side, std::size_t(side == 1600 ? 5000 : 20000), full, bench::median(steps), steps.size(),
                    bench::median(steps) / full);
        if (!moving.empty())
            std::printf("; the %d steps that move the tile: median %.2f ms (ratio %.3f), worst %.2f ms (ratio %.3f)",
                        repainted, bench::median(moving), bench::median(moving) / full,
                        *std::max_element(moving.begin(), moving.end()),
                        *std::max_element(moving.begin(), moving.end()) / full);
        std::printf("\n");
    }
}
