/*
 * Works out where each kind of item's handles go on the canvas image, and what grabbing one of
 * them does. handleLayout picks a layOut function by item kind; that function feeds a Layout,
 * which maps canvas points to image points and clamps them. Layout puts the rotation line first
 * and its dot last, so the line is drawn under every handle and the dot over them. The two
 * pickHandle versions find the grabbable handle under the pointer, one by scanning the item list
 * and one through HandlePatches::at ranked by list position. dragState, actingRole and
 * handleCursor turn the hit into an edit state, an acting role and a cursor.
 */
#include "editing/Handles.h"

#include "document/Geometry.h"
#include "document/itemList.h"
#include "document/TextFit.h"
#include "editing/FontCellCache.h"
#include "editing/HandlePatches.h"
#include "editing/ItemOutline.h"
#include "editing/SaveUnder.h"
#include "editing/Selection.h"
#include "render/ItemIndex.h"
#include "render/Outline.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::editing {

using document::itemRec_t;
using document::pointRec_t;
namespace kind = document::kind;

namespace {

constexpr double kPi = std::numbers::pi;

// Image positions are kept within this: far beyond any canvas, yet a handle's rectangle around
// it and the arithmetic of drawing it cannot overflow.
constexpr std::int32_t kFarAway = 1 << 28;

// Clamps each coordinate to ±kFarAway (2^28): an x of 2^30 becomes 268435456.
QPoint onImage(QPoint p)
{
    return {std::clamp(p.x(), -kFarAway, kFarAway), std::clamp(p.y(), -kFarAway, kFarAway)};
}

// live reads the x and y fields and reference reads refX and refY. Below, centre marks mostly come
// from reference points and vertex handles from live ones.
QPoint live(const pointRec_t& p) { return {p.x, p.y}; }
QPoint reference(const pointRec_t& p) { return {p.refX, p.refY}; }

// For example, (-3, 5) and (0, 0) give (-1, 2), each half truncated toward zero.
QPoint midpoint(QPoint a, QPoint b)
{
    // Halved toward zero, in 64 bits: the sum of two int32 coordinates may not fit.
    return {static_cast<int>((std::int64_t(a.x()) + b.x()) / 2), static_cast<int>((std::int64_t(a.y()) + b.y()) / 2)};
}

QPoint meanOfReferences(const std::vector<pointRec_t>& points)
{
    double x = 0, y = 0;
    for (const pointRec_t& p : points) {
        x += p.refX;
        y += p.refY;
    }
    // The divisor is at least 1, so an empty list divides zero sums by 1 rather than by zero.
    const double n = double(std::max<std::size_t>(points.size(), 1));
    return {document::roundToInt(x / n), document::roundToInt(y / n)};
}

// Builds one item's marks; everything is given in canvas units and mapped on the way in.
class Layout
{
public:
    // Holds a reference to the mapping, which must outlive the Layout.
    Layout(const render::CanvasMapping& mapping, bool sole) : m_mapping(mapping), m_sole(sole) {}

