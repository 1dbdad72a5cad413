/*
 * Builds the flat drawing of a line or shape item as primitives in bitmap pixels, and offers the
 * pieces that effect routines reuse. flatDrawing first skips circle-family kinds whose mapped
 * extent cannot reach the visible bitmap. It then dispatches by kind to a draw function that maps
 * the item's points and appends polylines, polygons, ellipses or Bézier paths. Pen and brush come
 * from fillRule and shapePenWidth. Lines pass through lineStroke, visibleDashes and
 * appendFlatDash, so only dashes near the bitmap are drawn. The guide and clip-outline functions
 * use the same point mapping with a pen the caller passes.
 */
#include "render/FlatDrawing.h"

#include "document/itemList.h"

#include <algorithm>
#include <cmath>

namespace quillmark::render {

using document::roundToInt;
namespace kind = document::kind;

// Any fill code other than the two constants, other negative values included, is used as the brush
// colour itself.
FillStyle fillRule(std::int32_t fill, std::int32_t lineColor, std::int32_t shapePen)
{
    if (fill == kFillSolid)
        return {Pen{1, lineColor}, lineColor};
    if (fill == kFillClear)
        return {Pen{shapePen, lineColor}, std::nullopt};
    return {Pen{shapePen, lineColor}, fill};
}

std::int32_t shapePenWidth(const document::itemRec_t& item, const DrawContext& context)
{
    return penWidth(context.mapping.lengthScale(), item.item.lineWeight, context.metrics);
}

// One canvas point per stored point, in the same order, so indices match the item's point list.
std::vector<QPoint> mappedAnchors(const document::itemRec_t& item, const CanvasMapping& mapping)
{
    std::vector<QPoint> out;
    out.reserve(item.points.size());
    for (const document::pointRec_t& p : item.points)
        out.push_back(mapping.toCanvas(p.x, p.y));
    return out;
}

std::vector<CurveNode> mappedCurveNodes(const document::itemRec_t& item, const CanvasMapping& mapping)
{
    std::vector<CurveNode> out;
    out.reserve(item.points.size());
    for (const document::pointRec_t& p : item.points)
        out.push_back({mapping.toCanvas(p.x, p.y), mapping.toCanvas(p.inX, p.inY), mapping.toCanvas(p.outX, p.outY)});
    return out;
}

// --- lines ---------------------------------------------------------------------------------

LineStroke lineStroke(const document::itemRec_t& line, const DrawContext& context)
{
    const document::itemBlock_t& b = line.item;
    const double z = context.mapping.lengthScale();
    LineStroke s;
    s.start = context.mapping.toCanvas(b.x1, b.y1);
    s.end = context.mapping.toCanvas(b.x2, b.y2);
    // A finite stored angle is used as given; otherwise the direction comes from the mapped end
    // points, so a NaN or infinite stored angle is never used.
    s.direction = std::isfinite(b.angle) ? b.angle : pointDirection(s.start, s.end);
    s.width = lineWidth(z, b.lineWidthPx);
    s.band = penWidth(z, b.outlineWeight, context.metrics);
    s.lineColor = b.lineColor;
    SeenPattern seen = patternAsSeen(buildDashPattern(line, context.design, z, context.metrics));
    s.pattern = std::move(seen.pattern);
    s.patternPhase = seen.phase;

    // The band is dropped in any of three cases: two bands would meet across the width (width 10
    // with band 5 gives 10 ≥ 10); the line weight is below 0.0001 or NaN; or, at scale 1, twice
    // the outline pen reaches the line-weight pen. Doubling in 64 bits keeps the product from
    // overflowing.
    const bool solid = 2 * std::int64_t(s.band) >= s.width || !(b.lineWeight >= 0.0001)
        || 2 * std::int64_t(penWidth(1, b.outlineWeight, context.metrics))
            >= penWidth(1, b.lineWeight, context.metrics);
    if (solid) {
        s.interior = b.lineColor;
        s.bandOn = false;
    } else {
        // With bands on, a clear fill leaves the interior empty, so the dash rectangle is only
        // outlined and the bands carry the colour.
        s.bandOn = true;
        if (b.fill == kFillSolid)
            s.interior = b.lineColor;
        else if (b.fill != kFillClear)
            s.interior = b.fill;
    }
    return s;
}

std::vector<Dash> visibleDashes(const LineStroke& stroke, const DrawContext& context)
{
    // A dash's rectangle reaches sideways by half the stroke's width, but along the line no
    // further than the dash itself (and the rounding of its corners): the visible part of the
    // line is found along the line, so it takes that small reach, not the width. With the width,
    // a stroke wider than the bitmap walked every dash of a line of any length.
    constexpr std::int32_t kAlongReach = 2;
    return walkDashes(stroke.start, stroke.end, stroke.direction, stroke.pattern, context.visible, kAlongReach,
                      stroke.patternPhase);
}

void appendFlatDash(Drawing& out, const LineStroke& stroke, const Dash& dash)
{
    // A stroke under 2 pixels is a plain segment with a pen of its own width; wider strokes become
    // a rectangle around the dash.
    if (stroke.width < 2) {
        out.push_back({Primitive::Form::Polyline, {dash.from, dash.to}, Pen{stroke.width, stroke.lineColor}, std::nullopt});
        return;
    }
    const Quad rect = dashRectangle(dash.from, dash.to, stroke.direction, stroke.width);
    out.push_back({Primitive::Form::Polygon, {rect.begin(), rect.end()}, Pen{1, stroke.lineColor}, stroke.interior});
    // Bands narrower than 2 pixels are skipped even when bandOn is set.
    if (stroke.bandOn && stroke.band >= 2)
        for (const Quad& band : edgeBands(rect, stroke.direction, stroke.band))
            out.push_back({Primitive::Form::Polygon, {band.begin(), band.end()}, Pen{1, stroke.lineColor}, stroke.lineColor});
}

namespace {

void drawLine(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    const LineStroke stroke = lineStroke(item, context);
    for (const Dash& dash : visibleDashes(stroke, context))
        appendFlatDash(out, stroke, dash);
}

void drawPointPath(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
    const std::int32_t pen = shapePenWidth(item, context);
    const std::int32_t color = item.item.lineColor;
    // Fewer than two points draw nothing. Exactly two draw one segment, with a 1-pixel pen when
    // the fill is solid, whatever shapeState holds.
    if (pts.size() < 2)
        return;
    if (pts.size() == 2) {
        out.push_back({Primitive::Form::Polyline, std::move(pts), Pen{item.item.fill == kFillSolid ? 1 : pen, color}, std::nullopt});
        return;
    }
    switch (item.item.shapeState) {
    // State 1 strokes the outline closed, adding the first point again only when the path does not
    // already end there.
    case 1:
        if (pts.back() != pts.front())
            pts.push_back(pts.front());
        out.push_back({Primitive::Form::Polyline, std::move(pts), Pen{pen, color}, std::nullopt});
        break;
    // State 2 fills by fillRule; any other state is an open polyline.
    case 2: {
        const FillStyle style = fillRule(item.item.fill, color, pen);
        out.push_back({Primitive::Form::Polygon, std::move(pts), style.pen, style.brush});
        break;
    }
    default:
        out.push_back({Primitive::Form::Polyline, std::move(pts), Pen{pen, color}, std::nullopt});
        break;
    }
}

void drawClosed(Drawing& out, Primitive::Form form, std::vector<QPoint> pts, const document::itemRec_t& item,
                const DrawContext& context)
{
    if (pts.empty())
        return;
    const FillStyle style = fillRule(item.item.fill, item.item.lineColor, shapePenWidth(item, context));
    out.push_back({form, std::move(pts), style.pen, style.brush});
}

void drawCircle(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
    if (pts.size() < 2)
        return;
    const QPoint c = pts[0];
    // Centre (100,50) and second point (103,54) give r = 5 and the box (95,45) to (105,55), the
    // two corners the Ellipse form takes.
    const std::int32_t r = roundToInt(pointDistance(c, pts[1]));
    // Held within int32: only a hostile file's circle reaches past it.
    const auto corner = [&c](std::int32_t d) {
        return QPoint(document::saturatingAdd(c.x(), d), document::saturatingAdd(c.y(), d));
    };
    drawClosed(out, Primitive::Form::Ellipse, {corner(-r), corner(r)}, item, context);
}

void drawEllipse(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
    if (pts.size() < 3)
        return;
    // With a clear fill the 13 points are stroked as an open Bézier path; otherwise drawClosed
    // fills them by the fill rule.
    const std::array<QPoint, 13> p = bezierEllipse(pts[0], pts[1], pts[2]);
    const std::int32_t color = item.item.lineColor;
    if (item.item.fill == kFillClear) {
        out.push_back({Primitive::Form::Bezier, {p.begin(), p.end()}, Pen{shapePenWidth(item, context), color}, std::nullopt});
        return;
    }
    drawClosed(out, Primitive::Form::ClosedBezier, {p.begin(), p.end()}, item, context);
}

void drawArcOrPie(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
    if (pts.size() < 3)
        return;
    std::vector<QPoint> arc = arcPoints(pts[0], pts[1], pts[2]);
    if (item.item.kind == kind::kArc) {
        out.push_back({Primitive::Form::Polyline, std::move(arc), Pen{shapePenWidth(item, context), item.item.lineColor}, std::nullopt});
        return;
    }
    // A pie runs from the arc's last point to pts[0] and on to pts[1], and the polygon closes back
    // to the arc's first point.
    arc.push_back(pts[0]);
    arc.push_back(pts[1]);
    drawClosed(out, Primitive::Form::Polygon, std::move(arc), item, context);
}

void drawCurve(Drawing& out, const document::itemRec_t& item, const DrawContext& context)
{
    const std::vector<CurveNode> nodes = mappedCurveNodes(item, context.mapping);
    const std::int32_t pen = shapePenWidth(item, context);
    const std::int32_t color = item.item.lineColor;
    if (nodes.size() < 2)
        return;
    if (nodes.size() == 2) {
        out.push_back({Primitive::Form::Polyline, {nodes[0].anchor, nodes[1].anchor},
                       Pen{item.item.fill == kFillSolid ? 1 : pen, color}, std::nullopt});
        return;
    }
    const std::int32_t state = item.item.shapeState;
    // The nodes are joined as closed for states 1 and 2. Only state 2 with a fill is filled, so
    // state 1, or state 2 with a clear fill, is stroked.
    std::vector<QPoint> seq = curveBezierPoints(nodes, state == 1 || state == 2);
    if (state == 2 && item.item.fill != kFillClear) {
        const FillStyle style = fillRule(item.item.fill, color, pen);
        out.push_back({Primitive::Form::ClosedBezier, std::move(seq), style.pen, style.brush});
        return;
    }
    out.push_back({Primitive::Form::Bezier, std::move(seq), Pen{pen, color}, std::nullopt});
}

// Whether a shape that stays within `radius` of `centre` can reach the visible bitmap. Arcs,
// polygons, stars and ellipses cost a sine and a cosine per vertex; at 300 % most of a design
// lies off the bitmap, and this keeps them from being computed at all.
bool outOfSight(const DrawContext& context, QPoint centre, double radius, std::int32_t pen)
{
    // Without a visible bitmap, or with a radius that is huge or NaN, nothing is culled.
    if (!context.visible || !(radius < 1e12))
        return false;
    // Reach adds the pen and a 2-pixel margin, and right() + 1 is the first pixel past the
    // rectangle. Take visible (0,0) to (999,999), centre x 1100, radius 80 and pen 3: 1100 − 85 =
    // 1015 > 1000, so the shape is skipped.
    const double reach = radius + pen + 2;
    const QRect& v = *context.visible;
    return centre.x() + reach < v.left() || centre.x() - reach > v.right() + 1 || centre.y() + reach < v.top()
        || centre.y() - reach > v.bottom() + 1;
}

bool circleFamilyOutOfSight(const document::itemRec_t& item, const DrawContext& context)
{
    if (!context.visible)
        return false;
    const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
    if (pts.size() < 2)
        return false;
    double radius = 0;
    // The radius is the farther of the second and third points from the first; any further points
    // are not looked at.
    for (std::size_t i = 1; i < pts.size() && i < 3; ++i)
        radius = std::max(radius, pointDistance(pts[0], pts[i]));
    // The Bézier handles of an ellipse reach a little beyond its axes.
    if (item.item.kind == kind::kEllipse)
        radius *= 1.5;
    return outOfSight(context, pts[0], radius, shapePenWidth(item, context));
}

} // namespace

Drawing flatDrawing(const document::itemRec_t& item, const DrawContext& context)
{
    Drawing out;
    switch (item.item.kind) {
    case kind::kCircle:
    case kind::kEllipse:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kPie:
    case kind::kArc:
        // Culling uses only the mapped points, before any vertex is computed; other kinds go
        // straight to drawing.
        if (circleFamilyOutOfSight(item, context))
            return out;
        break;
    default:
        break;
    }
    switch (item.item.kind) {
    case kind::kLine: drawLine(out, item, context); break;
    case kind::kTriangle:
    case kind::kSquare:
    case kind::kRectangle:
    case kind::kSpline: drawPointPath(out, item, context); break;
    case kind::kCircle: drawCircle(out, item, context); break;
    case kind::kEllipse: drawEllipse(out, item, context); break;
    case kind::kPolygon: {
        const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
        // A polygon needs two anchors and a star three; fewer draw nothing.
        if (pts.size() >= 2)
            drawClosed(out, Primitive::Form::Polygon, regularPolygon(pts[0], pts[1], item.item.sides), item, context);
        break;
    }
    case kind::kStar: {
        const std::vector<QPoint> pts = mappedAnchors(item, context.mapping);
        if (pts.size() >= 3)
            drawClosed(out, Primitive::Form::Polygon, starPolygon(pts[0], pts[1], pts[2], item.item.sides), item, context);
        break;
    }
    case kind::kPie:
    case kind::kArc: drawArcOrPie(out, item, context); break;
    case kind::kCurve: drawCurve(out, item, context); break;
    default: break;
    }
    return out;
}

Drawing arcGuides(const document::itemRec_t& item, const CanvasMapping& mapping, const Pen& guidePen)
{
    const std::vector<QPoint> pts = mappedAnchors(item, mapping);
    if (pts.size() < 3)
        return {};
    return {{Primitive::Form::Polyline, {pts[0], pts[1]}, guidePen, std::nullopt},
            {Primitive::Form::Polyline, {pts[0], pts[2]}, guidePen, std::nullopt}};
}

Drawing curveGuides(const document::itemRec_t& item, const CanvasMapping& mapping, const Pen& guidePen)
{
    Drawing out;
    const std::vector<CurveNode> nodes = mappedCurveNodes(item, mapping);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The first control point belongs to the segment leaving this anchor, the second one lies
        // beside the next anchor.
        out.push_back({Primitive::Form::Polyline, {nodes[i].anchor, nodes[i].c1}, guidePen, std::nullopt});
        // The last node's second handle pairs with the first anchor, so the guides wrap round.
        // With no nodes the loop never runs, so the modulo never divides by zero.
        const QPoint next = nodes[(i + 1) % nodes.size()].anchor;
        out.push_back({Primitive::Form::Polyline, {next, nodes[i].c2}, guidePen, std::nullopt});
    }
    return out;
}

