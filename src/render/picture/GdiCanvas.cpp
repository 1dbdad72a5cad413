/*
 * Renders a sequence of GDI-style drawing calls onto a QImage through a QPainter, tracking a
 * device-context state (mapping, world transform, pen, brush, clip, current position, text
 * settings) in m_dc. Every mapping change recomputes m_full, which takes logical coordinates
 * through the world, page and device-to-image transforms, so every shape is mapped into image
 * pixels before it reaches the painter, whose own transform stays at identity except during text
 * and bitmap calls. Between beginPath and one of the fill, stroke or clip calls, shapes and text
 * are gathered into m_path in image coordinates instead of being drawn. Each draw first records
 * its image-space extent in m_drawn through note, so extents are gathered even when there is no
 * image. The painter clip is reapplied lazily by beginDraw whenever m_clipApplied has been
 * cleared.
 */
#include "render/picture/GdiCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render::picture {

namespace {

// Caps the saved-state stack; saveDc silently drops pushes beyond this depth.
constexpr int kMaxSavedStates = 1024;
// Device coordinates beyond this are outside any picture we allow; clamping them keeps integer
// conversions of hostile values defined.
constexpr double kCoordinateLimit = 1 << 24;

// Rejects transforms with any non-finite coefficient or one of magnitude 1e15 or more, so later
// mappings cannot overflow into infinities.
bool finite(const QTransform& t)
{
    // Only the six affine coefficients are checked; the projective terms are not read.
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v) && std::abs(v) < 1e15; });
}

// Converts a floating rectangle to the integer pixel rectangle covering it; NaN or infinite edges
// become 0 and the rest are clamped to ±kCoordinateLimit (16777216) before rounding outward.
QRect safeAligned(const QRectF& r)
{
    auto clamp = [](double v) { return std::isfinite(v) ? std::clamp(v, -kCoordinateLimit, kCoordinateLimit) : 0.0; };
    const QRectF n = r.normalized();
    return QRectF(QPointF(clamp(n.left()), clamp(n.top())), QPointF(clamp(n.right()), clamp(n.bottom()))).toAlignedRect();
}

// Keeps scale, rotation and shear but drops translation, for mapping directions and offsets rather
// than positions.
QTransform linearPart(const QTransform& t)
{
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

// QPainterPath's arc angles are those of the circle that the ellipse is stretched from; GDI
// gives a point on the radial line instead.
double ellipseAngle(const QRectF& box, QPointF point)
{
    // Worked example: box (0,0,200,100) and point (200,0) give dx/a = 1 and -dy/b = 1, so 45
    // degrees, while the radial line itself lies at about 26.6 degrees.
    const QPointF c = box.center();
    // The half-axes are floored at 1e-9 so a flat box does not divide by zero.
    const double a = std::max(box.width() / 2, 1e-9), b = std::max(box.height() / 2, 1e-9);
    // The y difference is negated because image y grows downward while the angle counts
    // counter-clockwise.
    return std::atan2(-(point.y() - c.y()) / b, (point.x() - c.x()) / a) * 180.0 / std::numbers::pi;
}

// Maps the middle byte of a ternary raster code to a Qt composition mode; skip is set when the
// code leaves the destination untouched, so the caller can draw nothing.
QPainter::CompositionMode rop3Mode(std::uint32_t rop3, bool& skip)
{
    skip = false;
    switch (rop3) {
    case 0x88: return QPainter::RasterOp_SourceAndDestination;   // SRCAND
    case 0xEE: return QPainter::RasterOp_SourceOrDestination;    // SRCPAINT
    case 0x66: return QPainter::RasterOp_SourceXorDestination;   // SRCINVERT
    case 0x44: return QPainter::RasterOp_SourceAndNotDestination; // SRCERASE
    case 0x33: return QPainter::RasterOp_NotSource;              // NOTSRCCOPY
    case 0x11: return QPainter::RasterOp_NotSourceAndNotDestination; // NOTSRCERASE
    case 0xBB: return QPainter::RasterOp_NotSourceOrDestination; // MERGEPAINT
    case 0xAA: skip = true; return QPainter::CompositionMode_SourceOver; // destination unchanged
    default: return QPainter::CompositionMode_SourceOver;       // SRCCOPY and the rest
    }
}

} // namespace

