#pragma once

#include <QRgb>

#include <cstdint>
#include <vector>

namespace quillmark::render {

// The light of a design comes from one of four corners; every shadow and every highlight of the
// design follows it.
enum class Light : std::uint8_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
// The header's lightDirection byte: 0..3, anything else reads as from the top left.
Light lightFrom(std::uint8_t lightDirection);

// Which way the lit corner lies along each axis: -1 towards left/top, +1 towards right/bottom.
std::int32_t lightSignX(Light light);
std::int32_t lightSignY(Light light);
// Angles (radians) by which a band's highlight is pushed towards the light.
double bandLightAngle(Light light);     // lines, squares and rectangles
double textLightAngle(Light light);     // text lines
double frameLightAngle(Light light);    // frames of picture clips

// The shading of a lit tube or dome seen across its width: L colours, brightest in the middle and
// falling to level / 255 of the colour at both ends. Dark and grey colours are first lifted so
// that a black tube still shows a highlight; saturated and light colours hardly are. Rows are
// QRgb values ready for Format_RGB32 scan lines.
//
// Lengths come from item sizes, which a damaged file can make astronomic; a profile up to
// kTabulatedRows rows is computed once, a longer one row by row as it is asked for.
class SurfaceProfile
{
public:
    static constexpr std::int32_t kTabulatedRows = 1 << 16;

    SurfaceProfile(std::int32_t length, std::int32_t level, std::int32_t colorRef);

    std::int32_t length() const { return m_length; }
    QRgb row(std::int64_t r) const      // r must lie in 0 .. length − 1
    {
        return m_rows.empty() ? computeRow(r) : m_rows[static_cast<std::size_t>(r)];
    }
    // Brings any row number into 0 .. length − 1 by whole lengths, as the shading rules wrap.
    std::int64_t wrap(std::int64_t r) const
    {
        const std::int64_t m = r % m_length;
        return m < 0 ? m + m_length : m;
    }
    QRgb wrappedRow(std::int64_t r) const { return row(wrap(r)); }

private:
    QRgb computeRow(std::int64_t r) const;

    std::int32_t m_length;            // at least 1
    double m_lift[3];                 // channel + brightening, red, green, blue
    double m_level;
    double m_exponent;
    std::vector<QRgb> m_rows;
};

// The whole profile (length at least 1), as the surface samples of the panels draw it.
std::vector<QRgb> surfaceProfile(std::int32_t length, std::int32_t level, std::int32_t colorRef);

} // namespace quillmark::render
