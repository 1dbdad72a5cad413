#pragma once

#include "document/Geometry.h"
#include "document/History.h"
#include "document/itemList.h"
#include "editing/PageCode.h"
#include "editing/Snap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render {
struct PaintTarget;
}

namespace quillmark::editing {

// The design's movable grid: the Tools menu's switches, the gridlines on the canvas and their
// anchor markers on the rulers, and the edits of gridlines. Sets are named by the axis they guide,
// as snapping names them: SnapAxis::Horizontal is the vertical gridlines (gridlinesX), which
// position things along x and whose anchors sit on the top ruler; SnapAxis::Vertical is the
// horizontal gridlines (gridlinesY) on the left ruler.
//
// Every change of gridlines (move, insert, delete, reset) is an undo step: the live grid record is
// replaced by a copy that carries the change. Undo therefore brings the previous grid back.

// --- the switches of Tools > Grid, Anchors and Snap -----------------------------------------------

enum class GridAxes { None, Horizontal, Vertical, Both };
enum class GridSwitch { Grid, Anchors, Snap };

inline constexpr PageCode kGridHintPage = PageCode(1028);
inline constexpr PageCode kSnapHintPage = PageCode(1029);
inline constexpr PageCode kAnchorsHintPage = PageCode(1042);

GridAxes gridSwitch(const std::uint8_t (&flags)[6], GridSwitch which);

// What the menus show for a design's switches (or for the defaults when no design is open).
struct GridMenuState
{
    GridAxes grid = GridAxes::None;       // the checked entry of each menu
    GridAxes anchors = GridAxes::None;
    GridAxes snap = GridAxes::None;
    bool resetEnabled = false;            // Grid > Reset and Grid > Anchors: a grid is shown
    bool anchorsEnabled = false;
    bool resetHorizontalEnabled = false;  // Reset > Horizontal: not when only the vertical grid shows
    bool resetVerticalEnabled = false;
    bool resetBothEnabled = false;        // Reset > Both: only when both grids show
    bool gridButtonOn = false;            // the tool strip's Gridlines and Snap buttons
    bool snapButtonOn = false;
    friend bool operator==(const GridMenuState&, const GridMenuState&) = default;
};
GridMenuState gridMenuState(const std::uint8_t (&flags)[6]);

struct GridSwitchOutcome
{
    bool repaintCanvas = false;             // the gridlines came or went: full repaint
    bool redrawRulers = false;              // the anchors came or went
    std::optional<PageCode> hintPage;       // shown when hints are on (nothing for None)
};
// Sets the header's two switches of `which` (None: both off, Horizontal: the vertical
// gridlines', Vertical: the horizontal gridlines', Both). The switches are saved with the
// design, so a change marks it modified. Nothing happens without a header.
GridSwitchOutcome setGridSwitch(document::itemList_t& design, GridSwitch which, GridAxes axes);

bool gridShown(const document::itemRec_t* header, SnapAxis axis);
// Anchors show, and take moves, inserts and deletes, only where the grid shows too.
bool anchorsShown(const document::itemRec_t* header, SnapAxis axis);

// --- gridlines on the canvas and anchors on the rulers --------------------------------------------

// The gridlines of the shown sets across the canvas bitmap, under the items (the paint pipeline
// calls this through the editing overlays when it erases).
void drawGridlines(render::PaintTarget& canvas, const document::itemRec_t* header, const document::itemRec_t* grid);

struct AnchorMarker
{
    std::size_t index = 0;                // in the set's gridline list
    std::int32_t left = 0;                // first pixel along the ruler strip
    friend bool operator==(const AnchorMarker&, const AnchorMarker&) = default;
};
// The markers of one set on its ruler strip, for a view offset along that axis (the card's
// minX or minY minus the scroll position): a gridline at p has its marker's left edge at
// round(zoom · p) + viewOffset − 3 − minX. Markers before the strip's start or past its end
// are left out. None when the set's anchors are not shown.
std::vector<AnchorMarker> anchorMarkers(const document::itemRec_t* header, const document::itemRec_t* grid,
                                        SnapAxis axis, std::int32_t viewOffset, std::int32_t stripLength);
// The first marker in list order that covers `along`, when the set's anchors are shown.
std::optional<std::size_t> anchorAt(const document::itemRec_t* header, const document::itemRec_t* grid,
                                    SnapAxis axis, std::int32_t viewOffset, std::int32_t along);
// The centre of a gridline's marker along its strip: round(zoom · p) + viewOffset − minX.
std::int32_t anchorCentre(const document::itemRec_t& header, SnapAxis axis, std::int32_t viewOffset,
                          std::int32_t position);
// A position along a ruler strip as a gridline position: round((along + scroll) / zoom).
std::int32_t gridPositionAt(std::int32_t along, std::int32_t scroll, double zoom);

// --- edits of gridlines: each one undo step --------------------------------------------------------

struct GridEdit
{
    std::int32_t step = 0;                          // 0: nothing changed
    std::vector<document::Replacement> moved;       // items that followed a moved gridline
    document::Purged purged;                        // the redo steps the edit cleared
    bool changed() const { return step != 0; }
};

// Moves gridline `index` of a set to `position`. Every live item with a defining coordinate
// within 2 canvas units of the gridline's old place moves with it by the same distance, in the
// same undo step (end points of lines and texts, vertices of shapes other than pies and arcs, an
// ellipse's centre, a circle's centre and its centre ± radius, a rectangular clip's sides and a
// round clip's centre ± radius). The selection stays as it was, on the moved versions where
// items moved. Needs the set's grid and anchors shown.
GridEdit moveGridline(document::itemList_t& design, SnapAxis axis, std::size_t index, std::int32_t position,
                      const document::ScreenMetrics& metrics = document::screenMetrics());
// Shift-click on a ruler: a new gridline at `position`, last in the set's list.
GridEdit insertGridline(document::itemList_t& design, SnapAxis axis, std::int32_t position);
// Delete on a highlighted anchor: the gridline is flagged deleted (and so is not saved).
GridEdit deleteGridline(document::itemList_t& design, SnapAxis axis, std::size_t index);
// Tools > Grid > Reset (after the user agreed) and the grid dialog: the chosen sets refilled
// with trunc(card size / density) gridlines one density apart, the first one density inside
// the card area. Works whether or not the grid shows. None changes nothing.
GridEdit resetGrid(document::itemList_t& design, GridAxes axes);

// --- the card area, changed by dragging the ends of a ruler ------------------------------------------

// After the card area grew: the gridlines of both sets carried on at the density up to the card's
// far edge, beyond the last gridline there is. Changes `grid` in place.
void extendGrid(document::itemRec_t& grid, const document::itemRec_t& header);
// The far end of a ruler was dropped: the card's width (Horizontal) or height (Vertical) becomes
// `lengthPx` pixels at the current zoom (never below 5), the header is marked modified, its card
// rectangle recomputed and the live grid extended. False without a header or with a scale or zoom
// that cannot convert.
bool resizeCard(document::itemList_t& design, SnapAxis axis, std::int32_t lengthPx);
// The near end was dropped: the card's origin goes to `edgePx` pixels from the design area's
// origin at the current zoom (never before it). Gridlines are measured from the design area, so
// every version of the set is shifted with the card, and further if the first gridline would
// come before the origin.
bool moveCardEdge(document::itemList_t& design, SnapAxis axis, std::int32_t edgePx);

} // namespace quillmark::editing
