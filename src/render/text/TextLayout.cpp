/*
 * Works out where a text item's lines, glyph origins and bounding box fall, without painting
 * anything. placeLines splits the text into lines and walks up from the stored baseline one line
 * step per line, last line first. lineGeometry then turns each line's baseline start into a font,
 * a measured width, a justified start and a cell top, and stretches laid-out copies to their
 * design width. textBox and computeTextBox take the item's bounds from the font cell turned with
 * the text, or from the fitted copy's bounds when fittedCopy returns one. Fonts come from itemFont
 * at the zoomed point size, so what is measured follows the zoom.
 */
#include "render/text/TextLayout.h"

#include "render/Outline.h"
#include "render/text/TextFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render::text {

using document::itemRec_t;
using document::roundToInt;
using document::saturatingAdd;

namespace {

constexpr double kPi = std::numbers::pi;

// Adds each coordinate with saturatingAdd, so stepping far-off canvas points clamps instead of
// wrapping.
QPoint added(QPoint p, QPoint d)
{
    return {saturatingAdd(p.x(), d.x()), saturatingAdd(p.y(), d.y())};
}

// Within 0.0001 of 0, 90, 180 or 270 degrees.
int axisQuarter(double angle)
{
    // q runs up to 4 so an angle just under 2π still matches: 2π − 0.00005 lies within the
    // tolerance of q = 4, and q % 4 gives quarter 0. Any other angle gives -1.
    for (int q = 0; q <= 4; ++q)
        if (std::fabs(angle - q * kPi / 2) <= 0.0001)
            return q % 4;
    return -1;
}

std::int32_t measuredToCanvas(std::int32_t measured, double zoom)
{
    // A zero, negative, NaN or infinite zoom gives a width of 0 instead of a division by it.
    if (!(zoom > 0) || !std::isfinite(zoom))
        return 0;
    // For example, 150 measured pixels at zoom 1.5 give 100 canvas units.
    return roundToInt(measured / zoom);
}

} // namespace

std::vector<std::u16string> textLines(const itemRec_t& text)
{
    std::vector<std::u16string> lines;
    if (text.wideText.empty())
        return lines;
    std::u16string_view all(text.wideText);
    // find returns npos when there is no zero, so std::min then falls back to the unit limit or
    // the full length.
    all = all.substr(0, std::min({all.find(u'\0'), document::kMaxTextUnits, all.size()}));
    if (all.empty())
        return lines;
    std::size_t start = 0;
    // Each separator ends a line, so a trailing separator adds an empty last line and two adjacent
    // separators add an empty line between them.
    for (;;) {
        const std::size_t sep = all.find(document::kTextSeparator, start);
        if (sep == std::u16string_view::npos) {
            lines.emplace_back(all.substr(start));
            return lines;
        }
        lines.emplace_back(all.substr(start, sep - start));
        start = sep + 1;
    }
}

double textAngleRadians(const itemRec_t& text)
{
    // The double modulo brings negative tenths into 0..3599: -900 % 3600 is -900, plus 3600 gives
    // 2700, which is 270°.
    const std::int32_t tenths = ((text.item.textAngle % 3600) + 3600) % 3600;
    return tenths / 10.0 * kPi / 180.0;
}

Justification justificationOf(const itemRec_t& text)
{
    // Option 3 holds the justification code; 1 and any unknown value fall back to Left.
    switch (text.item.textOptions[3]) {
    case 2: return Justification::Centre;
    case 3: return Justification::Right;
    default: return Justification::Left;
    }
}

std::int32_t lineSpacing(const itemRec_t& text, const document::ScreenMetrics& metrics)
{
    // Uses the item's own fontSize without zoom, which is why the result is in canvas pixels at
    // zoom 1.
    return fontMetrics(itemFont(text, text.item.fontSize, metrics, FontUse::Measuring)).lineSpacing();
}

std::int32_t textWidth(std::u16string_view line, const itemRec_t& text, double zoom, const document::ScreenMetrics& metrics)
{
    const QFont font = itemFont(text, zoomedPointSize(text, zoom), metrics, FontUse::Measuring);
    return measuredToCanvas(measureText(font, line), zoom);
}

