/*
 * Turns the header's light direction into axis signs and highlight angles, and shades a tube or
 * dome with SurfaceProfile. The constructor derives lifted channel values, a floor level and an
 * exponent from the colour and length. It tabulates every row when the length is at most
 * kTabulatedRows; otherwise row() calls computeRow() on each request. surfaceProfile() copies all
 * rows into a vector.
 */
#include "render/effects/Profile.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render {

using document::roundToInt;

Light lightFrom(std::uint8_t lightDirection)
{
    return lightDirection <= 3 ? static_cast<Light>(lightDirection) : Light::TopLeft;
}

std::int32_t lightSignX(Light light)
{
    return light == Light::TopLeft || light == Light::BottomLeft ? -1 : 1;
}

std::int32_t lightSignY(Light light)
{
    return light == Light::TopLeft || light == Light::TopRight ? -1 : 1;
}

double bandLightAngle(Light light)
{
    constexpr double pi = std::numbers::pi;
    switch (light) {
    case Light::TopLeft: return 5 * pi / 4;
    case Light::TopRight: return 7 * pi / 4;
    case Light::BottomLeft: return 3 * pi / 4;
    case Light::BottomRight: return pi / 4;
    }
    // Reached only for a value outside the four enumerators; it gives the top-left angle, as
    // lightFrom() does.
    return 5 * pi / 4;
}

double textLightAngle(Light light)
{
    constexpr double pi = std::numbers::pi;
    switch (light) {
    case Light::TopLeft: return pi / 4;
    case Light::TopRight: return 3 * pi / 4;
    case Light::BottomLeft: return 7 * pi / 4;
    case Light::BottomRight: return 5 * pi / 4;
    }
    return pi / 4;
}

double frameLightAngle(Light light)
{
    constexpr double pi = std::numbers::pi;
    switch (light) {
    case Light::TopLeft: return pi / 4;
    case Light::TopRight: return 7 * pi / 4;
    case Light::BottomLeft: return 3 * pi / 4;
    case Light::BottomRight: return 5 * pi / 4;
    }
    return pi / 4;
}

SurfaceProfile::SurfaceProfile(std::int32_t length, std::int32_t level, std::int32_t colorRef)
    : m_length(std::max(1, length))
{
    const int a = std::clamp(level, 0, 255);
    // colorRef holds red in its low byte, green in the next and blue in bits 16..23.
    const int red = colorRef & 0xff, green = (colorRef >> 8) & 0xff, blue = (colorRef >> 16) & 0xff;
    // The largest difference between two channels: 0 for greys, 255 for pure red.
    const int m = std::max({std::abs(red - green), std::abs(red - blue), std::abs(green - blue)});
    // Dark and grey colours are lifted, saturated and light ones hardly: a black tube shows a
    // grey highlight instead of staying black all over.
    const int h = roundToInt((1.0 - (red + green + blue) / 765.0) * (1.0 - m / 255.0) * 0.75 * (255 - a));
    m_lift[0] = red + h;
    m_lift[1] = green + h;
    m_lift[2] = blue + h;
    m_level = a;
    // Short profiles get a steeper curve: length 12 gives 3.0, 18 gives 2.0, and 24 or more gives
    // 1.5.
    m_exponent = std::clamp(36.0 / m_length, 1.5, 3.0);
    if (m_length <= kTabulatedRows) {
        m_rows.resize(static_cast<std::size_t>(m_length));
        for (std::int32_t r = 0; r < m_length; ++r)
            m_rows[static_cast<std::size_t>(r)] = computeRow(r);
    }
}

QRgb SurfaceProfile::computeRow(std::int64_t r) const
{
    // sin(π) comes out a hair off zero; never raise a negative number to a fractional power.
    const double s = std::max(0.0, std::sin(std::numbers::pi * double(r + 1) / m_length));
    const double g = std::pow(s, m_exponent);
    // q runs from level / 255 where g is 0 up to 1 where g is 1; for black with level 64 the
    // brightest row is 143 and the last row round(143 · 64 / 255) = 36.
    const double q = (g * (255.0 - m_level) + m_level) / 255.0;
    const auto channel = [q](double lifted) { return std::clamp(roundToInt(lifted * q), 0, 255); };
    return qRgb(channel(m_lift[0]), channel(m_lift[1]), channel(m_lift[2]));
}

std::vector<QRgb> surfaceProfile(std::int32_t length, std::int32_t level, std::int32_t colorRef)
{
    const SurfaceProfile profile(length, level, colorRef);
    std::vector<QRgb> rows(static_cast<std::size_t>(profile.length()));
    for (std::int32_t r = 0; r < profile.length(); ++r)
        rows[static_cast<std::size_t>(r)] = profile.row(r);
    return rows;
}

} // namespace quillmark::render