    // The canvas point is mapped to the image and then clamped; the glyph defaults to a square.
    void add(HandleRole role, QPoint canvas, HandleGlyph glyph = HandleGlyph::Square)
    {
        m_marks.push_back({role, glyph, onImage(m_mapping.toCanvas(canvas.x(), canvas.y())), {}});
    }
    // For points already in image pixels: they are clamped but not mapped.
    void addOnImage(HandleRole role, QPoint image) { m_marks.push_back({role, HandleGlyph::Square, onImage(image), {}}); }
    const render::CanvasMapping& mapping() const { return m_mapping; }
    void addVertices(const std::vector<pointRec_t>& points, std::size_t from)
    {
        // Roles count from 1 at points[from]. For a polygon, with from set to 1, p[1] gets
        // vertexRole(1).
        for (std::size_t i = from; i < points.size(); ++i)
            add(vertexRole(static_cast<std::int32_t>(i - from + 1)), live(points[i]));
    }
    // The centre point and the rotation dot on its line, for the one selected item. `theta` is
    // counter-clockwise with y up, in radians.
    void addCentreAndRotation(std::optional<QPoint> centre, std::optional<QPoint> rotationOrigin, double theta,
                              HandleRole dotRole = HandleRole::RotationDot, bool always = false)
    {
        // Only the sole selected item gets these marks, unless always is set; groups set it.
        if (!m_sole && !always)
            return;
        std::optional<HandleMark> dot;
        if (rotationOrigin) {
            const QPoint origin = onImage(m_mapping.toCanvas(rotationOrigin->x(), rotationOrigin->y()));
            // The dot lies kRotationDotDistance from the mapped origin, in direction theta.
            const QPoint at = render::pointAt(origin, kRotationDotDistance, theta);
            // The line goes under every handle: it starts on one (a middle point, a pivot).
            m_marks.insert(m_marks.begin(), {HandleRole::RotationLine, HandleGlyph::Line, at, origin});
            dot = HandleMark{dotRole, HandleGlyph::Dot, at, {}};
        }
        // The resulting order is the line first, then the other marks, then the centre, then the
        // dot last, so the dot is drawn over everything.
        if (centre)
            add(HandleRole::Center, *centre);
        if (dot)
            m_marks.push_back(*dot);
    }
    // Moves the marks out, leaving the Layout spent.
    std::vector<HandleMark> take() { return std::move(m_marks); }

private:
    const render::CanvasMapping& m_mapping;
    bool m_sole;
    std::vector<HandleMark> m_marks;
};

void layOutLineOrText(Layout& out, const itemRec_t& item, bool rotatable)
{
    const document::itemBlock_t& b = item.item;
    // Handles go at both endpoints and at the midpoint, in canvas units.
    const QPoint start(b.x1, b.y1), end(b.x2, b.y2), middle = midpoint(start, end);
    out.add(HandleRole::First, start);
    out.add(HandleRole::Second, end);
    out.add(HandleRole::Third, middle);
    // Rotation is offered only when the lock or direction field is negative. The line starts at
    // the midpoint and points a quarter turn clockwise from the start-to-end direction. No centre
    // mark is added.
    if (rotatable)
        out.addCentreAndRotation(std::nullopt, middle, render::pointDirection(start, end) - kPi / 2);
}

// The fit-width handle: halfway up the far side of the fit box, image pixels. A box too low for
// two handles on that side keeps it a handle's size away from the end handle.
void layOutFitWidth(Layout& out, const itemRec_t& text, const document::ScreenMetrics& metrics)
{
    // Only fitted text gets this handle.
    if (!document::textFit(text))
        return;
    // A fresh cache is built per call, so nothing is shared between layouts.
    FontCellCache fonts;
    const std::array<QPointF, 4> box = textBoxCorners(text, out.mapping(), metrics, fonts);
    // The side from box[1] to box[2] is the one the handle climbs; its length is the box height in
    // image pixels.
    const QPointF side = box[2] - box[1];
    const double height = std::hypot(side.x(), side.y());
    // A NaN or infinite height from a degenerate box gives no handle.
    if (!std::isfinite(height))
        return;
    // A quarter turn counter-clockwise from the text angle.
    const double up = render::text::textAngleRadians(text) + kPi / 2;
    // If kHandleHalfSize were 4, a height of 12 would give max(6, 10) = 10.
    const double rise = std::max(height / 2, 2.0 * kHandleHalfSize + 2);
    // The sine is negated to turn the y-up angle into image rows.
    const QPointF at = box[1] + QPointF(std::cos(up) * rise, -std::sin(up) * rise);
    // Rounded and clamped to ±kFarAway before the cast, so the result fits an int32.
    const auto pixel = [](double v) { return static_cast<std::int32_t>(std::clamp(std::round(v), -double(kFarAway), double(kFarAway))); };
    out.addOnImage(HandleRole::FitWidth, {pixel(at.x()), pixel(at.y())});
}

void layOutPointShape(Layout& out, const itemRec_t& item)
{
    const std::vector<pointRec_t>& p = item.points;
    if (p.empty())
        return;
    const std::int32_t k = item.item.kind;
    // Polygons and stars keep their centre in p[0]; their vertices start at p[1].
    if (k == kind::kPolygon || k == kind::kStar) {
        out.addVertices(p, 1);
        const QPoint centre = reference(p[0]);
        // With a first vertex present, the rotation line points from the centre toward it. A lone
        // centre point gets a centre mark but no line or dot.
        if (p.size() >= 2)
            out.addCentreAndRotation(centre, centre, render::pointDirection(centre, live(p[1])));
        else
            out.addCentreAndRotation(centre, std::nullopt, 0);
        return;
    }
    out.addVertices(p, 0);
    if (k == kind::kSquare || k == kind::kRectangle) {
        // Side handles are added only with four corners and a horizontal first edge p[0]-p[1];
        // otherwise only the corners appear.
        if (p.size() >= 4 && p[0].y == p[1].y) {
            out.add(HandleRole::SideOpposite, midpoint(live(p[2]), live(p[3])));
            out.add(HandleRole::SideSecond, midpoint(live(p[1]), live(p[2])));
            out.add(HandleRole::SideFirst, midpoint(live(p[0]), live(p[1])));
            out.add(HandleRole::SideFourth, midpoint(live(p[3]), live(p[0])));
        }
        // The centre is the middle of the reference diagonal p[0]-p[2]; with fewer than three
        // points it is p[0] itself.
        const QPoint centre = p.size() >= 3 ? midpoint(reference(p[0]), reference(p[2])) : reference(p[0]);
        // A quarter turn clockwise from the first edge: a first edge with direction 0 gives -π/2.
        const double theta = p.size() >= 2 ? render::pointDirection(live(p[0]), live(p[1])) - kPi / 2 : -kPi / 2;
        out.addCentreAndRotation(centre, centre, theta);
        return;
    }
    // Triangles, splines and curves turn about the mean of their points.
    const QPoint centre = meanOfReferences(p);
    // The line points from the mean toward the first point.
    out.addCentreAndRotation(centre, centre, render::pointDirection(centre, live(p[0])));
}

void layOutCircle(Layout& out, const itemRec_t& circle)
{
    const std::optional<Round> round = circleOf(circle);
    // With no circle data there are no handles.
    if (!round)
        return;
    const QPoint c = live(circle.points[0]);
    // The radius is clamped into [0, INT32_MAX] before the cast. The saturating additions keep
    // handles near the int32 limits in range.
    const auto r = static_cast<std::int32_t>(std::clamp(round->radius, 0.0, double(INT32_MAX)));
    using document::saturatingAdd;
    // Handles go at the right, at y minus r, at the left and at y plus r of the live centre.
    out.add(HandleRole::First, {saturatingAdd(c.x(), r), c.y()});
    out.add(HandleRole::Second, {c.x(), saturatingAdd(c.y(), -r)});
    out.add(HandleRole::Third, {saturatingAdd(c.x(), -r), c.y()});
    out.add(HandleRole::Fourth, {c.x(), saturatingAdd(c.y(), r)});
    // The centre mark sits at the reference point, and no rotation line is drawn.
    out.addCentreAndRotation(reference(circle.points[0]), std::nullopt, 0);
}

void layOutEllipse(Layout& out, const itemRec_t& ellipse)
{
    const std::vector<pointRec_t>& p = ellipse.points;
    // Needs three points: the centre, the axis point and the width point.
    if (p.size() < 3)
        return;
    const QPoint c = live(p[0]), a = live(p[1]), w = live(p[2]);
    const double phi = render::pointDirection(c, a);
    const double axis = render::pointDistance(c, a);
    // The half-width is the width point's distance from the first axis.
    double width = render::pointDistance(c, w);
    // Worked example: c (0,0), a (10,0) and w (3,4) give |10·4 − 0·3| / 10 = 4. When a equals c
    // the axis has no direction, so the plain distance to w stands.
    if (a != c) {
        const double ax = double(a.x()) - c.x(), ay = double(a.y()) - c.y();
        const double wx = double(w.x()) - c.x(), wy = double(w.y()) - c.y();
        width = std::abs(ax * wy - ay * wx) / std::sqrt(ax * ax + ay * ay);
    }
    out.add(HandleRole::First, a);
    // Second and Fourth sit at the half-width on either side of the axis; Third sits at the axis
    // length, opposite First.
    out.add(HandleRole::Second, render::pointAt(c, width, phi + kPi / 2));
    out.add(HandleRole::Third, render::pointAt(c, axis, phi + kPi));
    out.add(HandleRole::Fourth, render::pointAt(c, width, phi + 3 * kPi / 2));
    // The centre mark comes from the reference centre; the rotation line starts at the live centre
    // and runs along the axis.
    out.addCentreAndRotation(reference(p[0]), c, phi);
}

// The direction halfway along the sweep from the start to the end, counter-clockwise.
double bisector(QPoint c, QPoint s, QPoint e)
{
    // Worked example: start 3π/2 and end π/2 give g = 5π/2 and h = π, so the result is 2π, the
    // same direction as 0. Equal directions give h = 0 and return the start itself.
    const double a = render::pointDirection(c, s), b = render::pointDirection(c, e);
    const double g = a > b ? b + 2 * kPi : b;
    double h = g - a;
    if (h > 2 * kPi)
        h -= 2 * kPi;
    return a + h / 2;
}

void layOutArc(Layout& out, const itemRec_t& item)
{
    const std::vector<pointRec_t>& p = item.points;
    if (p.size() < 3)
        return;
    out.add(HandleRole::First, live(p[0]));
    out.add(HandleRole::Second, live(p[1]));
    out.add(HandleRole::Third, live(p[2]));
    const QPoint rc = reference(p[0]);
    const double radius = render::pointDistance(rc, reference(p[1]));
    // A pie's centre mark sits two thirds of the radius out along the reference bisector; an arc's
    // sits on the rim.
    const double reach = item.item.kind == kind::kPie ? radius * 2 / 3 : radius;
    const QPoint centre = render::pointAt(rc, reach, bisector(rc, reference(p[1]), reference(p[2])));
    // The rotation line starts at live p[0] and points along the bisector of the live points.
    out.addCentreAndRotation(centre, live(p[0]), bisector(live(p[0]), live(p[1]), live(p[2])));
}

void layOutClip(Layout& out, const itemRec_t& clip)
{
    const document::itemBlock_t& b = clip.item;
    // A quarter turn clockwise from the clip's rotation.
    const double theta = b.clipRotation - kPi / 2;
    // A round clip gets four rim handles around x1, y1, saturating like the circle, plus a centre
    // there.
    if (isRoundClip(clip)) {
        const QPoint c(b.x1, b.y1);
        const auto r = static_cast<std::int32_t>(std::clamp(roundClipOf(clip).radius, 0.0, double(INT32_MAX)));
        using document::saturatingAdd;
        out.add(HandleRole::ClipTop, {c.x(), saturatingAdd(c.y(), r)});       // the bottom of the rim
        out.add(HandleRole::ClipRight, {saturatingAdd(c.x(), r), c.y()});
        out.add(HandleRole::ClipBottom, {c.x(), saturatingAdd(c.y(), -r)});   // the top
        out.add(HandleRole::ClipLeft, {saturatingAdd(c.x(), -r), c.y()});
        out.addCentreAndRotation(c, c, theta);
        return;
    }
    const std::array<QPoint, 4> corners = clipCorners(clip);
    out.add(HandleRole::ClipTopLeft, corners[0]);
    out.add(HandleRole::ClipTopRight, corners[1]);
    out.add(HandleRole::ClipBottomRight, corners[2]);
    out.add(HandleRole::ClipBottomLeft, corners[3]);
    // Side midpoints are added only when the clip is not rotated.
    if (!isRotatedClip(clip)) {
        out.add(HandleRole::ClipTop, midpoint(corners[0], corners[1]));
        out.add(HandleRole::ClipRight, midpoint(corners[1], corners[2]));
        out.add(HandleRole::ClipBottom, midpoint(corners[2], corners[3]));
        out.add(HandleRole::ClipLeft, midpoint(corners[3], corners[0]));
    }
    // The centre is the midpoint of x1,y1 and x2,y2, not of the clipCorners.
    const QPoint centre = midpoint({b.x1, b.y1}, {b.x2, b.y2});
    out.addCentreAndRotation(centre, centre, theta);
}

// A barcode is held by its box, which stays along the axes: its corners and sides stretch it,
// its centre moves it and its dot turns it by quarter turns.
void layOutBarcode(Layout& out, const itemRec_t& barcode)
{
    const document::itemBlock_t& b = barcode.item;
    // min and max normalise the box, so swapped corner fields give the same handles.
    const QPoint topLeft(std::min(b.x1, b.x2), std::min(b.y1, b.y2)), bottomRight(std::max(b.x1, b.x2), std::max(b.y1, b.y2));
    const QPoint topRight(bottomRight.x(), topLeft.y()), bottomLeft(topLeft.x(), bottomRight.y());
    out.add(HandleRole::ClipTopLeft, topLeft);
    out.add(HandleRole::ClipTopRight, topRight);
    out.add(HandleRole::ClipBottomRight, bottomRight);
    out.add(HandleRole::ClipBottomLeft, bottomLeft);
    out.add(HandleRole::ClipTop, midpoint(topLeft, topRight));
    out.add(HandleRole::ClipRight, midpoint(topRight, bottomRight));
    out.add(HandleRole::ClipBottom, midpoint(bottomRight, bottomLeft));
    out.add(HandleRole::ClipLeft, midpoint(bottomLeft, topLeft));
    const QPoint centre = midpoint(topLeft, bottomRight);
    // The angle is fixed, so the dot always sits in the same direction from the centre.
    out.addCentreAndRotation(centre, centre, -kPi / 2);
}

void layOutGroup(Layout& out, const itemRec_t& group)
{
    const QPoint pivot(group.item.x1, group.item.y1);
    // The pivot sits at x1, y1 under the Third role and is filled red.
    out.add(HandleRole::Third, pivot, HandleGlyph::Pivot);
    // With always set, a group's line and dot appear even in a multiple selection, using their own
    // dot role; no centre mark is added.
    out.addCentreAndRotation(std::nullopt, pivot, group.item.angle - kPi / 2, HandleRole::GroupRotationDot, true);
}

} // namespace

