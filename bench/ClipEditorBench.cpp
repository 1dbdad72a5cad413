// Opening a 24-megapixel photograph in the clip editor: the read of the file, the eighth-size
// decode, the choice of the decode scale for the view and the first display, beside djpeg
// (Debian: libjpeg-turbo-progs) decoding the same file at an eighth and at the scale the editor
// chose. Two views: one that the eighth fills, and a large one that asks for a quarter.
#include "Bench.h"

#include "editing/ClipEditor.h"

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
                shown = editor.shownPicture().size();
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
