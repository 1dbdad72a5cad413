// The attributes of the selected items as the fine-tune panels change them: colours, weights,
// fill, effects, the kind within a shape family, the text options, the clip adjustments.
#include "editing/DesignEditor.h"

#include "document/Geometry.h"
#include "document/History.h"
#include "document/LinePatternRecord.h"
#include "editing/ShapeGeometry.h"
#include "editing/TextTyping.h"
#include "render/Outline.h"
#include "render/Units.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <numbers>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

bool any(const itemRec_t&) { return true; }
bool isText(const itemRec_t& r) { return r.item.kind == kind::kText; }
bool isClip(const itemRec_t& r) { return r.item.kind == kind::kPictureClip; }
bool isLine(const itemRec_t& r) { return r.item.kind == kind::kLine; }

// Turns a line or text about its first point to `degrees`, keeping its length.
void turnAboutStart(itemRec_t& r, double degrees, const document::ScreenMetrics& m)
{
    document::itemBlock_t& b = r.item;
    const QPoint start(b.x1, b.y1);
    const QPoint end = render::pointAt(start, render::pointDistance(start, QPoint(b.x2, b.y2)), degrees * std::numbers::pi / 180.0);
    b.x2 = end.x();
    b.y2 = end.y();
    document::deriveFields(r);
    document::deriveFromCanvasUnits(&r, m.dpiX, m.dpiY);
}

// The kinds a shape may change between without its points meaning something else.
std::int32_t shapeFamily(std::int32_t k)
{
    switch (k) {
    case kind::kSquare:
    case kind::kRectangle: return kind::kSquare;
    case kind::kCircle:
    case kind::kEllipse: return kind::kCircle;
    case kind::kArc:
    case kind::kPie: return kind::kArc;
    default: return 0;
    }
}

} // namespace

EditOutcome DesignEditor::changeSelectedItems(const std::function<bool(const itemRec_t&)>& accepts,
                                              const std::function<void(itemRec_t&)>& change)
{
    bool anyAccepted = false;
    for (const itemRec_t& r : m_design)
        if (document::isSelected(&r) && kind::isItem(r.item.kind) && accepts(r))
            anyAccepted = true;
    // A step that changes nothing would only give Undo something to do that the user never did.
    if (!anyAccepted)
        return {};
    abandonPointer();
    eraseHandles();
    const document::ChangeResult edit = document::beginChange(m_design);
    for (const document::Replacement& r : edit.replaced)
        if (r.copy && kind::isItem(r.copy->item.kind) && accepts(*r.copy))
            change(*r.copy);
    return selectionRestyled(edit);
}

EditOutcome DesignEditor::setBarcode(const document::BarcodeOptions& options, const QString& data)
{
    if (data.toUtf8().size() > document::kMaxBarcodeDataBytes)
        return {};
    // Enter on the data as it stands changes nothing: no step, and the design stays unmodified.
    const auto changes = [&](const itemRec_t& r) {
        return r.item.kind == kind::kBarcode
            && (document::barcodeOptions(r) != options || document::barcodeData(r) != data || document::barcodeDataLost(r));
    };
    return changeSelectedItems(changes, [&](itemRec_t& r) {
        document::setBarcodeOptions(r, options);
        document::setBarcodeData(r, data);
    });
}

void DesignEditor::setNextBarcode(const document::BarcodeOptions& options, const QString& data)
{
    m_nextBarcodeOptions = options;
    m_nextBarcodeData = data;
}

EditOutcome DesignEditor::setLineColor(std::int32_t color, bool textsToo)
{
    return changeSelectedItems(any, [=](itemRec_t& r) {
        r.item.lineColor = color;
        if (textsToo && isText(r))
            r.item.textColor = color;
    });
}

EditOutcome DesignEditor::setFrameColor(std::int32_t color)
{
    return changeSelectedItems(isClip, [=](itemRec_t& r) { r.item.lineColor = color; });
}

EditOutcome DesignEditor::setClipPictureField(const std::optional<document::ClipPictureField>& field)
{
    return changeSelectedItems(isClip, [&](itemRec_t& r) { document::setClipPictureField(r, field); });
}

EditOutcome DesignEditor::setTextColor(std::int32_t color)
{
    return changeSelectedItems(isText, [=](itemRec_t& r) { r.item.textColor = color; });
}

EditOutcome DesignEditor::setLineWeight(double weightMm)
{
    const std::int32_t px = render::penWidth(1.0, weightMm, m_metrics);
    return changeSelectedItems(any, [=](itemRec_t& r) {
        r.item.lineWeight = weightMm;
        r.item.lineWidthPx = px;
    });
}

EditOutcome DesignEditor::setFrameWidth(double widthMm)
{
    return changeSelectedItems(isClip, [=](itemRec_t& r) {
        r.item.lineWeight = widthMm;
        r.item.frameOn = widthMm != 0 ? 1 : 0;
    });
}

