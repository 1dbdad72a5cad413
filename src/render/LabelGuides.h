#pragma once

#include "document/StockRecord.h"

#include <QPainterPath>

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

} // namespace quillmark::render
