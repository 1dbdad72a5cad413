#pragma once

#include <cstdint>

namespace quillmark::document {

// Doubles become integers by rounding to nearest with halves to even, as the floating-point
// unit does by default. Values beyond int32 (or NaN, from a hostile file) saturate instead of
// being undefined. Inline because reading and drawing call it for every coordinate.
inline std::int32_t roundToInt(double value)
{
    // Adding 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds, halves to even;
    // exact for every value of int32's range (and never folded away: we build without
    // -ffast-math). NaN fails both comparisons.
    if (value > -2147483648.5 && value < 2147483647.5) {
        constexpr double shift = 0x1.8p52;
        return static_cast<std::int32_t>((value + shift) - shift);
    }
    if (value != value)
        return 0;
    return value > 0 ? 2147483647 : -2147483647 - 1;
}

// Rounds to nearest, halves to even, without converting.
double roundHalfEven(double value);

std::int32_t saturatingAdd(std::int32_t a, std::int32_t b);

// Direction from P to Q, counter-clockwise from +x with the screen's y axis pointing down,
// in [0, 2π); exact on the axes.
double direction(double px, double py, double qx, double qy);

// Marks the upper halves of the vector registers clean. Some libraries leave them dirty (seen
// after creating the Qt application), and then every call into the maths library's SSE code
// pays a transition penalty: atan2 went from 12 ns to 300 ns. Cheap; call it before hot loops.
void clearUpperVectorState();

// Pixels per inch of the screen that designs are shown on. Read once; QUILLMARK_DPI ("96" or
// "96x120") fixes it for tests and command-line use.
struct ScreenMetrics
{
    double dpiX = 96.0;
    double dpiY = 96.0;
    double pixelsPerMmX() const { return dpiX / 25.4; }
    double pixelsPerMmY() const { return dpiY / 25.4; }
};

const ScreenMetrics& screenMetrics();
// Parses a QUILLMARK_DPI value; false when it is not one or two positive numbers.
bool parseDpiOverride(const char* text, ScreenMetrics& out);

} // namespace quillmark::document
