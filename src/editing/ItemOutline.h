#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Units.h"

#include <QPoint>
#include <QPointF>

#include <array>
#include <optional>
#include <vector>

namespace quillmark::editing {

class FontCellCache;

// The outline of each item kind in canvas units (the units of the records), as picking and area
// selection measure it. The curved kinds come from the very routines that draw them, so a click
// lands where the outline is seen.

// Kinds whose outline is straight edges between the entries of their point list.
bool hasStraightEdges(std::int32_t kind);
// The vertices whose consecutive pairs are the edges: the point list, without the centre entry
// of polygons and stars.
std::vector<QPoint> edgeVertices(const document::itemRec_t& item);
// The edge from the last vertex back to the first is part of the outline (closed and filled
// splines and curves, triangles, squares and rectangles).
bool hasClosingEdge(const document::itemRec_t& item);

// A curve's Bézier sequence (start, then three points per segment, closed when its shapeState
// closes it). A curve of two anchors is drawn as the straight line between them: then the two
// anchors alone.
struct CurvePath
{
    std::vector<QPoint> points;
    bool straight = false;
};
CurvePath curvePath(const document::itemRec_t& curve);

// The box of every point of a curve, control points included (left, top, right, bottom): the
// curve stays inside it. Empty (left > right) without points.
std::array<double, 4> curveBounds(const document::itemRec_t& curve);

// The ellipse's four Bézier segments; none with fewer than three points.
std::optional<std::array<QPoint, 13>> ellipsePath(const document::itemRec_t& ellipse);
// The arc as drawn, flattened; a pie is closed through its centre. Empty with fewer than three
// points.
std::vector<QPoint> arcPath(const document::itemRec_t& arcOrPie);

struct Round
{
    QPointF centre;
    double radius = 0;
};
// A circle: centre and radius as drawn (the radius rounded to whole units); none with fewer than
// two points.
std::optional<Round> circleOf(const document::itemRec_t& circle);
// A round picture clip: centre (x1, y1), radius to (x2, y2) rounded.
Round roundClipOf(const document::itemRec_t& clip);
// A rectangular clip that has been turned: its corners no longer follow the axes.
bool isRotatedClip(const document::itemRec_t& clip);
// Corners of a rectangular clip, top-left, top-right, bottom-right, bottom-left before turning.
std::array<QPoint, 4> clipCorners(const document::itemRec_t& clip);

// The text's box through a mapping: it spans the baseline and rises, turned with the text, by
// n · ascent + (n − 1) · (descent + external leading) of the item's font at fontSize times the
// mapping's length scale, n being the number of lines (at least 1). Corners: start, end, and
// the two above them. With an identity mapping, in canvas units. A text with a fit has the box
// of its lines as the fit lays them out: as wide as the fit width, its size and lines the fitted
// ones, its first line where the text's own first line lies.
std::array<QPointF, 4> textBoxCorners(const document::itemRec_t& text, const render::CanvasMapping& mapping,
                                      const document::ScreenMetrics& metrics, FontCellCache& fonts);

} // namespace quillmark::editing
