#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render {

// Resampling filters by the codes the program stores and passes around. Clips and the clip
// editor use Mitchell, shadows the cubic B-spline, preview and export the triangle.
enum class ResampleFilter : std::int32_t {
    Box = 0,        // support 0.5
    Triangle = 1,   // 1
    Hermite = 2,    // 1
    Bell = 3,       // 1.5
    BSpline = 4,    // 2
    Lanczos3 = 5,   // 3
    Mitchell = 6,   // 2, B = C = 1/3
};
std::optional<ResampleFilter> resampleFilterFromCode(std::int32_t code);
double filterSupport(ResampleFilter filter);
double filterValue(ResampleFilter filter, double t);

// The contributions of one axis: for destination index i, the source indices first[i] ..
// first[i] + count[i] − 1 with their weights (normalised to sum to 1; in `fixed` as integers
// summing to exactly kWeightOne).
struct AxisWeights
{
    static constexpr std::int32_t kWeightBits = 14;
    static constexpr std::int32_t kWeightOne = 1 << kWeightBits;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> count;
    std::vector<std::size_t> offset;      // into weights and fixed
    std::vector<double> weights;
    std::vector<std::int32_t> fixed;
};
// Source position of destination index i is i · (source − 1) / (destination − 1), so the first
// and last pixels of both sides meet; both sizes must be at least 2.
AxisWeights axisWeights(std::int32_t sourceSize, std::int32_t destinationSize, ResampleFilter filter);

// Resizes `source` into `destination` (already of the wanted size) by separable two-pass
// filtering: a horizontal pass into a work picture, then a vertical pass. Does nothing and
// returns false when either picture is one pixel or less in either direction, or when either
// is null. Works on Format_RGB32 (bytes blue, green, red, unused) and ARGB32 directly; other
// formats are converted on the way in and out.
bool resample(const QImage& source, QImage& destination, ResampleFilter filter);
// A new picture of `size` in the source's format; a copy of the source when nothing can be done.
QImage resampled(const QImage& source, QSize size, ResampleFilter filter);

} // namespace quillmark::render
