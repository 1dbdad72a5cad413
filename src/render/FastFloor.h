#pragma once

#include <cstdint>

namespace quillmark::render {

// The floor and ceiling of a double, equal to std::floor's and std::ceil's (a zero's sign aside);
// values of 2^62 and more are whole already and come back as they are, as do NaN and infinities.
// On the baseline instruction set the library functions are calls; the rasteriser takes several
// per pixel row.
inline double fastFloor(double v)
{
    if (!(v > -0x1p62 && v < 0x1p62))
        return v;
    const double t = static_cast<double>(static_cast<std::int64_t>(v));   // towards zero
    return t > v ? t - 1 : t;
}

inline double fastCeil(double v)
{
    if (!(v > -0x1p62 && v < 0x1p62))
        return v;
    const double t = static_cast<double>(static_cast<std::int64_t>(v));
    return t < v ? t + 1 : t;
}

} // namespace quillmark::render
