#include "editing/Transforms.h"

#include "document/BarcodeRecord.h"
#include "document/TextFit.h"
#include "editing/Arrange.h"
#include "editing/ClipOrientation.h"
#include "editing/Handles.h"
#include "editing/ItemOutline.h"
#include "editing/ShapeGeometry.h"
#include "render/Outline.h"
#include "render/text/TextLayout.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmark::editing {

using document::itemBlock_t;
using document::itemRec_t;
using document::pointRec_t;
using document::roundToInt;
using document::saturatingAdd;
namespace kind = document::kind;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kOneDegree = kPi / 180;

// --- geometry in doubles: canvas units, y down, directions counter-clockwise -------------------

std::int32_t clamped(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

QPoint rounded(QPointF p) { return {roundToInt(p.x()), roundToInt(p.y())}; }
QPoint shifted(QPoint p, QPoint by) { return {saturatingAdd(p.x(), by.x()), saturatingAdd(p.y(), by.y())}; }
QPoint displacement(QPoint from, QPoint to)
{
    return {clamped(std::int64_t(to.x()) - from.x()), clamped(std::int64_t(to.y()) - from.y())};
}

double directionOf(QPointF from, QPointF to) { return document::direction(from.x(), from.y(), to.x(), to.y()); }
double distanceOf(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
QPointF along(QPointF from, double r, double theta)
{
    return {from.x() + r * std::cos(theta), from.y() - r * std::sin(theta)};
}
// p turned counter-clockwise by `delta` about c.
QPointF turned(QPointF p, QPointF c, double delta)
{
    const double vx = p.x() - c.x(), vy = p.y() - c.y();
    const double cs = std::cos(delta), sn = std::sin(delta);
    return {c.x() + vx * cs + vy * sn, c.y() - vx * sn + vy * cs};
}
QPointF midpointOf(QPointF a, QPointF b) { return (a + b) / 2; }

// An angle brought into [0, 2π); anything not finite (a damaged file's rotation) reads as 0.
double reduced(double a)
{
    if (!std::isfinite(a))
        return 0;
    a = std::fmod(a, 2 * kPi);
    if (a < 0)
        a += 2 * kPi;
    return a >= 2 * kPi ? 0 : a;
}
// Turning stops within a degree of level, so that a level item can be got back by hand.
bool nearlyLevel(double a) { return a < kOneDegree || a > 2 * kPi - kOneDegree; }

std::int32_t tenthsOfDegree(double theta)
{
    const std::int32_t t = roundToInt(reduced(theta) / kOneDegree * 10);
    return t >= 3600 ? t - 3600 : t;
}

// The foot of the perpendicular from p on the line through a and b (a itself when a = b).
QPointF footOnLine(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0)
        return a;
    const double t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2;
    return {a.x() + t * dx, a.y() + t * dy};
}

// --- records ---------------------------------------------------------------------------------

QPoint live(const pointRec_t& p) { return {p.x, p.y}; }
QPoint reference(const pointRec_t& p) { return {p.refX, p.refY}; }
void place(pointRec_t& p, QPoint at)
{
    p.x = at.x();
    p.y = at.y();
}

QPoint startOf(const itemBlock_t& b) { return {b.startX1, b.startY1}; }
QPoint startEndOf(const itemBlock_t& b) { return {b.startX2, b.startY2}; }
void setFirst(itemBlock_t& b, QPoint p)
{
    b.x1 = p.x();
    b.y1 = p.y();
}
void setSecond(itemBlock_t& b, QPoint p)
{
    b.x2 = p.x();
    b.y2 = p.y();
}
void restoreSnapshot(itemBlock_t& b)
{
    setFirst(b, startOf(b));
    setSecond(b, startEndOf(b));
}

// Every vertex and control point back where the drag found it: each move starts from there.
void restoreReferences(itemRec_t& r) { document::restoreReferencePoints(r); }

bool isLineOrText(std::int32_t k) { return k == kind::kLine || k == kind::kText; }
bool isCurve(const itemRec_t& r) { return r.item.kind == kind::kCurve; }
bool isSplineOrCurve(const itemRec_t& r) { return r.item.kind == kind::kSpline || r.item.kind == kind::kCurve; }
bool isClosed(const itemRec_t& r) { return r.item.shapeState == 1 || r.item.shapeState == 2; }

// Kinds whose vertex handles move one vertex (polygons and stars do not count their centre).
bool hasVertexHandles(std::int32_t k)
{
    switch (k) {
    case kind::kTriangle:
    case kind::kSquare:
    case kind::kRectangle:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kSpline:
    case kind::kCurve:
        return true;
    default:
        return false;
    }
}

void fitRoundClipBox(itemRec_t& clip)
{
    itemBlock_t& b = clip.item;
    const std::int32_t r = roundToInt(roundClipOf(clip).radius);
    b.minX = saturatingAdd(b.x1, -r);
    b.maxX = saturatingAdd(b.x1, r);
    b.minY = saturatingAdd(b.y1, -r);
    b.maxY = saturatingAdd(b.y1, r);
    b.width = saturatingAdd(r, r);
    b.height = b.width;
    b.length = roundToInt(std::sqrt(2.0) * b.width);
}

// The derived fields after the defining points moved.
void settle(itemRec_t& r, std::int32_t widen, const document::ScreenMetrics& metrics)
{
    if (kind::isPointDefined(r.item.kind)) {
        recomputeShapeBox(r, widen);
        if (r.item.kind == kind::kEllipse && r.points.size() >= 2)
            r.item.angle = directionOf(live(r.points[0]), live(r.points[1]));
    } else if (r.item.kind == kind::kPictureClip && document::isRoundClip(r)) {
        fitRoundClipBox(r);
    } else {
        document::deriveFields(r);
    }
    document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
}

// --- moving ----------------------------------------------------------------------------------

bool moveClip(itemRec_t& clip, const DragInput& in)
{
    itemBlock_t& b = clip.item;
    const QPoint s1 = startOf(b), s2 = startEndOf(b);
    if (&clip != in.centreGrabbed) {
        const QPoint d = displacement(in.anchor, in.pointer);
        setFirst(b, shifted(s1, d));
        setSecond(b, shifted(s2, d));
        return true;
    }
    if (document::isRoundClip(clip)) {
        const std::int32_t radius = roundToInt(document::roundHalfEven(distanceOf(s1, s2)));
        const QPoint centre = in.snapClip ? in.snapClip(in.pointer, radius, radius) : in.pointer;
        setFirst(b, centre);
        setSecond(b, {saturatingAdd(centre.x(), radius), centre.y()});
        return true;
    }
    // The centre jumps to the pointer. The size is carried over whole: halving it on both sides
    // would take a unit off every odd width at every move.
    const std::int64_t w = std::int64_t(s2.x()) - s1.x(), h = std::int64_t(s2.y()) - s1.y();
    QPoint centre = in.pointer;
    if (in.snapClip)
        centre = in.snapClip(centre, clamped(std::abs(w / 2)), clamped(std::abs(h / 2)));
    b.x1 = clamped(centre.x() - w / 2);
    b.y1 = clamped(centre.y() - h / 2);
    b.x2 = clamped(std::int64_t(b.x1) + w);
    b.y2 = clamped(std::int64_t(b.y1) + h);
    return true;
}

bool moveItem(itemRec_t& r, const DragInput& in)
{
    if (r.item.kind == kind::kPictureClip)
        return moveClip(r, in);
    itemBlock_t& b = r.item;
    const QPoint d = displacement(in.anchor, in.pointer);
    setFirst(b, shifted(startOf(b), d));
    setSecond(b, shifted(startEndOf(b), d));
    // Only curves use their control points; the others keep theirs as created.
    const bool curve = isCurve(r);
    for (pointRec_t& p : r.points) {
        place(p, shifted(reference(p), d));
        if (!curve)
            continue;
        const QPoint in1 = shifted({p.startInX, p.startInY}, d), out = shifted({p.startOutX, p.startOutY}, d);
        p.inX = in1.x();
        p.inY = in1.y();
        p.outX = out.x();
        p.outY = out.y();
    }
    return true;
}

// --- rotation --------------------------------------------------------------------------------

// The pointer's turn about `centre` since the press, measured among image pixels: at a high zoom
// the canvas units of the pointer are too coarse for a smooth turn.
double turnSincePress(QPointF centre, const DragInput& in)
{
    const render::CanvasMapping& m = in.mapping;
    const QPointF c(centre.x() * m.scaleX + m.offsetX, centre.y() * m.scaleY + m.offsetY);
    return directionOf(c, in.pointerImage) - directionOf(c, in.anchorImage);
}

bool rotateLineOrText(itemRec_t& r, const DragInput& in)
{
    itemBlock_t& b = r.item;
    // One held to a preset direction shows no rotation dot, and keeps its direction.
    const bool preset = b.kind == kind::kLine ? !(b.directionLock < 0) : b.textDirection >= 0;
    if (preset)
        return false;
    const QPointF s = startOf(b), e = startEndOf(b);
    const QPointF c = midpointOf(s, e);
    const double half = distanceOf(s, e) / 2;
    double theta = reduced(directionOf(s, e) + turnSincePress(c, in));
    if (nearlyLevel(theta))
        theta = 0;
    setFirst(b, rounded(along(c, half, theta + kPi)));
    setSecond(b, rounded(along(c, half, theta)));
    if (b.kind == kind::kText)
        b.textAngle = tenthsOfDegree(theta);
    return true;
}

bool rotateClip(itemRec_t& clip, const DragInput& in)
{
    itemBlock_t& b = clip.item;
    const QPointF c = document::isRoundClip(clip) ? QPointF(b.x1, b.y1) : midpointOf(QPoint(b.x1, b.y1), QPoint(b.x2, b.y2));
    const double start = std::isfinite(b.clipRotationStart) ? b.clipRotationStart : 0;
    const double rotation = reduced(start + turnSincePress(c, in));
    b.clipRotation = nearlyLevel(rotation) ? 0 : rotation;
    return true;
}

QPointF meanOfReferences(const std::vector<pointRec_t>& points)
{
    double x = 0, y = 0;
    for (const pointRec_t& p : points) {
        x += p.refX;
        y += p.refY;
    }
    const double n = double(std::max<std::size_t>(points.size(), 1));
    return {x / n, y / n};
}

QPointF rotationCentre(const itemRec_t& r)
{
    const std::vector<pointRec_t>& p = r.points;
    switch (r.item.kind) {
    case kind::kSquare:
    case kind::kRectangle:
        if (p.size() >= 3)
            return midpointOf(reference(p[0]), reference(p[2]));
        return meanOfReferences(p);
    case kind::kEllipse:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kPie:
    case kind::kArc:
        return reference(p[0]);
    default:
        return meanOfReferences(p);   // triangles (their centroid), splines, curves
    }
}

// A square or rectangle turned to within a degree of level is put exactly level, its sides at
// their lengths from the start of the turn.
void straighten(std::vector<pointRec_t>& p)
{
    const QPoint first = live(p[0]), third = live(p[2]);
    if (!nearlyLevel(directionOf(first, live(p[1]))))
        return;
    const std::int32_t a = roundToInt(distanceOf(reference(p[0]), reference(p[1])));
    const std::int32_t b = roundToInt(distanceOf(reference(p[1]), reference(p[2])));
    const QPoint second(saturatingAdd(first.x(), a), first.y());
    const std::int32_t y3 = saturatingAdd(second.y(), third.y() > first.y() ? b : -b);
    place(p[1], second);
    place(p[2], {second.x(), y3});
    place(p[3], {first.x(), y3});
}

bool rotatePoints(itemRec_t& r, const DragInput& in)
{
    if (r.points.empty() || r.item.kind == kind::kCircle)
        return false;
    const QPointF c = rotationCentre(r);
    const double delta = turnSincePress(c, in);
    const bool curve = isCurve(r);
    for (pointRec_t& p : r.points) {
        place(p, rounded(turned(reference(p), c, delta)));
        if (!curve)
            continue;
        const QPoint in1 = rounded(turned(QPointF(p.startInX, p.startInY), c, delta));
        const QPoint out = rounded(turned(QPointF(p.startOutX, p.startOutY), c, delta));
        p.inX = in1.x();
        p.inY = in1.y();
        p.outX = out.x();
        p.outY = out.y();
    }
    if ((r.item.kind == kind::kSquare || r.item.kind == kind::kRectangle) && r.points.size() >= 4)
        straighten(r.points);
    return true;
}

// The box at the turns as the change began, turned about its middle by `quarters`: an odd
// number exchanges its width and height, with an odd difference split the same way back.
void turnBarcodeBox(itemBlock_t& b, std::int32_t quarters)
{
    restoreSnapshot(b);
    if (quarters % 2 == 0)
        return;
    const std::int64_t w = std::int64_t(b.x2) - b.x1, h = std::int64_t(b.y2) - b.y1;
    b.x1 = clamped(b.x1 + (w - h) / 2);
    b.y1 = clamped(b.y1 + (h - w) / 2);
    b.x2 = clamped(std::int64_t(b.x1) + h);
    b.y2 = clamped(std::int64_t(b.y1) + w);
}

// A barcode turns by whole quarters only: its bars stay along the axes, where they print sharp.
bool rotateBarcode(itemRec_t& barcode, const DragInput& in)
{
    itemBlock_t& b = barcode.item;
    const QPointF c = midpointOf(startOf(b), startEndOf(b));
    const auto quarters = std::int32_t(std::lround(turnSincePress(c, in) / (kPi / 2)));
    const std::int32_t q = ((quarters % 4) + 4) % 4;
    turnBarcodeBox(b, q);
    document::setBarcodeTurns(barcode, barcode.barcode.quarterTurnsStart + q);
    return true;
}

bool rotateItem(itemRec_t& r, const DragInput& in)
{
    const std::int32_t k = r.item.kind;
    if (k == kind::kBarcode)
        return rotateBarcode(r, in);
    if (isLineOrText(k))
        return rotateLineOrText(r, in);
    if (k == kind::kPictureClip)
        return rotateClip(r, in);
    if (kind::isPointDefined(k))
        return rotatePoints(r, in);
    return false;
}

// --- end points of lines and text ------------------------------------------------------------

// Where an end dragged to `displaced` lands on the line through `fixed` at the preset direction.
// None when the line would not keep the preset: the end would pass over the other one, or the
// line is too short to show it.
std::optional<QPoint> slideOnPreset(QPoint fixed, QPoint displaced, double presetDegrees, bool movingEnd)
{
    const QPoint p = constrainToDirection(fixed, displaced, presetDegrees);
    const double got = movingEnd ? directionOf(fixed, p) : directionOf(p, fixed);
    if (roundToInt(got / kOneDegree) % 360 != roundToInt(std::fmod(presetDegrees, 360.0)) % 360)
        return std::nullopt;
    return p;
}

bool dragEndPoint(itemRec_t& r, bool end, const DragInput& in)
{
    itemBlock_t& b = r.item;
    const QPoint fixed = end ? startOf(b) : startEndOf(b);
    const QPoint displaced = shifted(end ? startEndOf(b) : startOf(b), displacement(in.anchor, in.pointer));
    const double preset = b.kind == kind::kLine ? b.directionLock : double(b.textDirection);
    QPoint to = displaced;
    if (!(preset < 0)) {
        const std::optional<QPoint> slid = slideOnPreset(fixed, displaced, preset, end);
        if (!slid)
            return false;
        to = *slid;
    }
    setFirst(b, end ? fixed : to);
    setSecond(b, end ? to : fixed);
    if (b.kind == kind::kText && preset < 0)
        b.textAngle = tenthsOfDegree(directionOf(QPoint(b.x1, b.y1), QPoint(b.x2, b.y2)));
    return true;
}

// --- the fit width of a text ----------------------------------------------------------------

// The handle stops at this width: a box dragged to nothing would leave no text to see and its
// side handle on top of its end handle.
constexpr std::int32_t kSmallestFitWidth = 8;

// The far side of a fitted text's box follows the pointer along the baseline: the width grows
// by the pointer's way in the baseline's direction, from the width the drag found. The start
// stays, and the baseline is made as long as the new width, as typing keeps it.
bool dragFitWidth(itemRec_t& r, const DragInput& in)
{
    std::optional<document::TextFit> fit = document::textFit(r);
    if (!fit)
        return false;
    itemBlock_t& b = r.item;
    const QPoint s = startOf(b), e = startEndOf(b);
    const double theta = render::text::textAngleRadians(r);
    // The width the drag found: the one whose rounded end is the baseline's end, as a fitted
    // text's end is placed; its length alone may be off by most of a unit on a turned text.
    double was = distanceOf(s, e);
    for (const double w : {std::round(was), std::floor(was), std::ceil(was), std::floor(was) - 1, std::ceil(was) + 1})
        if (rounded(along(s, w, theta)) == e) {
            was = w;
            break;
        }
    const QPoint d = displacement(in.anchor, in.pointer);
    const double way = d.x() * std::cos(theta) - d.y() * std::sin(theta);
    const double width = std::clamp(std::round(was + way), double(kSmallestFitWidth), double(document::kMaxFitWidthUnits));
    if (!std::isfinite(width))
        return false;
    fit->widthUnits = static_cast<std::int32_t>(width);
    if (!document::setTextFit(r, fit))
        return false;
    setFirst(b, startOf(b));
    setSecond(b, rounded(along(s, width, theta)));
    return true;
}

// --- circles, ellipses, pies and arcs --------------------------------------------------------

bool dragCircleEdge(itemRec_t& circle, const DragInput& in)
{
    std::vector<pointRec_t>& p = circle.points;
    if (p.size() < 2)
        return false;
    restoreReferences(circle);
    const QPoint c = live(p[0]), s = in.pointer;
    place(p[1], s);
    // The two further corners of the square on centre and size point, as a new circle has them.
    if (p.size() >= 4) {
        const std::vector<QPoint> square = squareCorners(c, s);
        place(p[2], square[2]);
        place(p[3], square[3]);
    }
    return true;
}

// The distance of the width point from the first axis of an ellipse.
double halfWidthOf(QPointF c, QPointF a, QPointF w)
{
    if (a == c)
        return distanceOf(c, w);
    return distanceOf(w, footOnLine(w, c, a));
}

bool dragEllipse(itemRec_t& ellipse, bool axisEnd, const DragInput& in)
{
    std::vector<pointRec_t>& p = ellipse.points;
    if (p.size() < 3)
        return false;
    const QPoint c = live(p[0]), a = live(p[1]), w = live(p[2]);
    if (!axisEnd) {
        place(p[2], in.pointer);
        return true;
    }
    const double reach = distanceOf(c, in.pointer);
    if (reach < 2)
        return false;
    if (reach < 16) {
        // Too near the centre to aim by: the axis keeps its direction and takes the length.
        place(p[1], rounded(along(c, reach, directionOf(c, a))));
    } else {
        const double theta = directionOf(c, in.pointer);
        place(p[1], in.pointer);
        place(p[2], rounded(along(c, halfWidthOf(c, a, w), theta + kPi / 2)));
        ellipse.item.angle = theta;
    }
    return true;
}

bool dragPieOrArc(itemRec_t& r, HandleRole role, const DragInput& in)
{
    std::vector<pointRec_t>& p = r.points;
    if (p.size() < 3)
        return false;
    const QPointF c = reference(p[0]), s = reference(p[1]), e = reference(p[2]);
    const QPointF at = in.pointer;
    switch (role) {
    case HandleRole::First: {
        // A new centre that keeps the chord from the start to the end.
        const double chord = distanceOf(s, e);
        const double radius = distanceOf(at, s);
        const double phi = directionOf(at, s);
        double endDirection = phi + kPi;
        if (radius >= 0.0001) {
            const double sine = chord / 2 / radius;
            if (sine > 1)
                return false;
            const double sweep = reduced(directionOf(at, e) - phi);
            endDirection = sweep < kPi ? phi + 2 * std::asin(sine) : phi - 2 * std::asin(sine);
        }
        restoreReferences(r);
        place(p[0], in.pointer);
        place(p[2], rounded(along(at, radius, endDirection)));
        return true;
    }
    case HandleRole::Second: {
        restoreReferences(r);
        place(p[1], in.pointer);
        place(p[2], rounded(along(c, distanceOf(c, at), directionOf(c, e))));
        return true;
    }
    case HandleRole::Third: {
        restoreReferences(r);
        const double radius = distanceOf(c, at);
        place(p[1], rounded(along(c, radius, directionOf(c, s))));
        place(p[2], rounded(along(c, radius, directionOf(c, at))));
        return true;
    }
    default:
        return false;
    }
}

// --- picture clips ---------------------------------------------------------------------------

// Width over height of what the clip shows of its picture; none when either is zero.
std::optional<double> sourceRatio(const itemBlock_t& b)
{
    const double w = std::abs(double(b.srcRight) - b.srcLeft), h = std::abs(double(b.srcBottom) - b.srcTop);
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    return w / h;
}

void dragClipCorner(itemRec_t& clip, HandleRole role, const DragInput& in)
{
    itemBlock_t& b = clip.item;
    restoreSnapshot(b);
    const QPoint d = displacement(in.anchor, in.pointer);
    const bool left = role == HandleRole::ClipTopLeft || role == HandleRole::ClipBottomLeft;
    const bool top = role == HandleRole::ClipTopLeft || role == HandleRole::ClipTopRight;
    if (left)
        b.x1 = saturatingAdd(b.startX1, d.x());
    else
        b.x2 = saturatingAdd(b.startX2, d.x());
    if (top)
        b.y1 = saturatingAdd(b.startY1, d.y());
    else
        b.y2 = saturatingAdd(b.startY2, d.y());
}

// A turned clip's corner: the opposite corner holds its place on the canvas, the new centre is
// halfway between it and the pointer, and the rectangle is stored unturned about that centre.
void dragTurnedClipCorner(itemRec_t& clip, HandleRole role, const DragInput& in)
{
    itemBlock_t& b = clip.item;
    const double phi = b.clipRotation;
    const QPointF s1 = startOf(b), s2 = startEndOf(b);
    const QPointF centre = midpointOf(s1, s2);
    // The corners as the roles name them, unturned: top-left, top-right, bottom-right, bottom-left.
    const QPointF corners[4] = {s1, {s2.x(), s1.y()}, s2, {s1.x(), s2.y()}};
    const int dragged = code(role) - code(HandleRole::ClipTopLeft);
    const QPointF opposite = turned(corners[(dragged + 2) % 4], centre, phi);
    const QPointF at = in.pointer;
    const QPointF newCentre = midpointOf(at, opposite);
    const QPointF p = turned(at, newCentre, -phi);
    const QPointF o = 2 * newCentre - p;
    const QPoint pr = rounded(p), orr = rounded(o);
    const bool left = role == HandleRole::ClipTopLeft || role == HandleRole::ClipBottomLeft;
    const bool top = role == HandleRole::ClipTopLeft || role == HandleRole::ClipTopRight;
    b.x1 = left ? pr.x() : orr.x();
    b.x2 = left ? orr.x() : pr.x();
    b.y1 = top ? pr.y() : orr.y();
    b.y2 = top ? orr.y() : pr.y();
}

// A side follows the pointer; the other dimension keeps the picture's proportions.
void dragClipSide(itemRec_t& clip, HandleRole role, const DragInput& in)
{
    itemBlock_t& b = clip.item;
    restoreSnapshot(b);
    switch (role) {
    case HandleRole::ClipTop: b.y1 = in.pointer.y(); break;
    case HandleRole::ClipBottom: b.y2 = in.pointer.y(); break;
    case HandleRole::ClipRight: b.x2 = in.pointer.x(); break;
    default: b.x1 = in.pointer.x(); break;
    }
    const std::optional<double> ratio = sourceRatio(b);
    if (!ratio)
        return;
    if (role == HandleRole::ClipTop || role == HandleRole::ClipBottom)
        b.x2 = saturatingAdd(b.startX1, roundToInt((double(b.y2) - b.y1) * *ratio));
    else
        b.y2 = saturatingAdd(b.startY1, roundToInt((double(b.x2) - b.x1) / *ratio));
}

bool dragClip(itemRec_t& clip, HandleRole role, const DragInput& in)
{
    const std::int32_t c = code(role);
    const bool corner = c >= code(HandleRole::ClipTopLeft) && c <= code(HandleRole::ClipBottomLeft);
    const bool side = c >= code(HandleRole::ClipTop) && c <= code(HandleRole::ClipLeft);
    if (document::isRoundClip(clip)) {
        if (!side)
            return false;
        setFirst(clip.item, startOf(clip.item));
        setSecond(clip.item, in.pointer);
        return true;
    }
    if (corner) {
        if (isRotatedClip(clip))
            dragTurnedClipCorner(clip, role, in);
        else
            dragClipCorner(clip, role, in);
        return true;
    }
    // A turned clip shows no side points: its sides do not follow the axes.
    if (side && !isRotatedClip(clip)) {
        dragClipSide(clip, role, in);
        return true;
    }
    return false;
}

// A barcode's corner or side follows the pointer, the opposite one holds: the symbol fills the
// box, so no proportions need keeping here.
bool dragBarcode(itemRec_t& barcode, HandleRole role, const DragInput& in)
{
    itemBlock_t& b = barcode.item;
    restoreSnapshot(b);
    // The snapshot is kept with its corners in order (finishBarcodeResize), so the roles name
    // the sides of x1, y1 and x2, y2.
    const QPoint d = displacement(in.anchor, in.pointer);
    switch (role) {
    case HandleRole::ClipTopLeft: b.x1 = saturatingAdd(b.startX1, d.x()); b.y1 = saturatingAdd(b.startY1, d.y()); break;
    case HandleRole::ClipTopRight: b.x2 = saturatingAdd(b.startX2, d.x()); b.y1 = saturatingAdd(b.startY1, d.y()); break;
    case HandleRole::ClipBottomRight: b.x2 = saturatingAdd(b.startX2, d.x()); b.y2 = saturatingAdd(b.startY2, d.y()); break;
    case HandleRole::ClipBottomLeft: b.x1 = saturatingAdd(b.startX1, d.x()); b.y2 = saturatingAdd(b.startY2, d.y()); break;
    case HandleRole::ClipTop: b.y1 = saturatingAdd(b.startY1, d.y()); break;
    case HandleRole::ClipRight: b.x2 = saturatingAdd(b.startX2, d.x()); break;
    case HandleRole::ClipBottom: b.y2 = saturatingAdd(b.startY2, d.y()); break;
    case HandleRole::ClipLeft: b.x1 = saturatingAdd(b.startX1, d.x()); break;
    default: return false;
    }
    return true;
}

// A box of no width or height would hold no code: the drag is undone. Otherwise its corners
// are put in order.
void finishBarcodeResize(itemRec_t& barcode)
{
    itemBlock_t& b = barcode.item;
    if (b.x1 == b.x2 || b.y1 == b.y2) {
        restoreSnapshot(b);
        return;
    }
    if (b.x1 > b.x2)
        std::swap(b.x1, b.x2);
    if (b.y1 > b.y2)
        std::swap(b.y1, b.y2);
}

// After a resize: the scales follow the size, and the rectangle is stored with its corners in
// order. A clip that had or would get no width or height goes back to its snapshot: its scale
// could never be recovered from a zero.
void finishClipResize(itemRec_t& clip)
{
    itemBlock_t& b = clip.item;
    if (document::isRoundClip(clip)) {
        const double before = document::roundHalfEven(distanceOf(startOf(b), startEndOf(b)));
        const double after = roundClipOf(clip).radius;
        if (before == 0 || after == 0) {
            restoreSnapshot(b);
            return;
        }
        b.clipScaleX *= after / before;
        b.clipScaleY *= after / before;
        return;
    }
    const double w0 = std::abs(double(b.startX2) - b.startX1), h0 = std::abs(double(b.startY2) - b.startY1);
    const double w1 = std::abs(double(b.x2) - b.x1), h1 = std::abs(double(b.y2) - b.y1);
    if (w0 == 0 || h0 == 0 || w1 == 0 || h1 == 0) {
        restoreSnapshot(b);
        return;
    }
    b.clipScaleX *= w1 / w0;
    b.clipScaleY *= h1 / h0;
    if (b.x1 > b.x2)
        std::swap(b.x1, b.x2);
    if (b.y1 > b.y2)
        std::swap(b.y1, b.y2);
}

// --- vertex and side points ------------------------------------------------------------------

// The square through the dragged vertex and its opposite one, turning the way it turned before.
void keepSquare(std::vector<pointRec_t>& p, std::size_t i)
{
    const std::size_t opposite = (i + 2) % 4, after = (i + 1) % 4, before = (i + 3) % 4;
    const QPointF m = live(p[i]), o = live(p[opposite]);
    // A square built by the tool has the vertex after the dragged one 45° clockwise of the
    // diagonal (y up); a mirrored one has it counter-clockwise.
    const QPointF rm = reference(p[i]), ro = reference(p[opposite]), ra = reference(p[after]);
    const double cross = (ro.x() - rm.x()) * -(ra.y() - rm.y()) - -(ro.y() - rm.y()) * (ra.x() - rm.x());
    const double turn = cross > 0 ? -kPi / 4 : kPi / 4;
    const double side = distanceOf(m, o) / std::numbers::sqrt2;
    const double diagonal = directionOf(m, o);
    place(p[after], rounded(along(m, side, diagonal - turn)));
    place(p[before], rounded(along(m, side, diagonal + turn)));
}

// The multiple of 90° nearest to `a`, never a multiple of 180°: the sides stay square.
double quarterTurnNearest(double a)
{
    const double q = reduced(a);
    int k = static_cast<int>(std::lround(q / (kPi / 2))) % 4;
    if (k % 2 == 0)
        k = q < kPi ? 1 : 3;
    return k * kPi / 2;
}

// The rectangle from the opposite corner to the dragged one, its sides in their old directions.
void keepRectangle(std::vector<pointRec_t>& p, std::size_t i)
{
    const std::size_t o = (i + 2) % 4, n1 = (o + 1) % 4, n2 = (o + 3) % 4;
    const QPointF corner = live(p[o]);
    double d1 = directionOf(corner, reference(p[n1])), d2 = directionOf(corner, reference(p[n2]));
    if (distanceOf(corner, reference(p[n1])) >= distanceOf(corner, reference(p[n2])))
        d2 = d1 + quarterTurnNearest(d2 - d1);
    else
        d1 = d2 + quarterTurnNearest(d1 - d2);
    const QPointF m = live(p[i]);
    const double reach = distanceOf(corner, m), toM = directionOf(corner, m);
    place(p[n1], rounded(along(corner, reach * std::cos(toM - d1), d1)));
    place(p[n2], rounded(along(corner, reach * std::cos(toM - d2), d2)));
}

// Every corner of the ring back on the circle through the dragged one, a step of the regular
// polygon per place in the ring. Placing by the ring index (rather than counting from the
// dragged corner round to it) keeps the first and the closing corner, which coincide, together.
void keepRegular(std::vector<pointRec_t>& p, std::size_t j, std::int32_t sides)
{
    if (sides < 3 || sides > render::kMaxSides)
        return;
    const QPointF c = live(p[0]), m = live(p[j]);
    const double radius = distanceOf(c, m), base = directionOf(c, m), step = 2 * kPi / sides;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (i != j)
            place(p[i], rounded(along(c, radius, base + (double(i) - double(j)) * step)));
}

// A star follows one of its points through its tip (outer radius and turn) or its first inner
// point (inner radius, and the tip turns along); the rest is rebuilt at the release.
void turnStar(std::vector<pointRec_t>& p, std::size_t j)
{
    if (p.size() < 3)
        return;
    const QPointF c = live(p[0]), m = live(p[j]);
    const double delta = directionOf(c, m) - directionOf(c, reference(p[j]));
    const double radius = distanceOf(c, m);
    const QPointF tip = reference(p[1]);
    if (j % 2 == 1) {
        place(p[1], rounded(along(c, radius, directionOf(c, tip) + delta)));
        return;
    }
    place(p[1], rounded(along(c, distanceOf(c, tip), directionOf(c, tip) + delta)));
    place(p[2], rounded(along(c, radius, directionOf(c, reference(p[2])) + delta)));
}

bool dragVertex(itemRec_t& r, std::int32_t n, const DragInput& in)
{
    const std::int32_t k = r.item.kind;
    if (!hasVertexHandles(k))
        return false;
    const std::size_t index = (k == kind::kPolygon || k == kind::kStar) ? std::size_t(n) : std::size_t(n) - 1;
    if (n < 1 || index >= r.points.size())
        return false;
    std::vector<pointRec_t>& p = r.points;
    restoreReferences(r);
    place(p[index], shifted(reference(p[index]), displacement(in.anchor, in.pointer)));
    if (in.snapVertices)
        in.snapVertices(r);
    switch (k) {
    case kind::kSquare:
        if (p.size() >= 4)
            keepSquare(p, index);
        break;
    case kind::kRectangle:
        if (p.size() >= 4)
            keepRectangle(p, index);
        break;
    case kind::kPolygon: keepRegular(p, index, r.item.sides); break;
    case kind::kStar: turnStar(p, index); break;
    case kind::kCurve: render::recomputeCurveControlPoints(p, r.item.curveTension, r.item.shapeState); break;
    default: break;
    }
    return true;
}

// The middle of one side of a level square or rectangle moves that side straight out or in. A
// square's two neighbouring sides move apart or together by half as much each, so that it stays
// a square about its old middle line.
bool dragSide(itemRec_t& r, HandleRole role, const DragInput& in)
{
    const std::int32_t k = r.item.kind;
    std::vector<pointRec_t>& p = r.points;
    // Side points are shown only while the first side is level; a turned one has none to drag.
    if ((k != kind::kSquare && k != kind::kRectangle) || p.size() < 4 || p[0].refY != p[1].refY)
        return false;
    restoreReferences(r);
    const QPoint d = displacement(in.anchor, in.pointer);
    const auto moveX = [&p](std::size_t i, std::int64_t by) { p[i].x = clamped(p[i].refX + by); };
    const auto moveY = [&p](std::size_t i, std::int64_t by) { p[i].y = clamped(p[i].refY + by); };
    const bool vertical = role == HandleRole::SideOpposite || role == HandleRole::SideFirst;
    switch (role) {
    case HandleRole::SideOpposite: moveY(2, d.y()); moveY(3, d.y()); break;
    case HandleRole::SideSecond: moveX(1, d.x()); moveX(2, d.x()); break;
    case HandleRole::SideFirst: moveY(0, d.y()); moveY(1, d.y()); break;
    case HandleRole::SideFourth: moveX(0, d.x()); moveX(3, d.x()); break;
    default: return false;
    }
    if (k == kind::kSquare) {
        // Which way the square lies: the second vertex right of the first or left, the third
        // below the second or above.
        const std::int64_t right = p[1].refX >= p[0].refX ? 1 : -1;
        const std::int64_t down = p[2].refY >= p[1].refY ? 1 : -1;
        if (vertical) {
            const std::int64_t growth = role == HandleRole::SideOpposite ? d.y() * down : -std::int64_t(d.y()) * down;
            const std::int64_t half = growth / 2;
            moveX(1, half * right);
            moveX(2, half * right);
            moveX(0, -half * right);
            moveX(3, -half * right);
        } else {
            const std::int64_t growth = role == HandleRole::SideSecond ? d.x() * right : -std::int64_t(d.x()) * right;
            const std::int64_t half = growth / 2;
            moveY(2, half * down);
            moveY(3, half * down);
            moveY(0, -half * down);
            moveY(1, -half * down);
        }
    }
    return true;
}

// The handles that carry the whole item along: the centre point, the middle of a line or text,
// the pivot of a group.
bool movesWholeItem(std::int32_t k, HandleRole role)
{
    return role == HandleRole::Center || (role == HandleRole::Third && (isLineOrText(k) || k == kind::kGroup));
}

// --- groups and the transform buttons --------------------------------------------------------

// A turn about a centre, or the mirror image across the vertical (mirror) or horizontal (flip)
// line through it. Quarter turns are computed without trigonometry, so that turning back, or
// four times round, restores every point exactly.
struct Motion
{
    enum class Kind { Turn, Mirror, Flip };
    Kind kind = Kind::Turn;
    QPointF centre;
    double delta = 0;          // a turn, radians counter-clockwise
    int quarter = 0;           // +1 or -1: a turn by exactly that many quarters

    static Motion turn(QPointF c, double delta) { return {Kind::Turn, c, delta, 0}; }
    static Motion of(SelectionTransform t, QPointF c)
    {
        switch (t) {
        case SelectionTransform::Mirror: return {Kind::Mirror, c, 0, 0};
        case SelectionTransform::Flip: return {Kind::Flip, c, 0, 0};
        case SelectionTransform::TurnClockwise: return {Kind::Turn, c, -kPi / 2, -1};
        default: return {Kind::Turn, c, kPi / 2, 1};
        }
    }

    bool reflects() const { return kind != Kind::Turn; }
    QPointF map(QPointF p) const
    {
        const double vx = p.x() - centre.x(), vy = p.y() - centre.y();
        switch (kind) {
        case Kind::Mirror: return {centre.x() - vx, p.y()};
        case Kind::Flip: return {p.x(), centre.y() - vy};
        default:
            if (quarter == 1)
                return {centre.x() + vy, centre.y() - vx};
            if (quarter == -1)
                return {centre.x() - vy, centre.y() + vx};
            return turned(p, centre, delta);
        }
    }
    QPoint map(QPoint p) const { return rounded(map(QPointF(p))); }
    // A direction carried along, in [0, 2π).
    double direction(double theta) const
    {
        switch (kind) {
        case Kind::Mirror: return reduced(kPi - theta);
        case Kind::Flip: return reduced(-theta);
        default: return reduced(theta + delta);
        }
    }
};

// A line or text of a group, from its snapshot. One with a preset direction keeps it and moves
// with its middle. A mirrored text has its ends exchanged: its letters cannot be mirrored, and
// so it still reads from left to right. Its angle follows its stored angle (`textAngleFrom`, in
// radians) rather than its rounded ends, so that mirroring twice gives the same tenths back.
void moveLineOrTextRigidly(itemRec_t& r, const Motion& m, double textAngleFrom)
{
    itemBlock_t& b = r.item;
    const QPoint s = startOf(b), e = startEndOf(b);
    const bool preset = b.kind == kind::kLine ? !(b.directionLock < 0) : b.textDirection >= 0;
    if (preset) {
        const QPointF middle = midpointOf(s, e);
        const QPoint by = rounded(m.map(middle) - middle);
        setFirst(b, shifted(s, by));
        setSecond(b, shifted(e, by));
        return;
    }
    const bool exchange = b.kind == kind::kText && m.kind == Motion::Kind::Mirror;
    setFirst(b, m.map(exchange ? e : s));
    setSecond(b, m.map(exchange ? s : e));
    if (b.kind == kind::kText)
        b.textAngle = tenthsOfDegree(m.direction(textAngleFrom) + (exchange ? kPi : 0));
}

// A clip of a group: its centre goes with the group, its size stays, and a turn turns its
// picture. Mirroring moves it to its mirror place; the picture itself is the clip panel's.
void moveClipRigidly(itemRec_t& clip, const Motion& m)
{
    itemBlock_t& b = clip.item;
    const QPoint s1 = startOf(b), s2 = startEndOf(b);
    if (document::isRoundClip(clip)) {
        const QPoint c = m.map(s1);
        setFirst(b, c);
        setSecond(b, shifted(c, displacement(s1, s2)));
    } else {
        const std::int64_t w = std::int64_t(s2.x()) - s1.x(), h = std::int64_t(s2.y()) - s1.y();
        const QPointF c = m.map(midpointOf(s1, s2));
        b.x1 = roundToInt(c.x() - double(w) / 2);
        b.y1 = roundToInt(c.y() - double(h) / 2);
        b.x2 = clamped(b.x1 + w);
        b.y2 = clamped(b.y1 + h);
    }
    if (m.kind == Motion::Kind::Turn) {
        const double start = std::isfinite(b.clipRotationStart) ? b.clipRotationStart : 0;
        b.clipRotation = reduced(start + m.delta);
    }
}

// A barcode of a group: its middle goes with the group and a quarter turn turns it. Mirrored it
// only moves: a mirrored code would not scan.
void moveBarcodeRigidly(itemRec_t& barcode, const Motion& m)
{
    itemBlock_t& b = barcode.item;
    std::int32_t quarters = 0;
    if (m.kind == Motion::Kind::Turn)
        quarters = m.quarter != 0 ? m.quarter : std::int32_t(std::lround(m.delta / (kPi / 2)));
    quarters = ((quarters % 4) + 4) % 4;
    turnBarcodeBox(b, quarters);
    const QPointF middle = midpointOf(QPoint(b.x1, b.y1), QPoint(b.x2, b.y2));
    const QPoint by = rounded(m.map(midpointOf(startOf(b), startEndOf(b))) - middle);
    setFirst(b, shifted({b.x1, b.y1}, by));
    setSecond(b, shifted({b.x2, b.y2}, by));
    document::setBarcodeTurns(barcode, barcode.barcode.quarterTurnsStart + quarters);
}

// Every vertex and control point mapped from where it was when the change began.
template <typename Map>
void mapPoints(std::vector<pointRec_t>& points, const Map& m)
{
    for (pointRec_t& p : points) {
        place(p, m.map(reference(p)));
        const QPoint in1 = m.map(QPoint(p.startInX, p.startInY)), out = m.map(QPoint(p.startOutX, p.startOutY));
        p.inX = in1.x();
        p.inY = in1.y();
        p.outX = out.x();
        p.outY = out.y();
    }
}

// Every vertex and control point from its reference position. A mirrored pie or arc exchanges
// its rim points, so that it still sweeps counter-clockwise from the first to the second.
void movePointsRigidly(itemRec_t& r, const Motion& m)
{
    std::vector<pointRec_t>& points = r.points;
    mapPoints(points, m);
    const std::int32_t k = r.item.kind;
    if (m.reflects() && (k == kind::kPie || k == kind::kArc) && points.size() >= 3)
        std::swap(points[1], points[2]);
    if (k == kind::kEllipse && points.size() >= 2)
        r.item.angle = directionOf(live(points[0]), live(points[1]));
}

// One member of a group, or an ungrouped shape, carried by the motion from its snapshot.
void moveRigidly(itemRec_t& r, const Motion& m, double textAngleFrom, std::int32_t widen,
                 const document::ScreenMetrics& metrics)
{
    const std::int32_t k = r.item.kind;
    if (isLineOrText(k))
        moveLineOrTextRigidly(r, m, textAngleFrom);
    else if (k == kind::kPictureClip)
        moveClipRigidly(r, m);
    else if (k == kind::kBarcode)
        moveBarcodeRigidly(r, m);
    else if (kind::isPointDefined(k))
        movePointsRigidly(r, m);
    else
        return;
    settle(r, widen, metrics);
}

double storedTextAngle(const itemRec_t& r) { return r.item.textAngle / 10.0 * kOneDegree; }

// A group record among the records of a change, with the members among them.
struct GroupAmong
{
    itemRec_t* group = nullptr;
    std::vector<itemRec_t*> members;
};

// The groups whose group record is among `records`; members whose group record is not there
// are left out (a group moves only with its pivot).
std::vector<GroupAmong> groupsAmong(std::span<itemRec_t* const> records)
{
    std::vector<GroupAmong> groups;
    std::unordered_map<std::int32_t, std::size_t> byId;
    for (itemRec_t* r : records) {
        if (r->item.kind == kind::kGroup && r->item.groupId > 0 && byId.emplace(r->item.groupId, groups.size()).second)
            groups.push_back({r, {}});
    }
    for (itemRec_t* r : records) {
        if (r->item.kind == kind::kGroup || r->item.groupId <= 0)
            continue;
        const auto it = byId.find(r->item.groupId);
        if (it != byId.end())
            groups[it->second].members.push_back(r);
    }
    return groups;
}

// Where the transform buttons turn and mirror an ungrouped shape: the rounded mean of its
// vertices; for a pie or an arc the point on the bisector of its sweep at its radius (two
// thirds of it for a pie).
QPoint transformCentre(const itemRec_t& r)
{
    const std::vector<pointRec_t>& p = r.points;
    const std::int32_t k = r.item.kind;
    // Kinds built about a centre keep it first: the mean of their points would take in a rim
    // point or a box corner and move the item by a good part of its radius.
    if ((k == kind::kCircle || k == kind::kEllipse || k == kind::kPolygon || k == kind::kStar) && !p.empty())
        return reference(p[0]);
    if ((k == kind::kPie || k == kind::kArc) && p.size() >= 3) {
        const QPointF c = reference(p[0]);
        const double first = directionOf(c, reference(p[1]));
        const double sweep = reduced(directionOf(c, reference(p[2])) - first);
        const double radius = distanceOf(c, reference(p[1])) * (k == kind::kPie ? 2.0 / 3.0 : 1.0);
        return rounded(along(c, radius, first + sweep / 2));
    }
    return rounded(meanOfReferences(p));
}

} // namespace