// Without an image no painter exists; drawing calls then only record extents through note, and the
// mapping is still computed.
GdiCanvas::GdiCanvas(QImage* image, const QTransform& deviceToImage, QPointF pixelsPerMm)
    : m_image(image), m_deviceToImage(deviceToImage), m_pixelsPerMm(pixelsPerMm)
{
    if (m_image) {
        m_painter.emplace(m_image);
        // Shapes are drawn aliased while text stays antialiased.
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    updateTransform();
}

// The painter must end before the image it paints on is read or freed.
GdiCanvas::~GdiCanvas()
{
    if (m_painter)
        m_painter->end();
}

// ---- mapping

void GdiCanvas::updateTransform()
{
    // Builds the page transform from the mapping mode and then the full logical-to-image
    // transform.
    const Mapping& m = m_dc.mapping;
    double sx = 1, sy = 1;
    double unitMm = 0;
    switch (m.mode) {
    case gdi::MM_LOMETRIC: unitMm = 0.1; break;
    case gdi::MM_HIMETRIC: unitMm = 0.01; break;
    case gdi::MM_LOENGLISH: unitMm = 0.254; break;
    case gdi::MM_HIENGLISH: unitMm = 0.0254; break;
    case gdi::MM_TWIPS: unitMm = 25.4 / 1440; break;
    case gdi::MM_ISOTROPIC:
    case gdi::MM_ANISOTROPIC:
        // In the scalable modes the scale is viewport extent over window extent; setWindowExt and
        // setViewportExt refuse zero sizes, so these divisions stay defined.
        sx = m.viewportExt.width() / m.windowExt.width();
        sy = m.viewportExt.height() / m.windowExt.height();
        // Isotropic keeps both axes at the smaller magnitude but each with its own sign, e.g.
        // sx=3, sy=-2 become 2 and -2.
        if (m.mode == gdi::MM_ISOTROPIC) {
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        break;
    default: break;
    }
    // For the fixed metric modes the scale is physical: with MM_LOMETRIC and 4 pixels per mm, sx =
    // 0.4 and sy = -0.4.
    if (unitMm > 0) {
        // The metric modes have y growing upwards.
        sx = unitMm * m_pixelsPerMm.x();
        sy = -unitMm * m_pixelsPerMm.y();
    }
    // Maps logical x to viewportOrg.x + (x - windowOrg.x) * sx, and likewise for y.
    m_page = QTransform(sx, 0, 0, sy, m.viewportOrg.x() - m.windowOrg.x() * sx, m.viewportOrg.y() - m.windowOrg.y() * sy);
    // QTransform composes in row-vector order, so the world transform applies first, then the page
    // transform, then device-to-image.
    m_full = m_dc.world * m_page * m_deviceToImage;
}

// Returns the geometric mean of the full transform's axis scales, the square root of the absolute
// determinant; axis scales 2 and 8 give 4.
double GdiCanvas::deviceScale() const
{
    const double d = std::abs(m_full.m11() * m_full.m22() - m_full.m12() * m_full.m21());
    return std::sqrt(d);
}

void GdiCanvas::setMapMode(int mode)
{
    // Out-of-range modes and re-selecting the current mode are ignored, which keeps extents set
    // earlier in a scalable mode.
    if (mode < gdi::MM_TEXT || mode > gdi::MM_ANISOTROPIC || mode == m_dc.mapping.mode)
        return;
    Mapping& m = m_dc.mapping;
    const bool scalable = mode == gdi::MM_ISOTROPIC || mode == gdi::MM_ANISOTROPIC;
    const bool wasScalable = m.mode == gdi::MM_ISOTROPIC || m.mode == gdi::MM_ANISOTROPIC;
    if (scalable && !wasScalable) {
        // The extents start out giving the scale of the mode left behind.
        m.windowExt = QSizeF(1, 1);
        // m_page still holds the scale of the old mode here, because updateTransform has not yet
        // run; the picture therefore keeps its size at the switch.
        m.viewportExt = QSizeF(m_page.m11(), m_page.m22());
    }
    m.mode = mode;
    updateTransform();
}

void GdiCanvas::setWindowOrg(QPointF origin)
{
    m_dc.mapping.windowOrg = origin;
    updateTransform();
}

void GdiCanvas::setWindowExt(QSizeF extent)
{
    Mapping& m = m_dc.mapping;
    // Extents only take effect in the two scalable modes; zero extents are refused to keep the
    // scale division defined.
    if ((m.mode != gdi::MM_ISOTROPIC && m.mode != gdi::MM_ANISOTROPIC) || extent.width() == 0 || extent.height() == 0)
        return;
    m.windowExt = extent;
    updateTransform();
}

void GdiCanvas::setViewportOrg(QPointF origin)
{
    m_dc.mapping.viewportOrg = origin;
    updateTransform();
}

void GdiCanvas::setViewportExt(QSizeF extent)
{
    Mapping& m = m_dc.mapping;
    if ((m.mode != gdi::MM_ISOTROPIC && m.mode != gdi::MM_ANISOTROPIC) || extent.width() == 0 || extent.height() == 0)
        return;
    m.viewportExt = extent;
    updateTransform();
}

void GdiCanvas::offsetWindowOrg(QPointF by)
{
    setWindowOrg(m_dc.mapping.windowOrg + by);
}

void GdiCanvas::offsetViewportOrg(QPointF by)
{
    setViewportOrg(m_dc.mapping.viewportOrg + by);
}

void GdiCanvas::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    // A zero denominator leaves the extent unchanged; a zero result is then also refused by
    // setWindowExt.
    if (xDenom == 0 || yDenom == 0)
        return;
    const QSizeF e = m_dc.mapping.windowExt;
    setWindowExt(QSizeF(e.width() * xNum / xDenom, e.height() * yNum / yDenom));
}

void GdiCanvas::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    const QSizeF e = m_dc.mapping.viewportExt;
    setViewportExt(QSizeF(e.width() * xNum / xDenom, e.height() * yNum / yDenom));
}

// Singular or non-finite world transforms are ignored, leaving the previous one in force.
void GdiCanvas::setWorldTransform(const QTransform& world)
{
    if (!finite(world) || world.determinant() == 0)
        return;
    m_dc.world = world;
    updateTransform();
}

// Mode 1 resets to identity; mode 2 applies the given transform before the current one, mode 3
// after it, mode 4 replaces it; any other mode does nothing.
void GdiCanvas::modifyWorldTransform(const QTransform& by, int mode)
{
    switch (mode) {
    case 1: m_dc.world = QTransform(); break;
    case 2: setWorldTransform(by * m_dc.world); return; // the new transform applies first
    case 3: setWorldTransform(m_dc.world * by); return;
    case 4: setWorldTransform(by); return;
    default: return;
    }
    updateTransform();
}

// ---- saved states

void GdiCanvas::saveDc()
{
    // Stores a copy of the whole context state, clip included.
    if (m_saved.size() < kMaxSavedStates)
        m_saved.push_back(m_dc);
}

