/*
 * Tests the resampler: each filter's support, centre value and symmetry, and per-axis weight
 * tables whose taps sum to one in both double and fixed point. Further cases cover edge pixels
 * lining up, constant and same-size pictures, refusal of one-pixel or null pictures, a
 * floating-point two-pass reference, kept formats and premultiplied alpha. Pictures are seeded
 * noise, so every run sees the same pixels.
 */
#include "render/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quillmark::render;

namespace {

// The seven filters, looped over by the tests that must hold for every one.
constexpr ResampleFilter kAll[] = {ResampleFilter::Box, ResampleFilter::Triangle, ResampleFilter::Hermite,
                                   ResampleFilter::Bell, ResampleFilter::BSpline, ResampleFilter::Lanczos3,
                                   ResampleFilter::Mitchell};

// A fixed seed gives the same picture on each run, so a failing pixel can be found again. qRgb
// makes every pixel opaque.
QImage noise(int w, int h, unsigned seed, QImage::Format format = QImage::Format_RGB32)
{
    std::mt19937 rng(seed);
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    return image;
}

// Largest absolute difference in red, green or blue over the size of a, ignoring alpha. b must be
// at least as large as a.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(Resample, FiltersHaveTheirSupportsAndShapes)
{
    // Support is the distance beyond which the filter is exactly 0. Bell, B-spline and Mitchell
    // are below 1 at zero, so they draw on neighbours even at scale one.
    const struct { ResampleFilter filter; double support; double atZero; } cases[] = {
        {ResampleFilter::Box, 0.5, 1.0},       {ResampleFilter::Triangle, 1.0, 1.0},
        {ResampleFilter::Hermite, 1.0, 1.0},   {ResampleFilter::Bell, 1.5, 0.75},
        {ResampleFilter::BSpline, 2.0, 2.0 / 3}, {ResampleFilter::Lanczos3, 3.0, 1.0},
        {ResampleFilter::Mitchell, 2.0, 8.0 / 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.filter));
        EXPECT_EQ(filterSupport(c.filter), c.support);
        EXPECT_NEAR(filterValue(c.filter, 0), c.atZero, 1e-12);
        EXPECT_EQ(filterValue(c.filter, c.support + 0.01), 0.0);
        EXPECT_NEAR(filterValue(c.filter, 0.3), filterValue(c.filter, -0.3), 1e-12);
    }
    // Mitchell is still 1/18 at a whole-pixel offset, which is why it smooths at scale one further
    // down.
    EXPECT_NEAR(filterValue(ResampleFilter::Mitchell, 1.0), 1.0 / 18, 1e-12);
    // 7 is no filter code, and 6 gives Mitchell.
    EXPECT_FALSE(resampleFilterFromCode(7).has_value());
    EXPECT_EQ(resampleFilterFromCode(6), ResampleFilter::Mitchell);
}

TEST(Resample, WeightsOfEveryOutputPixelSumToOne)
{
    const std::pair<int, int> sizes[] = {{2, 2}, {10, 3}, {3, 10}, {600, 1800}, {6000, 2000}, {7, 7}, {1000, 2}};
    for (const ResampleFilter f : kAll)
        for (const auto& [from, to] : sizes) {
            SCOPED_TRACE(::testing::Message() << "filter " << int(f) << " " << from << " → " << to);
            // For output pixel i, the taps are source pixels first[i]..first[i]+count[i]−1. Their
            // weights start at offset[i] in both weights and fixed. The fixed-point sum must equal
            // kWeightOne exactly, so rounding neither brightens nor darkens, and the taps must
            // stay inside [0, from).
            const AxisWeights w = axisWeights(from, to, f);
            ASSERT_EQ(w.first.size(), std::size_t(to));
            for (int i = 0; i < to; ++i) {
                double sum = 0;
                std::int32_t fixed = 0;
                for (int k = 0; k < w.count[i]; ++k) {
                    sum += w.weights[w.offset[i] + k];
                    fixed += w.fixed[w.offset[i] + k];
                }
                ASSERT_NEAR(sum, 1.0, 1e-9) << i;
                ASSERT_EQ(fixed, AxisWeights::kWeightOne) << i;
                ASSERT_GE(w.first[i], 0);
                ASSERT_LE(w.first[i] + w.count[i], from);
            }
        }
}

TEST(Resample, FirstAndLastPixelsMeetAcrossTheScale)
{
    // With the scale (destination − 1) / (source − 1) the edge pixels sit on each other: a
    // triangle filter brings them over unchanged.
    const QImage src = noise(7, 5, 1);
    // The scale is (19−1)/(7−1) = 3 across and (13−1)/(5−1) = 3 down, so source (6,4) lands
    // exactly on destination (18,12).
    QImage dst(19, 13, QImage::Format_RGB32);
    ASSERT_TRUE(resample(src, dst, ResampleFilter::Triangle));
    for (const auto& [sx, sy, dx, dy] : {std::array{0, 0, 0, 0}, {6, 0, 18, 0}, {0, 4, 0, 12}, {6, 4, 18, 12}})
        EXPECT_EQ(dst.pixel(dx, dy), src.pixel(sx, sy));
    // 7 → 19 puts source pixel 3 on destination 9.
    EXPECT_EQ(dst.pixel(9, 6), src.pixel(3, 2));
}

