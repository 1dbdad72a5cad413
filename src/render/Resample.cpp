#include "render/Resample.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark::render {

std::optional<ResampleFilter> resampleFilterFromCode(std::int32_t code)
{
    if (code < 0 || code > 6)
        return std::nullopt;
    return static_cast<ResampleFilter>(code);
}

double filterSupport(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::Box: return 0.5;
    case ResampleFilter::Triangle: return 1.0;
    case ResampleFilter::Hermite: return 1.0;
    case ResampleFilter::Bell: return 1.5;
    case ResampleFilter::BSpline: return 2.0;
    case ResampleFilter::Lanczos3: return 3.0;
    case ResampleFilter::Mitchell: return 2.0;
    }
    return 1.0;
}

namespace {

double sinc(double x)
{
    if (x == 0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

} // namespace

double filterValue(ResampleFilter filter, double t)
{
    const double a = std::abs(t);
    switch (filter) {
    case ResampleFilter::Box:
        return t > -0.5 && t <= 0.5 ? 1.0 : 0.0;
    case ResampleFilter::Triangle:
        return a < 1.0 ? 1.0 - a : 0.0;
    case ResampleFilter::Hermite:
        return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (a < 0.5)
            return 0.75 - a * a;
        if (a < 1.5) {
            const double d = a - 1.5;
            return 0.5 * d * d;
        }
        return 0.0;
    case ResampleFilter::BSpline:
        if (a < 1.0)
            return 0.5 * a * a * a - a * a + 2.0 / 3.0;
        if (a < 2.0) {
            const double d = 2.0 - a;
            return d * d * d / 6.0;
        }
        return 0.0;
    case ResampleFilter::Lanczos3:
        return a < 3.0 ? sinc(a) * sinc(a / 3.0) : 0.0;
    case ResampleFilter::Mitchell: {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (a < 1.0)
            return ((12 - 9 * B - 6 * C) * a * a * a + (-18 + 12 * B + 6 * C) * a * a + (6 - 2 * B)) / 6.0;
        if (a < 2.0)
            return ((-B - 6 * C) * a * a * a + (6 * B + 30 * C) * a * a + (-12 * B - 48 * C) * a + (8 * B + 24 * C)) / 6.0;
        return 0.0;
    }
    }
    return 0.0;
}

AxisWeights axisWeights(std::int32_t sourceSize, std::int32_t destinationSize, ResampleFilter filter)
{
    AxisWeights w;
    if (sourceSize < 2 || destinationSize < 2)
        return w;
    const double scale = double(destinationSize - 1) / double(sourceSize - 1);
    const double support = filterSupport(filter);
    // Shrinking widens the filter over the source so that every source pixel contributes.
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double reach = support * stretch;
    const std::size_t n = static_cast<std::size_t>(destinationSize);
    w.first.resize(n);
    w.count.resize(n);
    w.offset.resize(n);
    std::vector<double> taps;
    for (std::size_t i = 0; i < n; ++i) {
        const double centre = double(i) / scale;
        const auto lo = static_cast<std::int32_t>(std::ceil(centre - reach));
        const auto hi = static_cast<std::int32_t>(std::floor(centre + reach));
        // Source pixels beyond the edges repeat the edge pixel, so their weights fold onto it.
        const std::int32_t first = std::clamp(lo, 0, sourceSize - 1);
        const std::int32_t last = std::clamp(hi, 0, sourceSize - 1);
        taps.assign(static_cast<std::size_t>(last - first + 1), 0.0);
        double sum = 0;
        for (std::int32_t j = lo; j <= hi; ++j) {
            const double v = filterValue(filter, (centre - j) / stretch);
            taps[static_cast<std::size_t>(std::clamp(j, first, last) - first)] += v;
            sum += v;
        }
        if (sum == 0) {
            // A box narrower than the pixel grid can miss every sample: take the nearest one.
            std::fill(taps.begin(), taps.end(), 0.0);
            const auto nearest = std::clamp(static_cast<std::int32_t>(std::lround(centre)), first, last);
            taps[static_cast<std::size_t>(nearest - first)] = 1.0;
            sum = 1.0;
        }
        w.first[i] = first;
        w.count[i] = static_cast<std::int32_t>(taps.size());
        w.offset[i] = w.weights.size();
        // Integer weights from the running total, so that they sum to exactly one (a flat picture
        // stays flat) and none is off by more than one unit, however many taps there are.
        double running = 0;
        std::int32_t placed = 0;
        for (double t : taps) {
            const double normal = t / sum;
            running += normal;
            const auto upTo = static_cast<std::int32_t>(std::lround(running * AxisWeights::kWeightOne));
            w.weights.push_back(normal);
            w.fixed.push_back(upTo - placed);
            placed = upTo;
        }
        w.fixed.back() += AxisWeights::kWeightOne - placed;
    }
    return w;
}

namespace {

constexpr std::int32_t kRound = AxisWeights::kWeightOne / 2;

inline std::uint8_t clampByte(std::int32_t v)
{
    v = (v + kRound) >> AxisWeights::kWeightBits;
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

#if defined(__SSE2__)
// Four channels of one pixel as 32-bit lanes, weighted two taps at a time: the bytes of two
// neighbouring pixels are paired channel by channel so that one multiply-add takes both.
inline __m128i pixelPairs(const std::uint8_t* p, std::int32_t w0, std::int32_t w1, bool two)
{
    const __m128i zero = _mm_setzero_si128();
    std::int64_t bytes = 0;
    std::memcpy(&bytes, p, two ? 8 : 4);
    const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi64_si128(bytes), zero);   // B0 G0 R0 A0 B1 G1 R1 A1
    const __m128i pairs = _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));  // B0 B1 G0 G1 R0 R1 A0 A1
    const __m128i weights = _mm_set1_epi32(static_cast<int>((std::uint32_t(w0) & 0xFFFFu) | (std::uint32_t(w1) << 16)));
    return _mm_madd_epi16(pairs, weights);
}

// 32-bit sums back to bytes: rounded, shifted and held to 0..255.
inline __m128i toBytes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i round = _mm_set1_epi32(kRound);
    const auto shift = [&](__m128i v) { return _mm_srai_epi32(_mm_add_epi32(v, round), AxisWeights::kWeightBits); };
    return _mm_packus_epi16(_mm_packs_epi32(shift(a), shift(b)), _mm_packs_epi32(shift(c), shift(d)));
}
#endif

