#pragma once

#include "document/itemRec.h"
#include "editing/Arrange.h"

#include <QRectF>

#include <optional>

namespace quillmark::editing {

// The position and size fields: the selection's box as the user reads and types it, in the
// design's unit and measured from the card's top-left corner (canvas position 0), y down.

enum class PlacementField { X, Y, Width, Height };

struct Placement
{
    double x = 0, y = 0, width = 0, height = 0;
    // Degrees counter-clockwise, for a selection that has one angle (one line or one text).
    std::optional<double> angle;
};

// Canvas units per unit of the design on each axis: the header's scales, or 1 (pixels) where a
// damaged file holds no usable scale.
QPointF unitScale(const document::headerBlock_t& header);

// The box of canvas units in the design's unit.
Placement placementOf(const Extent& box, const document::headerBlock_t& header);

// The box (canvas units) the selection should take when `field` is typed as `value` (design
// unit). None when the value cannot be taken: not a finite number, a width or height of nothing
// or below, a side of the box that has no length to stretch, or a place far off the card.
std::optional<QRectF> placedBox(const Extent& box, PlacementField field, double value,
                                const document::headerBlock_t& header);

} // namespace quillmark::editing
