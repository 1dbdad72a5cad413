#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "editing/FontCellCache.h"

#include <QPoint>

#include <unordered_set>
#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::editing {

// Selecting by dragging an area (Ctrl, or Shift+Ctrl for partial) for the length of one drag.
// Each move selects the items inside the rectangle and deselects those that have left it. It
// deselects only what it selected itself: a selection kept from before the drag (Shift+Ctrl)
// stays whatever the rectangle does. An item inside brings its group, as a click would.
class AreaSelection
{
public:
    explicit AreaSelection(const document::ScreenMetrics& metrics = document::screenMetrics()) : m_metrics(metrics) {}

    struct Change
    {
        int inside = 0;                                  // items inside the rectangle
        std::vector<document::itemRec_t*> entered;       // now selected: draw their handles
        std::vector<document::itemRec_t*> left;          // now deselected: erase their handles
    };

    // The rectangle between two corners in canvas units, in either order, edges inclusive. An
    // item is inside when its bounding box lies wholly inside; with `partial` also when the
    // segment between its two defining points (for shapes the diagonal of their box) or any
    // edge of its outline crosses a side of the rectangle.
    Change update(document::itemList_t& list, QPoint cornerA, QPoint cornerB, bool partial);

    // Whether the item counts as inside a rectangle (canvas units, edges inclusive).
    bool inside(const document::itemRec_t& item, QPoint cornerA, QPoint cornerB, bool partial);

private:
    document::ScreenMetrics m_metrics;
    FontCellCache m_fonts;
    std::unordered_set<const document::itemRec_t*> m_added;
};

} // namespace quillmark::editing
