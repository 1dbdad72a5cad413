#include "render/effects/Surface3D.h"

#include "render/FlatDrawing.h"
#include "render/Outline.h"
#include "render/PaintTarget.h"
#include "render/Raster.h"
#include "render/Resample.h"
#include "render/Units.h"
#include "render/effects/EffectArea.h"
#include "render/effects/Profile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

namespace quillmark::render {

using document::roundToInt;
namespace kind = document::kind;

namespace {

constexpr double kPi = std::numbers::pi;

// Rounds halves to even like every rounding of the program, without leaving double.
inline std::int64_t roundRow(double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Which pixels of an item are outline and which are interior: the item's own primitives drawn
// with the pen in red and the brush in green, so the shading follows exactly the pixels the flat
// drawing covers. Text is drawn in red, and its antialiased edges give partial coverage.
struct SurfaceMask
{
    QImage image;       // Format_RGB32, black where the item does not reach
    QPoint origin;      // target position of the top-left pixel

    static constexpr QRgb kOutline = 0xFFFF0000;
    static constexpr QRgb kInterior = 0xFF00FF00;
};

std::optional<SurfaceMask> makeSurfaceMask(const PaintTarget& target, const Span& area)
{
    // The shading writes whole 32-bit pixels.
    if (target.image.depth() != 32)
        return std::nullopt;
    // Made whole even where it reaches beyond the target's own pixels: only the shading keeps to
    // them.
    const Span cut = area.intersected(Span::of(target.image.rect()));
    if (cut.isEmpty() || !cut.clamped().intersects(target.writable()))
        return std::nullopt;
    const QRect r = cut.clamped();
    SurfaceMask mask{QImage(r.size(), QImage::Format_RGB32), r.topLeft()};
    if (mask.image.isNull())
        return std::nullopt;
    mask.image.fill(Qt::black);
    return mask;
}

// `bandsAreOutline`: a line's edge bands are filled in the line colour and shade with it.
void drawIntoMask(SurfaceMask& mask, const Drawing& drawing, bool bandsAreOutline = false)
{
    QPainter painter(&mask.image);
    PainterRasteriser rasteriser(painter);
    const std::int32_t outline = colorRef(255, 0, 0), interior = colorRef(0, 255, 0);
    bool first = true;
    for (Primitive p : drawing) {
        p.pen.color = outline;
        p.pen.dotted = false;
        p.pen.gapColor.reset();
        if (p.brush)
            p.brush = bandsAreOutline && !first ? outline : interior;
        moveBy(p, -mask.origin);
        rasteriser.draw(p);
        first = false;
    }
}

inline void blend(std::uint8_t* px, QRgb colour, unsigned coverage)
{
    if (coverage >= 255) {
        px[0] = static_cast<std::uint8_t>(qBlue(colour));
        px[1] = static_cast<std::uint8_t>(qGreen(colour));
        px[2] = static_cast<std::uint8_t>(qRed(colour));
        return;
    }
    const unsigned keep = 255 - coverage;
    px[0] = static_cast<std::uint8_t>((qBlue(colour) * coverage + px[0] * keep + 127) / 255);
    px[1] = static_cast<std::uint8_t>((qGreen(colour) * coverage + px[1] * keep + 127) / 255);
    px[2] = static_cast<std::uint8_t>((qRed(colour) * coverage + px[2] * keep + 127) / 255);
}

// Writes the shading into the target under the mask: outline pixels from `outline`, interior
// pixels from `interior` (none: left alone). rowOf(x, y) gives the profile row of a target pixel
// before wrapping.
template <typename RowOf>
void shade(PaintTarget& target, const SurfaceMask& mask, const SurfaceProfile& outline, const SurfaceProfile* interior,
           RowOf rowOf)
{
    // Only the target's own pixels are written (those of its half, when two threads share it).
    const QRect own = QRect(mask.origin, mask.image.size()).intersected(target.writable()).translated(-mask.origin);
    for (int my = own.top(); my <= own.bottom(); ++my) {
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.image.constScanLine(my));
        const int y = my + mask.origin.y();
        // Format_RGB32 rows: bytes blue, green, red, unused, padded: step by bytesPerLine().
        std::uint8_t* row = target.image.scanLine(y);
        for (int mx = own.left(); mx <= own.right(); ++mx) {
            const unsigned red = qRed(m[mx]), green = qGreen(m[mx]);
            if (red == 0 && (green == 0 || !interior))
                continue;
            const int x = mx + mask.origin.x();
            const SurfaceProfile& profile = red ? outline : *interior;
            blend(row + 4 * std::size_t(x), profile.wrappedRow(rowOf(x, y)), red ? red : green);
        }
    }
}

// --- bands ---------------------------------------------------------------------------------

// A stroke seen as a lit tube across its width W: a pixel at distance t from the reference edge
// (through `edge` in direction theta) takes row W + round(sin(theta + lambda) · (W div 4)) − round(t).
struct Band
{
    QPointF edge;
    double theta = 0;
    double lambda = 0;
    std::int64_t width = 0;
};

void shadeBand(PaintTarget& target, const SurfaceMask& mask, const Band& band, const SurfaceProfile& outline,
               const SurfaceProfile* interior)
{
    // Unit normal of the edge (y down): the distance is |n · (p − edge)|.
    const double nx = std::sin(band.theta), ny = std::cos(band.theta);
    const std::int64_t base = band.width + roundRow(std::sin(band.theta + band.lambda) * double(band.width / 4));
    const double ex = band.edge.x(), ey = band.edge.y();
    shade(target, mask, outline, interior, [&](int x, int y) {
        const double t = std::abs(nx * (x - ex) + ny * (y - ey));
        return base - roundRow(t);
    });
}

// --- domes ---------------------------------------------------------------------------------

struct Dome
{
    QPoint centre;
    std::int64_t diameter = 0;
};

QPointF domeLightPoint(QPoint centre, std::int64_t dx, std::int64_t dy, Light light)
{
    return QPointF(double(centre.x()) + double(lightSignX(light) * dx), double(centre.y()) + double(lightSignY(light) * dy));
}

void shadeDome(PaintTarget& target, const SurfaceMask& mask, QPointF lightPoint, std::int64_t length,
               const SurfaceProfile& outline, const SurfaceProfile* interior)
{
    const std::int64_t half = length / 2;
    const double lx = lightPoint.x(), ly = lightPoint.y();
    shade(target, mask, outline, interior, [&](int x, int y) {
        const double dx = x - lx, dy = y - ly;
        return roundRow(std::sqrt(dx * dx + dy * dy)) + half;
    });
}

std::optional<std::int32_t> interiorColour(const document::itemRec_t& item)
{
    if (item.item.fill == kFillClear)
        return std::nullopt;
    if (item.item.fill == kFillSolid)
        return item.item.lineColor;
    return item.item.fill;
}

// Shades a shape's own drawing as a dome lit from the design's light.
void drawDome(PaintTarget& target, const document::itemRec_t& item, const Drawing& drawing, const Dome& dome,
              std::int32_t level)
{
    auto mask = makeSurfaceMask(target, drawingExtent(drawing));
    if (!mask)
        return;
    drawIntoMask(*mask, drawing);
    const std::int64_t pen = shapePenWidth(item, target.context);
    const std::int64_t length = std::clamp<std::int64_t>(pen + std::llround(1.5 * double(dome.diameter)), 1, INT32_MAX);
    const Light light = lightFrom(target.lightDirection);
    const std::int64_t sixth = dome.diameter / 6;
    const SurfaceProfile outline(static_cast<std::int32_t>(length), level, item.item.lineColor);
    const auto fill = interiorColour(item);
    std::optional<SurfaceProfile> interior;
    if (fill)
        interior.emplace(static_cast<std::int32_t>(length), level, *fill);
    shadeDome(target, *mask, domeLightPoint(dome.centre, sixth, sixth, light), length, outline,
              interior ? &*interior : nullptr);
}

// Triangles, splines and curves: a dome over the square from S − round(√2 · S) to round(√2 · S)
// of the anchors' bounding box, S its larger side.
Dome anchorDome(const std::vector<QPoint>& anchors)
{
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const QPoint& p : anchors) {
        left = std::min<std::int64_t>(left, p.x());
        top = std::min<std::int64_t>(top, p.y());
        right = std::max<std::int64_t>(right, p.x());
        bottom = std::max<std::int64_t>(bottom, p.y());
    }
    const std::int64_t s = std::max(right - left, bottom - top);
    const std::int64_t q = std::llround(std::sqrt(2.0) * double(s));
    const std::int64_t lo = s - q, hi = q;
    const auto c = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    return {QPoint(c(left + (lo + hi) / 2), c(top + (lo + hi) / 2)), hi - lo};
}

// A dome of diameter 2 · (R + pen width) around the centre.
Dome radialDome(QPoint centre, double radius, std::int32_t pen)
{
    return {centre, std::llround(2.0 * (radius + pen))};
}

// --- kinds ---------------------------------------------------------------------------------

void drawLine3D(PaintTarget& target, const document::itemRec_t& item, std::int32_t level)
{
    const LineStroke stroke = lineStroke(item, target.context);
    const std::vector<Dash> dashes = visibleDashes(stroke, target.context);
    const Light light = lightFrom(target.lightDirection);
    std::optional<SurfaceProfile> outline, interior;
    for (const Dash& dash : dashes) {
        Drawing flat;
        appendFlatDash(flat, stroke, dash);
        // Strokes narrower than 4 pixels have no room for a highlight.
        if (stroke.width < 4) {
            target.rasteriser.draw(flat);
            continue;
        }
        auto mask = makeSurfaceMask(target, drawingExtent(flat));
        if (!mask)
            continue;
        drawIntoMask(*mask, flat, true);
        if (!outline) {
            outline.emplace(stroke.width, level, stroke.lineColor);
            if (stroke.interior)
                interior.emplace(stroke.width, level, *stroke.interior);
        }
        const Quad rect = dashRectangle(dash.from, dash.to, stroke.direction, stroke.width);
        shadeBand(target, *mask, Band{QPointF(rect[0]), stroke.direction, bandLightAngle(light), stroke.width},
                  *outline, interior ? &*interior : nullptr);
    }
}

// Squares and rectangles: a band as wide as the second side, lit across the first.
void drawBox3D(PaintTarget& target, const document::itemRec_t& item, const Drawing& drawing, std::int32_t level)
{
    const std::vector<QPoint> p = mappedAnchors(item, target.context.mapping);
    if (p.size() < 3) {
        target.rasteriser.draw(drawing);
        return;
    }
    const std::int64_t width = roundToInt(pointDistance(p[1], p[2]));
    if (width < 1)
        return;
    double theta = pointDirection(p[0], p[1]);
    // The band's direction is turned so that the same corner of the light is lit however the
    // rectangle was drawn round.
    const double turn = std::fmod(pointDirection(p[1], p[2]) - theta + 2 * kPi, 2 * kPi);
    if (turn > 0 && turn < kPi)
        theta = pointDirection(p[1], p[0]);
    auto mask = makeSurfaceMask(target, drawingExtent(drawing));
    if (!mask)
        return;
    drawIntoMask(*mask, drawing);
    const auto w32 = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
    const SurfaceProfile outline(w32, level, item.item.lineColor);
    const auto fill = interiorColour(item);
    std::optional<SurfaceProfile> interior;
    if (fill)
        interior.emplace(w32, level, *fill);
    shadeBand(target, *mask,
              Band{QPointF(p[0]), theta, bandLightAngle(lightFrom(target.lightDirection)), width}, outline,
              interior ? &*interior : nullptr);
}

void drawEllipse3D(PaintTarget& target, const document::itemRec_t& item, const Drawing& drawing, std::int32_t level)
{
    const std::vector<QPoint> p = mappedAnchors(item, target.context.mapping);
    if (p.size() < 3)
        return;
    const std::array<QPoint, 13> outline13 = bezierEllipse(p[0], p[1], p[2]);
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const QPoint& q : outline13) {
        left = std::min<std::int64_t>(left, q.x());
        top = std::min<std::int64_t>(top, q.y());
        right = std::max<std::int64_t>(right, q.x());
        bottom = std::max<std::int64_t>(bottom, q.y());
    }
    const std::int64_t wb = right - left, hb = bottom - top;
    const double rx = roundToInt(pointDistance(p[0], p[1]));
    // The second semi-axis as the outline measures it: the distance of the third point from the
    // first axis.
    double ry;
    if (p[1] == p[0]) {
        ry = roundToInt(pointDistance(p[0], p[2]));
    } else {
        const double ax = double(p[1].x()) - p[0].x(), ay = double(p[1].y()) - p[0].y();
        const double bx = double(p[2].x()) - p[0].x(), by = double(p[2].y()) - p[0].y();
        ry = roundToInt(std::abs(ax * by - ay * bx) / std::sqrt(ax * ax + ay * ay));
    }
    // Distances are stretched across the longer axis so that the rings of light follow the
    // outline. An ellipse is stretched alike whichever of its axes was drawn first.
    const bool firstIsLonger = rx >= ry;
    const double e = rx <= 0 && ry <= 0 ? 0.0 : firstIsLonger ? 1.0 - ry / rx : 1.0 - rx / ry;
    const double phi = pointDirection(p[0], p[1]);
    const double axisX = std::cos(phi), axisY = -std::sin(phi);

