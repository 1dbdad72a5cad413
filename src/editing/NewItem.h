#pragma once

#include "document/Geometry.h"
#include "document/History.h"
#include "editing/ShapeGeometry.h"
#include "editing/ToolSequence.h"
#include "editing/ToolSettings.h"

#include <cstdint>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document

namespace quillmark::editing {

// Making the record of a finished creation sequence. Each new item is an undo step of its own:
// the redo steps are purged first, then the record is appended on top of the stacking order
// with the tool settings of its group (line, shapes, text) and their shadow and 3-D level.
// Nothing is painted or selected here; the caller does that.

struct CreatedItem
{
    document::itemRec_t* record = nullptr;   // null when the kind is not made this way
    document::Purged purged;                 // what clearing the redo steps took out of the list
};

// A line (kind line, points start and end) or a point-defined shape. `widen` is what a pie's or
// arc's box grows by (see buildShape). A line with a custom pattern (linePattern above 5) gets
// its own copy of `settings.customPattern` in the design; without one it is solid.
CreatedItem createItem(document::itemList_t& design, const ShapeDefinition& shape, const ToolSettings& settings,
                       const document::ScreenMetrics& metrics, std::int32_t widen);

// A text item on the baseline `start` gives, with the text settings and an empty text. A text
// begun by typing after one click is as long as its first character (`firstCharacter`, unused
// for a box) when its angle is preset. The text box is laid out.
CreatedItem createText(document::itemList_t& design, const TextStart& start, const ToolSettings& settings,
                       const document::ScreenMetrics& metrics, char16_t firstCharacter = 0);

} // namespace quillmark::editing
