// Opening a 24-megapixel photograph in the clip editor: the read of the file, the eighth-size
// decode, the choice of the decode scale for the view and the first display, beside djpeg
// (Debian: libjpeg-turbo-progs) decoding the same file at an eighth and at the scale the editor
// chose. Two views: one that the eighth fills, and a large one that asks for a quarter.
#include "Bench.h"

#include "editing/ClipEditor.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using quillmark::bench::childrenCpuMs;
using quillmark::bench::median;
using quillmark::bench::threadCpuMs;
using quillmark::editing::ClipEditor;

namespace {

struct Figures
{
    std::vector<double> wall, cpu;
};

// One djpeg run at 1/scaleDivisor into /dev/null; its process start is in the figures.
void runDjpeg(const QString& djpeg, const QString& path, int scaleDivisor, Figures& figures)
{
    const QStringList arguments = {QStringLiteral("-scale"), QStringLiteral("1/%1").arg(scaleDivisor),
                                   QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path};
    const double before = childrenCpuMs();
    figures.wall.push_back(quillmark::bench::medianMs(1, [&] { QProcess::execute(djpeg, arguments); }));
    figures.cpu.push_back(childrenCpuMs() - before);
}

} // namespace

QUILLMARK_BENCH_SECTION(clipEditorOpen, "clip-editor-open")
{
    constexpr int kWidth = 6000, kHeight = 4000, kRuns = 7, kBar = 17;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (QString error; !quillmark::bench::writeTestPhotoJpeg(path, kWidth, kHeight, &error)) {
        std::printf("cannot write the test JPEG: %s\n", qPrintable(error));
        return;
    }
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    std::printf("%d x %d JPEG opened in the clip editor; medians of %d runs, taking turns with djpeg\n", kWidth, kHeight, kRuns);
    if (djpeg.isEmpty())
        std::printf("djpeg is not installed (Debian: libjpeg-turbo-progs); only our figures follow\n");
    std::printf("%-10s %-6s %10s | %21s | %21s | %21s\n", "view", "scale", "shown", "editor open wall / cpu",
                "djpeg 1/8 wall / cpu", "djpeg chosen wall/cpu");

    const QSize views[] = {{1000, 700}, {2000, 1300}};
    for (const QSize view : views) {
        Figures ours, eighth, chosen;
        int scale = 3;
        QSize shown;
        for (int run = 0; run < kRuns; ++run) {
            const double cpuBefore = threadCpuMs();
            ours.wall.push_back(quillmark::bench::medianMs(1, [&] {
                ClipEditor editor(path);
                editor.openFirstDisplay(view, kBar, kBar);
                scale = editor.decodeScale();
                shown = editor.shownSize();
            }));
            ours.cpu.push_back(threadCpuMs() - cpuBefore);
            if (!djpeg.isEmpty()) {
                runDjpeg(djpeg, path, 8, eighth);
                runDjpeg(djpeg, path, 1 << scale, chosen);
            }
        }
        const QString viewText = QStringLiteral("%1x%2").arg(view.width()).arg(view.height());
        const QString scaleText = QStringLiteral("1/%1").arg(1 << scale);
        const QString shownText = QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height());
        std::printf("%-10s %-6s %10s | %7.1f / %7.1f ms |", qPrintable(viewText), qPrintable(scaleText), qPrintable(shownText),
                    median(ours.wall), median(ours.cpu));
        if (!djpeg.isEmpty())
            std::printf(" %7.1f / %7.1f ms | %7.1f / %7.1f ms", median(eighth.wall), median(eighth.cpu), median(chosen.wall),
                        median(chosen.cpu));
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("peak memory %.0f MiB\n", quillmark::bench::peakMemoryMiB());
}

// A 24-megapixel photograph zoomed in the clip editor: the zoom itself, and one paint of a
// screen-sized part of the view, at zooms held whole and past them (drawn from the decoded
// picture). Peak memory shows that nothing of the zoomed picture's full size is held.
QUILLMARK_BENCH_SECTION(clipEditorZoomedPaint, "clip-editor-zoomed-paint")
{
    constexpr int kWidth = 6000, kHeight = 4000, kRuns = 5;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (QString error; !quillmark::bench::writeTestPhotoJpeg(path, kWidth, kHeight, &error)) {
        std::printf("cannot write the test JPEG: %s\n", qPrintable(error));
        return;
    }
    ClipEditor editor(path);
    editor.openFirstDisplay({1000, 700}, 17, 17);
    std::printf("%d x %d JPEG; a 1000 x 700 part of the view painted in its middle, medians of %d runs\n", kWidth,
                kHeight, kRuns);
    std::printf("%-6s %12s | %10s | %10s\n", "zoom", "shown", "zoom ms", "paint ms");
    for (const double zoom : {0.25, 1.0, 2.0, 3.0}) {
        const double zoomMs = quillmark::bench::medianMs(1, [&] { editor.applyZoom(zoom); });
        const QSize shown = editor.shownSize();
        const QRect area(shown.width() / 2 - 500, shown.height() / 2 - 350, 1000, 700);
        QImage screen(area.size(), QImage::Format_RGB32);
        const double paintMs = quillmark::bench::medianMs(kRuns, [&] {
            QPainter painter(&screen);
            painter.translate(-area.topLeft());
            editor.paintPicture(painter, area);
        });
        std::printf("%-6s %12s | %10.1f | %10.1f\n", qPrintable(editor.zoomLabel()),
                    qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())), zoomMs, paintMs);
        std::fflush(stdout);
    }
    std::printf("peak memory %.0f MiB\n", quillmark::bench::peakMemoryMiB());
}