QRect handleArea(QPoint at)
{
    // The point is clamped first, so subtracting the half size cannot overflow.
    at = onImage(at);
    // Builds a square of side 2·half+1 centred on the point. With a half size of 3 at (10,10),
    // left is 7 and width is 7, covering pixels 7 to 13.
    return QRect(at.x() - kHandleHalfSize, at.y() - kHandleHalfSize, 2 * kHandleHalfSize + 1, 2 * kHandleHalfSize + 1);
}

QRect rotationLineArea(QPoint from, QPoint to)
{
    // Grown by one pixel on every side of the span between the two clamped ends.
    return spanning(onImage(from), onImage(to)).adjusted(-1, -1, 1, 1);
}

QRect markArea(const HandleMark& mark)
{
    return mark.glyph == HandleGlyph::Line ? rotationLineArea(mark.from, mark.at) : handleArea(mark.at);
}

std::vector<HandleMark> handleLayout(const itemRec_t& item, const render::CanvasMapping& mapping, bool soleSelection,
                                     const document::ScreenMetrics& metrics)
{
    Layout out(mapping, soleSelection);
    const document::itemBlock_t& b = item.item;
    switch (b.kind) {
    case kind::kLine: layOutLineOrText(out, item, b.directionLock < 0); break;
    case kind::kText:
        layOutLineOrText(out, item, b.textDirection < 0);
        layOutFitWidth(out, item, metrics);
        break;
    case kind::kTriangle:
    case kind::kSquare:
    case kind::kRectangle:
    case kind::kPolygon:
    case kind::kStar:
    case kind::kSpline:
    case kind::kCurve: layOutPointShape(out, item); break;
    case kind::kCircle: layOutCircle(out, item); break;
    case kind::kEllipse: layOutEllipse(out, item); break;
    case kind::kPie:
    case kind::kArc: layOutArc(out, item); break;
    case kind::kPictureClip: layOutClip(out, item); break;
    case kind::kBarcode: layOutBarcode(out, item); break;
    case kind::kGroup: layOutGroup(out, item); break;
    // Other kinds get no marks, and drawHandles then records nothing for them.
    default: break;
    }
    return out.take();
}

