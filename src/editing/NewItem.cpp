/*
 * Builds the record for a finished line, shape, barcode or text. Each path opens a change with
 * beginNewItems, which appendOnTop turns into the record's undo step while it places the record
 * above all others. Then the group's tool settings and shadow are copied in, the geometry is set,
 * and deriveFromCanvasUnits runs last with the screen DPI. createItem returns an empty CreatedItem
 * before any change is begun for a kind it cannot make, or for a barcode of fewer than two points.
 */
#include "editing/NewItem.h"

#include "document/LinePatternRecord.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "render/Outline.h"
#include "render/Units.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
using document::roundToInt;
namespace kind = document::kind;

namespace {

constexpr double kPi = std::numbers::pi;

// A custom pattern is whatever lies beyond the built-in ones and the "Customize..." entry.
constexpr std::int32_t kLastListedPattern = 5;

// 300 gives 255, and −4 gives 0.
std::uint8_t byteLevel(std::int32_t level) { return static_cast<std::uint8_t>(std::clamp(level, 0, 255)); }

void setShadow(itemRec_t& r, const std::uint8_t (&shadow)[3], std::int32_t plastic)
{
    r.item.shadowElevation = shadow[0];
    r.item.shadowFade = shadow[1];
    r.item.shadowLightness = shadow[2];
    r.item.plastic = byteLevel(plastic);
}

// The new record on top of the stacking order, as the only record of the step `change` began.
CreatedItem appendOnTop(document::itemList_t& design, std::int32_t kindCode, document::ChangeResult&& change)
{
    itemRec_t* r = design.append(kindCode);
    // saturatingAdd keeps the order from wrapping when the top position is already the largest
    // value its type holds.
    r->setStackOrder(document::saturatingAdd(design.topStackPosition(), 1));
    // The record joins the step that `change` began, and purged is moved out to the caller.
    document::recordNewItem(*r, change.step);
    return {r, std::move(change.purged)};
}

void setLineFields(itemRec_t& r, const ToolSettings& s, std::int32_t pattern, const document::ScreenMetrics& metrics)
{
    document::itemBlock_t& b = r.item;
    b.lineColor = s.lineColor;
    b.lineWeight = s.lineWidth;
    b.outlineWeight = s.lineOutline;
    b.linePattern = pattern;
    b.fill = s.lineFill;
    b.directionLock = s.lineDirection;
    b.lineWidthPx = render::penWidth(1.0, s.lineWidth, metrics);
    setShadow(r, s.shpoly, s.liplas);
}

void setShapeFields(itemRec_t& r, const ToolSettings& s, const document::ScreenMetrics& metrics)
{
    document::itemBlock_t& b = r.item;
    b.lineColor = s.polycolor;
    b.fill = s.polyfill;
    b.lineWeight = s.polywidth;
    b.outlineWeight = s.polywidth;
    b.lineWidthPx = render::penWidth(1.0, s.polywidth, metrics);
    // Shapes always get pattern 0 and directionLock −1, whatever the line tool holds. Their
    // outline weight follows polywidth as well.
    b.linePattern = 0;
    b.directionLock = -1.0;
    setShadow(r, s.shpoly, s.poplas);
}

void setTextFields(itemRec_t& r, const ToolSettings& s)
{
    document::itemBlock_t& b = r.item;
    b.fontSize = s.tsize;
    b.textColor = s.tcolor;
    b.textDirection = s.tdir;
    b.fontWeight = s.tbold;
    // Italic, underline, strike-out and the justification, low byte first.
    for (int i = 0; i < 4; ++i)
        b.textOptions[i] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(s.toptions) >> (8 * i)) & 0xff);
    // The font name is cut to 32 characters before the Latin-1 conversion.
    document::setFontName(r, s.tfont.left(32).toLatin1().toStdString());
    b.charset = s.tcharset;
    setShadow(r, s.shtext, s.txplas);
}

// In C++, % keeps the sign of the dividend, so 3600 is added before the second %: −50 gives 3550,
// and 7250 gives 50.
std::int32_t tenthsInCircle(std::int64_t tenths) { return static_cast<std::int32_t>(((tenths % 3600) + 3600) % 3600); }

double degreesOf(QPoint from, QPoint to) { return render::pointDirection(from, to) * 180 / kPi; }

