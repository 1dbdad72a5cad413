#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "editing/EditCodes.h"
#include "render/Units.h"

#include <QPoint>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quillmark::editing {

// Reshaping selected items by their handles. Every operation works from the record's drag-start
// snapshot (startX1..startY2, clipRotationStart, the reference positions of its points) plus
// the pointer, never from the live values, so an item dragged back lands where it was.
//
// After every change the derived fields hold: the float copies of the two points, the box,
// width, height, length, a line's or text's angle. Two things are left to the caller:
// - a text whose end point was dragged or which was turned has a new textAngle and baseline, and
//   its box must be laid out again: render::text::computeTextBox(record, metrics);
// - a picture clip whose size or rotation changed must have its prepared bitmaps discarded.

struct DragInput
{
    QPoint anchor;            // the press, canvas units, snapped
    QPoint pointer;           // now, canvas units, snapped
    QPoint anchorImage;       // the same two in canvas-bitmap pixels (rotation angles are
    QPoint pointerImage;      // measured there)
    // Canvas units to canvas-bitmap pixels: where the centre of a rotation lies among the two
    // image points above.
    render::CanvasMapping mapping;
    bool final = false;       // the release (the geometry is the same; callers may skip guides)
    // For the float copies, and with the mapping's zoom for what pie and arc boxes grow by.
    document::ScreenMetrics metrics = document::screenMetrics();
    // Pulls an item's vertices onto nearby gridlines after a vertex move (may be empty).
    std::function<void(document::itemRec_t&)> snapVertices;
    // A moved clip's centre with its edges snapped (may be empty: no snapping).
    std::function<QPoint(QPoint centre, std::int32_t halfWidth, std::int32_t halfHeight)> snapClip;
    // The clip whose own centre handle was grabbed: its centre goes to the pointer, its edges
    // snapped. Every other clip that moves (in a selection of several, a group, a paste) goes by
    // the displacement like the items beside it, so that their layout is kept.
    const document::itemRec_t* centreGrabbed = nullptr;
};

// Applies the grabbed handle's operation to one record, from its snapshot. `role` may be the
// handle as drawn or as it acts (actingRole): circles and ellipses are mapped here. Returns false
// when nothing changed: the geometry would degenerate (an ellipse axis shorter than 2, a pie
// centre whose chord cannot be kept, a line end that cannot keep its preset direction), or the
// handle means nothing for this record (a vertex it does not have, a turned item's side point,
// the fit-width handle of a text without a fit). The fit-width handle moves the far side of a
// fitted text's box along its baseline: the start stays, the width (not below a few units) and
// the baseline follow.
bool applyHandleDrag(document::itemRec_t& record, HandleRole role, const DragInput& input);

// After the release (and the last applyHandleDrag): stars, pies, arcs and ellipses rebuilt from
// their defining points, a resized clip's scales multiplied and its rectangle normalised (a clip
// that started or ended with no width or height goes back to its snapshot), reference positions
// committed.
void finishHandleDrag(document::itemRec_t& record, HandleRole role, std::int32_t widen,
                      const document::ScreenMetrics& metrics = document::screenMetrics());

enum class VertexDeletion {
    Deleted,      // the vertex is gone, the outline rebuilt
    EraseItem,    // two vertices or fewer: the caller erases the whole item instead
    Nothing,      // not a spline or curve, or no such vertex
};
// Ctrl-D: removes the vertex `vertex` (1-based) of a spline or curve.
VertexDeletion deleteVertex(document::itemRec_t& record, std::int32_t vertex, std::int32_t widen,
                            const document::ScreenMetrics& metrics = document::screenMetrics());
// Ctrl-I: inserts a vertex on the edge whose line passes nearest to `pointer` (canvas units),
// the first such edge on ties; the closing edge counts when the outline is closed. A spline gets
// the foot of the pointer on that line, a curve the pointer itself. False when the record is not
// a spline or curve with vertices.
bool insertVertex(document::itemRec_t& record, QPoint pointer, std::int32_t widen,
                  const document::ScreenMetrics& metrics = document::screenMetrics());
