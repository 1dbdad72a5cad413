#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace quillmark::bench {

// A benchmark section: prints its own figures. Sections register themselves from their own
// file with QUILLMARK_BENCH_SECTION, so each area of the program keeps its figures beside it.
struct Section
{
    const char* name;
    std::function<void()> run;
};

std::vector<Section>& sections();

struct Registrar
{
    Registrar(const char* name, std::function<void()> run) { sections().push_back({name, std::move(run)}); }
};

#define QUILLMARK_BENCH_SECTION(id, name)                                                          \
    static void bench_##id();                                                                      \
    static ::quillmark::bench::Registrar registrar_##id(name, bench_##id);                         \
    static void bench_##id()

// Median wall time in milliseconds of `runs` calls.
inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Writes a photograph-like JPEG (smooth light, an edge, grain: a photograph's entropy) of the
// given size at quality 88. On failure returns false and says why in `error`.
bool writeTestPhotoJpeg(const QString& path, int width, int height, QString* error = nullptr);

// Peak resident memory of this process so far, in MiB (VmHWM).
double peakMemoryMiB();
// Resets the peak so that a section can report its own (writes /proc/self/clear_refs).
void resetPeakMemory();

} // namespace quillmark::bench