// How far two directions in degrees lie apart, the short way round.
double angleBetween(double a, double b)
{
    // 350 and 10 give d = 340, then min(340, 20) = 20.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// A baseline that points away from the preset direction is turned round, so that the text runs
// the preset way whichever side of the start the end was put.
void runInDirection(QPoint& p1, QPoint& p2, double presetDegrees)
{
    // With a preset of 0°, a baseline drawn leftward points at 180°, so its ends swap; one within
    // 5° keeps its order.
    if (angleBetween(degreesOf(p1, p2), presetDegrees) > 5)
        std::swap(p1, p2);
}

bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == document::kTextSeparator; }

} // namespace

CreatedItem createItem(document::itemList_t& design, const ShapeDefinition& shape, const ToolSettings& settings,
                       const document::ScreenMetrics& metrics, std::int32_t widen)
{
    const bool line = shape.kind == kind::kLine;
    if (shape.kind == kind::kBarcode) {
        // No change is begun here, so the redo steps stay.
        if (shape.points.size() < 2)
            return {};
        CreatedItem created = appendOnTop(design, kind::kBarcode, document::beginNewItems(design));
        itemRec_t& r = *created.record;
        const QPoint a = shape.points[0], b = shape.points[1];
        // Corners (50, 10) and (20, 40) give x1 20, y1 10, x2 50, y2 40.
        r.item.x1 = std::min(a.x(), b.x());
        r.item.y1 = std::min(a.y(), b.y());
        r.item.x2 = std::max(a.x(), b.x());
        r.item.y2 = std::max(a.y(), b.y());
        document::deriveFields(r);
        document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
        return created;
    }
    if (!line && !kind::isPointDefined(shape.kind))
        return {};

    // beginNewItems runs before addLinePatternRecord, so the redo steps are purged before either
    // record enters the list.
    document::ChangeResult change = document::beginNewItems(design);
    std::int32_t pattern = settings.linePattern;
    // The pattern's own record goes first, so that the item is the list's last record.
    if (line && pattern > kLastListedPattern)
        pattern = document::addLinePatternRecord(design, settings.customPattern);
    CreatedItem created = appendOnTop(design, shape.kind, std::move(change));
    itemRec_t& r = *created.record;
    if (line) {
        // With no points the line lies at (0, 0); with one point it has zero length at that point.
        const QPoint start = shape.points.empty() ? QPoint() : shape.points.front();
        const QPoint end = shape.points.size() < 2 ? start : shape.points[1];
        r.item.x1 = start.x();
        r.item.y1 = start.y();
        r.item.x2 = end.x();
        r.item.y2 = end.y();
        document::deriveFields(r);
        setLineFields(r, settings, pattern, metrics);
    } else {
        buildShape(r, shape, settings.curveTension, widen);
        setShapeFields(r, settings, metrics);
    }
    document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
    return created;
}

CreatedItem createText(document::itemList_t& design, const TextStart& start, const ToolSettings& settings,
                       const document::ScreenMetrics& metrics, char16_t firstCharacter)
{
    CreatedItem created = appendOnTop(design, kind::kText, document::beginNewItems(design));
    itemRec_t& r = *created.record;
    setTextFields(r, settings);

    QPoint p1 = start.p1, p2 = start.p2;
    // A preset angle counts only when it is one; "follow the pointer" is negative.
    const bool preset = settings.tangle >= 0 && (start.byBox || settings.tdir >= 0);
    std::int32_t tenths = 0;
    if (preset) {
        tenths = tenthsInCircle(settings.tangle);
        const double degrees = tenths / 10.0;
        if (start.byBox) {
            p2 = constrainToDirection(p1, p2, degrees);
        } else {
            // A line break or a zero character gives an empty string. p2 then lies at that
            // string's width from p1 along the preset angle.
            const std::u16string_view first(&firstCharacter, isLineBreak(firstCharacter) || firstCharacter == 0 ? 0 : 1);
            p2 = render::pointAt(p1, render::text::textWidth(first, r, 1.0, metrics), degrees * kPi / 180);
        }
        runInDirection(p1, p2, degrees);
    } else {
        // A baseline at 45.04° gives roundToInt(450.4) = 450 tenths, and a negative direction is
        // wrapped into 0 to 3599.
        tenths = tenthsInCircle(roundToInt(10 * degreesOf(p1, p2)));
    }
    r.item.textAngle = tenths;
    r.item.x1 = p1.x();
    r.item.y1 = p1.y();
    r.item.x2 = p2.x();
    r.item.y2 = p2.y();
    document::deriveFields(r);
    render::text::computeTextBox(r, metrics);
    document::deriveFromCanvasUnits(&r, metrics.dpiX, metrics.dpiY);
    return created;
}

} // namespace quillmark::editing