EditOutcome DesignEditor::setOutlineWeight(double weightMm)
{
    return changeSelectedItems(any, [=](itemRec_t& r) { r.item.outlineWeight = weightMm; });
}

EditOutcome DesignEditor::setLinePattern(std::int32_t pattern)
{
    return changeSelectedItems(any, [=](itemRec_t& r) { r.item.linePattern = pattern; });
}

EditOutcome DesignEditor::setCustomLinePattern(std::span<const double> segmentsMm)
{
    if (!std::any_of(m_design.begin(), m_design.end(), [](const itemRec_t& r) {
            return document::isSelected(&r) && kind::isItem(r.item.kind);
        }))
        return {};
    // The copy lies outside the history, as the one a new line makes: undo leaves it unused.
    const std::int32_t pattern = document::addLinePatternRecord(m_design, segmentsMm);
    return setLinePattern(pattern);
}

EditOutcome DesignEditor::setLineDirection(double degrees)
{
    const double lock = degrees < 0 ? -1.0 : std::fmod(degrees, 360.0);
    return changeSelectedItems(isLine, [=, this](itemRec_t& r) {
        r.item.directionLock = lock;
        if (lock >= 0)
            turnAboutStart(r, lock, m_metrics);
    });
}

EditOutcome DesignEditor::setFill(std::int32_t fill)
{
    return changeSelectedItems(any, [=](itemRec_t& r) { r.item.fill = fill; });
}

EditOutcome DesignEditor::setLevel3D(std::int32_t level)
{
    const auto plastic = std::uint8_t(std::clamp(level, 0, 255));
    return changeSelectedItems(any, [=](itemRec_t& r) { r.item.plastic = plastic; });
}

EditOutcome DesignEditor::setShadow(std::uint8_t elevation, std::uint8_t fade, std::uint8_t lightness,
                                    ShadowTargets targets)
{
    const auto accepts = [targets](const itemRec_t& r) {
        return targets == ShadowTargets::All || (targets == ShadowTargets::Texts ? isText(r) : isClip(r));
    };
    return changeSelectedItems(accepts, [=](itemRec_t& r) {
        r.item.shadowElevation = elevation;
        r.item.shadowFade = fade;
        r.item.shadowLightness = lightness;
    });
}

EditOutcome DesignEditor::setShapeKind(std::int32_t newKind)
{
    const std::int32_t family = shapeFamily(newKind);
    if (family == 0)
        return {};
    return changeSelectedItems([=](const itemRec_t& r) { return shapeFamily(r.item.kind) == family && r.item.kind != newKind; },
                               [=](itemRec_t& r) { r.item.kind = newKind; });
}

EditOutcome DesignEditor::setShapeState(std::int32_t state)
{
    return changeSelectedItems(
        [](const itemRec_t& r) { return r.item.kind == kind::kSpline || r.item.kind == kind::kCurve; },
        [=](itemRec_t& r) { r.item.shapeState = state; });
}

