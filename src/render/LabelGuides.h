#pragma once

#include "document/Geometry.h"
#include "document/StockRecord.h"
#include "render/LayoutGuides.h"
#include "render/Units.h"

#include <QPainterPath>

#include <vector>

namespace quillmark::document {
struct headerBlock_t;
}

namespace quillmark::render {

// The real outline of a stock's labels, and the safe area inside it where text and pictures keep
// clear of the edge, in millimetres from the card's top-left corner (the card is the label's
// bounding rectangle): a rounded rectangle, a circle, an ellipse, or a disc cut to the card with
// its hole (odd-even fill, so the hole is outside both paths). Guides for the screen only: they
// are never printed. An empty safe area when the margin leaves none.
struct LabelGuides
{
    QPainterPath outline;
    QPainterPath safeArea;
};

LabelGuides labelGuides(const document::StockRecord& stock);

// Whether the design's card is still the stock's label: a card design, nothing folded, and the
// card the label's size within a hundredth of a millimetre. A page changed since the stock was
// applied shows other cards, and the label's outline would lie beside them.
bool cardIsLabel(const document::headerBlock_t& header, const document::StockRecord& stock,
                 const document::ScreenMetrics& metrics = document::screenMetrics());

// The label's outline (solid) and its safe area (dotted) as guide lines over the canvas bitmap,
// placed on the card as the layout guides place the card; none unless cardIsLabel().
std::vector<GuideLine> labelGuideLines(const document::headerBlock_t& header, const document::StockRecord& stock,
                                       const CanvasMapping& mapping,
                                       const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::render
