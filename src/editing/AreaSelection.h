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

namespace quillmark::render {
class ItemIndex;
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
    // edge of its outline crosses a side of the rectangle. With the list's index, only the items
    // near the rectangle are looked at.
    Change update(document::itemList_t& list, QPoint cornerA, QPoint cornerB, bool partial,
                  render::ItemIndex* index = nullptr);

    // Whether the item counts as inside a rectangle (canvas units, edges inclusive).
    bool inside(const document::itemRec_t& item, QPoint cornerA, QPoint cornerB, bool partial);

private:
    // Selects or deselects one record for the items inside and the groups they bring.
    void settle(document::itemRec_t& record, const std::unordered_set<const document::itemRec_t*>& in,
                const std::unordered_set<std::int32_t>& groups, Change& change);

    document::ScreenMetrics m_metrics;
    FontCellCache m_fonts;
    std::unordered_set<const document::itemRec_t*> m_added;
};

} // namespace quillmark::editing