EditOutcome DesignEditor::setTextWeight(std::int32_t weight)
{
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        r.item.fontWeight = weight;
        fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setTextFont(const QString& family)
{
    const std::string name = family.toStdString();
    return changeSelectedItems(isText, [&](itemRec_t& r) {
        document::setFontName(r, name);
        fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setTextCharset(std::int32_t charset)
{
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        r.item.charset = charset;
        fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setTextSize(std::int32_t points)
{
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        r.item.fontSize = points;
        fitTextToItsLines(r, m_metrics);
    });
}

namespace {

// From a text's start along its baseline to the card's edge, in canvas units; none when the start
// lies off the card.
std::optional<std::int32_t> widthToCardEdge(const itemRec_t& text, const document::itemList_t& design)
{
    const itemRec_t* header = design.header();
    if (!header)
        return std::nullopt;
    const double cardW = header->header.cardWidth * header->header.scaleX;
    const double cardH = header->header.cardHeight * header->header.scaleY;
    const double angle = render::text::textAngleRadians(text);
    const double dx = std::cos(angle), dy = -std::sin(angle);
    const double x = text.item.x1, y = text.item.y1;
    if (!std::isfinite(cardW) || !std::isfinite(cardH) || x < 0 || y < 0 || x >= cardW || y >= cardH)
        return std::nullopt;
    double reach = std::numeric_limits<double>::infinity();
    if (dx > 1e-9)
        reach = std::min(reach, (cardW - x) / dx);
    if (dx < -1e-9)
        reach = std::min(reach, -x / dx);
    if (dy > 1e-9)
        reach = std::min(reach, (cardH - y) / dy);
    if (dy < -1e-9)
        reach = std::min(reach, -y / dy);
    if (!(reach >= 1) || reach > document::kMaxFitWidthUnits)
        return std::nullopt;
    return std::int32_t(std::floor(reach));
}

} // namespace

EditOutcome DesignEditor::setTextFit(document::FitMode mode, std::int32_t smallestPt, std::int32_t mostLines)
{
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        std::optional<document::TextFit> fit;
        if (mode != document::FitMode::None) {
            const std::optional<document::TextFit> had = document::textFit(r);
            // A text without a width yet: its box as it stands when the card gives none.
            const std::int32_t width = had ? had->widthUnits
                                           : widthToCardEdge(r, m_design).value_or(std::max(1, r.item.length));
            fit = document::TextFit{mode, width, smallestPt, mostLines};
        }
        if (document::setTextFit(r, fit))
            fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setTextFitWidth(std::int32_t widthUnits)
{
    const auto accepts = [](const itemRec_t& r) { return document::textFit(r).has_value(); };
    return changeSelectedItems(accepts, [=, this](itemRec_t& r) {
        document::TextFit fit = *document::textFit(r);
        fit.widthUnits = widthUnits;
        if (document::setTextFit(r, fit))
            fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setTextAngle(std::int32_t tenths)
{
    if (tenths < 0)
        return {};
    const std::int32_t angle = tenths % 3600;
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        r.item.textAngle = angle;
        // A text held to a preset direction keeps sliding along its own line after the turn.
        if (r.item.textDirection >= 0)
            r.item.textDirection = (angle + 5) / 10 % 360;
        turnAboutStart(r, angle / 10.0, m_metrics);
    });
}

EditOutcome DesignEditor::setSelectionAngle(double degrees)
{
    const std::optional<Placement> now = selectionPlacement();
    if (!now || !now->angle || !std::isfinite(degrees))
        return {};
    const itemRec_t* r = nullptr;
    for (const itemRec_t& candidate : m_design)
        if (candidate.isClass0() && candidate.isLive() && document::isSelected(&candidate)
            && (isText(candidate) || isLine(candidate)))
            r = &candidate;
    if (!r)
        return {};
    double turned = std::fmod(degrees, 360.0);
    if (turned < 0)
        turned += 360.0;
    // A turn to where the item already points makes no step: a text compares its tenths, a line
    // the end the turn would give it.
    const std::int32_t tenths = document::roundToInt(turned * 10) % 3600;
    if (isText(*r))
        return tenths == r->item.textAngle ? EditOutcome{} : setTextAngle(tenths);
    const QPoint start(r->item.x1, r->item.y1), end(r->item.x2, r->item.y2);
    if (render::pointAt(start, render::pointDistance(start, end), turned * std::numbers::pi / 180.0) == end)
        return {};
    return changeSelectedItems(isLine, [=, this](itemRec_t& line) {
        // A line held to a preset direction is held to its new one.
        if (!(line.item.directionLock < 0))
            line.item.directionLock = turned;
        turnAboutStart(line, turned, m_metrics);
    });
}

EditOutcome DesignEditor::setSides(std::int32_t sides)
{
    if (sides < 3 || sides > render::kMaxSides)
        return {};
    const auto accepts = [=](const itemRec_t& r) {
        const bool starOrPolygon = r.item.kind == kind::kStar || r.item.kind == kind::kPolygon;
        return starOrPolygon && r.item.sides != sides && r.points.size() >= (r.item.kind == kind::kStar ? 3u : 2u);
    };
    return changeSelectedItems(accepts, [=, this](itemRec_t& r) {
        const auto at = [&](std::size_t i) { return QPoint(r.points[i].x, r.points[i].y); };
        ShapeDefinition shape;
        shape.kind = r.item.kind;
        shape.sides = sides;
        // A star is stored as centre, tip, first inner point; it is built from centre, a point at
        // the inner radius and the tip.
        shape.points = r.item.kind == kind::kStar ? std::vector<QPoint>{at(0), at(2), at(1)}
                                                  : std::vector<QPoint>{at(0), at(1)};
        const double angle = r.item.angle;
        buildShape(r, shape, r.item.curveTension, boxWideningOf(r));
        r.item.angle = angle;
        document::deriveFromCanvasUnits(&r, m_metrics.dpiX, m_metrics.dpiY);
    });
}

EditOutcome DesignEditor::setTextOption(int option, std::uint8_t value)
{
    if (option < 0 || option > 3)
        return {};
    return changeSelectedItems(isText, [=, this](itemRec_t& r) {
        r.item.textOptions[option] = value;
        // Italic, underline and strike-out change how the text measures; justification only
        // moves the lines within the box.
        if (option < 3)
            fitTextToItsLines(r, m_metrics);
    });
}

EditOutcome DesignEditor::setClipAdjustments(std::int32_t saturation, std::int32_t contrast, std::int32_t lightness)
{
    // selectionRestyled() drops the prepared bitmaps of the old versions; the new ones are
    // prepared from these values when next painted.
    return changeSelectedItems(isClip, [=](itemRec_t& r) {
        r.item.saturation = saturation;
        r.item.contrast = contrast;
        r.item.lightness = lightness;
    });
}

} // namespace quillmark::editing