bool applyHandleDrag(itemRec_t& r, HandleRole grabbed, const DragInput& in)
{
    const std::int32_t k = r.item.kind;
    if (!kind::isItem(k) && k != kind::kGroup)
        return false;
    const HandleRole role = actingRole(r, grabbed);
    bool changed = false;
    if (movesWholeItem(k, role))
        changed = moveItem(r, in);
    else if (role == HandleRole::RotationDot)
        changed = rotateItem(r, in);
    else if (k == kind::kText && role == HandleRole::FitWidth)
        changed = dragFitWidth(r, in);
    else if (isLineOrText(k))
        changed = (role == HandleRole::First || role == HandleRole::Second) && dragEndPoint(r, role == HandleRole::Second, in);
    else if (k == kind::kCircle)
        changed = role == HandleRole::First && dragCircleEdge(r, in);
    else if (k == kind::kEllipse)
        changed = (role == HandleRole::First || role == HandleRole::Second) && dragEllipse(r, role == HandleRole::First, in);
    else if (k == kind::kPie || k == kind::kArc)
        changed = dragPieOrArc(r, role, in);
    else if (k == kind::kPictureClip)
        changed = dragClip(r, role, in);
    else if (k == kind::kBarcode)
        changed = dragBarcode(r, role, in);
    else if (vertexNumber(role) > 0)
        changed = dragVertex(r, vertexNumber(role), in);
    else if (code(role) >= code(HandleRole::SideOpposite) && code(role) <= code(HandleRole::SideFourth))
        changed = dragSide(r, role, in);
    if (changed)
        settle(r, boxWidening(r, in.mapping.lengthScale(), in.metrics), in.metrics);
    return changed;
}

