#pragma once

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/resource.h>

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

// Processor time of this thread spent in `work`: the machine is shared, and wall time carries
// whatever else ran meanwhile.
inline double cpuMs(const std::function<void()>& work)
{
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// Median processor time of this thread in milliseconds of `runs` calls.
inline double medianCpuMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(cpuMs(work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor time of this thread, and of the finished child processes (a peer tool's runs).
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Processor time of every thread of this process: what work shared between threads costs in all.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Writes a photograph-like JPEG (smooth light, an edge, grain: a photograph's entropy) of the
// given size at quality 88. On failure returns false and says why in `error`.
bool writeTestPhotoJpeg(const QString& path, int width, int height, QString* error = nullptr);

// Peak resident memory of this process so far, in MiB (VmHWM).
double peakMemoryMiB();
// Resets the peak so that a section can report its own (writes /proc/self/clear_refs).
void resetPeakMemory();

} // namespace quillmark::bench