// Whether insertVertex would insert one: a spline or curve with an edge.
bool canInsertVertex(const document::itemRec_t& record);

// --- groups --------------------------------------------------------------------------------
// A group turns and mirrors about its pivot (its group record's x1, y1), the pivot staying put.
// A member goes along as a whole: a shape's vertices and control points, a line's or text's
// ends (a text's angle too), a clip's centre with its size kept (a turn also turns its
// picture); a line or text with a preset direction keeps it and only moves. The caller lays
// out the texts and drops the prepared bitmaps of the clips among the records changed.

// The group rotation dot (500). It cannot act on one record alone, as applyHandleDrag does: a
// member turns about its group's pivot. So it takes the records of the drag (the new versions
// document::beginChange made of the selection): every group record among them turns the
// members among them by the pointer's turn about its pivot since the press, from their
// snapshots, and its angle follows the pointer. Other records are left alone. False when no
// group record is among them. The release is finishHandleDrag with GroupRotationDot per record.
bool rotateGroups(std::span<document::itemRec_t* const> records, const DragInput& input);

// The four transform buttons of the shape and mixed-selection panels.
enum class SelectionTransform {
    Mirror,                  // left to right
    Flip,                    // top to bottom
    TurnClockwise,           // by 90° ("Rotate")
    TurnCounterClockwise,    // by 90°
};
// The size of a clip's picture as decoded, before the clip editor's orientation; empty when it
// cannot be had.
using ClipPictureSize = std::function<QSize(const document::itemRec_t& clip)>;

// Applies a transform button to the new versions document::beginChange made of the selection
// (`zoom`: the design's, for the boxes of pies and arcs):
// every group whose group record is among them about its pivot (the group's angle turning or
// mirroring with it), every ungrouped point-defined shape about its own centre (the centre its
// centre handle shows: the centre entry of circles, ellipses, polygons and stars, the vertices'
// rounded mean of the others; for a pie or arc a point on the bisector of its sweep), every
// ungrouped clip whose picture size is known as transformClip does. Ungrouped lines and texts are
// left alone. Returns the records changed, their reference positions committed.
std::vector<document::itemRec_t*> transformSelection(std::span<document::itemRec_t* const> records,
                                                     SelectionTransform transform, double zoom,
                                                     const document::ScreenMetrics& metrics = document::screenMetrics(),
                                                     const ClipPictureSize& pictureSize = {});

// Whether a transform button changes the record when it is selected (groups count by their
// group record).
bool transformChanges(const document::itemRec_t& record, const ClipPictureSize& pictureSize = {});

// A transform button on one picture clip: the picture it shows is mirrored, flipped or turned by
// a quarter about the clip's centre, and it keeps showing the same part of its picture. The
// orientation the clip editor gives the picture takes the transform and the source region
// follows the picture into it (so that the clip editor opens on the clip as it looks); a quarter
// turn exchanges the clip's width and height about its centre, and its scales; a clip turned on
// the canvas turns the other way when mirrored. `pictureSize` is the picture as decoded. False,
// with the clip unchanged, when it is not a clip or the size is empty.
bool transformClip(document::itemRec_t& clip, SelectionTransform transform, QSize pictureSize,
                   const document::ScreenMetrics& metrics = document::screenMetrics());

// --- typed position and size ---------------------------------------------------------------
// The new versions document::beginChange made of a selection, stretched as one: every point
// goes where the map that takes the box `from` onto `to` (canvas units, both of some width and
// height) puts it, from the records' state as the change began. Kinds that cannot change their
// proportions (circles, squares, regular polygons, stars, pies, arcs, round clips) grow evenly,
// by the factor of the side that changed, about the mapped corner of their own extent; a text
// keeps its letters and goes with its start; a clip's picture scales with its frame and a
// barcode's box follows its corners, as their handles make them. `zoom` is the design's, for
// the boxes of pies and arcs. Returns the records changed, their reference positions committed.
std::vector<document::itemRec_t*> stretchRecords(std::span<document::itemRec_t* const> records, const QRectF& from,
                                                 const QRectF& to, double zoom,
                                                 const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::editing