    auto mask = makeSurfaceMask(target, drawingExtent(drawing));
    if (!mask)
        return;
    drawIntoMask(*mask, drawing);
    const std::int64_t pen = shapePenWidth(item, target.context);
    const std::int64_t length = std::clamp<std::int64_t>(
        pen + std::max(std::llround(1.5 * double(wb)), std::llround(1.5 * double(hb))), 1, INT32_MAX);
    const Light light = lightFrom(target.lightDirection);
    const QPointF lightPoint = domeLightPoint(QPoint(static_cast<int>((left + right) / 2), static_cast<int>((top + bottom) / 2)),
                                              wb / 6, hb / 6, light);
    const SurfaceProfile outlineProfile(static_cast<std::int32_t>(length), level, item.item.lineColor);
    const auto fill = interiorColour(item);
    std::optional<SurfaceProfile> interior;
    if (fill)
        interior.emplace(static_cast<std::int32_t>(length), level, *fill);
    const std::int64_t half = length / 2;
    const double lx = lightPoint.x(), ly = lightPoint.y();
    shade(target, *mask, outlineProfile, interior ? &*interior : nullptr, [&](int x, int y) {
        const double dx = x - lx, dy = y - ly;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const std::int64_t rho = roundRow(distance);
        if (rho == 0)
            return half;
        // u is sin α across the first axis, |cos α| along it, α the pixel's direction from the
        // light point against the first axis.
        const double along = std::abs(dx * axisX + dy * axisY) / distance;
        const double across = std::abs(dx * axisY - dy * axisX) / distance;
        const double u = firstIsLonger ? across : along;
        return rho + roundRow(u * double(rho) * e) + half;
    });
}

} // namespace

