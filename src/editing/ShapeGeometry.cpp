#include "editing/ShapeGeometry.h"

#include "editing/Handles.h"
#include "editing/ItemOutline.h"
#include "render/Outline.h"
#include "render/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

namespace quillmark::editing {

using document::itemRec_t;
using document::pointRec_t;
using document::roundToInt;
using document::saturatingAdd;
namespace kind = document::kind;

namespace {

constexpr double kPi = std::numbers::pi;

QPoint anchorOf(const pointRec_t& p) { return {p.x, p.y}; }

// A vertex placed now: its reference position is where it lies.
pointRec_t vertexAt(QPoint p)
{
    pointRec_t v;
    v.x = v.refX = p.x();
    v.y = v.refY = p.y();
    return v;
}

std::vector<pointRec_t> verticesAt(const std::vector<QPoint>& points)
{
    std::vector<pointRec_t> out;
    out.reserve(points.size());
    for (const QPoint p : points)
        out.push_back(vertexAt(p));
    return out;
}

bool buildsCorners(std::int32_t sides) { return sides >= 3 && sides <= render::kMaxSides; }

// c, s, then `sides` corners on the circle through s, the last one on s itself.
std::vector<QPoint> polygonPoints(QPoint c, QPoint s, std::int32_t sides)
{
    std::vector<QPoint> out{c, s};
    if (!buildsCorners(sides))
        return out;
    const double r = render::pointDistance(c, s);
    const double first = render::pointDirection(c, s);
    const double step = 2 * kPi / sides;
    out.reserve(2 + static_cast<std::size_t>(sides));
    for (std::int32_t k = 1; k < sides; ++k)
        out.push_back(render::pointAt(c, r, first + k * step));
    out.push_back(s);
    return out;
}

// c, the tip t, then 2n points turning from t by 180°/n, alternately at the inner radius |cs| and
// the tip's radius; the last is the tip again. Fewer than three spikes: only c and s.
std::vector<QPoint> starPoints(QPoint c, QPoint s, QPoint t, std::int32_t spikes)
{
    if (!buildsCorners(spikes))
        return {c, s};
    const double inner = render::pointDistance(c, s);
    const double outer = render::pointDistance(c, t);
    const double first = render::pointDirection(c, t);
    const double step = kPi / spikes;
    std::vector<QPoint> out{c, t};
    out.reserve(2 + 2 * static_cast<std::size_t>(spikes));
    for (std::int64_t k = 1; k <= 2 * std::int64_t(spikes); ++k)
        out.push_back(render::pointAt(c, k % 2 ? inner : outer, first + static_cast<double>(k) * step));
    return out;
}

// The end of a pie or arc lies on its circle, in the direction of the point that gave it.
QPoint arcEnd(QPoint c, QPoint s, QPoint t)
{
    return render::pointAt(c, render::pointDistance(c, s), render::pointDirection(c, t));
}

// Distance of w from the line through c and a (from c itself when the two coincide).
double distanceFromAxis(QPoint c, QPoint a, QPoint w)
{
    const double ax = double(a.x()) - c.x(), ay = double(a.y()) - c.y();
    const double wx = double(w.x()) - c.x(), wy = double(w.y()) - c.y();
    const double axis = std::sqrt(ax * ax + ay * ay);
    if (axis == 0)
        return std::sqrt(wx * wx + wy * wy);
    return std::abs(ax * wy - ay * wx) / axis;
}

// A bounding box collected in 64 bits, so that growing it near the ends of int32 saturates when
// stored instead of wrapping.
struct Box
{
    std::int64_t minX = std::numeric_limits<std::int64_t>::max(), minY = minX;
    std::int64_t maxX = std::numeric_limits<std::int64_t>::min(), maxY = maxX;

