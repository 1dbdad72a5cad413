#include "Bench.h"

#include "render/picture/SvgGuard.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace quillmark::bench {

std::vector<Section>& sections()
{
    static std::vector<Section> all;
    return all;
}

double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace quillmark::bench

// quillmark_bench [SECTION...]: runs the named sections, or all of them.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QUILLMARK_DPI"))
        qputenv("QUILLMARK_DPI", "96");
    QGuiApplication application(argc, argv);
    // Verdicts on SVG pictures are kept for the run only: a first draw must be a first draw.
    quillmark::render::picture::setSvgGuard({});
    for (const auto& section : quillmark::bench::sections()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || std::strcmp(argv[i], section.name) == 0;
        if (!wanted)
            continue;
        std::printf("== %s\n", section.name);
        std::fflush(stdout);
        quillmark::bench::resetPeakMemory();
        section.run();
        std::fflush(stdout);
    }
    return 0;
}
