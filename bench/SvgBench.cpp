// An SVG logo (tests/data/logo.svg, 240 x 160) drawn as a picture clip at 100 % and 300 % zoom
// and at 600 dpi output, beside rsvg-convert on the same file (Debian: librsvg2-bin).
//
// rsvg-convert starts a process, reads and parses the file, draws it and writes a PNG; so the
// like-for-like figure of ours is the whole way too (read, scan, parse, measure, draw, PNG).
// "draw" is what a repaint at a new zoom costs once the picture is parsed: the clip drawn at its
// placed size from the parsed picture; "again" is the same zoom once more (wall), which the
// canvas meets when it zooms back, served from the regions kept.
#include "Bench.h"

#include "document/itemList.h"
#include "render/Units.h"
#include "render/clip/ClipDrawing.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/SvgGuard.h"
#include "render/picture/SvgPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace quillmark;
using quillmark::bench::childrenCpuMs;
using quillmark::bench::median;

namespace {

struct Timed
{
    double wallMs = 0;
    double cpuMs = 0;
};

// Processor time of the whole process: the drawing runs on a thread of its own.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename Work>
Timed timed(Work&& work)
{
    const double cpu = processCpuMs();
    const double wall = bench::medianMs(1, work);
    return {wall, processCpuMs() - cpu};
}

} // namespace