// Rows [rowBegin, rowEnd) of the horizontal pass: source row y into work row y.
void horizontalRows(const QImage& src, QImage& work, const AxisWeights& w, [[maybe_unused]] bool pairs, int rowBegin,
                    int rowEnd)
{
    const int width = work.width();
    for (int y = rowBegin; y < rowEnd; ++y) {
        const std::uint8_t* in = src.constScanLine(y);
        std::uint8_t* out = work.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            const std::int32_t* f = w.fixed.data() + w.offset[i];
            const std::uint8_t* p = in + 4 * std::size_t(w.first[i]);
            const std::int32_t n = w.count[i];
#if defined(__SSE2__)
            if (pairs) {
                __m128i acc = _mm_setzero_si128();
                std::int32_t k = 0;
                for (; k + 1 < n; k += 2)
                    acc = _mm_add_epi32(acc, pixelPairs(p + 4 * k, f[k], f[k + 1], true));
                if (k < n)
                    acc = _mm_add_epi32(acc, pixelPairs(p + 4 * k, f[k], 0, false));
                const __m128i zero = _mm_setzero_si128();
                const int packed = _mm_cvtsi128_si32(toBytes(acc, zero, zero, zero));
                std::memcpy(out + 4 * x, &packed, 4);
                continue;
            }
#endif
            std::int32_t b = 0, g = 0, r = 0, a = 0;
            for (std::int32_t k = 0; k < n; ++k, p += 4) {
                b += f[k] * p[0];
                g += f[k] * p[1];
                r += f[k] * p[2];
                a += f[k] * p[3];
            }
            out[4 * x] = clampByte(b);
            out[4 * x + 1] = clampByte(g);
            out[4 * x + 2] = clampByte(r);
            out[4 * x + 3] = clampByte(a);
        }
    }
}

// Rows [rowBegin, rowEnd) of the vertical pass. Each output row is a weighted sum of whole work
// rows, so the inner loop walks memory in order with no gathers.
void verticalRows(const QImage& work, QImage& dst, const AxisWeights& w, [[maybe_unused]] bool pairs, int rowBegin,
                  int rowEnd)
{
    const std::size_t bytes = std::size_t(dst.width()) * 4;
    std::vector<const std::uint8_t*> rows;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const std::size_t i = static_cast<std::size_t>(y);
        const std::int32_t* f = w.fixed.data() + w.offset[i];
        const std::int32_t n = w.count[i];
        rows.resize(static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k)
            rows[std::size_t(k)] = work.constScanLine(w.first[i] + k);
        std::uint8_t* out = dst.scanLine(y);
        std::size_t x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; pairs && x + 16 <= bytes; x += 16) {
            __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
            for (std::int32_t k = 0; k < n; k += 2) {
                const bool two = k + 1 < n;
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[std::size_t(k)] + x));
                const __m128i b = two ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[std::size_t(k) + 1] + x)) : zero;
                const __m128i weights = _mm_set1_epi32(static_cast<int>((std::uint32_t(f[k]) & 0xFFFFu)
                                                                        | (std::uint32_t(two ? f[k + 1] : 0) << 16)));
                // Byte j of both rows side by side as 16-bit pairs, multiplied and added in one.
                const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
                s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero) , weights));
                s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights));
                s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights));
                s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), toBytes(s0, s1, s2, s3));
        }