// A negative argument counts back from the newest saved state, a positive one is a 1-based
// absolute index; e.g. with three saved, -1 restores m_saved[2] and leaves two, while 1 restores
// m_saved[0] and empties the stack.
void GdiCanvas::restoreDc(int which)
{
    const auto count = std::int64_t(m_saved.size());
    std::int64_t keep;
    // Widening to 64 bits keeps the negation of the most negative int defined.
    if (which < 0 && -std::int64_t(which) <= count)
        keep = count + which;
    else if (which > 0 && which <= count)
        keep = which - 1;
    else
        return;
    m_dc = m_saved[std::size_t(keep)];
    m_saved.resize(std::size_t(keep));
    updateTransform();
    // The restored clip may differ from the one on the painter, so it is reapplied on the next
    // draw.
    m_clipApplied = false;
}

// ---- drawing helpers

void GdiCanvas::note(const QRectF& deviceRect)
{
    // Accumulates the image-space extent of everything drawn or attempted, including draws later
    // skipped for clipping or missing painter.
    if (deviceRect.isValid() || deviceRect.width() >= 0)
        m_drawn = m_drawn.isNull() ? deviceRect : m_drawn.united(deviceRect);
}

// Gate for every painting call: fails without a painter or with a degenerate full transform, and
// otherwise installs the pending clip.
bool GdiCanvas::beginDraw()
{
    if (!m_painter || !finite(m_full))
        return false;
    if (!m_clipApplied) {
        // Paths arrive already in image coordinates, so the painter's own transform must be
        // identity when the clip is set and when they are drawn.
        m_painter->resetTransform();
        if (m_dc.clip)
            m_painter->setClipRegion(*m_dc.clip);
        else
            m_painter->setClipping(false);
        m_clipApplied = true;
    }
    return true;
}

// Sets the painter composition from the binary raster mode; modes not listed draw plainly with
// source-over.
void GdiCanvas::applyRop2()
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (m_dc.rop2) {
    case 6: mode = QPainter::RasterOp_NotDestination; break;      // R2_NOT
    case 7: mode = QPainter::RasterOp_SourceXorDestination; break; // R2_XORPEN
    case 9: mode = QPainter::RasterOp_SourceAndDestination; break; // R2_MASKPEN
    case 15: mode = QPainter::RasterOp_SourceOrDestination; break; // R2_MERGEPEN
    case 4: mode = QPainter::RasterOp_NotSource; break;            // R2_NOTCOPYPEN
    default: break;
    }
    m_painter->setCompositionMode(mode);
}

// Builds the pen in image pixels; its logical width is scaled by deviceScale.
QPen GdiCanvas::devicePen() const
{
    const GdiPen& pen = m_dc.pen;
    if (pen.style == gdi::PS_NULL)
        return Qt::NoPen;
    const double width = pen.width * deviceScale();
    QPen out{QColor(pen.colour)};
    // A non-positive width, a device width under 1.5 or a NaN width makes a one-pixel
    // cosmetic-style pen with flat caps.
    const bool thin = pen.width <= 0 || !(width >= 1.5);
    // Qt refuses pen widths of 32768 and above, so wide pens are capped just under that.
    out.setWidthF(thin ? 1.0 : std::min(width, 32767.0)); // QPen refuses 32768 and more
    out.setCapStyle(thin ? Qt::FlatCap : pen.cap);
    out.setJoinStyle(pen.join);
    // Old-style pens wider than a pixel are drawn solid, whatever their style.
    if (thin || pen.geometric) {
        // GDI's dash lengths in pixels for one-pixel pens; Qt counts them in pen widths.
        QList<qreal> dashes;
        switch (pen.style) {
        case gdi::PS_DASH: dashes = {18, 6}; break;
        case gdi::PS_DOT: dashes = {3, 3}; break;
        case gdi::PS_DASHDOT: dashes = {9, 6, 3, 6}; break;
        case gdi::PS_DASHDOTDOT: dashes = {9, 3, 3, 3, 3, 3}; break;
        case gdi::PS_ALTERNATE: dashes = {1, 1}; break;
        default: break;
        }
        if (!dashes.isEmpty()) {
            // For wider geometric pens the pixel lengths are divided by 3 with a floor of 1, e.g.
            // a dash of 18,6 becomes 6,2 pen widths.
            if (!thin)
                for (qreal& d : dashes)
                    d = std::max<qreal>(1, d / 3);
            out.setDashPattern(dashes);
        }
    }
    return out;
}

QBrush GdiCanvas::deviceBrush(const GdiBrush& brush) const
{
    switch (brush.style) {
    case gdi::BS_NULL: return Qt::NoBrush;
    case gdi::BS_HATCHED: {
        // Hatch indices 0 to 5 select these patterns in order; any other index falls back to a
        // solid brush.
        static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                      Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(QColor(brush.colour), brush.hatch >= 0 && brush.hatch < 6 ? kHatches[brush.hatch] : Qt::SolidPattern);
    }
    case gdi::BS_PATTERN:
    case gdi::BS_DIBPATTERN:
    case gdi::BS_DIBPATTERNPT:
        // A pattern brush without an image paints mid-grey rather than nothing.
        if (brush.pattern.isNull())
            return QBrush(QColor(128, 128, 128));
        if (brush.monochrome) {
            // A 1-bit pattern paints its 0 bits in the text colour and its 1 bits in the background colour.
            QImage pattern = brush.pattern.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < pattern.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(pattern.scanLine(y));
                for (int x = 0; x < pattern.width(); ++x)
                    row[x] = qGray(row[x]) < 128 ? m_dc.textColour : m_dc.bkColour;
            }
            return QBrush(pattern);
        }
        return QBrush(brush.pattern);
    default: return QBrush(QColor(brush.colour));
    }
}