// Because every output pixel's weights sum to one, a flat picture stays flat under every filter,
// negative lobes included. This is checked for enlarging, shrinking and keeping the size.
TEST(Resample, AConstantPictureStaysConstant)
{
    QImage flat(40, 30, QImage::Format_RGB32);
    flat.fill(qRgb(13, 200, 97));
    for (const ResampleFilter f : kAll)
        for (const QSize size : {QSize(97, 61), QSize(11, 9), QSize(40, 30)}) {
            SCOPED_TRACE(::testing::Message() << "filter " << int(f) << " " << size.width());
            QImage dst(size, QImage::Format_RGB32);
            ASSERT_TRUE(resample(flat, dst, f));
            for (int y = 0; y < dst.height(); ++y)
                for (int x = 0; x < dst.width(); ++x)
                    ASSERT_EQ(dst.pixel(x, y), qRgb(13, 200, 97)) << x << "," << y;
        }
}

// At scale one each output pixel sits on a source pixel, and these four filters give the source
// back exactly.
TEST(Resample, ScaleOneIsTheIdentityForInterpolatingFilters)
{
    const QImage src = noise(33, 21, 2);
    for (const ResampleFilter f : {ResampleFilter::Box, ResampleFilter::Triangle, ResampleFilter::Hermite,
                                   ResampleFilter::Lanczos3}) {
        SCOPED_TRACE(int(f));
        QImage dst(src.size(), QImage::Format_RGB32);
        ASSERT_TRUE(resample(src, dst, f));
        EXPECT_EQ(largestDifference(src, dst), 0);
    }
    // Mitchell and the B-spline smooth even at scale one.
    QImage smooth(src.size(), QImage::Format_RGB32);
    resample(src, smooth, ResampleFilter::Mitchell);
    EXPECT_GT(largestDifference(src, smooth), 0);
}

// A source or destination one pixel wide or high, or a null one, makes resample return false and
// leave the destination untouched, so the red fill survives. resampled then hands back a picture
// of the source's size instead of 9×9.
TEST(Resample, PicturesOfOnePixelAreLeftAlone)
{
    const QImage src = noise(1, 50, 3);
    QImage dst(20, 20, QImage::Format_RGB32);
    dst.fill(Qt::red);
    EXPECT_FALSE(resample(src, dst, ResampleFilter::Mitchell));
    EXPECT_EQ(dst.pixel(10, 10), qRgb(255, 0, 0));
    QImage thin(30, 1, QImage::Format_RGB32);
    thin.fill(Qt::red);
    EXPECT_FALSE(resample(noise(40, 40, 4), thin, ResampleFilter::Mitchell));
    EXPECT_EQ(thin.pixel(5, 0), qRgb(255, 0, 0));
    QImage null;
    EXPECT_FALSE(resample(QImage(), dst, ResampleFilter::Box));
    EXPECT_FALSE(resample(src, null, ResampleFilter::Box));
    EXPECT_EQ(resampled(src, QSize(9, 9), ResampleFilter::Box).size(), src.size());
}

TEST(Resample, MatchesATwoPassReferenceOnLargePicturesAndOtherFormats)
{
    // Large enough to be split over threads; the reference follows the same two passes in
    // floating point, so only the rounding of the work picture may differ.
    const QImage src = noise(700, 500, 5);
    const QSize size(310, 190);
    QImage dst(size, QImage::Format_RGB32);
    ASSERT_TRUE(resample(src, dst, ResampleFilter::Mitchell));

    const AxisWeights across = axisWeights(src.width(), size.width(), ResampleFilter::Mitchell);
    const AxisWeights down = axisWeights(src.height(), size.height(), ResampleFilter::Mitchell);
    // Rows resampled across only, at full source height, with three doubles per pixel.
    std::vector<double> work(std::size_t(size.width()) * src.height() * 3);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            for (int k = 0; k < across.count[x]; ++k) {
                const QRgb p = src.pixel(across.first[x] + k, y);
                const double w = across.weights[across.offset[x] + k];
                double* o = &work[(std::size_t(y) * size.width() + x) * 3];
                o[0] += w * qRed(p);
                o[1] += w * qGreen(p);
                o[2] += w * qBlue(p);
            }
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            double c[3] = {0, 0, 0};
            for (int k = 0; k < down.count[y]; ++k) {
                const double w = down.weights[down.offset[y] + k];
                const double* in = &work[(std::size_t(down.first[y] + k) * size.width() + x) * 3];
                for (int i = 0; i < 3; ++i)
                    c[i] += w * std::clamp(std::round(in[i]), 0.0, 255.0);
            }
            const QRgb p = dst.pixel(x, y);
            const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, std::abs(got[i] - int(std::clamp(std::round(c[i]), 0.0, 255.0))));
        }
    EXPECT_LE(worst, 1);

    // 24-bit pictures go through the same code and come back in their own format.
    const QImage rgb888 = src.convertToFormat(QImage::Format_RGB888);
    // The 24-bit result must match the RGB32 one exactly, not just within rounding.
    const QImage out = resampled(rgb888, size, ResampleFilter::Mitchell);
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
    EXPECT_EQ(largestDifference(out.convertToFormat(QImage::Format_RGB32), dst), 0);
}

TEST(Resample, PremultipliedPicturesStayPremultiplied)
{
    // Colours and alphas at random: the negative lobes of the cubic filters lift a colour above
    // its alpha where the alpha falls off faster than the colour.
    QImage src(20, 6, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 7;
    // Each step keeps the top 8 bits of a linear congruential state, so values fall in 0..255.
    // Scaling colours by a/255 makes the input valid premultiplied data.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const int a = int(next());
            reinterpret_cast<QRgb*>(src.scanLine(y))[x] = qRgba(int(next()) * a / 255, int(next()) * a / 255, 0, a);
        }
    for (ResampleFilter filter : {ResampleFilter::Mitchell, ResampleFilter::Lanczos3, ResampleFilter::Triangle}) {
        const QImage out = resampled(src, {57, 13}, filter);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // pixel() would convert out of premultiplied form and could hide a colour above
                // its alpha, so the stored word is read directly.
                const QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(y))[x];   // as stored
                ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
            }
    }
}