#endif
        for (; x < bytes; ++x) {
            std::int32_t acc = 0;
            for (std::int32_t k = 0; k < n; ++k)
                acc += f[k] * rows[std::size_t(k)][x];
            out[x] = clampByte(acc);
        }
    }
}

// Runs rows [0, rows) of a pass on every core when the pass is large enough to pay for threads.
template <typename Pass>
void parallelRows(int rows, std::int64_t work, Pass pass)
{
    constexpr std::int64_t kWorthAThread = 1 << 18;   // multiply-adds
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
    const int parts = work < kWorthAThread ? 1 : static_cast<int>(std::min<std::int64_t>(cores, rows));
    if (parts <= 1) {
        pass(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    for (int t = 1; t < parts; ++t)
        threads.emplace_back(pass, rows * t / parts, rows * (t + 1) / parts);
    pass(0, rows / parts);
    for (std::thread& thread : threads)
        thread.join();
}

bool isDirectFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

bool resample(const QImage& source, QImage& destination, ResampleFilter filter)
{
    // The passes are SSE code; a fill by Qt just before may have left the vector registers in a
    // state that slows every SSE instruction down.
    document::clearUpperVectorState();
    if (source.isNull() || destination.isNull())
        return false;
    if (source.width() <= 1 || source.height() <= 1 || destination.width() <= 1 || destination.height() <= 1)
        return false;
    const QImage src = isDirectFormat(source.format()) ? source : source.convertToFormat(QImage::Format_RGB32);
    const bool direct = isDirectFormat(destination.format());
    QImage converted;
    if (!direct)
        converted = QImage(destination.size(), QImage::Format_RGB32);
    QImage& dst = direct ? destination : converted;
    if (dst.isNull())
        return false;

    const AxisWeights across = axisWeights(src.width(), dst.width(), filter);
    const AxisWeights down = axisWeights(src.height(), dst.height(), filter);
    QImage work(dst.width(), src.height(), src.format());
    if (work.isNull())
        return false;
    // The paired multiply-adds hold weights in 16 bits; beyond that (no filter here comes near)
    // the plain loops take over.
    const auto fits16 = [](const AxisWeights& a) {
        return std::all_of(a.fixed.begin(), a.fixed.end(), [](std::int32_t f) { return f >= -32768 && f <= 32767; });
    };
    const bool pairsAcross = fits16(across), pairsDown = fits16(down);
    parallelRows(src.height(), std::int64_t(across.fixed.size()) * src.height() * 4,
                 [&](int from, int to) { horizontalRows(src, work, across, pairsAcross, from, to); });
    parallelRows(dst.height(), std::int64_t(down.fixed.size()) * dst.width() * 4,
                 [&](int from, int to) { verticalRows(work, dst, down, pairsDown, from, to); });
    // Filters with negative lobes can lift a colour above its pixel's alpha beside a clear edge,
    // which a premultiplied pixel cannot hold: laid over anything it would overflow.
    if (dst.format() == QImage::Format_ARGB32_Premultiplied)
        for (int y = 0; y < dst.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
            for (int x = 0; x < dst.width(); ++x) {
                const int a = qAlpha(row[x]);
                row[x] = qRgba(std::min(qRed(row[x]), a), std::min(qGreen(row[x]), a), std::min(qBlue(row[x]), a), a);
            }
        }
    if (!direct)
        destination = converted.convertToFormat(destination.format());
    return true;
}

QImage resampled(const QImage& source, QSize size, ResampleFilter filter)
{
    QImage out(size, isDirectFormat(source.format()) ? source.format() : QImage::Format_RGB32);
    if (!resample(source, out, filter))
        return source;
    return out.format() == source.format() ? out : out.convertToFormat(source.format());
}

} // namespace quillmark::render
