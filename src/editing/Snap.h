#pragma once

#include "document/itemRec.h"
#include "render/Units.h"

#include <QPoint>

#include <cstdint>
#include <optional>

namespace quillmark::editing {

// Pointer snapping to the design's movable gridlines. Vertical gridlines (the grid record's
// gridlinesX) guide x, horizontal ones (gridlinesY) guide y. A gridline's position is measured
// from the origin of the scrollable design area, not from the card: its canvas x is
// p − round(minX / zoom) with the header's card rectangle minX at the current zoom.
//
// Snapping is on per axis by the header's switches (gridFlags[2] horizontal, gridFlags[5]
// vertical), whether the gridlines are shown or not. Deleted gridlines are never snapped to.
// Without a header or a grid record nothing snaps. Stored positions may be anything a file held:
// all arithmetic on them is done in 64 bits and results are clamped to the int32 range.

enum class SnapAxis { Horizontal, Vertical };   // horizontal snap moves x onto vertical gridlines

bool snapOn(const document::itemRec_t* header, SnapAxis axis);

// The axes a snapping call may move, within those whose snap is on: an axis that something else
// has already placed (a smart guide) is left to it.
struct SnapAxes
{
    bool horizontal = true;
    bool vertical = true;
    bool allows(SnapAxis axis) const { return axis == SnapAxis::Horizontal ? horizontal : vertical; }
};

// The canvas position (x for Horizontal, y for Vertical) of the gridline nearest to a canvas
// coordinate, the first in list order on ties; none when the axis has no gridline left.
// Independent of the snap switch.
std::optional<std::int32_t> nearestGridline(const document::itemRec_t* header, const document::itemRec_t* grid,
                                            const render::CanvasMapping& mapping, SnapAxis axis,
                                            std::int32_t canvasCoordinate);

// Image x of a vertical gridline at position p: round(zoom · p) − tile origin X − minX (and y
// likewise), for drawing it.
std::int32_t gridlineImageX(const document::itemRec_t& header, const render::CanvasMapping& mapping, std::int32_t p);
std::int32_t gridlineImageY(const document::itemRec_t& header, const render::CanvasMapping& mapping, std::int32_t p);

// The pointer in canvas units to the image point it stands for, moved onto the nearest gridline
// on each axis whose snap is on, with no distance limit.
QPoint snapPoint(const document::itemRec_t* header, const document::itemRec_t* grid,
                 const render::CanvasMapping& mapping, QPoint canvasPoint);

// After a move of a vertex drag: every vertex of the item is pulled onto its nearest gridline on
// each snapped axis, but only when it lies off it by less than 7 % of the horizontal gridline
// density (|gridStepX · scaleX|, canvas units, used for both axes). Returns whether any moved.
bool snapVertices(const document::itemRec_t* header, const document::itemRec_t* grid,
                  const render::CanvasMapping& mapping, document::itemRec_t& item, SnapAxes axes = {});

// While a picture clip is moved: its centre (canvas units) with the clip's left/top and
// right/bottom edges both tried against the gridlines; on each axis the candidate that moves the
// centre less wins (the left or top one on a tie). halfWidth and halfHeight are those at the
// start of the drag (a round clip's radius for both).
QPoint snapClip(const document::itemRec_t* header, const document::itemRec_t* grid,
                const render::CanvasMapping& mapping, QPoint canvasCenter, std::int32_t halfWidth,
                std::int32_t halfHeight, SnapAxes axes = {});

} // namespace quillmark::editing