void drawItem3D(PaintTarget& target, const document::itemRec_t& item, std::int32_t level)
{
    const std::int32_t k = item.item.kind;
    if (k == kind::kLine) {
        drawLine3D(target, item, level);
        return;
    }
    const Drawing drawing = flatDrawing(item, target.context);
    if (drawing.empty())
        return;
    const CanvasMapping& mapping = target.context.mapping;
    const std::int32_t pen = shapePenWidth(item, target.context);
    const std::vector<QPoint> p = mappedAnchors(item, mapping);
    switch (k) {
    case kind::kSquare:
    case kind::kRectangle:
        drawBox3D(target, item, drawing, level);
        break;
    case kind::kEllipse:
        drawEllipse3D(target, item, drawing, level);
        break;
    case kind::kCircle: {
        const std::int64_t r = roundToInt(pointDistance(p[0], p[1]));
        if (2 * r >= 2)
            drawDome(target, item, drawing, Dome{p[0], 2 * r}, level);
        break;
    }
    case kind::kPolygon:
    case kind::kPie:
    case kind::kArc:
        drawDome(target, item, drawing, radialDome(p[0], pointDistance(p[0], p[1]), pen), level);
        break;
    case kind::kStar:
        drawDome(target, item, drawing,
                 radialDome(p[0], std::max(pointDistance(p[0], p[1]), pointDistance(p[0], p[2])), pen), level);
        break;
    case kind::kTriangle:
    case kind::kSpline:
    case kind::kCurve:
        drawDome(target, item, drawing, anchorDome(p), level);
        break;
    default:
        break;
    }
}

