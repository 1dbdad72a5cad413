#pragma once

#include "document/itemRec.h"
#include "editing/EditCodes.h"

#include <QPoint>

#include <cstdint>
#include <functional>

namespace quillmark::editing {

// Reshaping selected items by their handles. Every operation works from the record's drag-start
// snapshot (startX1..startY2, clipRotationStart, the reference positions of its points) plus
// the pointer, never from the live values, so an item dragged back lands where it was.

struct DragInput
{
    QPoint anchor;            // the press, canvas units, snapped
    QPoint pointer;           // now, canvas units, snapped
    QPoint anchorImage;       // the same two in canvas-bitmap pixels (rotation angles are
    QPoint pointerImage;      // measured there)
    bool final = false;       // the release
    std::int32_t widen = 4;   // what pie and arc boxes grow by (canvas units)
    // Pulls an item's vertices onto nearby gridlines after a vertex move (may be empty).
    std::function<void(document::itemRec_t&)> snapVertices;
    // A moved clip's centre with its edges snapped (may be empty: no snapping).
    std::function<QPoint(QPoint centre, std::int32_t halfWidth, std::int32_t halfHeight)> snapClip;
};

// Applies the grabbed handle's operation (the acting role) to one record, from its snapshot.
// Returns false when the geometry would degenerate and nothing changed.
bool applyHandleDrag(document::itemRec_t& record, HandleRole role, const DragInput& input);

// After the release: rebuilt stars, pies, arcs and ellipses, a clip's scales multiplied and its
// rectangle normalised, reference positions committed.
void finishHandleDrag(document::itemRec_t& record, HandleRole role, std::int32_t widen);

// Ctrl-D: removes the vertex `vertex` (1-based) of a spline or curve; false when the record
// has two vertices or fewer (the caller then erases the whole item).
bool deleteVertex(document::itemRec_t& record, std::int32_t vertex, std::int32_t widen);
// Ctrl-I: inserts a vertex on the edge nearest to `pointer` (canvas units).
void insertVertex(document::itemRec_t& record, QPoint pointer, std::int32_t widen);

} // namespace quillmark::editing
