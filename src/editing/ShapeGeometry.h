#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace quillmark::editing {

// The geometry of the item kinds from the points a user clicks, in canvas units. Directions are
// those of document::direction (counter-clockwise, screen y down). Creation builds new records
// with it and the drags rebuild edited ones, so both always agree.

// The end of a line from `start` towards `end` held to a preset direction in degrees: 0 or 180
// take the start's y, 90 or 270 its x; between 45 and 135 or 225 and 315 the end keeps its y and
// slides along x, otherwise it keeps its x and slides along y.
QPoint constrainToDirection(QPoint start, QPoint end, double degrees);

// The rectangle on the side a→b whose far side passes through the pointer's projection:
// a, b, c, d with c on the perpendicular through b and d = c + (a − b).
std::vector<QPoint> rectangleCorners(QPoint a, QPoint b, QPoint pointer);
// The square on the side a→b, turning the same way as a rectangle does: a, b, c, d.
std::vector<QPoint> squareCorners(QPoint a, QPoint b);

// What a creation gives a shape: its kind, the points clicked (or built by the tool's sequence)
// and, for the kinds that have them, closedness and the number of corners or spikes.
struct ShapeDefinition
{
    std::int32_t kind = 0;
    std::vector<QPoint> points;
    std::int32_t closedness = 0;      // triangle, square, rectangle, splines, curves
    std::int32_t sides = 0;           // circle, polygon, star, pie, arc
};

// Fills the record's point list (vertices with their reference positions equal to them and, for
// curves, control points from `tension`), its two defining points (the corners of its box), its
// bounding box, width, height, length and angle as the kind defines them, and its sides (circle,
// polygon, star, pie, arc) or closedness and tension (the other kinds). `widen` is what a pie's
// or arc's box grows by on every side (the larger of the handle half-size and the pen width,
// canvas units).
void buildShape(document::itemRec_t& record, const ShapeDefinition& shape, double tension, std::int32_t widen);

// After an edit of defining points: rebuilds the stored points of a star (centre, tip, inner
// point, sides), a pie or an arc (centre, start, end direction) and an ellipse's derived fields,
// and recomputes the box of any point-defined kind. `widen` as above. The float copies of the
// defining points are the caller's (they need the screen's resolution).
void rebuildShape(document::itemRec_t& record, std::int32_t widen);
// The bounding box of a point-defined item from the defining points of its kind.
void recomputeShapeBox(document::itemRec_t& record, std::int32_t widen);

// What the box of a pie or arc grows by when it is made or edited at `zoom`: the handle
// half-size or the item's own pen at that zoom, whichever is wider (canvas units).
std::int32_t boxWidening(const document::itemRec_t& record, double zoom, const document::ScreenMetrics& metrics);

} // namespace quillmark::editing