void drawTextLine3D(PaintTarget& target, const document::itemRec_t& text, QPoint baselineStart,
                    std::int32_t lineWidthPx, std::int32_t ascent, std::int32_t descent, std::int32_t level,
                    const TextSilhouette& silhouette)
{
    const std::int64_t height = std::int64_t(ascent) + descent;
    if (!silhouette || height < 1 || ascent < 0 || descent < 0)
        return;
    const double theta = text.item.textAngle * kPi / 1800.0;
    const double alongX = std::cos(theta), alongY = -std::sin(theta);
    const double upX = std::cos(theta + kPi / 2), upY = -std::sin(theta + kPi / 2);
    // The rotated cell of the line, with room for italic slant and overhang.
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const double a : {0.0, double(std::max(lineWidthPx, 0))})
        for (const double u : {-double(descent), double(ascent)}) {
            const double x = baselineStart.x() + a * alongX + u * upX, y = baselineStart.y() + a * alongY + u * upY;
            left = std::min<std::int64_t>(left, std::llround(std::floor(x)));
            top = std::min<std::int64_t>(top, std::llround(std::floor(y)));
            right = std::max<std::int64_t>(right, std::llround(std::ceil(x)));
            bottom = std::max<std::int64_t>(bottom, std::llround(std::ceil(y)));
        }
    auto mask = makeSurfaceMask(target, Span{left, top, right + 1, bottom + 1}.widened(height / 2 + 2));
    if (!mask)
        return;
    {
        QPainter painter(&mask->image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        silhouette(painter, baselineStart - mask->origin, QColor::fromRgb(SurfaceMask::kOutline));
    }
    const auto w32 = static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX));
    const SurfaceProfile profile(w32, level, text.item.textColor);
    // The band's edge runs parallel to the baseline, the descent below it.
    const QPointF edge(baselineStart.x() - descent * upX, baselineStart.y() - descent * upY);
    shadeBand(target, *mask, Band{edge, theta, textLightAngle(lightFrom(target.lightDirection)), height},
              profile, nullptr);
}