// Paths reaching far outside any picture are cut down to a large rectangle first, so that the
// rasterizer only ever sees coordinates it can hold.
static QPainterPath tame(const QPainterPath& path, bool outline, const QPen& pen)
{
    // The limit square spans ±kCoordinateLimit/4 on each axis; paths wholly inside it are returned
    // untouched.
    const QRectF limit(-kCoordinateLimit / 4, -kCoordinateLimit / 4, kCoordinateLimit / 2, kCoordinateLimit / 2);
    if (limit.contains(path.controlPointRect()))
        return path;
    QPainterPath big;
    big.addRect(limit);
    if (!outline)
        return path.intersected(big);
    // For outlines the stroke is widened into a fillable shape before the cut, so the caller must
    // fill the result instead of stroking it.
    QPainterPathStroker stroker(pen);
    return stroker.createStroke(path).intersected(big);
}

// Draws a path already in image coordinates with the current brush, pen and binary raster mode.
void GdiCanvas::drawDevicePath(const QPainterPath& rawDevice, bool fill, bool stroke)
{
    const QRectF bounds = rawDevice.controlPointRect();
    // Non-finite bounds mean non-finite coordinates; such paths are neither recorded nor drawn.
    if (!std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return;
    note(bounds);
    // Binary raster mode 11 leaves the destination unchanged, so drawing is skipped after the
    // extent is noted.
    if (!beginDraw() || m_dc.rop2 == 11) // R2_NOP
        return;
    // Paths farther than 1e4 pixels from the image cannot touch it even with a wide pen, so they
    // are skipped.
    if (m_image && !bounds.adjusted(-1e4, -1e4, 1e4, 1e4).intersects(QRectF(m_image->rect())))
        return;
    applyRop2();
    const QPainterPath device = tame(rawDevice, false, QPen());
    if (fill && m_dc.brush.style != gdi::BS_NULL) {
        QPainterPath filled = device;
        filled.setFillRule(m_dc.fillRule);
        // Hatched fills in opaque background mode first lay the background colour under the hatch
        // lines.
        if (m_dc.brush.style == gdi::BS_HATCHED && m_dc.bkMode == gdi::OPAQUE)
            m_painter->fillPath(filled, QColor(m_dc.bkColour));
        m_painter->fillPath(filled, deviceBrush(m_dc.brush));
    }
    if (stroke) {
        const QPen pen = devicePen();
        if (pen.style() != Qt::NoPen) {
            // An unchanged bounding box means taming returned the path as it was, so it is stroked
            // normally; otherwise the clipped stroke outline is filled with the pen's brush.
            if (device.controlPointRect() == bounds)
                m_painter->strokePath(rawDevice, pen);
            else
                m_painter->fillPath(tame(rawDevice, true, pen), pen.brush());
        }
    }
    // Restores plain composition so later fills and text are not affected by the raster mode.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// While a path is open shapes are only collected in image coordinates; otherwise they are drawn at
// once.
void GdiCanvas::shape(const QPainterPath& logical, bool fill, bool stroke)
{
    if (m_pathOpen) {
        m_path.addPath(m_full.map(logical));
        return;
    }
    drawDevicePath(m_full.map(logical), fill, stroke);
}

// ---- lines and shapes

void GdiCanvas::lineTo(QPointF point)
{
    if (m_pathOpen) {
        // An empty open path starts at the current position so the first segment joins it.
        if (m_path.elementCount() == 0)
            m_path.moveTo(toDevice(m_dc.position));
        m_path.lineTo(toDevice(point));
    } else {
        QPainterPath path(m_dc.position);
        path.lineTo(point);
        drawDevicePath(m_full.map(path), false, true);
    }
    // The current position stays in logical units, updated whether or not anything was drawn.
    m_dc.position = point;
}

void GdiCanvas::polyline(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    shape(path, false, true);
}

void GdiCanvas::polylineTo(const QPolygonF& points)
{
    if (points.isEmpty())
        return;
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(toDevice(m_dc.position));
        for (const QPointF& p : points)
            m_path.lineTo(toDevice(p));
    } else {
        QPainterPath path(m_dc.position);
        for (const QPointF& p : points)
            path.lineTo(p);
        drawDevicePath(m_full.map(path), false, true);
    }
    m_dc.position = points.back();
}

void GdiCanvas::polyBezier(const QPolygonF& points)
{
    if (points.size() < 4)
        return;
    QPainterPath path(points[0]);
    // Each cubic takes the next three points after the start; one or two trailing points are
    // ignored.
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    shape(path, false, true);
}

// Curves start at the current position; the number of points should be a multiple of three, and a
// remainder is dropped.
void GdiCanvas::polyBezierTo(const QPolygonF& points)
{
    if (points.size() < 3)
        return;
    QPainterPath path(m_dc.position);
    qsizetype i = 0;
    // After the loop i is the count of points used, a multiple of three, so points[i - 1] is the
    // last curve's end point.
    for (; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(toDevice(m_dc.position));
        const QPainterPath device = m_full.map(path);
        // Element 0 of the mapped path is its starting move, so copying from element 1 in steps of
        // three appends only the curves.
        for (int e = 1; e + 2 < device.elementCount(); e += 3)
            m_path.cubicTo(device.elementAt(e), device.elementAt(e + 1), device.elementAt(e + 2));
    } else {
        drawDevicePath(m_full.map(path), false, true);
    }
    m_dc.position = points[i - 1];
}

void GdiCanvas::polygon(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    shape(path, true, true);
}

// Subpaths of fewer than two points are skipped; each kept polygon is closed and all fill as one
// path under the fill rule.
void GdiCanvas::polyPolygon(const std::vector<QPolygonF>& polygons)
{
    QPainterPath path;
    for (const QPolygonF& p : polygons) {
        if (p.size() < 2)
            continue;
        path.addPolygon(p);
        path.closeSubpath();
    }
    shape(path, true, true);
}

void GdiCanvas::polyPolyline(const std::vector<QPolygonF>& polylines)
{
    QPainterPath path;
    for (const QPolygonF& p : polylines)
        if (p.size() >= 2)
            path.addPolygon(p);
    shape(path, false, true);
}

// Bits 1 and 2 of each type pick the segment: both set start a new figure, only bit 2 starts a
// three-point cubic, anything else draws a line; bit 0 closes the figure.
void GdiCanvas::polyDraw(const QPolygonF& points, const std::vector<std::uint8_t>& types)
{
    QPainterPath path(m_dc.position);
    for (qsizetype i = 0; i < points.size() && std::size_t(i) < types.size(); ++i) {
        const int type = types[std::size_t(i)] & 0x06;
        if (type == 0x06) {
            path.moveTo(points[i]);
        } else if (type == 0x04 && i + 2 < points.size()) { // three points of a Bézier
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            i += 2;
        } else {
            path.lineTo(points[i]);
        }
        // After a cubic, i indexes its third point, so the close bit is read from that point's
        // type.
        if (types[std::size_t(i)] & 0x01)
            path.closeSubpath();
    }
    if (!points.isEmpty())
        m_dc.position = points.back();
    shape(path, false, true);
}

void GdiCanvas::rectangle(const QRectF& box)
{
    QPainterPath path;
    path.addRect(box.normalized());
    shape(path, true, true);
}

void GdiCanvas::roundRect(const QRectF& box, QSizeF corner)
{
    QPainterPath path;
    // The corner size is the full ellipse; Qt takes radii, hence the halving.
    path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    shape(path, true, true);
}

void GdiCanvas::ellipse(const QRectF& box)
{
    QPainterPath path;
    path.addEllipse(box.normalized());
    shape(path, true, true);
}

// closeKind: 0 an open arc, 1 a chord, 2 a pie.
QPainterPath GdiCanvas::arcPath(const QRectF& rawBox, QPointF start, QPointF end, int closeKind, bool fromCurrent) const
{
    const QRectF box = rawBox.normalized();
    const double a1 = ellipseAngle(box, start);
    const double a2 = ellipseAngle(box, end);
    // Arcs run counter-clockwise on the device unless the direction says otherwise; a mapping
    // that mirrors turns the logical direction around.
    const bool mirrored = (m_full.m11() * m_full.m22() - m_full.m12() * m_full.m21()) < 0;
    const bool counterClockwise = m_dc.clockwise == mirrored;
    double sweep = a2 - a1;
    // The counter-clockwise sweep is kept in (0, 360], so equal start and end angles give a full
    // ellipse; e.g. from 90 to 0 gives 270. The clockwise sweep is kept in [-360, 0).
    if (counterClockwise) {
        while (sweep <= 0)
            sweep += 360;
        while (sweep > 360)
            sweep -= 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
        while (sweep < -360)
            sweep += 360;
    }
    QPainterPath path;
    // A pie starts at the centre, so closing it draws both radii; a chord closes straight across
    // between the arc's ends.
    if (closeKind == 2)
        path.moveTo(box.center());
    else if (fromCurrent)
        path.moveTo(m_dc.position);
    else
        path.arcMoveTo(box, a1);
    path.arcTo(box, a1, sweep);
    if (closeKind != 0)
        path.closeSubpath();
    return path;
}

void GdiCanvas::arc(const QRectF& box, QPointF start, QPointF end)
{
    shape(arcPath(box, start, end, 0, false), false, true);
}

void GdiCanvas::arcTo(const QRectF& box, QPointF start, QPointF end)
{
    const QPainterPath path = arcPath(box, start, end, 0, true);
    shape(path, false, true);
    // The new current position is the arc's end point, in logical units.
    m_dc.position = path.currentPosition();
}

void GdiCanvas::chord(const QRectF& box, QPointF start, QPointF end)
{
    shape(arcPath(box, start, end, 1, false), true, true);
}

void GdiCanvas::pie(const QRectF& box, QPointF start, QPointF end)
{
    shape(arcPath(box, start, end, 2, false), true, true);
}

// Starts from the current position, so a straight segment joins it to the start of the arc.
void GdiCanvas::angleArc(QPointF centre, double radius, double startDeg, double sweepDeg)
{
    if (!std::isfinite(radius) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(m_dc.position);
    // The sweep is clamped to ten turns either way to bound the path size.
    path.arcTo(box, startDeg, std::clamp(sweepDeg, -3600.0, 3600.0));
    shape(path, false, true);
    m_dc.position = path.currentPosition();
}

void GdiCanvas::setPixel(QPointF point, QRgb colour)
{
    const QPointF d = toDevice(point);
    if (!std::isfinite(d.x()) || !std::isfinite(d.y()))
        return;
    note(QRectF(d, QSizeF(1, 1)));
    // Pixels outside the image are skipped after their extent is noted.
    if (!beginDraw() || !QRectF(m_image->rect()).contains(d))
        return;
    // The point is floored to its pixel so one whole pixel is filled.
    m_painter->fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), QColor(colour));
}