EditState dragState(const itemRec_t& item, HandleRole role)
{
    switch (item.item.kind) {
    case kind::kText: return EditState::DraggingText;
    case kind::kLine: return EditState::DraggingLine;
    case kind::kCircle: return EditState::DraggingCircle;
    case kind::kEllipse: return EditState::DraggingEllipse;
    case kind::kPictureClip: return EditState::DraggingClip;
    // Only the group rotation dot rotates a group; its pivot drags it like a shape.
    case kind::kGroup: return role == HandleRole::GroupRotationDot ? EditState::RotatingGroup : EditState::DraggingShape;
    default: return EditState::DraggingShape;
    }
}

HandleRole actingRole(const itemRec_t& item, HandleRole role)
{
    const std::int32_t c = code(role);
    // For a circle, codes 1 to 4 all act as First; for an ellipse, codes 3 and 4 act as 1 and 2.
    if (item.item.kind == kind::kCircle && c >= 1 && c <= 4)
        return HandleRole::First;
    if (item.item.kind == kind::kEllipse && (c == 3 || c == 4))
        return static_cast<HandleRole>(c - 2);
    return role;
}

bool isGrabbable(HandleRole role)
{
    const std::int32_t c = code(role);
    // Vertex roles and the listed code ranges can be grabbed. Any other role is skipped by
    // pickHandle and shows the arrow cursor.
    return vertexNumber(role) > 0 || (c >= 1 && c <= 5) || c == 7 || (c >= 101 && c <= 108) || (c >= 205 && c <= 209)
        || c == 500;
}

