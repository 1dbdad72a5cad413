#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmark::render {

// Vertices this far from the origin at most are filled by fillPolygon; Qt cuts outlines that reach
// further with its path clipper first, whose pixels the fill does not promise.
inline constexpr int kMostFillCoordinate = (1 << 22) - 1;

// Fills an outline of integer vertices (closed back to its start) by the odd-even rule, aliased,
// straight into a 32-bit bitmap, writing only inside `bounds`: pixel for pixel what Qt's aliased
// fill of the same points gives under a clip of `bounds` (QPainter::drawPolygon with an opaque
// brush, no pen, no transform). Qt's fill costs thousands of instructions a polygon before the
// first pixel, most of a repaint of many small items. Returns false, having written nothing, for
// outlines beyond kMostFillCoordinate, which Qt must fill.
bool fillPolygon(uchar* bits, qsizetype bytesPerLine, const QRect& bounds, QRgb color, const QPoint* points,
                 std::size_t count);

// Fills columns left..right of a row with one colour: sixteen pixels a round where the build
// allows, the last few by one store that may overlap the one before.
inline void fillRow(QRgb* row, int left, int right, QRgb pixel)
{
    QRgb* p = row + left;
    QRgb* const end = row + qsizetype(right) + 1;
#ifdef __SSE2__
    if (end - p >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (; end - p >= 16; p += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), four);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), four);
        }
        for (; end - p >= 4; p += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
        if (p != end)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 4), four);
        return;
    }
#endif
    for (; p < end; ++p)
        *p = pixel;
}

} // namespace quillmark::render