void finishHandleDrag(itemRec_t& r, HandleRole role, std::int32_t widen, const document::ScreenMetrics& metrics)
{
    const std::int32_t c = code(role);
    if (r.item.kind == kind::kPictureClip && c >= code(HandleRole::ClipTopLeft) && c <= code(HandleRole::ClipLeft))
        finishClipResize(r);
    if (r.item.kind == kind::kBarcode && c >= code(HandleRole::ClipTopLeft) && c <= code(HandleRole::ClipLeft))
        finishBarcodeResize(r);
    if (kind::isPointDefined(r.item.kind)) {
        rebuildShape(r, widen);
        document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
    } else {
        settle(r, widen, metrics);
    }
    document::takeReferencePoints(r);
}

VertexDeletion deleteVertex(itemRec_t& r, std::int32_t vertex, std::int32_t widen, const document::ScreenMetrics& metrics)
{
    if (!isSplineOrCurve(r) || vertex < 1 || std::size_t(vertex) > r.points.size())
        return VertexDeletion::Nothing;
    if (r.points.size() <= 2)
        return VertexDeletion::EraseItem;
    r.points.erase(r.points.begin() + (vertex - 1));
    if (isCurve(r))
        render::recomputeCurveControlPoints(r.points, r.item.curveTension, r.item.shapeState);
    document::takeReferencePoints(r);
    settle(r, widen, metrics);
    return VertexDeletion::Deleted;
}