CursorShape handleCursor(const itemRec_t& item, HandleRole role, bool soleSelection)
{
    const bool turnedClip = item.item.kind == kind::kPictureClip && isRotatedClip(item);
    // Directional sizing cursors apply only to the sole selection and never to a rotated clip;
    // every other case falls back to SizeAll for grabbable roles.
    if (soleSelection && !turnedClip) {
        switch (role) {
        case HandleRole::ClipTopLeft:
        case HandleRole::ClipBottomRight: return CursorShape::SizeNWSE;
        case HandleRole::ClipTopRight:
        case HandleRole::ClipBottomLeft: return CursorShape::SizeNESW;
        case HandleRole::ClipTop:
        case HandleRole::ClipBottom:
        case HandleRole::SideOpposite:
        case HandleRole::SideFirst: return CursorShape::SizeNS;
        case HandleRole::ClipRight:
        case HandleRole::ClipLeft:
        case HandleRole::SideSecond:
        case HandleRole::SideFourth:
        case HandleRole::FitWidth: return CursorShape::SizeWE;
        default: break;
        }
    }
    return isGrabbable(role) ? CursorShape::SizeAll : CursorShape::Arrow;
}

HandleHit pickHandle(const document::itemList_t& list, const HandlePatches& patches, QPoint imagePoint, bool soleSelection)
{
    // Nothing has been drawn, so nothing can be hit.
    if (patches.empty())
        return {};
    // List order decides between items, and drawing order decides within one. The first selectable
    // item that has a grabbable patch containing the point wins.
    for (itemRec_t& r : list) {
        if (!isSelectable(r))
            continue;
        const std::vector<HandlePatch>* drawn = patches.patchesOf(r.item.recordId);
        if (!drawn)
            continue;
        for (const HandlePatch& p : *drawn) {
            if (!isGrabbable(p.role))
                continue;
            // The rectangle as the platform keeps it, right and bottom one past the last pixel,
            // taken with its edges: the pixel just beyond the drawn handle still grabs it.
            const QRect& a = p.area;
            const bool inside = imagePoint.x() >= a.left() && imagePoint.x() <= a.left() + a.width()
                && imagePoint.y() >= a.top() && imagePoint.y() <= a.top() + a.height();
            if (!inside)
                continue;
            // The hotspot is the centre of the handle's area.
            return {dragState(r, p.role), p.role, actingRole(r, p.role), &r, handleCursor(r, p.role, soleSelection),
                    a.center()};
        }
    }
    return {};
}