// --- picture clip frames --------------------------------------------------------------------

bool wants3DFrame(const PaintTarget& target, const document::itemRec_t& clip, std::int32_t frameWidth)
{
    return clip.item.plastic != 0 && frameWidth > 3 && (target.output || target.show3DEffects);
}

namespace {

double frameAngle(const document::itemRec_t& clip, std::uint8_t lightDirection)
{
    const double rotation = std::isfinite(clip.item.clipRotation) ? clip.item.clipRotation : 0.0;
    return frameLightAngle(lightFrom(lightDirection)) - rotation;
}

// Enlarges a corner square of the frame to double size and shrinks it back: the seam where a lit
// side meets a shaded one is blurred a little.
void softenCorner(QImage& framed, QPoint corner, std::int32_t f)
{
    const QImage square = framed.copy(QRect(corner, QSize(f, f)));
    const QImage big = resampled(square, QSize(2 * f, 2 * f), ResampleFilter::BSpline);
    const QImage back = resampled(big, QSize(f, f), ResampleFilter::BSpline);
    if (back.size() != square.size() || back.format() != framed.format())
        return;
    for (int y = 0; y < f; ++y)
        std::memcpy(framed.scanLine(corner.y() + y) + 4 * std::size_t(corner.x()), back.constScanLine(y), 4 * std::size_t(f));
}

} // namespace

