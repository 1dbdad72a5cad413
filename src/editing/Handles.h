#pragma once

#include <functional>

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "editing/EditCodes.h"
#include "render/Units.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {
class ItemIndex;
}

namespace quillmark::editing {

class HandlePatches;

// The selection handles of an item: where each goes on the canvas image, which one lies under
// the pointer, what grabbing it starts and the cursor it shows.

inline constexpr std::int32_t kHandleHalfSize = 4;          // 8-pixel handles, halved
inline constexpr std::int32_t kRotationDotDistance = 40;    // image pixels from its origin

enum class HandleGlyph {
    Square,      // grey outline, yellow inside
    Pivot,       // a group's pivot: grey outline, red inside
    Dot,         // the rotation dot: green ellipse, grey outline
    Line,        // the dotted line from the rotation origin to the dot
};

struct HandleMark
{
    HandleRole role = HandleRole::First;
    HandleGlyph glyph = HandleGlyph::Square;
    QPoint at;          // image pixels: the handle's centre (for the line, the dot's centre)
    QPoint from;        // the rotation line's origin
    friend bool operator==(const HandleMark&, const HandleMark&) = default;
};

// The pixels a handle covers: its centre ± 4, both outer edges drawn.
QRect handleArea(QPoint at);
// The pixels kept under a rotation line: its bounding box widened by 1.
QRect rotationLineArea(QPoint from, QPoint to);
QRect markArea(const HandleMark& mark);

// The handles of one item in drawing order, in image pixels through the mapping: the rotation
// line, the item's own handles, the centre point, the rotation dot. The centre
// point (7), the rotation dot (5) and its line (6) are laid out only when the item is the one
// selected item; a group record always shows its pivot and its rotation dot (500). Vertex
// handles sit on the live positions; centre points are computed from the reference positions.
// A text with a fit adds its fit-width handle (209) after its own three, on the far side of its
// fit box (textBoxCorners) at mid-height, and never closer to the baseline's end than a handle's
// size, so that the end handle stays free to grab; the box is measured with `metrics`.
std::vector<HandleMark> handleLayout(const document::itemRec_t& item, const render::CanvasMapping& mapping,
                                     bool soleSelection,
                                     const document::ScreenMetrics& metrics = document::screenMetrics());

// What grabbing a handle of an item starts.
EditState dragState(const document::itemRec_t& item, HandleRole role);
// The role a grabbed handle acts as: all four edge points of a circle resize it as the first,
// the opposite axis end and width point of an ellipse act as the first ones.
HandleRole actingRole(const document::itemRec_t& item, HandleRole role);
// The cursor over a handle. Directional cursors only while exactly one item is selected and it
// is not a turned rectangular clip; any other handle shows size-all.
CursorShape handleCursor(const document::itemRec_t& item, HandleRole role, bool soleSelection);
// Roles a press can grab (not the rotation line, not placeholders).
bool isGrabbable(HandleRole role);

struct HandleHit
{
    EditState state = EditState::Pointer;
    HandleRole role = HandleRole::Placeholder;    // as drawn
    HandleRole acting = HandleRole::Placeholder;  // as the drag treats it
    document::itemRec_t* item = nullptr;
    CursorShape cursor = CursorShape::Arrow;
    QPoint at;                                    // the handle's centre, image pixels
    explicit operator bool() const { return item != nullptr; }
};
// The handle under the pointer (image pixels) among the drawn ones: items in list order
// (selectable ones only), each item's handles in drawing order, the first whose rectangle holds
// the point with its edges. No hit: the pointer state and the arrow.
HandleHit pickHandle(const document::itemList_t& list, const HandlePatches& patches, QPoint imagePoint,
                     bool soleSelection);
// The same from the handles under the point alone, ordered by the index's list order; whether
// one item alone is selected is asked only of a hit.
HandleHit pickHandle(const document::itemList_t& list, const HandlePatches& patches, QPoint imagePoint,
                     const std::function<bool()>& soleSelection, render::ItemIndex& index);

} // namespace quillmark::editing
