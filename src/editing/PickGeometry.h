#pragma once

#include <QPoint>
#include <QPointF>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace quillmark::editing {

// Distances and crossings in doubles, for picking and area selection. Coordinates come from
// records and may lie anywhere in the int32 range; doubles hold their sums and products
// without overflow.

// Length of a vector. Coordinates are int32 values or near them: their squares cannot overflow a
// double, so the slow care of std::hypot is not needed on a path that runs for every item.
inline double length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// The distance from p to its perpendicular foot on the line through a and b, when that foot,
// rounded to whole units, lies within both coordinate ranges of the segment (edges inclusive);
// none when it falls outside. A segment of no length measures to its point.
std::optional<double> footDistance(QPointF p, QPointF a, QPointF b);

// The distance from p to the nearest point of the segment a–b.
double segmentDistance(QPointF p, QPointF a, QPointF b);

// The smallest distance from p to the segments between consecutive points.
double polylineDistance(QPointF p, const QPoint* points, std::size_t count);

// The distance from p to a path of cubic Bézier segments (start point, then three points per
// segment), within a twentieth of a unit. Segments whose control points all lie farther than
// `beyond` are not measured: the result is then only known to exceed `beyond`.
double bezierDistance(QPointF p, const QPoint* points, std::size_t count, double beyond);

// Whether any chord of a path of cubic Bézier segments (start point, then three points per
// segment), flattened to within a twentieth of a unit, meets a side of the rectangle. The chords
// are made one at a time: a curve of many long segments is never held flattened.
struct UnitRect;
bool bezierCrossesSides(const QPoint* points, std::size_t count, const UnitRect& rect);

// The distance from p to the box spanning the points (0 inside).
double boxDistance(QPointF p, const QPoint* points, std::size_t count);

// Whether the segments a–b and c–d have a point in common (touching counts).
bool segmentsMeet(QPointF a, QPointF b, QPointF c, QPointF d);

// An axis-aligned rectangle with inclusive edges, in canvas units.
struct UnitRect
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(QPointF p) const { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; }
};
// Whether the segment a–b meets one of the rectangle's four sides.
bool crossesSides(QPointF a, QPointF b, const UnitRect& rect);
// Whether the circle meets one of the rectangle's four sides.
bool circleCrossesSides(QPointF centre, double radius, const UnitRect& rect);

// Whether p lies in the convex quadrilateral (edges inclusive), corners in either turning order.
bool insideQuad(QPointF p, const std::array<QPointF, 4>& quad);

} // namespace quillmark::editing
