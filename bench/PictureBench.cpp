// JPEG decoding of a large photograph at the four DCT scales, beside libjpeg-turbo's own djpeg
// on the same file when it is installed (Debian: libjpeg-turbo-progs).
#include "Bench.h"

#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace quillmark::render::picture;
using quillmark::bench::childrenCpuMs;
using quillmark::bench::median;
using quillmark::bench::threadCpuMs;

QUILLMARK_BENCH_SECTION(jpegDecode, "jpeg-decode")
{
    constexpr int kWidth = 6000, kHeight = 4000;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (QString error; !quillmark::bench::writeTestPhotoJpeg(path, kWidth, kHeight, &error)) {
        std::printf("cannot write the test JPEG: %s\n", qPrintable(error));
        return;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::printf("%d x %d JPEG, quality 88, %.1f MB; medians of 9 runs\n", kWidth, kHeight, bytes.size() / 1e6);

    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpeg.isEmpty())
        std::printf("djpeg is not installed (Debian: libjpeg-turbo-progs); only our figures follow\n");
    // The two take turns run by run, so that other work on the machine weighs on both alike;
    // processor time (user + system) is given beside the wall time because it is steadier on a
    // busy machine. djpeg reads the file and writes its PPM to /dev/null; its process start is
    // in its figures.
    std::printf("%-5s %10s | %21s | %21s | %11s\n", "scale", "size", "quillmark wall / cpu", "djpeg wall / cpu", "ratio w / c");
    for (int scale = 0; scale <= 3; ++scale) {
        DecodeOptions options;
        options.decodeScale = scale;
        QSize size;
        std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu;
        const QStringList arguments = {QStringLiteral("-scale"), QStringLiteral("1/%1").arg(1 << scale),
                                       QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path};
        for (int run = 0; run < 9; ++run) {
            const double cpuBefore = threadCpuMs();
            oursWall.push_back(quillmark::bench::medianMs(1, [&] { size = decodePicture(4, bytes, options).image.size(); }));
            oursCpu.push_back(threadCpuMs() - cpuBefore);
            if (!djpeg.isEmpty()) {
                const double childBefore = childrenCpuMs();
                theirsWall.push_back(quillmark::bench::medianMs(1, [&] { QProcess::execute(djpeg, arguments); }));
                theirsCpu.push_back(childrenCpuMs() - childBefore);
            }
        }
        const QString label = QStringLiteral("1/%1").arg(1 << scale);
        const QString dimensions = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        if (!djpeg.isEmpty()) {
            const double ow = median(oursWall), oc = median(oursCpu), tw = median(theirsWall), tc = median(theirsCpu);
            std::printf("%-5s %10s | %7.1f / %7.1f ms | %7.1f / %7.1f ms | %4.2f / %4.2f\n", qPrintable(label),
                        qPrintable(dimensions), ow, oc, tw, tc, ow / tw, oc / tc);
        } else {
            std::printf("%-5s %10s | %7.1f / %7.1f ms |\n", qPrintable(label), qPrintable(dimensions), median(oursWall),
                        median(oursCpu));
        }
        std::fflush(stdout);
    }
    std::printf("peak memory %.0f MiB\n", quillmark::bench::peakMemoryMiB());
}