QPoint lineStep(double angle, std::int32_t spacing, double zoom)
{
    // Turning the baseline by +90° points towards the line above, and y is negated because canvas
    // y grows downwards. Angle 0, spacing 20 and zoom 2 give (0, -40).
    const double s = static_cast<double>(spacing) * zoom;
    return {roundToInt(std::cos(angle + kPi / 2) * s), -roundToInt(std::sin(angle + kPi / 2) * s)};
}

QPoint justificationShift(Justification justification, std::int32_t boxLength, std::int32_t width, double angle)
{
    // A line at least as wide as the box keeps its start, as left-justified text does.
    if (justification == Justification::Left || width >= boxLength)
        return {};
    const double gap = static_cast<double>(boxLength) - width;
    const double d = justification == Justification::Centre ? gap / 2 : gap;
    // Exact quarters skip cos and sin, whose rounding noise could move the line a pixel across the
    // baseline. Centre, L = 200, w = 120: gap 80, d = 40; angle 0 gives (40, 0) and 90° gives (0,
    // -40).
    switch (axisQuarter(angle)) {
    case 0: return {roundToInt(d), 0};
    case 1: return {0, -roundToInt(d)};
    case 2: return {-roundToInt(d), 0};
    case 3: return {0, roundToInt(d)};
    default: return {roundToInt(d * std::cos(angle)), -roundToInt(d * std::sin(angle))};
    }
}

QPoint cellTopOffset(double angle, std::int32_t ascent)
{
    // The same perpendicular as lineStep. In lineGeometry the ascent comes from the zoomed font,
    // so it needs no zoom factor here.
    return {roundToInt(std::cos(angle + kPi / 2) * ascent), -roundToInt(std::sin(angle + kPi / 2) * ascent)};
}

std::vector<PlacedLine> placeLines(const itemRec_t& text, const TextContext& context)
{
    std::vector<std::u16string> lines = textLines(text);
    std::vector<PlacedLine> placed;
    if (lines.empty())
        return placed;
    const QPoint step = lineStep(textAngleRadians(text), lineSpacing(text, context.metrics), context.zoom());
    // Both ends of the stored baseline are mapped and then moved by the same step, so every line
    // keeps the baseline's direction and length.
    QPoint p = context.mapping.toCanvas(text.item.x1, text.item.y1);
    QPoint q = context.mapping.toCanvas(text.item.x2, text.item.y2);
    placed.reserve(lines.size());
    for (std::size_t n = lines.size(); n >= 1; --n) {
        placed.push_back(PlacedLine{static_cast<std::int32_t>(n), std::move(lines[n - 1]), p, q});
        p = added(p, step);
        q = added(q, step);
    }
    return placed;
}

LineGeometry lineGeometry(const itemRec_t& text, std::u16string_view line, QPoint baselineStart,
                          const TextContext& context)
{
    const double z = context.zoom();
    LineGeometry g;
    g.font = itemFont(text, zoomedPointSize(text, z), context.metrics, FontUse::Drawing);
    g.fontMetrics = fontMetrics(g.font);
    g.angle = textAngleRadians(text);
    const document::itemBlock_t& b = text.item;
    // In output, L is measured between mapped endpoints, so the output mapping's own scaling
    // counts. On screen it is the canvas distance times z.
    if (context.output) {
        g.boxLength = roundToInt(pointDistance(context.mapping.toCanvas(b.x1, b.y1), context.mapping.toCanvas(b.x2, b.y2)));
    } else {
        g.boxLength = roundToInt(z * pointDistance(QPoint(b.x1, b.y1), QPoint(b.x2, b.y2)));
    }
    // Underline and strike-out do not change advances, so the drawing font measures as the
    // measuring font would.
    g.measured = measureText(g.font, line);
    // Goes through the zoom-1 canvas width first, so that w repeats textWidth's rounding: measured
    // 101 at z = 3 gives 34 canvas units and w = 102.
    g.width = roundToInt(z * measuredToCanvas(g.measured, z));
    // The measured > 0 guard keeps an empty line from dividing by zero. Otherwise stretch scales
    // the drawn advances so the line matches its width in design units, and measured takes that
    // width too.
    if (document::isLaidOutCopy(text) && g.measured > 0) {
        const double laidOut = z * designWidth(text, text.item.fontSize, line, context.metrics);
        g.stretch = laidOut / g.measured;
        g.width = roundToInt(laidOut);
        g.measured = g.width;
    }
    g.start = added(baselineStart, justificationShift(justificationOf(text), g.boxLength, g.width, g.angle));
    // Taken from the justified start, so justification has to be applied first.
    g.cellTop = added(g.start, cellTopOffset(g.angle, g.fontMetrics.ascent));
    return g;
}