// ---- text

void GdiCanvas::text(QPointF reference, const QString& text, const std::vector<QPointF>& advances, std::uint32_t options,
                     const std::optional<QRectF>& box)
{
    if (!finite(m_full))
        return;
    // The opaque box is painted even when the string is empty.
    if (box && (options & gdi::ETO_OPAQUE)) {
        const QPainterPath boxPath = m_full.map([&] { QPainterPath p; p.addRect(box->normalized()); return p; }());
        note(boxPath.controlPointRect());
        if (beginDraw())
            m_painter->fillPath(boxPath, QColor(m_dc.bkColour));
    }
    if (text.isEmpty())
        return;

    const QTransform linear = linearPart(m_full);
    // Lengths of the mapped unit axes, used to turn logical widths, heights and advances into
    // pixels.
    const double xScale = std::hypot(linear.m11(), linear.m12());
    const double yScale = std::hypot(linear.m21(), linear.m22());
    const GdiFont& f = m_dc.font;
    QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // A zero height gives a 16-pixel em; a negative height is the em height scaled to pixels.
    double height = f.height == 0 ? 16.0 : std::abs(double(f.height)) * yScale;
    if (f.height > 0) {
        // A positive height is that of the character cell; Qt sizes fonts by their em.
        font.setPixelSize(100);
        const QFontMetricsF cell(font);
        const double cellHeight = cell.ascent() + cell.descent();
        if (cellHeight > 0)
            height = height * 100 / cellHeight;
    }
    // Heights below half a pixel, NaN heights, or above four times the largest image side plus
    // 100, are not drawn.
    const double limit = m_image ? 4.0 * std::max(m_image->width(), m_image->height()) + 100 : 1e6;
    if (!(height >= 0.5) || height > limit)
        return;
    font.setPixelSize(std::max(1, int(std::lround(height))));
    const QFontMetricsF metrics(font);

    // The baseline runs at the escapement, turned further by a rotating world transform.
    const QTransform pageToImage = m_page * m_deviceToImage;
    // Conjugating the world's linear part by the page-to-image part gives the world rotation as
    // seen on the image, so a flipped page does not reverse it.
    const QTransform worldOnDevice = linearPart(pageToImage).inverted() * linearPart(m_dc.world) * linearPart(pageToImage);
    const QPointF along = worldOnDevice.map(QPointF(1, 0));
    // The y component is negated because image y grows downward while escapement counts
    // counter-clockwise.
    const double angle = f.escapementTenthsDeg / 10.0 + std::atan2(-along.y(), along.x()) * 180.0 / std::numbers::pi;

    const bool updateCp = m_dc.textAlign & gdi::TA_UPDATECP;
    // In update-current-position mode the reference point is ignored and text starts at the
    // current position.
    const QPointF origin = toDevice(updateCp ? m_dc.position : reference);
    std::vector<double> steps;
    double width = 0;
    if (!advances.empty()) {
        for (const QPointF& a : advances) {
            // Supplied advances are logical widths scaled by the x axis; only their x parts are
            // used.
            steps.push_back(a.x() * xScale);
            width += steps.back();
        }
    } else {
        width = metrics.horizontalAdvance(text);
    }
    if (!std::isfinite(width) || std::abs(width) > kCoordinateLimit)
        return;
    const std::uint32_t horizontal = m_dc.textAlign & gdi::TA_CENTER;
    // Horizontal alignment moves the string so the origin lies at its left, centre or right end.
    const double x0 = horizontal == gdi::TA_CENTER ? -width / 2 : horizontal == gdi::TA_RIGHT ? -width : 0;
    const std::uint32_t vertical = m_dc.textAlign & gdi::TA_BASELINE;
    // Vertical alignment gives the baseline offset from the origin: 0 on the baseline, ascent
    // below a top origin, minus descent above a bottom origin.
    const double baseline = vertical == gdi::TA_BASELINE ? 0 : vertical == gdi::TA_BOTTOM ? -metrics.descent() : metrics.ascent();
    if (updateCp)
        m_dc.position.rx() += xScale > 0 ? width / xScale : 0;

    QTransform local;
    // Translation is applied before rotation, so the text turns about its reference point.
    local.translate(origin.x(), origin.y());
    local.rotate(-angle);
    const QRectF textBox(x0, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    note(local.mapRect(textBox));

    // Inside a path the glyph outlines are collected and nothing is painted.
    if (m_pathOpen) {
        QPainterPath outline;
        outline.addText(QPointF(x0, baseline), font, text);
        m_path.addPath(local.map(outline));
        return;
    }
    // Nothing is drawn when the glyph-index option is set.
    if (!beginDraw() || (options & gdi::ETO_GLYPH_INDEX))
        return;
    if (box && (options & gdi::ETO_CLIPPED)) {
        const QRegion boxRegion = deviceRect(*box);
        m_painter->setClipRegion(m_dc.clip ? boxRegion.intersected(*m_dc.clip) : boxRegion);
        // The box clip replaces the context clip on the painter, so the flag forces the next draw
        // to reinstall the context clip.
        m_clipApplied = false;
    }
    m_painter->setTransform(local);
    if (m_dc.bkMode == gdi::OPAQUE)
        m_painter->fillRect(textBox, QColor(m_dc.bkColour));
    m_painter->setFont(font);
    m_painter->setPen(QColor(m_dc.textColour));
    if (steps.empty()) {
        m_painter->drawText(QPointF(x0, baseline), text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is drawn as one character and takes a single advance, read at the
            // index of its first unit.
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            m_painter->drawText(QPointF(x, baseline), text.mid(i, pair ? 2 : 1));
            // Characters beyond the supplied advances fall back to the font's own advance.
            x += std::size_t(i) < steps.size() ? steps[std::size_t(i)] : metrics.horizontalAdvance(text[i]);
            if (pair)
                ++i;
        }
    }
    // The painter must return to identity because other paths are already in image coordinates.
    m_painter->resetTransform();
}

// ---- bitmaps

void GdiCanvas::bitmap(const QImage& image, const QRectF& source, const QRectF& target, std::uint32_t rop)
{
    // The middle byte of the raster code selects the operation, as in rop3Mode.
    const std::uint32_t rop3 = (rop >> 16) & 0xFF;
    // Without an image the target is filled according to the code: black, white, inverted
    // destination, brush XORed onto the destination, left unchanged, or filled with the brush.
    if (image.isNull()) {
        QPainterPath path;
        path.addRect(target.normalized());
        const QPainterPath device = m_full.map(path);
        note(device.controlPointRect());
        if (!beginDraw() || m_pathOpen)
            return;
        switch (rop3) {
        case 0x00: m_painter->fillPath(device, Qt::black); break;
        case 0xFF: m_painter->fillPath(device, Qt::white); break;
        case 0x55:
            m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
            m_painter->fillPath(device, Qt::white);
            break;
        case 0x5A:
            m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            m_painter->fillPath(device, deviceBrush(m_dc.brush));
            break;
        case 0xAA: break;
        default:
            if (m_dc.brush.style != gdi::BS_NULL)
                m_painter->fillPath(device, deviceBrush(m_dc.brush));
            break;
        }
        m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // The source is cut to the image bounds, but the scale below still uses the full requested
    // source.
    const QRectF src = source.normalized().intersected(QRectF(image.rect()));
    if (src.isEmpty() || source.width() == 0 || source.height() == 0 || target.width() == 0 || target.height() == 0)
        return;
    // The source pixels land on the target in proportion; negative target sizes mirror.
    const double sx = target.width() / source.width(), sy = target.height() / source.height();
    // Maps source pixel coordinates to logical ones; e.g. source (0,0,10,10) onto target
    // (100,50,20,-20) gives sx=2, sy=-2, sending (0,0) to (100,50) and (10,10) to (120,30),
    // mirrored vertically.
    const QTransform toLogical(sx, 0, 0, sy, target.x() - source.x() * sx, target.y() - source.y() * sy);
    const QTransform toImage = toLogical * m_full;
    if (!finite(toImage))
        return;
    note(toImage.mapRect(src));
    // Inside an open path bitmaps are only noted, not drawn.
    if (!beginDraw() || m_pathOpen)
        return;
    bool skip = false;
    const QPainter::CompositionMode mode = rop3Mode(rop3, skip);
    if (skip)
        return;
    m_painter->setCompositionMode(mode);
    // Smooth scaling is used only for stretch mode 4; every other mode scales without filtering.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_dc.stretchMode == 4);
    m_painter->setTransform(toImage);
    // Drawing the source rectangle onto itself lets the painter transform carry it to the target.
    m_painter->drawImage(src, image, src);
    m_painter->resetTransform();
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiCanvas::alphaBlend(const QImage& image, const QRectF& source, const QRectF& target, int constantAlpha, bool perPixel)
{
    if (image.isNull() || source.width() == 0 || source.height() == 0)
        return;
    QImage blended = image;
    // With per-pixel alpha the pixels are copied into straight ARGB and then relabelled
    // premultiplied without conversion, so the stored values are used as premultiplied.
    if (perPixel) {
        // The source is premultiplied; keep every channel within its alpha so that it stays so.
        blended = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < blended.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(blended.scanLine(y));
            for (int x = 0; x < blended.width(); ++x) {
                const int a = qAlpha(row[x]);
                row[x] = qRgba(std::min(qRed(row[x]), a), std::min(qGreen(row[x]), a), std::min(qBlue(row[x]), a), a);
            }
        }
        blended.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (m_painter)
        m_painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    // Drawing goes through bitmap with a plain copy, which rop3Mode turns into source-over
    // blending.
    bitmap(blended, source, target, gdi::SRCCOPY);
    if (m_painter)
        m_painter->setOpacity(1.0);
}

void GdiCanvas::gradientRect(const QRectF& box, QRgb from, QRgb to, bool vertical)
{
    QPainterPath path;
    path.addRect(box.normalized());
    const QPainterPath device = m_full.map(path);
    note(device.controlPointRect());
    if (!beginDraw() || m_pathOpen)
        return;
    const QRectF n = box.normalized();
    // The gradient axis runs along the rectangle's top edge or left edge, mapped to the image, so
    // rotated transforms turn the gradient with it.
    QLinearGradient gradient(toDevice(n.topLeft()), toDevice(vertical ? n.bottomLeft() : n.topRight()));
    gradient.setColorAt(0, QColor(from));
    gradient.setColorAt(1, QColor(to));
    m_painter->fillPath(device, QBrush(gradient));
}

void GdiCanvas::gradientTriangle(const QPolygonF& triangle, QRgb average)
{
    QPainterPath path;
    path.addPolygon(triangle);
    path.closeSubpath();
    const QPainterPath device = m_full.map(path);
    note(device.controlPointRect());
    if (!beginDraw() || m_pathOpen)
        return;
    // The triangle is filled with one flat colour supplied by the caller.
    m_painter->fillPath(device, QColor(average));
}

// ---- regions and clip

QRegion GdiCanvas::deviceRect(const QRectF& logical) const
{
    // The logical rectangle's mapped bounding box is snapped outward to whole pixels; under
    // rotation it covers more than the rotated rectangle.
    return QRegion(safeAligned(m_full.mapRect(logical.normalized())));
}

QRegion GdiCanvas::regionFromRects(const std::vector<QRectF>& rects, bool deviceUnits) const
{
    // Joined pairwise, level by level: adding rectangles one at a time to a growing region
    // costs the square of their number, which a region of many thousands makes minutes.
    std::vector<QRegion> parts;
    parts.reserve(rects.size());
    // Device-unit rectangles pass only through device-to-image; logical ones take the full
    // transform.
    for (const QRectF& r : rects)
        parts.push_back(deviceUnits ? QRegion(safeAligned(m_deviceToImage.mapRect(r.normalized()))) : deviceRect(r));
    // Eight parts become four, then two, then one; an odd last part is carried to the next level
    // unchanged.
    while (parts.size() > 1) {
        std::vector<QRegion> joined;
        joined.reserve(parts.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
            joined.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2)
            joined.push_back(parts.back());
        parts.swap(joined);
    }
    return parts.empty() ? QRegion() : parts.front();
}

// Regions here are already in image pixels and are drawn without further mapping.
void GdiCanvas::fillRegion(const QRegion& region, const GdiBrush& brush)
{
    note(region.boundingRect());
    if (!beginDraw() || brush.style == gdi::BS_NULL)
        return;
    QPainterPath path;
    path.addRegion(region);
    m_painter->fillPath(path, deviceBrush(brush));
}

void GdiCanvas::frameRegion(const QRegion& region, const GdiBrush& brush, QSizeF frame)
{
    note(region.boundingRect());
    if (!beginDraw())
        return;
    // The frame width is the logical width times the device scale, kept between 1 and 1000 pixels.
    const double width = std::clamp(std::abs(frame.width()) * deviceScale(), 1.0, 1000.0);
    QPainterPath path;
    path.addRegion(region);
    // Simplifying merges the region's rectangles into one outline, so the stroke runs around the
    // edge rather than along every internal seam.
    m_painter->strokePath(path.simplified(), QPen(deviceBrush(brush), width));
}

void GdiCanvas::invertRegion(const QRegion& region)
{
    note(region.boundingRect());
    if (!beginDraw())
        return;
    QPainterPath path;
    path.addRegion(region);
    // Inverting is a white fill under the not-destination raster mode, then plain composition is
    // restored.
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter->fillPath(path, Qt::white);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// An empty optional removes clipping; the painter picks up the change on the next draw.
void GdiCanvas::setClip(const std::optional<QRegion>& clip)
{
    m_dc.clip = clip;
    m_clipApplied = false;
}

void GdiCanvas::intersectClipRect(const QRectF& box)
{
    const QRegion r = deviceRect(box);
    setClip(m_dc.clip ? m_dc.clip->intersected(r) : r);
}

void GdiCanvas::excludeClipRect(const QRectF& box)
{
    // Without a clip the exclusion starts from a region spanning ±kCoordinateLimit/2, standing for
    // the whole plane.
    const QRegion everything(safeAligned(QRectF(-kCoordinateLimit / 2, -kCoordinateLimit / 2, kCoordinateLimit, kCoordinateLimit)));
    setClip((m_dc.clip ? *m_dc.clip : everything).subtracted(deviceRect(box)));
}

void GdiCanvas::offsetClip(QPointF by)
{
    if (!m_dc.clip)
        return;
    // The offset is a logical distance, so only the linear part of the page and device mappings
    // applies; the world transform is left out.
    const QPointF d = linearPart(m_page * m_deviceToImage).map(by);
    if (!std::isfinite(d.x()) || !std::isfinite(d.y()))
        return;
    QRegion moved = *m_dc.clip;
    // Regions move by whole pixels; the offset is rounded and clamped before the integer
    // conversion.
    moved.translate(int(std::clamp(std::round(d.x()), -kCoordinateLimit, kCoordinateLimit)),
                    int(std::clamp(std::round(d.y()), -kCoordinateLimit, kCoordinateLimit)));
    setClip(moved);
}

void GdiCanvas::selectClipRegion(const std::optional<QRegion>& region, int mode)
{
    // A missing region only matters for copy mode, where it clears the clip; other modes leave the
    // clip as it is.
    if (!region) {
        if (mode == gdi::RGN_COPY)
            setClip(std::nullopt);
        return;
    }
    const QRegion everything(safeAligned(QRectF(-kCoordinateLimit / 2, -kCoordinateLimit / 2, kCoordinateLimit, kCoordinateLimit)));
    // Combining with no clip treats the current clip as the whole plane.
    const QRegion current = m_dc.clip ? *m_dc.clip : everything;
    switch (mode) {
    case gdi::RGN_AND: setClip(current.intersected(*region)); break;
    case gdi::RGN_OR: setClip(current.united(*region)); break;
    case gdi::RGN_XOR: setClip(current.xored(*region)); break;
    case gdi::RGN_DIFF: setClip(current.subtracted(*region)); break;
    case gdi::RGN_COPY: setClip(*region); break;
    default: break;
    }
}

// ---- paths

void GdiCanvas::beginPath()
{
    // Starting a path discards any path still being gathered.
    m_path = QPainterPath();
    m_pathOpen = true;
}

void GdiCanvas::closeFigure()
{
    if (m_pathOpen)
        m_path.closeSubpath();
}

void GdiCanvas::abortPath()
{
    m_path = QPainterPath();
    m_pathOpen = false;
}

void GdiCanvas::fillPath()
{
    // Closes path mode, draws the gathered image-space path, and leaves an empty path; stroke and
    // stroke-and-fill below do the same with other draw flags.
    m_pathOpen = false;
    drawDevicePath(m_path, true, false);
    m_path = QPainterPath();
}

void GdiCanvas::strokePath()
{
    m_pathOpen = false;
    drawDevicePath(m_path, false, true);
    m_path = QPainterPath();
}

void GdiCanvas::strokeAndFillPath()
{
    m_pathOpen = false;
    drawDevicePath(m_path, true, true);
    m_path = QPainterPath();
}

// Turns the gathered path into a clip region under the current fill rule and combines it by mode,
// consuming the path.
void GdiCanvas::selectClipPath(int mode)
{
    m_pathOpen = false;
    QPainterPath path = tame(m_path, false, QPen());
    path.setFillRule(m_dc.fillRule);
    const QRect bounds = safeAligned(path.controlPointRect());
    QRegion region;
    // The fill polygon is rounded to integer points; a path with empty bounds yields an empty
    // region, so copy mode then clips everything away.
    if (!bounds.isEmpty())
        region = QRegion(path.toFillPolygon().toPolygon(), m_dc.fillRule);
    selectClipRegion(region, mode);
    m_path = QPainterPath();
}

} // namespace quillmark::render::picture
