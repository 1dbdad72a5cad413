/*
 * Turns an encoded barcode symbol into something drawn. placeSymbol maps the library's module
 * coordinates into the item's box, applying quarter turns, colours and centring for square
 * modules, and gives a BarcodeVector in canvas units. rasteriseVector maps that vector through a
 * CanvasMapping to pixels, snapping bars to whole pixels and antialiasing hexagons, rings and
 * text. drawBarcode joins the two for a paint target: it takes the encoding from the target's
 * caches or encodes afresh, and on screen draws a crossed box for refused data. It can also keep a
 * rendered picture in the caches, keyed on what its pixels depend on. barcodeVector and
 * boxTooSmallHint reuse the same placement.
 */
#include "render/barcode/BarcodeDrawing.h"

#include "render/PaintTarget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace quillmark::render::barcode {

using document::itemRec_t;

namespace {

// A picture of the screen is kept up to this many pixels; a box larger than that on the screen
// (a high zoom) is drawn straight onto the canvas, where only what shows costs anything.
constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 22;
// Pixel positions are held within this: far beyond any bitmap, and no arithmetic on them
// overflows.
constexpr double kFarPixels = 1 << 28;

// Pen colour of the crossed box that stands on screen for refused data or an invalid turn.
constexpr std::int32_t kCrossedBoxGrey = 0x808080;

// Foreground and Background take the item's colours, and the named inks take fixed RGB values. The
// return after the switch covers a value outside the enumeration.
QRgb inkColour(BarcodeSymbol::Ink ink, QRgb foreground, QRgb background)
{
    using Ink = BarcodeSymbol::Ink;
    switch (ink) {
    case Ink::Foreground: return foreground;
    case Ink::Background: return background;
    case Ink::Cyan: return qRgb(0, 255, 255);
    case Ink::Blue: return qRgb(0, 0, 255);
    case Ink::Magenta: return qRgb(255, 0, 255);
    case Ink::Red: return qRgb(255, 0, 0);
    case Ink::Yellow: return qRgb(255, 255, 0);
    case Ink::Green: return qRgb(0, 255, 0);
    case Ink::Black: return qRgb(0, 0, 0);
    case Ink::White: return qRgb(255, 255, 255);
    }
    return foreground;
}

// Symbol modules to the box: turned by quarter turns counter-clockwise, then scaled and moved.
struct Placement
{
    double width = 0;        // the symbol's, unturned
    double height = 0;
    std::int32_t turns = 0;
    double sx = 0, sy = 0;   // along the box's axes
    QPointF origin;