TextBox textBox(const itemRec_t& text, const document::ScreenMetrics& metrics)
{
    const document::itemBlock_t& b = text.item;
    // Differences are taken in 64 bits, so endpoints at opposite ends of the int32 range do not
    // overflow, and are capped at INT32_MAX. The length is the diagonal of width and height.
    const auto measures = [&b](TextBox& box) {
        const std::int64_t w = std::abs(static_cast<std::int64_t>(b.x2) - b.x1);
        const std::int64_t h = std::abs(static_cast<std::int64_t>(b.y2) - b.y1);
        box.width = static_cast<std::int32_t>(std::min<std::int64_t>(w, INT32_MAX));
        box.height = static_cast<std::int32_t>(std::min<std::int64_t>(h, INT32_MAX));
        const double wd = box.width, hd = box.height;
        box.length = roundToInt(std::sqrt(wd * wd + hd * hd));
    };
    if (const std::unique_ptr<itemRec_t> fitted = fittedCopy(text, metrics)) {
        // The baseline's measures stay the text's own; the bounds go around what is drawn, as
        // the fitted copy has them already.
        TextBox box;
        measures(box);
        const document::itemBlock_t& f = fitted->item;
        box.bounds = {f.minX, f.minY, f.maxX, f.maxY};
        return box;
    }
    const FontMetrics m = fontMetrics(itemFont(text, b.fontSize, metrics, FontUse::Measuring));
    const double angle = textAngleRadians(text);
    // At least one line, so an empty text still gets a box one cell high.
    const std::size_t lines = std::max<std::size_t>(textLines(text).size(), 1);
    const double height = static_cast<double>(lines) * m.lineSpacing();

    // Both baseline ends are moved down by the descent, perpendicular to the text; corners 3 and 4
    // go up from there by the height of all the lines.
    const QPoint a = pointAt(QPoint(b.x1, b.y1), m.descent, angle - kPi / 2);
    const QPoint c = pointAt(QPoint(b.x2, b.y2), m.descent, angle - kPi / 2);
    const QPoint corners[4] = {a, c, pointAt(c, height, angle + kPi / 2), pointAt(a, height, angle + kPi / 2)};

    // The extreme values as start points make the first corner set all four bounds.
    std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const QPoint& p : corners) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // The box always grows by at least 3 pixels, and by the overhang when that is larger.
    const std::int32_t grow = std::max(3, m.overhang);
    TextBox box;
    box.bounds = {saturatingAdd(minX, -grow), saturatingAdd(minY, -grow), saturatingAdd(maxX, grow), saturatingAdd(maxY, grow)};
    measures(box);
    return box;
}

void computeTextBox(itemRec_t& text, const document::ScreenMetrics& metrics)
{
    // Both the fitted and the computed branch return a full box, so every bound and measure is
    // overwritten.
    const TextBox box = textBox(text, metrics);
    document::itemBlock_t& b = text.item;
    b.minX = box.bounds.left;
    b.minY = box.bounds.top;
    b.maxX = box.bounds.right;
    b.maxY = box.bounds.bottom;
    b.width = box.width;
    b.height = box.height;
    b.length = box.length;
}

} // namespace quillmark::render::text