void draw3DRectFrame(QImage& framed, std::int32_t frameWidth, const document::itemRec_t& clip, std::uint8_t lightDirection)
{
    const std::int32_t f = frameWidth;
    const int w = framed.width(), h = framed.height();
    if (f < 1 || framed.isNull() || framed.format() != QImage::Format_RGB32 || 2 * std::int64_t(f) > std::min(w, h))
        return;
    const SurfaceProfile profile(f, clip.item.plastic, clip.item.lineColor);
    const double angle = frameAngle(clip, lightDirection);
    const std::int64_t sideShift = roundRow(std::sin(kPi - angle) * double(f / 4));
    const std::int64_t bandShift = roundRow(std::sin(kPi / 2 - angle) * double(f / 4));

    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(framed.scanLine(y));
        for (int i = 0; i < f; ++i) {
            const QRgb c = profile.wrappedRow(i + sideShift);
            row[i] = c;
            row[w - f + i] = c;
        }
    }
    // Top and bottom bands over the sides, cut on the diagonals so that the corners mitre.
    for (int j = 0; j < f; ++j) {
        const QRgb c = profile.wrappedRow(j + bandShift);
        QRgb* top = reinterpret_cast<QRgb*>(framed.scanLine(j));
        std::fill(top + j, top + (w - j), c);
        const int inset = f - 1 - j;
        QRgb* bottom = reinterpret_cast<QRgb*>(framed.scanLine(h - f + j));
        std::fill(bottom + inset, bottom + (w - inset), c);
    }
    if (f > 12) {
        const Light light = lightFrom(lightDirection);
        if (light == Light::TopRight || light == Light::BottomLeft) {
            softenCorner(framed, QPoint(0, 0), f);
            softenCorner(framed, QPoint(w - f, h - f), f);
        } else {
            softenCorner(framed, QPoint(w - f, 0), f);
            softenCorner(framed, QPoint(0, h - f), f);
        }
    }
}

void draw3DRoundFrame(QImage& target, QRect pictureRect, std::int32_t frameWidth, const document::itemRec_t& clip,
                      std::uint8_t lightDirection)
{
    const std::int32_t f = frameWidth;
    if (f < 1 || target.depth() != 32 || pictureRect.width() < 3 || pictureRect.height() < 3)
        return;
    const std::int64_t cx = std::int64_t(pictureRect.left()) + (pictureRect.width() - 2) / 2;
    const std::int64_t cy = std::int64_t(pictureRect.top()) + (pictureRect.height() - 2) / 2;
    const std::int64_t r0 = (pictureRect.width() - 3) / 2;
    const Span ring = Span{cx, cy, cx + 1, cy + 1}.widened(r0 + f + 1).intersected(Span::of(target.rect()));
    if (ring.isEmpty())
        return;
    const SurfaceProfile profile(f, clip.item.plastic, clip.item.lineColor);
    const double angle = frameAngle(clip, lightDirection);
    const double cosL = std::cos(angle), sinL = std::sin(angle);
    const double quarter = double(f / 4);
    for (std::int64_t y = ring.top; y < ring.bottom; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(static_cast<int>(y)));
        const double dy = double(y - cy);
        for (std::int64_t x = ring.left; x < ring.right; ++x) {
            const double dx = double(x - cx);
            const double distance = std::sqrt(dx * dx + dy * dy);
            const std::int64_t rho = roundRow(distance);
            if (rho <= r0 || rho > r0 + f)
                continue;
            // sin(β − Λ) with β the pixel's direction from the centre (y pointing down).
            const double sinB = -dy / distance, cosB = dx / distance;
            const double s = sinB * cosL - cosB * sinL;
            row[x] = profile.wrappedRow(r0 + roundRow(s * quarter) - rho);
        }
    }
}

} // namespace quillmark::render
