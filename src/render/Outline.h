#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Primitive.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

// The integer geometry of every outline family, in bitmap pixels. Nothing here draws: the
// per-kind drawing (FlatDrawing) turns these into primitives and the rasteriser fills pixels.

// Distance of two integer points, with the squares held in single precision as the drawing
// routines have always measured it.
double pointDistance(QPoint p, QPoint q);
// The point at distance r in direction theta (counter-clockwise, y down) from c.
QPoint pointAt(QPoint c, double r, double theta);
double pointDirection(QPoint from, QPoint to);

// --- lines ---------------------------------------------------------------------------------

// Segment lengths in bitmap pixels: drawn, gap, drawn, gap, ... Always of even length with a
// positive total, so that a walk along it advances.
using DashPattern = std::vector<std::int64_t>;
inline constexpr std::int64_t kSolidSegment = 2147483647;

enum class LinePattern : std::int32_t { Solid = 0, Dot = 1, Dash = 2, Center = 3, Phantom = 4 };
// Built-in pattern for the unit u = round(c · z).
DashPattern builtInDashPattern(std::int32_t pattern, std::int32_t u);
// The pattern of a line item at a scale: built in, or from the design's custom pattern record
// whose kind equals the (negative) linePattern.
DashPattern buildDashPattern(const document::itemRec_t& line, const document::itemList_t* design,
                             double zoom, const document::ScreenMetrics& metrics);

// A pattern as the pixels can show it. A segment that rounds to no pixel at all is finer than
// the bitmap: a gap of no length joins the dashes beside it into one, a dash of no length leaves
// the gaps beside it as one. What remains is drawn as before, starting `phase` pixels (zero or
// less) before the line's start, where its first dash begins; a pattern with no gap or no dash
// left is a continuous line. Walking it costs what its visible dashes cost, however fine the
// pattern was. A pattern whose segments all reach a pixel comes back as it was.
struct SeenPattern
{
    DashPattern pattern;
    std::int64_t phase = 0;
    friend bool operator==(const SeenPattern&, const SeenPattern&) = default;
};
SeenPattern patternAsSeen(const DashPattern& pattern);

struct Dash
{
    QPoint from, to;
    friend bool operator==(const Dash&, const Dash&) = default;
};
// Walks the pattern from start towards end in direction theta; the pattern begins `phase`
// pixels before the start (zero or less), and what of it lies before the start is not drawn.
// Each dash end is computed from the start (no accumulated rounding); the dash that reaches the
// line's length ends exactly on the end point. With `visible`, dashes that lie wholly beyond it
// (grown by `reach` pixels) are not produced, so that a line of astronomic length costs what its
// visible part costs.
std::vector<Dash> walkDashes(QPoint start, QPoint end, double theta, const DashPattern& pattern,
                             const std::optional<QRect>& visible = std::nullopt, std::int32_t reach = 0,
                             std::int64_t phase = 0);

// The rectangle of a dash of width w: P0 = A + h·n, P1 = B + h·n, P2 = P1 − w·n, P3 = P0 − w·n with
// n the left normal of theta and h = w/2; axis-aligned directions use whole-pixel offsets
// round(w/2) and w − round(w/2).
using Quad = std::array<QPoint, 4>;
Quad dashRectangle(QPoint a, QPoint b, double theta, std::int32_t width);
bool isAxisDirection(double theta);
// The four strips of width `band` inside a dash rectangle: along P0–P1, P3–P2, and both ends.
std::array<Quad, 4> edgeBands(const Quad& rect, double theta, std::int32_t band);

// --- closed shapes -------------------------------------------------------------------------

// Ellipse from centre c, end of the first axis a and a point b that fixes the second semi-axis:
// thirteen points of four cubic Bézier segments, rotated to the first axis.
std::array<QPoint, 13> bezierEllipse(QPoint c, QPoint a, QPoint b);
inline constexpr std::int32_t kMaxSides = 1024000;
// Regular polygon with vertex 0 at `first`; empty unless 3 ≤ sides ≤ kMaxSides.
std::vector<QPoint> regularPolygon(QPoint centre, QPoint first, std::int32_t sides);
// Star of 2 · spikes vertices alternating between the radii of `inner` (vertex 0) and `outer`.
std::vector<QPoint> starPolygon(QPoint centre, QPoint inner, QPoint outer, std::int32_t spikes);
// Arc from s counter-clockwise to the direction of e at the radius of s, flattened in steps of
// about 0.9°; at most 400 points.
std::vector<QPoint> arcPoints(QPoint centre, QPoint s, QPoint e);

// --- curves --------------------------------------------------------------------------------

struct CurveNode
{
    QPoint anchor;
    QPoint c1;      // first control point of the segment that starts here
    QPoint c2;      // second control point of that segment
};
// The Bézier point sequence of a curve (at least two nodes): start anchor, then three points per
// segment. A node on the same spot as the previous anchor is left out with its control points;
// `closed` adds the segment from the last node back to the first anchor.
std::vector<QPoint> curveBezierPoints(const std::vector<CurveNode>& nodes, bool closed);
// Control points after an edit of a curve's anchors or shapeState, in canvas units.
void recomputeCurveControlPoints(std::vector<document::pointRec_t>& points, double tension,
                                 std::int32_t shapeState);

} // namespace quillmark::render
