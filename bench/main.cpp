#include "Bench.h"

#include "render/picture/SvgGuard.h"

#include <QFile>
#include <QGuiApplication>

#include <algorithm>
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
    // A name that is no section runs nothing: a typing mistake must not pass for figures.
    const auto& sections = quillmark::bench::sections();
    for (int i = 1; i < argc; ++i) {
        const bool known = std::any_of(sections.begin(), sections.end(),
                                       [&](const auto& s) { return std::strcmp(argv[i], s.name) == 0; });
        if (!known) {
            std::fprintf(stderr, "quillmark_bench: there is no section \"%s\"; the sections are:", argv[i]);
            for (const auto& s : sections)
                std::fprintf(stderr, " %s", s.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    QGuiApplication application(argc, argv);
    // Verdicts on SVG pictures are kept for the run only: a first draw must be a first draw.
    quillmark::render::picture::setSvgGuard({});
    for (const auto& section : sections) {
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
