/*
 * Small geometry and screen helpers: rounding, clamped integer addition, the angle from one point
 * to another, clearing upper vector registers, and screen DPI that is worked out once per process.
 */
#include "document/Geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace quillmark::document {

double roundHalfEven(double value)
{
    // The floating-point unit rounds to nearest with halves to even unless somebody changed its
    // mode; nobody in this program does.
    return std::nearbyint(value);
}

std::int32_t saturatingAdd(std::int32_t a, std::int32_t b)
{
    // Adding in 64 bits keeps the sum exact so it can be clamped; INT32_MAX + 1 gives INT32_MAX.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// Angle of q seen from p in [0, 2π), with y growing downward; horizontal and vertical pairs get
// exact values, and equal points give 0.
double direction(double px, double py, double qx, double qy)
{
    constexpr double pi = std::numbers::pi;
    if (py == qy)
        return qx >= px ? 0.0 : pi;
    if (px == qx)
        return qy < py ? pi / 2 : 3 * pi / 2;
    double a = std::atan2(py - qy, qx - px);
    if (a < 0)
        a += 2 * pi;
    // A tiny negative angle plus 2π can round to exactly 2π, which is folded to 0.
    if (a >= 2 * pi)
        a = 0.0;
    return a;
}

void clearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        asm volatile("vzeroupper" ::: "memory");
#endif
}

bool parseDpiOverride(const char* text, ScreenMetrics& out)
{
    if (!text || !*text)
        return false;
    double x = 0, y = 0;
    char extra = 0;
    // "96" fills one value, so y copies x; "96x120" fills two; any trailing character makes n 3
    // and is refused.
    const int n = std::sscanf(text, "%lfx%lf%c", &x, &y, &extra);
    if (n == 1)
        y = x;
    else if (n != 2)
        return false;
    if (!(x > 0 && y > 0 && x < 100000 && y < 100000))
        return false;
    out = {x, y};
    return true;
}

const ScreenMetrics& screenMetrics()
{
    // The environment override wins; the primary screen is asked only when a QGuiApplication
    // exists.
    static const ScreenMetrics metrics = [] {
        ScreenMetrics m;
        if (parseDpiOverride(std::getenv("QUILLMARK_DPI"), m))
            return m;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                // LOGPIXELS values are whole numbers.
                return ScreenMetrics{std::round(screen->logicalDotsPerInchX()),
                                     std::round(screen->logicalDotsPerInchY())};
        }
        return m;
    }();
    return metrics;
}

} // namespace quillmark::document