namespace {

std::size_t edgeCount(const itemRec_t& r)
{
    if (!isSplineOrCurve(r) || r.points.empty())
        return 0;
    return isClosed(r) ? r.points.size() : r.points.size() - 1;
}

} // namespace

bool canInsertVertex(const itemRec_t& r) { return edgeCount(r) > 0; }

bool insertVertex(itemRec_t& r, QPoint pointer, std::int32_t widen, const document::ScreenMetrics& metrics)
{
    const std::size_t edges = edgeCount(r);
    if (edges == 0)
        return false;
    const std::size_t n = r.points.size();
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    QPointF foot;
    for (std::size_t e = 0; e < edges; ++e) {
        const QPointF f = footOnLine(pointer, live(r.points[e]), live(r.points[(e + 1) % n]));
        const double d = distanceOf(pointer, f);
        if (d < best) {
            best = d;
            nearest = e;
            foot = f;
        }
    }
    pointRec_t vertex;
    place(vertex, isCurve(r) ? pointer : rounded(foot));
    // After the edge's first vertex; the closing edge's new vertex becomes the last.
    r.points.insert(r.points.begin() + std::ptrdiff_t(nearest + 1), vertex);
    if (isCurve(r))
        render::recomputeCurveControlPoints(r.points, r.item.curveTension, r.item.shapeState);
    document::takeReferencePoints(r);
    settle(r, widen, metrics);
    return true;
}