HandleHit pickHandle(const document::itemList_t& list, const HandlePatches& patches, QPoint imagePoint,
                     const std::function<bool()>& soleSelection, render::ItemIndex& index)
{
    const itemRec_t* best = nullptr;
    const HandlePatch* bestPatch = nullptr;
    std::uint64_t bestPosition = 0;
    // Refreshed before any listPosition is asked for.
    index.refresh();
    // Only handles whose area holds the point, as found through the cell grid.
    for (const auto& [recordId, patch] : patches.at(imagePoint)) {
        if (!isGrabbable(patch->role))
            continue;
        const itemRec_t* r = list.findByRecordId(recordId);
        if (!r || !isSelectable(*r))
            continue;
        const std::uint64_t position = index.listPosition(*r);
        // The smallest list position wins, then the earliest drawn patch. This matches the scan's
        // choice of the first item in the list, then its first drawn handle.
        if (!best || position < bestPosition || (position == bestPosition && patch->order < bestPatch->order)) {
            best = r;
            bestPatch = patch;
            bestPosition = position;
        }
    }
    HandleHit hit;
    if (best) {
        // HandleHit holds a non-const item pointer, while findByRecordId gives a const one.
        itemRec_t& r = const_cast<itemRec_t&>(*best);
        const HandlePatch& p = *bestPatch;
        // soleSelection is evaluated only when there is a hit.
        hit = {dragState(r, p.role), p.role, actingRole(r, p.role), &r, handleCursor(r, p.role, soleSelection()),
               p.area.center()};
    }
    // In verify mode the full scan runs as well, and any disagreement on item or role aborts with
    // qFatal.
    if (render::ItemIndex::verify) {
        // With no hit, sole selection is passed as false; that flag only affects the cursor.
        const HandleHit full = pickHandle(list, patches, imagePoint, best ? soleSelection() : false);
        if (full.item != hit.item || full.role != hit.role)
            qFatal("pickHandle: the handles under the pointer were missed");
    }
    return hit;
}

} // namespace quillmark::editing