QUILLMARK_BENCH_SECTION(svg, "svg")
{
    const QString path = QStringLiteral(QUILLMARK_TEST_DATA "/logo.svg");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", qPrintable(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    document::itemList_t design;
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = 7;
    data->picture.pictureKey = 1;
    data->pictureStream = bytes;
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 0;
    clip->item.pictureKey = 1;
    clip->item.x2 = 240;
    clip->item.y2 = 160;
    clip->item.srcRight = 240;
    clip->item.srcBottom = 160;
    document::deriveFields(*clip);
    const document::ScreenMetrics metrics{96, 96};

    const QString convert = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    QTemporaryDir folder;   // rsvg-convert writes only to a regular file
    const QString written = folder.filePath(QStringLiteral("logo.png"));
    if (convert.isEmpty())
        std::printf("rsvg-convert is not installed (Debian: librsvg2-bin); only our figures follow\n");
    std::printf("logo.svg, %lld bytes; medians of 9 runs, wall / cpu in ms\n", static_cast<long long>(bytes.size()));
    std::printf("%-8s %10s | %17s | %5s | %17s | %17s | %11s\n", "case", "pixels", "draw (parsed)", "again",
                "read+draw+PNG", "rsvg-convert", "ratio w / c");

    const struct {
        const char* name;
        render::CanvasMapping mapping;
    } cases[] = {
        {"100 %", render::CanvasMapping::screen(1.0, 0, 0)},
        {"300 %", render::CanvasMapping::screen(3.0, 0, 0)},
        {"600 dpi", render::CanvasMapping::output(600.0 / 96.0, 600.0 / 96.0, 0, 0)},
    };
    for (const auto& c : cases) {
        const render::clip::ClipPlacement placement = render::clip::clipPlacement(*clip, c.mapping, metrics);
        std::vector<double> drawWall, drawCpu, againWall, wholeWall, wholeCpu, theirsWall, theirsCpu;
        const QStringList arguments = {QStringLiteral("-w"), QString::number(placement.width), QStringLiteral("-h"),
                                       QString::number(placement.height), QStringLiteral("-o"), written, path};
        QImage bitmap;
        for (int run = 0; run < 9; ++run) {
            // The whole way: the file read, scanned, parsed and measured afresh, drawn, written.
            render::picture::clearSvgPictureCache();
            render::clip::clearVectorRenders();
            const Timed whole = timed([&] {
                QFile in(path);
                in.open(QIODevice::ReadOnly);
                data->pictureStream = in.readAll();
                render::clip::preparePicture(*clip, design, placement, bitmap);
                QBuffer png;
                png.open(QIODevice::WriteOnly);
                bitmap.save(&png, "PNG");
            });
            wholeWall.push_back(whole.wallMs);
            wholeCpu.push_back(whole.cpuMs);
            render::clip::clearVectorRenders();
            const Timed draw = timed([&] { render::clip::preparePicture(*clip, design, placement, bitmap); });
            drawWall.push_back(draw.wallMs);
            drawCpu.push_back(draw.cpuMs);
            const Timed again = timed([&] { render::clip::preparePicture(*clip, design, placement, bitmap); });
            againWall.push_back(again.wallMs);
            if (!convert.isEmpty()) {
                const double before = childrenCpuMs();
                theirsWall.push_back(bench::medianMs(1, [&] { QProcess::execute(convert, arguments); }));
                theirsCpu.push_back(childrenCpuMs() - before);
            }
        }
        const QString pixels = QStringLiteral("%1x%2").arg(placement.width).arg(placement.height);
        std::printf("%-8s %10s | %7.1f / %7.1f | %5.2f | %7.1f / %7.1f |", c.name, qPrintable(pixels), median(drawWall),
                    median(drawCpu), median(againWall), median(wholeWall), median(wholeCpu));
        if (!convert.isEmpty())
            std::printf(" %7.1f / %7.1f | %4.2f / %4.2f\n", median(theirsWall), median(theirsCpu),
                        median(wholeWall) / median(theirsWall), median(wholeCpu) / median(theirsCpu));
        else
            std::printf("\n");
        std::fflush(stdout);
    }

    // What the first draw of a picture pays once: scan, parse and the two small measuring draws.
    std::vector<double> firstWall;
    for (int run = 0; run < 9; ++run) {
        render::picture::clearSvgPictureCache();
        firstWall.push_back(bench::medianMs(1, [&] {
            QString error;
            render::picture::sharedSvgPicture(bytes, {}, &error)->maxRenderPixels();
        }));
    }
    std::printf("scan, parse and measure once per picture: %.1f ms\n", median(firstWall));

    // A picture seen for the first time is read and drawn by the worker before this process
    // parses it; the verdict is kept, so the worker's cost comes once per picture: not on the
    // next draw, and not in the next session, which finds the verdict in the cache folder.
    const render::clip::ClipPlacement placement =
        render::clip::clipPlacement(*clip, render::CanvasMapping::screen(1.0, 0, 0), metrics);
    QImage bitmap;
    const auto firstDraw = [&](const render::picture::SvgGuardOptions& guard) {
        std::vector<double> wall;
        for (int run = 0; run < 9; ++run) {
            render::picture::setSvgGuard(guard);       // the session's verdicts forgotten
            render::picture::clearSvgPictureCache();
            render::clip::clearVectorRenders();
            wall.push_back(bench::medianMs(1, [&] { render::clip::preparePicture(*clip, design, placement, bitmap); }));
        }
        return median(wall);
    };
    render::picture::SvgGuardOptions inProcess;
    inProcess.enabled = false;
    const double withWorker = firstDraw({});
    const double alone = firstDraw(inProcess);
    render::picture::SvgGuardOptions kept;
    kept.verdictFolder = folder.filePath(QStringLiteral("verdicts"));
    firstDraw(kept);                                  // leaves the verdict in the folder
    const double nextSession = firstDraw(kept);
    std::vector<double> second;
    for (int run = 0; run < 9; ++run) {
        render::clip::clearVectorRenders();
        second.push_back(bench::medianMs(1, [&] { render::clip::preparePicture(*clip, design, placement, bitmap); }));
    }
    render::picture::setSvgGuard({});
    std::printf("first draw at 100 %%, medians of 9 (ms): with the worker %.1f, in this process alone %.1f "
                "(the worker: +%.1f); second draw %.2f; first draw of a later session %.1f\n",
                withWorker, alone, withWorker - alone, median(second), nextSession);

    // A detailed drawing, printed: 20,000 small paths, 605 x 454, at 300 dpi (1890 x 1418). The
    // whole way (read, scan, parse, measure, draw, PNG) beside rsvg-convert at the same size.
    QByteArray detailed = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"605\" height=\"454\">";
    std::uint32_t seed = 1;
    const auto next = [&seed](int range) { return int(((seed = seed * 1664525u + 1013904223u) >> 8) % std::uint32_t(range)); };
    for (int i = 0; i < 20000; ++i)
        detailed += "<path d=\"M" + QByteArray::number(next(605)) + " " + QByteArray::number(next(454)) + " l" +
                    QByteArray::number(next(17) - 8) + " " + QByteArray::number(next(17) - 8) + " l" +
                    QByteArray::number(next(17) - 8) + " " + QByteArray::number(next(17) - 8) + "z\" fill=\"#" +
                    QByteArray::number(0x100000 + next(0xEFFFFF), 16) + "\"/>";
    detailed += "</svg>";
    const QString detailedPath = folder.filePath(QStringLiteral("detailed.svg"));
    {
        QFile out(detailedPath);
        out.open(QIODevice::WriteOnly);
        out.write(detailed);
    }
    data->pictureStream = detailed;
    clip->item.x2 = 605;
    clip->item.y2 = 454;
    clip->item.srcRight = 605;
    clip->item.srcBottom = 454;
    document::deriveFields(*clip);
    const render::clip::ClipPlacement printed =
        render::clip::clipPlacement(*clip, render::CanvasMapping::output(300.0 / 96.0, 300.0 / 96.0, 0, 0), metrics);
    std::vector<double> oursWall, oursCpu, knownWall, drawOnly, theirsWall, theirsCpu;
    for (int run = 0; run < 5; ++run) {
        const auto wholeWay = [&] {
            QFile in(detailedPath);
            in.open(QIODevice::ReadOnly);
            data->pictureStream = in.readAll();
            render::clip::preparePicture(*clip, design, printed, bitmap, true, true);
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            bitmap.save(&png, "PNG");
        };
        render::picture::clearSvgPictureCache();
        render::clip::clearVectorRenders();
        knownWall.push_back(timed(wholeWay).wallMs);
        render::picture::setSvgGuard({});
        render::picture::clearSvgPictureCache();
        render::clip::clearVectorRenders();
        const Timed whole = timed(wholeWay);
        oursWall.push_back(whole.wallMs);
        oursCpu.push_back(whole.cpuMs);
        render::clip::clearVectorRenders();
        drawOnly.push_back(timed([&] { render::clip::preparePicture(*clip, design, printed, bitmap, true, true); }).wallMs);
        if (!convert.isEmpty()) {
            const double before = childrenCpuMs();
            theirsWall.push_back(bench::medianMs(1, [&] {
                QProcess::execute(convert, {QStringLiteral("-w"), QString::number(printed.width), QStringLiteral("-h"),
                                            QString::number(printed.height), QStringLiteral("-o"), written, detailedPath});
            }));
            theirsCpu.push_back(childrenCpuMs() - before);
        }
    }
    std::printf("20,000 paths at 300 dpi (%lldx%lld, drawn %dx%d), medians of 5: the whole way %.0f / %.0f ms "
                "(wall / cpu; the first draw, with the worker), %.0f ms wall once the verdict is known, the draw "
                "alone %.0f ms",
                static_cast<long long>(printed.width), static_cast<long long>(printed.height), bitmap.width(),
                bitmap.height(), median(oursWall), median(oursCpu), median(knownWall), median(drawOnly));
    if (!convert.isEmpty())
        std::printf("; rsvg-convert %.0f / %.0f ms, ratio %.2f / %.2f", median(theirsWall), median(theirsCpu),
                    median(oursWall) / median(theirsWall), median(oursCpu) / median(theirsCpu));
    std::printf("\n");
    std::printf("peak memory %.0f MiB\n", quillmark::bench::peakMemoryMiB());
}
