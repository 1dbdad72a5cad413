#include "editing/ShapeGeometry.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillmark::editing {

using document::roundToInt;
using document::saturatingAdd;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

bool near(double degrees, double target) { return std::abs(degrees - target) < 0.0001; }

// `from` moved by `length` in the direction `radians` (counter-clockwise, y up on the screen).
QPoint polar(QPoint from, double length, double radians)
{
    return {roundToInt(from.x() + length * std::cos(radians)), roundToInt(from.y() - length * std::sin(radians))};
}

double directionOf(QPoint from, QPoint to) { return document::direction(from.x(), from.y(), to.x(), to.y()); }

} // namespace

QPoint constrainToDirection(QPoint start, QPoint end, double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    if (near(d, 0) || near(d, 180) || near(d, 360))
        return {end.x(), start.y()};
    if (near(d, 90) || near(d, 270))
        return {start.x(), end.y()};
    // Near the vertical the end keeps its y and slides along x, elsewhere the other way round:
    // the factor (cot or tan) then stays within about 1, so a pointer far away cannot throw the
    // end far off.
    const std::int32_t whole = roundToInt(d);
    const double radians = d * kDegree;
    if ((whole >= 45 && whole <= 135) || (whole >= 225 && whole <= 315)) {
        const double dy = static_cast<double>(start.y()) - end.y();
        return {saturatingAdd(start.x(), roundToInt(dy / std::tan(radians))), end.y()};
    }
    const double dx = static_cast<double>(start.x()) - end.x();
    return {end.x(), saturatingAdd(start.y(), roundToInt(std::tan(radians) * dx))};
}

std::vector<QPoint> rectangleCorners(QPoint a, QPoint b, QPoint pointer)
{
    const double across = directionOf(a, b) / kDegree + 90.0;
    const QPoint c = constrainToDirection(b, pointer, across);
    // In 64 bits: points at the ends of int32 must not wrap the fourth corner round.
    const auto shifted = [](std::int64_t c, std::int64_t a, std::int64_t b) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(c + a - b, INT32_MIN, INT32_MAX));
    };
    const QPoint d(shifted(c.x(), a.x(), b.x()), shifted(c.y(), a.y(), b.y()));
    return {a, b, c, d};
}

std::vector<QPoint> squareCorners(QPoint a, QPoint b)
{
    const double side = std::hypot(static_cast<double>(b.x()) - a.x(), static_cast<double>(b.y()) - a.y());
    const double across = directionOf(a, b) + std::numbers::pi / 2;
    return {a, b, polar(b, side, across), polar(a, side, across)};
}

} // namespace quillmark::editing