bool rotateGroups(std::span<itemRec_t* const> records, const DragInput& in)
{
    bool changed = false;
    for (const auto& [group, members] : groupsAmong(records)) {
        itemBlock_t& g = group->item;
        const QPoint pivot = startOf(g);
        const Motion m = Motion::turn(pivot, turnSincePress(pivot, in));
        for (itemRec_t* member : members) {
            const QPointF s = startOf(member->item), e = startEndOf(member->item);
            moveRigidly(*member, m, directionOf(s, e), boxWidening(*member, in.mapping.lengthScale(), in.metrics),
                        in.metrics);
        }
        // The dot follows the pointer: it is laid out a quarter turn back from the angle.
        const render::CanvasMapping& map = in.mapping;
        const QPointF pivotImage(pivot.x() * map.scaleX + map.offsetX, pivot.y() * map.scaleY + map.offsetY);
        g.angle = reduced(directionOf(pivotImage, in.pointerImage) + kPi / 2);
        restoreSnapshot(g);
        settle(*group, boxWidening(*group, in.mapping.lengthScale(), in.metrics), in.metrics);
        changed = true;
    }
    return changed;
}

bool transformClip(itemRec_t& clip, SelectionTransform t, QSize pictureSize, const document::ScreenMetrics& metrics)
{
    if (clip.item.kind != kind::kPictureClip || pictureSize.isEmpty())
        return false;
    itemBlock_t& b = clip.item;
    const ClipOrientation before{b.clipParamA, b.clipParamB, b.clipParamC};
    const ClipOrientation after = orientationAfter(before, t);
    const QPoint s1 = sourcePointAfter({b.srcLeft, b.srcTop}, before, after, pictureSize);
    const QPoint s2 = sourcePointAfter({b.srcRight, b.srcBottom}, before, after, pictureSize);
    b.clipParamA = after.signA;
    b.clipParamB = after.signB;
    b.clipParamC = after.quarterTurn;
    const bool round = document::isRoundClip(clip);
    // A round clip's source is its centre and a rim point; a rectangle's two opposite corners,
    // kept top-left and bottom-right as the clip editor lays them out.
    b.srcLeft = round ? s1.x() : std::min(s1.x(), s2.x());
    b.srcTop = round ? s1.y() : std::min(s1.y(), s2.y());
    b.srcRight = round ? s2.x() : std::max(s1.x(), s2.x());
    b.srcBottom = round ? s2.y() : std::max(s1.y(), s2.y());
    const bool quarter = t == SelectionTransform::TurnClockwise || t == SelectionTransform::TurnCounterClockwise;
    if (quarter) {
        std::swap(b.clipScaleX, b.clipScaleY);
        std::swap(b.pictureWidth, b.pictureHeight);
        if (!round) {
            // About the middle: an odd difference of the sides is split the same way back.
            const std::int64_t w = std::int64_t(b.x2) - b.x1, h = std::int64_t(b.y2) - b.y1;
            b.x1 = clamped(b.x1 + (w - h) / 2);
            b.y1 = clamped(b.y1 + (h - w) / 2);
            b.x2 = clamped(std::int64_t(b.x1) + h);
            b.y2 = clamped(std::int64_t(b.y1) + w);
        }
    } else if (std::isfinite(b.clipRotation) && b.clipRotation != 0) {
        b.clipRotation = reduced(-b.clipRotation);
    }
    b.clipRotationStart = b.clipRotation;
    b.startX1 = b.x1;
    b.startY1 = b.y1;
    b.startX2 = b.x2;
    b.startY2 = b.y2;
    settle(clip, 0, metrics);
    return true;
}