Primitive clipOutline(const document::itemRec_t& clip, const CanvasMapping& mapping, const Pen& pen)
{
    const document::itemBlock_t& b = clip.item;
    // A round clip draws an ellipse in its min/max box and ignores any rotation.
    if (document::isRoundClip(clip))
        return {Primitive::Form::Ellipse, {mapping.toCanvas(b.minX, b.minY), mapping.toCanvas(b.maxX, b.maxY)}, pen, std::nullopt};
    std::vector<QPoint> corners;
    // A NaN or infinite rotation falls back to the unrotated min/max box.
    if (b.clipRotation != 0 && std::isfinite(b.clipRotation)) {
        // The frame through the clip's target corners, turned about its centre.
        const QPoint centre(static_cast<int>((std::int64_t(b.x1) + b.x2) / 2),
                            static_cast<int>((std::int64_t(b.y1) + b.y2) / 2));
        for (const QPoint corner : {QPoint(b.x1, b.y1), QPoint(b.x2, b.y1), QPoint(b.x2, b.y2), QPoint(b.x1, b.y2)}) {
            // Each corner keeps its distance from the centre and turns by clipRotation in document
            // coordinates, before it is mapped to the canvas.
            const QPoint turned = pointAt(centre, pointDistance(centre, corner), pointDirection(centre, corner) + b.clipRotation);
            corners.push_back(mapping.toCanvas(turned.x(), turned.y()));
        }
    } else {
        // Unrotated, the frame comes from the min/max box, not from the x1, y1, x2, y2 corners
        // used when rotated.
        corners = {mapping.toCanvas(b.minX, b.minY), mapping.toCanvas(b.maxX, b.minY),
                   mapping.toCanvas(b.maxX, b.maxY), mapping.toCanvas(b.minX, b.maxY)};
    }
    return {Primitive::Form::Polygon, std::move(corners), pen, std::nullopt};
}

} // namespace quillmark::render