    // Turns first, in the symbol's own units, then scales. With turns 1 and width 10, the point
    // (2, 3) becomes (3, 8) before scaling, so the symbol's top-left corner lands at the
    // bottom-left.
    QPointF map(QPointF p) const
    {
        double u = p.x(), v = p.y();
        switch (turns) {
        case 1: std::tie(u, v) = std::pair(p.y(), width - p.x()); break;
        case 2: std::tie(u, v) = std::pair(width - p.x(), height - p.y()); break;
        case 3: std::tie(u, v) = std::pair(height - p.y(), p.x()); break;
        default: break;
        }
        return {origin.x() + u * sx, origin.y() + v * sy};
    }
    // Both corners are mapped and the result is normalised, because a turn changes which corner
    // ends up top-left.
    QRectF map(const QRectF& r) const { return QRectF(map(r.topLeft()), map(r.bottomRight())).normalized(); }
};

// Any turn count is reduced to 0..3, negatives included: -1 becomes 3. With square modules the
// smaller scale serves both axes and the leftover space is split evenly. A 10×10 symbol in a 40×20
// box gets scale 2 and an origin moved 10 to the right.
Placement placementOf(const BarcodeSymbol& symbol, const QRectF& box, std::int32_t turns)
{
    Placement p;
    p.width = symbol.width;
    p.height = symbol.height;
    p.turns = ((turns % 4) + 4) % 4;
    const bool across = p.turns % 2 == 1;
    const double w = across ? symbol.height : symbol.width;
    const double h = across ? symbol.width : symbol.height;
    p.origin = box.topLeft();
    // The negated tests also catch NaN. An empty symbol leaves sx and sy at 0, which placeSymbol
    // takes as nothing to place.
    if (!(w > 0) || !(h > 0))
        return p;
    p.sx = box.width() / w;
    p.sy = box.height() / h;
    if (symbol.squareModules) {
        const double s = std::min(p.sx, p.sy);
        p.origin += QPointF((box.width() - w * s) / 2, (box.height() - h * s) / 2);
        p.sx = p.sy = s;
    }
    return p;
}

// Clamping before the int conversion keeps it in range. snapped rounds halves upward: 2.5 gives 3
// and -2.5 gives -2.
double onPixels(double v) { return std::clamp(v, -kFarPixels, kFarPixels); }
int snapped(double v) { return int(std::floor(onPixels(v) + 0.5)); }

// Canvas units to pixels through the mapping's offset and scale, with every coordinate clamped to
// the far limit.
struct PixelMap
{
    const CanvasMapping& m;
    QPointF operator()(QPointF p) const
    {
        return {onPixels(m.offsetX + p.x() * m.scaleX), onPixels(m.offsetY + p.y() * m.scaleY)};
    }
    // Edges on whole pixels: the same edge of two rectangles lands on the same pixel.
    QRect snap(const QRectF& r) const
    {
        const QPointF a = (*this)(r.topLeft()), b = (*this)(r.bottomRight());
        const int left = snapped(std::min(a.x(), b.x())), right = snapped(std::max(a.x(), b.x()));
        const int top = snapped(std::min(a.y(), b.y())), bottom = snapped(std::max(a.y(), b.y()));
        // Width and height come from the two snapped edges, not from a rounded size. A rectangle
        // may gain or lose a pixel, but neighbours that share an edge value meet without a gap or
        // overlap.
        return QRect(left, top, right - left, bottom - top);
    }
};

// The families are tried in order. The size is at least one pixel, and hinting is off so glyphs
// are not fitted to the grid of the rounded size.
QFont barcodeFont(double pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("OCR-B"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Helvetica")});
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawText(QPainter& painter, const BarcodeVector::Text& t, const PixelMap& map, double lengthScale)
{
    const double size = t.pixelSize * lengthScale;
    // The negated test skips sizes under one pixel and NaN. Very large sizes and empty strings are
    // skipped too.
    if (!(size >= 1) || size > 1e5 || t.text.isEmpty())
        return;
    // The font is taken at a whole pixel size and scaled to the exact one, so that the text
    // spans what the library meant it to at every scale.
    const QFont font = barcodeFont(size);
    // The font's size is whole, so fit restores the exact size: a size of 10.4 takes a 10-pixel
    // font and fit 1.04.
    const double fit = size / font.pixelSize();
    const QFontMetricsF metrics(font);
    // The advance is measured at the font's own size. Because it is applied inside the scaled
    // frame, the alignment offset scales along with the glyphs.
    const double advance = metrics.horizontalAdvance(t.text);
    double x = 0;
    switch (t.align) {
    case BarcodeSymbol::Text::Align::Centre: x = -advance / 2; break;
    case BarcodeSymbol::Text::Align::Right: x = -advance; break;
    case BarcodeSymbol::Text::Align::Left: break;
    }
    // The order is translate, rotate, scale. The scale then acts in the turned frame, so stretch
    // widens along the baseline whatever the rotation.
    painter.save();
    painter.translate(map(t.at));
    painter.rotate(t.rotation);
    painter.scale(fit * t.stretch, fit);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(t.color));
    painter.drawText(QPointF(x, 0), t.text);
    painter.restore();
}

} // namespace

QString resolvedData(const itemRec_t& barcode, const BarcodeDataResolver* resolver)
{
    // The resolver is used only when the pointer is set and the function it holds is not empty.
    return resolver && *resolver ? (*resolver)(barcode) : document::barcodeData(barcode);
}

QRectF barcodeBox(const itemRec_t& r)
{
    const document::itemBlock_t& b = r.item;
    // The corners may be stored in either order; min and max give a box with non-negative size.
    return QRectF(QPointF(std::min(b.x1, b.x2), std::min(b.y1, b.y2)), QPointF(std::max(b.x1, b.x2), std::max(b.y1, b.y2)));
}

BarcodeVector placeSymbol(const BarcodeSymbol& symbol, const QRectF& box, std::int32_t quarterTurns,
                          std::int32_t foreground, std::int32_t background)
{
    BarcodeVector out;
    out.box = box;
    const QRgb fore = rgbFromColorRef(foreground);
    // A negative background means no fill. Bars in Background ink still need a colour, so they get
    // white.
    const QRgb back = background >= 0 ? rgbFromColorRef(background) : qRgb(255, 255, 255);
    if (background >= 0)
        out.background = back;
    const Placement p = placementOf(symbol, box, quarterTurns);
    if (!(p.sx > 0) || !(p.sy > 0))
        return out;
    const bool across = p.turns % 2 == 1;
    // Linear codes measure modules along the symbol's x axis, which lies along the box's y axis
    // after an odd turn, hence sy there.
    out.moduleWidth = symbol.squareModules ? p.sx : across ? p.sy : p.sx;

    for (const BarcodeSymbol::Bar& bar : symbol.bars)
        out.bars.push_back({p.map(bar.rect), inkColour(bar.ink, fore, back)});
    for (const BarcodeSymbol::Hexagon& h : symbol.hexagons) {
        // Pointed at the top and bottom, or at the sides when the library turns it a quarter.
        const double r = h.diameter / 2, half = r / 2, side = r * std::sqrt(3.0) / 2;
        const bool flat = h.rotation == 90 || h.rotation == 270;
        QPolygonF polygon;
        const QPointF corners[6] = {{0, r}, {side, half}, {side, -half}, {0, -r}, {-side, -half}, {-side, half}};
        for (const QPointF& c : corners)
            polygon << p.map(h.centre + (flat ? QPointF(c.y(), c.x()) : c));
        out.hexagons.push_back({polygon, fore});
    }
    for (const BarcodeSymbol::Ring& ring : symbol.rings)
        out.rings.push_back({p.map(ring.centre), ring.diameter / 2 * p.sx, ring.lineWidth * p.sx,
                             inkColour(ring.ink, fore, back)});
    for (const BarcodeSymbol::Text& t : symbol.texts) {
        BarcodeVector::Text text;
        text.at = p.map(t.at);
        // The text's height follows the box axis that the symbol's y lies on. The stretch is the
        // baseline scale over that one. The rotation loses 90 degrees per turn, because turns are
        // counter-clockwise and rotation is clockwise.
        text.pixelSize = t.size * (across ? p.sx : p.sy);
        text.stretch = across ? p.sy / p.sx : p.sx / p.sy;
        text.rotation = t.rotation - 90.0 * p.turns;
        text.align = t.align;
        text.text = t.text;
        text.color = fore;
        out.texts.push_back(std::move(text));
    }
    return out;
}

std::optional<BarcodeVector> barcodeVector(const itemRec_t& barcode, const BarcodeDataResolver* resolver)
{
    // A turn count above 3 gives none, like refused data.
    if (barcode.item.kind != document::kind::kBarcode || document::barcodeTurns(barcode) > 3)
        return std::nullopt;
    const document::BarcodeOptions options = document::barcodeOptions(barcode);
    const BarcodeEncoding encoding = encodeBarcode(options, resolvedData(barcode, resolver));
    if (encoding.refused())
        return std::nullopt;
    return placeSymbol(*encoding.symbol, barcodeBox(barcode), document::barcodeTurns(barcode), options.foreground,
                       options.background);
}

QString boxTooSmallHint(const itemRec_t& barcode, const BarcodeEncoding& encoding, const document::ScreenMetrics& metrics)
{
    if (encoding.refused())
        return {};
    const QRectF box = barcodeBox(barcode);
    // Only the module width is needed, so the colours passed are placeholders.
    const BarcodeVector placed = placeSymbol(*encoding.symbol, box, document::barcodeTurns(barcode), 0, 0);
    const double moduleMm = placed.moduleWidth / metrics.pixelsPerMmX();
    // The negated comparison also returns empty for a NaN module size. Example: a 0.2 mm module in
    // a 20 × 10 mm box gives grow 1.25 and suggests 25.0 × 12.5 mm.
    if (!(moduleMm < kSmallestModuleMm))
        return {};
    // The box grows with its proportions until its modules are big enough.
    const double grow = moduleMm > 0 ? kSmallestModuleMm / moduleMm : 0;
    const auto mm = [](double v) { return QString::number(v, 'f', 1); };
    QString hint = QStringLiteral("The box is too small for a scanner: its modules are %1 mm, they need %2 mm.")
                       .arg(QString::number(moduleMm, 'f', 2), QString::number(kSmallestModuleMm, 'f', 2));
    // A module of zero gives grow 0, and then no box size is suggested.
    if (grow > 0)
        hint += QStringLiteral(" Make the box at least %1 × %2 mm.")
                    .arg(mm(box.width() / metrics.pixelsPerMmX() * grow), mm(box.height() / metrics.pixelsPerMmY() * grow));
    return hint;
}

void rasteriseVector(QPainter& painter, const BarcodeVector& v, const CanvasMapping& mapping, const QRect& visible)
{
    const PixelMap map{mapping};
    // Two pixels of margin keep snapped edges and antialiased rims just outside the visible rect.
    // Each bar is cut to this area before filling, so high zooms fill only the pixels that show.
    const QRect reach = visible.adjusted(-2, -2, 2, 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The background goes first, so bars and every other shape lie over it.
    if (v.background) {
        const QRect r = map.snap(v.box) & reach;
        if (!r.isEmpty())
            painter.fillRect(r, QColor::fromRgb(*v.background));
    }
    for (const BarcodeVector::Bar& bar : v.bars) {
        const QRect r = map.snap(bar.rect) & reach;
        if (!r.isEmpty())
            painter.fillRect(r, QColor::fromRgb(bar.color));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Hexagons whose bounds miss the area are skipped, and the rest are cut to it.
    const QPolygonF area{QRectF(reach)};
    for (const BarcodeVector::Polygon& h : v.hexagons) {
        QPolygonF mapped;
        for (const QPointF& q : h.points)
            mapped << map(q);
        if (!mapped.boundingRect().intersects(QRectF(reach)))
            continue;
        painter.setBrush(QColor::fromRgb(h.color));
        painter.drawPolygon(mapped.intersected(area));
    }
    for (const BarcodeVector::Ring& ring : v.rings) {
        const QPointF c = map(ring.centre);
        // Rings scale by scaleX alone, matching their placement by sx.
        const double r = ring.radius * mapping.scaleX, w = ring.lineWidth * mapping.scaleX;
        const double outer = r + w / 2;
        // Rings that are empty, NaN, too large for pixel arithmetic, or off the area are skipped.
        if (!(outer > 0) || outer > kFarPixels || !QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer).intersects(QRectF(reach)))
            continue;
        QPainterPath path;
        // Odd-even filling with an inner ellipse leaves a ring. With no line width, or an inner
        // radius of zero or less, the outer ellipse alone is a filled disc.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(c, outer, outer);
        if (w > 0 && r - w / 2 > 0)
            path.addEllipse(c, r - w / 2, r - w / 2);
        painter.setBrush(QColor::fromRgb(ring.color));
        painter.drawPath(path);
    }
    for (const BarcodeVector::Text& t : v.texts)
        drawText(painter, t, map, mapping.lengthScale());
    painter.restore();
}

void drawBarcode(PaintTarget& target, const itemRec_t& item)
{
    const document::BarcodeOptions options = document::barcodeOptions(item);
    const QString data = resolvedData(item, target.barcodeData);
    // encoding points either into the caches, keyed by record id, options and data, or at the
    // local fresh encoding.
    BarcodeEncoding fresh;
    const BarcodeEncoding* encoding = &fresh;
    if (target.barcodeCaches)
        encoding = &target.barcodeCaches->encoding(item.item.recordId, options, data);
    else
        fresh = encodeBarcode(options, data);

    const CanvasMapping& mapping = target.context.mapping;
    const QRect visible = target.context.visible.value_or(target.image.rect());
    const std::int32_t turns = document::barcodeTurns(item);
    if (encoding->refused() || turns > 3) {
        // Print and export leave the place empty: a cross there would look like a code.
        if (target.output)
            return;
        const QRectF box = barcodeBox(item);
        const PixelMap map{mapping};
        const QRect r = map.snap(box);
        // The corners run clockwise from the top-left. The outline is the closed polygon, and the
        // two diagonals are a–c and b–d.
        const QPoint a = r.topLeft(), b(r.left() + r.width(), r.top()), c(r.left() + r.width(), r.top() + r.height()),
                     d(r.left(), r.top() + r.height());
        const Pen pen{1, kCrossedBoxGrey};
        target.rasteriser.draw(Primitive{Primitive::Form::Polygon, {a, b, c, d}, pen, std::nullopt});
        target.rasteriser.draw(Primitive{Primitive::Form::Polyline, {a, c}, pen, std::nullopt});
        target.rasteriser.draw(Primitive{Primitive::Form::Polyline, {b, d}, pen, std::nullopt});
        return;
    }
    const BarcodeVector placed = placeSymbol(*encoding->symbol, barcodeBox(item), turns, options.foreground, options.background);

    // The screen keeps the box's pixels while nothing they depend on changes.
    const QRect pixels = PixelMap{mapping}.snap(placed.box);
    // A picture is kept only on screen with caches, for a non-empty box of at most 2^22 pixels
    // (for example 2048 × 2048) that meets the visible rect.
    const bool keep = target.barcodeCaches && !target.output && !pixels.isEmpty()
                      && std::int64_t(pixels.width()) * pixels.height() <= kMaxPicturePixels && pixels.intersects(visible);
    if (!keep) {
        rasteriseVector(target.painter, placed, mapping, visible);
        return;
    }
    const QPointF exact = PixelMap{mapping}(placed.box.topLeft());
    // The key holds the offset of the exact top-left from the snapped one. A scroll by part of a
    // pixel changes where edges round, so it draws afresh rather than reusing the picture.
    const BarcodePictureKey key{pixels.size(), mapping.scaleX, mapping.scaleY,
                                exact - QPointF(pixels.topLeft()), turns, options.foreground, options.background};
    const QImage* picture = target.barcodeCaches->picture(item.item.recordId, key);
    if (!picture) {
        QImage drawn(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        // A null image means allocation failed, so the symbol is drawn straight onto the canvas
        // instead.
        if (drawn.isNull()) {
            rasteriseVector(target.painter, placed, mapping, visible);
            return;
        }
        // Transparent fill keeps the canvas showing where the symbol has no background.
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            // The local mapping shifts the box's snapped top-left to pixel (0, 0) of the picture.
            CanvasMapping local = mapping;
            local.offsetX -= pixels.left();
            local.offsetY -= pixels.top();
            rasteriseVector(painter, placed, local, drawn.rect());
        }
        target.barcodeCaches->storePicture(item.item.recordId, key, std::move(drawn));
        // The stored picture is fetched again from the caches. If they do not return it, nothing
        // is drawn this time.
        picture = target.barcodeCaches->picture(item.item.recordId, key);
        if (!picture)
            return;
    }
    target.painter.drawImage(pixels.topLeft(), *picture);
}

} // namespace quillmark::render::barcode