bool transformChanges(const itemRec_t& r, const ClipPictureSize& pictureSize)
{
    const std::int32_t k = r.item.kind;
    if (k == kind::kGroup)
        return r.item.groupId > 0;
    if (r.item.groupId > 0)
        return false;
    if (k == kind::kPictureClip)
        return pictureSize && !pictureSize(r).isEmpty();
    return kind::isPointDefined(k) || k == kind::kBarcode;
}

std::vector<itemRec_t*> transformSelection(std::span<itemRec_t* const> records, SelectionTransform t,
                                           double zoom, const document::ScreenMetrics& metrics,
                                           const ClipPictureSize& pictureSize)
{
    std::vector<itemRec_t*> changed;
    const auto commit = [&](itemRec_t& r) {
        document::takeReferencePoints(r);
        changed.push_back(&r);
    };
    for (itemRec_t* r : records) {
        const std::int32_t k = r->item.kind;
        if (r->item.groupId > 0)
            continue;
        if (kind::isPointDefined(k)) {
            moveRigidly(*r, Motion::of(t, transformCentre(*r)), 0, boxWidening(*r, zoom, metrics), metrics);
            commit(*r);
        } else if (k == kind::kBarcode) {
            const itemBlock_t& b = r->item;
            const QPointF middle = midpointOf(startOf(b), startEndOf(b));
            moveRigidly(*r, Motion::of(t, middle), 0, 0, metrics);
            itemBlock_t& moved = r->item;
            moved.startX1 = moved.x1;
            moved.startY1 = moved.y1;
            moved.startX2 = moved.x2;
            moved.startY2 = moved.y2;
            r->barcode.quarterTurnsStart = r->barcode.quarterTurns;
            commit(*r);
        } else if (k == kind::kPictureClip && pictureSize && transformClip(*r, t, pictureSize(*r), metrics)) {
            commit(*r);
        }
    }
    for (const auto& [group, members] : groupsAmong(records)) {
        const Motion m = Motion::of(t, startOf(group->item));
        for (itemRec_t* member : members) {
            moveRigidly(*member, m, storedTextAngle(*member), boxWidening(*member, zoom, metrics), metrics);
            commit(*member);
        }
        group->item.angle = reduced(m.direction(group->item.angle - kPi / 2) + kPi / 2);
        commit(*group);
    }
    return changed;
}

