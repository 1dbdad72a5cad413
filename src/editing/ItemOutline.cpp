/*
 * Derives each kind's outline in canvas units from its point list or item block, for the pick and
 * area-selection code. Curves, ellipses, arcs and clip frames are taken from the render routines
 * with a default CanvasMapping, so they match what is drawn. Straight kinds give their vertices
 * and say whether the last edge closes them. Text boxes are measured through a FontCellCache the
 * caller keeps, and no function changes the item.
 */
#include "editing/ItemOutline.h"

#include "editing/FontCellCache.h"
#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "render/text/TextFit.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

using document::pointRec_t;

QPoint anchor(const pointRec_t& p) { return {p.x, p.y}; }

// The drawing routines work in int32 pixels and take their input as plausible: an outline whose
// points lie this far out (only a damaged file puts them there) is no outline at all here.
constexpr std::int32_t kFarthest = 1 << 28;

// Only the first `count` entries that exist are checked, so a shorter list passes. Each coordinate
// is widened to int64 before abs, so the most negative int32 cannot overflow. With kFarthest at
// 268435456, an x of 300000000 fails.
bool plausible(const std::vector<pointRec_t>& points, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < points.size(); ++i)
        if (std::abs(std::int64_t(points[i].x)) > kFarthest || std::abs(std::int64_t(points[i].y)) > kFarthest)
            return false;
    return true;
}

} // namespace

bool hasStraightEdges(std::int32_t k)
{
    switch (k) {
    case kind::kTriangle:
    case kind::kSquare:
    case kind::kRectangle:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kSpline:
        return true;
    default:
        return false;
    }
}

std::vector<QPoint> edgeVertices(const itemRec_t& item)
{
    // Entry 0 of a polygon or star is its centre, not a corner: six entries give five vertices,
    // and an empty list gives none.
    const bool skipCentre = item.item.kind == kind::kPolygon || item.item.kind == kind::kStar;
    std::vector<QPoint> out;
    out.reserve(item.points.size());
    for (std::size_t i = skipCentre ? 1 : 0; i < item.points.size(); ++i)
        out.push_back(anchor(item.points[i]));
    return out;
}

bool hasClosingEdge(const itemRec_t& item)
{
    // shapeState 1 and 2 both close the outline; 0 or any other value leaves it open.
    return item.item.shapeState == 1 || item.item.shapeState == 2;
}

CurvePath curvePath(const itemRec_t& curve)
{
    CurvePath path;
    // Fewer than two nodes give an empty path with straight left false.
    const std::vector<render::CurveNode> nodes = render::mappedCurveNodes(curve, render::CanvasMapping{});
    if (nodes.size() < 2)
        return path;
    if (nodes.size() == 2) {
        path.points = {nodes[0].anchor, nodes[1].anchor};
        path.straight = true;
        return path;
    }
    path.points = render::curveBezierPoints(nodes, hasClosingEdge(curve));
    return path;
}

std::array<double, 4> curveBounds(const itemRec_t& curve)
{
    // Starting at +∞ and −∞ lets the first point set all four sides, and leaves left > right when
    // there is none. Each record adds its anchor and both handles.
    std::array<double, 4> box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const pointRec_t& q : curve.points)
        for (const auto& [x, y] : {std::pair{q.x, q.y}, std::pair{q.inX, q.inY}, std::pair{q.outX, q.outY}}) {
            box[0] = std::min<double>(box[0], x);
            box[1] = std::min<double>(box[1], y);
            box[2] = std::max<double>(box[2], x);
            box[3] = std::max<double>(box[3], y);
        }
    return box;
}

std::optional<std::array<QPoint, 13>> ellipsePath(const itemRec_t& ellipse)
{
    // Only the three points used are checked; a far one gives none before it reaches the int32
    // drawing code.
    if (ellipse.points.size() < 3 || !plausible(ellipse.points, 3))
        return std::nullopt;
    return render::bezierEllipse(anchor(ellipse.points[0]), anchor(ellipse.points[1]), anchor(ellipse.points[2]));
}

std::vector<QPoint> arcPath(const itemRec_t& item)
{
    if (item.points.size() < 3)
        return {};
    const QPoint c = anchor(item.points[0]), s = anchor(item.points[1]);
    std::vector<QPoint> path = render::arcPoints(c, s, anchor(item.points[2]));
    // A pie goes on from the arc's last point to the centre and back to the start point, which
    // adds both radii.
    if (item.item.kind == kind::kPie) {
        path.push_back(c);
        path.push_back(s);
    }
    return path;
}

std::optional<Round> circleOf(const itemRec_t& circle)
{
    if (circle.points.size() < 2)
        return std::nullopt;
    const QPoint c = anchor(circle.points[0]);
    // Centre (0, 0) with rim (3, 4) gives radius 5; rim (1, 1) gives 1.
    return Round{c, double(document::roundToInt(render::pointDistance(c, anchor(circle.points[1]))))};
}

Round roundClipOf(const itemRec_t& clip)
{
    const document::itemBlock_t& b = clip.item;
    // Subtracting as doubles keeps distant int32 corners from overflowing. dx 3 and dy 4 give 5,
    // and a radius halfway between two whole numbers goes to the even one.
    const double dx = double(b.x1) - b.x2, dy = double(b.y1) - b.y2;
    return {QPointF(b.x1, b.y1), document::roundHalfEven(std::sqrt(dx * dx + dy * dy))};
}

bool isRotatedClip(const itemRec_t& clip)
{
    // Round clips, a turn of zero and a NaN or infinite turn all count as not turned.
    return !isRoundClip(clip) && clip.item.clipRotation != 0 && std::isfinite(clip.item.clipRotation);
}

std::array<QPoint, 4> clipCorners(const itemRec_t& clip)
{
    // The frame the clip is drawn with, in canvas units.
    const render::Primitive frame = render::clipOutline(clip, render::CanvasMapping{}, render::Pen{});
    std::array<QPoint, 4> corners{};
    // A frame of fewer than four points leaves the other corners at (0, 0).
    for (std::size_t i = 0; i < 4 && i < frame.points.size(); ++i)
        corners[i] = frame.points[i];
    return corners;
}

std::array<QPointF, 4> textBoxCorners(const itemRec_t& text, const render::CanvasMapping& mapping,
                                      const document::ScreenMetrics& metrics, FontCellCache& fonts)
{
    // A fitted text is drawn as its fitted copy: its box is that copy's, which is never fitted again.
    if (const std::unique_ptr<itemRec_t> fitted = render::text::fittedCopy(text, metrics))
        return textBoxCorners(*fitted, mapping, metrics, fonts);
    const render::text::FontMetrics m = fonts.cell(text, render::text::zoomedPointSize(text, mapping.lengthScale()), metrics);
    // Two lines with ascent 10, descent 3 and external leading 1 rise 2·10 + 1·(3 + 1) = 24. At
    // text angle 0, up is π/2 and the rise is about (0, −24), toward smaller y. An empty text
    // still counts as one line.
    const double lines = std::max(document::textLineCount(&text), 1);
    const double height = lines * m.ascent + (lines - 1) * (double(m.descent) + m.externalLeading);
    const double up = render::text::textAngleRadians(text) + std::numbers::pi / 2;
    const QPointF rise(std::cos(up) * height, -std::sin(up) * height);
    const QPointF start = mapping.toCanvas(text.item.x1, text.item.y1);
    const QPointF end = mapping.toCanvas(text.item.x2, text.item.y2);
    return {start, end, end + rise, start + rise};
}

} // namespace quillmark::editing
