#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Outline.h"
#include "render/Primitive.h"
#include "render/Units.h"

#include <QRect>

#include <cstdint>
#include <optional>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

// Everything the per-kind drawing needs besides the item.
struct DrawContext
{
    CanvasMapping mapping;
    document::ScreenMetrics metrics;
    const document::itemList_t* design = nullptr;   // custom line patterns live here
    std::optional<QRect> visible;                   // the target bitmap; lets long lines stop early
};

// Fill codes of lines and shapes.
inline constexpr std::int32_t kFillSolid = -2;   // filled in the line colour
inline constexpr std::int32_t kFillClear = -1;   // not filled

// The pen and brush of a closed outline: Solid fills in the line colour with a 1-pixel pen,
// Clear draws the outline only, a colour fills with it; the pen is always the line colour.
struct FillStyle
{
    Pen pen;
    std::optional<std::int32_t> brush;
};
FillStyle fillRule(std::int32_t fill, std::int32_t lineColor, std::int32_t shapePenWidth);

// The flat drawing of one line or shape (kinds 1000200 to 1001400) as primitives in bitmap
// pixels. Other kinds give nothing: text, clips and the effects are drawn elsewhere.
Drawing flatDrawing(const document::itemRec_t& item, const DrawContext& context);

// --- the pieces, for the effect routines that share the same outlines -----------------------

// Shape pen width of an item at the context's scale.
std::int32_t shapePenWidth(const document::itemRec_t& item, const DrawContext& context);

// How a line item's stroke is made up at the context's scale.
struct LineStroke
{
    QPoint start, end;
    double direction = 0;
    std::int32_t width = 1;        // W
    std::int32_t band = 0;         // O
    bool bandOn = false;           // the edge band is drawn (when O ≥ 2)
    std::int32_t lineColor = 0;
    std::optional<std::int32_t> interior;
    DashPattern pattern;           // as the pixels can show it (patternAsSeen)
    std::int64_t patternPhase = 0;
};
LineStroke lineStroke(const document::itemRec_t& line, const DrawContext& context);
// The dashes of a stroke that can show on the context's visible bitmap.
std::vector<Dash> visibleDashes(const LineStroke& stroke, const DrawContext& context);
// The flat drawing of one dash of a stroke.
void appendFlatDash(Drawing& out, const LineStroke& stroke, const Dash& dash);

// The item's point list mapped to bitmap pixels.
std::vector<QPoint> mappedAnchors(const document::itemRec_t& item, const CanvasMapping& mapping);
std::vector<CurveNode> mappedCurveNodes(const document::itemRec_t& item, const CanvasMapping& mapping);

// Construction lines of the creation tools (centre to start and to end of an arc; anchor to
// control points of a curve), drawn in the guide pen that the tools pass.
Drawing arcGuides(const document::itemRec_t& item, const CanvasMapping& mapping, const Pen& guidePen);
Drawing curveGuides(const document::itemRec_t& item, const CanvasMapping& mapping, const Pen& guidePen);

// Outline of a picture clip in a pen: its bounding box, its rotated frame, or an ellipse.
Primitive clipOutline(const document::itemRec_t& clip, const CanvasMapping& mapping, const Pen& pen);

} // namespace quillmark::render