namespace {

// Where a typed position and size carry a point: x and y scale apart from a fixed corner.
struct Stretch
{
    QPointF from;       // the corner that stays fixed ...
    QPointF to;         // ... and where it goes
    double sx = 1, sy = 1;

    QPointF map(QPointF p) const { return {to.x() + (p.x() - from.x()) * sx, to.y() + (p.y() - from.y()) * sy}; }
    QPoint map(QPoint p) const { return rounded(map(QPointF(p))); }
};

// Every field the stretch reads from, as the change began: it never works from its own output.
void takeSnapshot(itemRec_t& r)
{
    itemBlock_t& b = r.item;
    b.startX1 = b.x1;
    b.startY1 = b.y1;
    b.startX2 = b.x2;
    b.startY2 = b.y2;
    b.clipRotationStart = b.clipRotation;
    document::takeReferencePoints(r);
}

// Whether the record keeps its proportions under a stretch: its kind cannot take an uneven one
// (a circle would need to become an ellipse), or its sides do not run along the axes, where an
// uneven stretch would shear it.
bool stretchesEvenly(const itemRec_t& r)
{
    const itemBlock_t& b = r.item;
    const std::vector<pointRec_t>& p = r.points;
    const auto level = [](QPointF a, QPointF c) { return a.x() == c.x() || a.y() == c.y(); };
    switch (b.kind) {
    case kind::kCircle:
    case kind::kSquare:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kPie:
    case kind::kArc:
        return true;
    case kind::kRectangle: return p.size() < 2 || !level(reference(p[0]), reference(p[1]));
    case kind::kEllipse: return p.size() < 2 || !level(reference(p[0]), reference(p[1]));
    case kind::kLine: return !(b.directionLock < 0);
    case kind::kPictureClip: return document::isRoundClip(r) || isRotatedClip(r);
    default: return false;
    }
}


// A clip's frame stretched; its picture's scales follow it as after a corner drag. A round or
// turned clip keeps its shape about its mapped centre.
void stretchClip(itemRec_t& clip, const Stretch& m)
{
    itemBlock_t& b = clip.item;
    const QPointF s1 = startOf(b), s2 = startEndOf(b);
    if (document::isRoundClip(clip)) {
        const QPointF c = m.map(s1);
        setFirst(b, rounded(c));
        setSecond(b, rounded(c + (s2 - s1) * m.sx));
    } else if (isRotatedClip(clip)) {
        const QPointF c = m.map(midpointOf(s1, s2)), half = (s2 - s1) / 2 * m.sx;
        setFirst(b, rounded(c - half));
        setSecond(b, rounded(c + half));
    } else {
        setFirst(b, m.map(startOf(b)));
        setSecond(b, m.map(startEndOf(b)));
    }
}

} // namespace