    bool empty() const { return minX > maxX; }
    void add(std::int64_t x, std::int64_t y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void add(QPoint p) { add(p.x(), p.y()); }
    void addSquare(QPoint c, double halfSide)
    {
        const std::int64_t h = roundToInt(halfSide);
        add(c.x() - h, c.y() - h);
        add(c.x() + h, c.y() + h);
    }
    void grow(std::int64_t by)
    {
        minX -= by;
        minY -= by;
        maxX += by;
        maxY += by;
    }
};

std::int32_t clamped(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The box of the kind's defining points; empty when the record has too few of them to say.
Box shapeBox(const itemRec_t& r, std::int32_t widen)
{
    const std::vector<pointRec_t>& p = r.points;
    Box box;
    switch (r.item.kind) {
    case kind::kCircle:
        if (const std::optional<Round> round = circleOf(r)) {
            box.addSquare(anchorOf(p[0]), round->radius);
            return box;
        }
        break;
    case kind::kStar:
        if (p.size() >= 3) {
            const QPoint c = anchorOf(p[0]);
            box.addSquare(c, std::max(render::pointDistance(c, anchorOf(p[1])), render::pointDistance(c, anchorOf(p[2]))));
            return box;
        }
        break;
    case kind::kEllipse:
        if (p.size() >= 3) {
            const QPoint c = anchorOf(p[0]), a = anchorOf(p[1]), w = anchorOf(p[2]);
            box.addSquare(c, std::max(render::pointDistance(c, a) + 1, distanceFromAxis(c, a, w) + 1));
            return box;
        }
        break;
    case kind::kPie:
    case kind::kArc:
        if (p.size() >= 3) {
            for (const QPoint q : arcPath(r))
                box.add(q);
            box.grow(std::max(widen, 0));
            return box;
        }
        break;
    case kind::kCurve: {
        const std::array<double, 4> b = curveBounds(r);
        if (b[0] <= b[2]) {
            box.add(std::int64_t(b[0]), std::int64_t(b[1]));
            box.add(std::int64_t(b[2]), std::int64_t(b[3]));
        }
        return box;
    }
    default:
        break;
    }
    for (const pointRec_t& q : p)
        box.add(q.x, q.y);
    return box;
}

// Stores the box, and the defining points x1..y2 as its corners, with the sizes that follow.
void storeBox(itemRec_t& r, const Box& box)
{
    document::itemBlock_t& b = r.item;
    b.minX = b.x1 = clamped(box.minX);
    b.minY = b.y1 = clamped(box.minY);
    b.maxX = b.x2 = clamped(box.maxX);
    b.maxY = b.y2 = clamped(box.maxY);
    b.width = clamped(std::int64_t(b.maxX) - b.minX);
    b.height = clamped(std::int64_t(b.maxY) - b.minY);
    const double w = b.width, h = b.height;
    b.length = roundToInt(std::sqrt(w * w + h * h));
    if (b.kind == kind::kEllipse && r.points.size() >= 2)
        b.length = roundToInt(2 * render::pointDistance(anchorOf(r.points[0]), anchorOf(r.points[1])));
}

} // namespace

void buildShape(itemRec_t& record, const ShapeDefinition& shape, double tension, std::int32_t widen)
{
    document::itemBlock_t& b = record.item;
    const std::vector<QPoint>& in = shape.points;
    std::vector<QPoint> points = in;
    switch (shape.kind) {
    case kind::kCircle:
        if (in.size() >= 2)
            points = squareCorners(in[0], in[1]);
        break;
    case kind::kPolygon:
        if (in.size() >= 2)
            points = polygonPoints(in[0], in[1], shape.sides);
        break;
    case kind::kStar:
        if (in.size() >= 3)
            points = starPoints(in[0], in[1], in[2], shape.sides);
        break;
    case kind::kPie:
    case kind::kArc:
        if (in.size() >= 3)
            points = {in[0], in[1], arcEnd(in[0], in[1], in[2])};
        break;
    default:
        break;
    }
    record.points = verticesAt(points);

    switch (shape.kind) {
    case kind::kCircle:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kPie:
    case kind::kArc:
        b.sides = shape.sides;
        b.angle = 0.0;
        break;
    case kind::kEllipse:
        b.angle = in.size() >= 2 ? render::pointDirection(in[0], in[1]) : 0.0;
        break;
    default:
        b.shapeState = shape.closedness;
        b.curveTension = tension;
        b.angle = -1.0;
        break;
    }
    if (shape.kind == kind::kCurve)
        render::recomputeCurveControlPoints(record.points, tension, shape.closedness);
    recomputeShapeBox(record, widen);
}

void rebuildShape(itemRec_t& record, std::int32_t widen)
{
    std::vector<pointRec_t>& p = record.points;
    switch (record.item.kind) {
    case kind::kStar:
        // Centre, tip and the first inner point carry the star; the rest follows from them.
        if (p.size() >= 3 && buildsCorners(record.item.sides)) {
            const std::vector<QPoint> built = starPoints(anchorOf(p[0]), anchorOf(p[2]), anchorOf(p[1]), record.item.sides);
            p.resize(built.size());
            for (std::size_t i = 0; i < built.size(); ++i) {
                p[i].x = built[i].x();
                p[i].y = built[i].y();
            }
        }
        break;
    case kind::kPie:
    case kind::kArc:
        if (p.size() >= 3) {
            const QPoint end = arcEnd(anchorOf(p[0]), anchorOf(p[1]), anchorOf(p[2]));
            p[2].x = end.x();
            p[2].y = end.y();
        }
        break;
    case kind::kEllipse:
        if (p.size() >= 2)
            record.item.angle = render::pointDirection(anchorOf(p[0]), anchorOf(p[1]));
        break;
    default:
        break;
    }
    recomputeShapeBox(record, widen);
}

std::int32_t boxWidening(const itemRec_t& record, double zoom, const document::ScreenMetrics& metrics)
{
    return std::max(kHandleHalfSize, render::penWidth(zoom, record.item.lineWeight, metrics));
}

void recomputeShapeBox(itemRec_t& record, std::int32_t widen)
{
    if (!kind::isPointDefined(record.item.kind))
        return;
    const Box box = shapeBox(record, widen);
    if (!box.empty())
        storeBox(record, box);
}

} // namespace quillmark::editing
