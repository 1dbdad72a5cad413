#pragma once

#include "document/itemList.h"
#include "editing/Arrange.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmark::editing {

// Smart guides: while a selection is moved or stretched, its left, centre or right (top, middle,
// bottom) is drawn onto the same line of another item or of the card when it comes within reach,
// and a guide shows that line across the canvas. All of it in canvas units.

// What the dragged unit may line up with, per axis: the left, centre and right of every live
// item that is not selected, and of the card.
struct GuideTargets
{
    std::vector<double> x;
    std::vector<double> y;
};

// The extents of the items that cost a walk along their outline (arcs, ellipses, curves, stars,
// polygons), kept from one drag to the next: found afresh for 10,000 items they were most of the
// press that starts a drag. An extent serves again while the record's block and points are
// unchanged; each pass drops what it did not meet.
class GuideExtents
{
public:
    std::optional<Extent> of(const document::itemRec_t& item);
    // Forgets the records the passes since the last sweep did not ask about.
    void sweep();

private:
    struct Entry
    {
        std::array<std::uint8_t, document::kBlockSize> block;
        std::vector<document::pointRec_t> points;
        std::optional<Extent> extent;
        bool met = false;
    };
    std::unordered_map<const document::itemRec_t*, Entry> m_entries;
};

GuideTargets guideTargets(const document::itemList_t& design, const std::optional<Extent>& card,
                          GuideExtents* extents = nullptr);

// Where a drag's pointer goes, and the lines the dragged unit then shares.
struct GuidedPointer
{
    QPoint pointer;                 // canvas units
    std::optional<double> lineX;    // a vertical guide at this x
    std::optional<double> lineY;    // a horizontal guide at this y
};

// The pointer of a drag with the guides taken into account. `raw` is the pointer as it is,
// `gridded` as the grid's snap puts it (the same as `raw` on an axis that does not snap);
// `extentAt` is the dragged unit's extent with the drag applied at a pointer. How each of the
// unit's edges follows the pointer is measured, so that a stretch, which moves one edge and half
// the centre, lines up what it moves. On each axis the nearest line within `reach` wins over
// the gridline when the unit's edge lies nearer to it than the pointer lies to the gridline; a
// line that the result does not meet (a shape that does not stretch evenly) is given up.
GuidedPointer guidePointer(QPoint raw, QPoint gridded, bool snapX, bool snapY, const GuideTargets& targets,
                           double reach, const std::function<std::optional<Extent>(QPoint pointer)>& extentAt);

} // namespace quillmark::editing