std::vector<itemRec_t*> stretchRecords(std::span<itemRec_t* const> records, const QRectF& from, const QRectF& to,
                                       double zoom, const document::ScreenMetrics& metrics)
{
    std::vector<itemRec_t*> changed;
    if (!(from.width() > 0) || !(from.height() > 0) || !(to.width() > 0) || !(to.height() > 0))
        return changed;
    const Stretch box{from.topLeft(), to.topLeft(), to.width() / from.width(), to.height() / from.height()};
    // Even kinds take the factor of the side the user changed.
    const double even = std::abs(box.sx - 1) > 1e-9 ? box.sx : box.sy;
    for (itemRec_t* r : records) {
        const std::int32_t k = r->item.kind;
        if (!kind::isItem(k) && k != kind::kGroup)
            continue;
        takeSnapshot(*r);
        Stretch m = box;
        const bool text = k == kind::kText;
        if (text || stretchesEvenly(*r)) {
            // Its own corner goes where the box takes it; from there it grows evenly, or not at
            // all for a text.
            const std::optional<Extent> e = drawnExtent(*r);
            const QPointF corner = e ? QPointF(e->left, e->top) : QPointF(startOf(r->item));
            m = Stretch{corner, box.map(corner), text ? 1.0 : even, text ? 1.0 : even};
        }
        itemBlock_t& b = r->item;
        HandleRole finish = HandleRole::Center;
        if (kind::isPointDefined(k)) {
            mapPoints(r->points, m);
        } else if (text) {
            setFirst(b, m.map(startOf(b)));
            setSecond(b, m.map(startEndOf(b)));
        } else if (k == kind::kPictureClip) {
            stretchClip(*r, m);
            finish = HandleRole::ClipBottomRight;
        } else if (k == kind::kBarcode) {
            setFirst(b, m.map(startOf(b)));
            setSecond(b, m.map(startEndOf(b)));
            finish = HandleRole::ClipBottomRight;
        } else {
            // Lines, and a group's pivot.
            setFirst(b, m.map(startOf(b)));
            setSecond(b, m.map(startEndOf(b)));
            if (k == kind::kGroup) {
                changed.push_back(r);
                continue;
            }
        }
        finishHandleDrag(*r, finish, boxWidening(*r, zoom, metrics), metrics);
        changed.push_back(r);
    }
    return changed;
}

} // namespace quillmark::editing
