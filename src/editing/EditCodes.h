#pragma once

#include <cstdint>

namespace quillmark::editing {

// The mouse handling state of a document window. The numbers are those the settings store keeps
// (a window that loses the focus leaves its state there for the next one), and the creation
// tools share their codes with the pages that show them.
enum class EditState : std::int32_t {
    Pointer = 0,
    LineTool = 1,
    AreaSelection = 8,
    TextTool = 31,
    DraggingText = 33,
    EditingText = 37,
    DraggingShape = 46,        // triangle, square, rectangle, polygon, star, pie, arc, splines,
                               // curves, and the pivot of a group
    DraggingCircle = 47,
    DraggingEllipse = 48,
    DraggingClip = 52,
    PlacingPaste = 53,
    RotatingGroup = 58,
    TriangleTool = 100,
    SquareTool = 101,
    RectangleTool = 102,
    CircleTool = 103,
    EllipseTool = 104,
    StarTool = 105,
    PieTool = 107,
    ArcTool = 108,
    SplineTool = 109,
    SolidTool = 110,
    CurveTool = 111,
    OblongTool = 112,
    PolygonTool = 199,
    BarcodeTool = 402,
    AddingSplinePoints = 297,
    AddingCurvePoints = 298,
    DraggingLine = 1001,
};

constexpr bool isDragState(EditState s)
{
    switch (s) {
    case EditState::DraggingText:
    case EditState::DraggingShape:
    case EditState::DraggingCircle:
    case EditState::DraggingEllipse:
    case EditState::DraggingClip:
    case EditState::RotatingGroup:
    case EditState::DraggingLine:
        return true;
    default:
        return false;
    }
}

// What a handle does when it is grabbed. Vertex handles are negative: -n is the n-th entry of
// the item's point list counting from 1 (polygons and stars do not count their centre entry).
// The meaning of 1..4 depends on the kind:
//   line, text: start, end, middle (moves the item)
//   circle: the edge points right, top, left, bottom (all four resize)
//   ellipse: axis end, width point, opposite axis end, opposite width point
//   pie, arc: centre vertex, start vertex, end vertex
//   group record: 3 is its pivot (moves the group)
enum class HandleRole : std::int32_t {
    Placeholder = -999,        // a kept entry: erasing handles leaves it in place
    First = 1,
    Second = 2,
    Third = 3,
    Fourth = 4,
    RotationDot = 5,
    RotationLine = 6,          // the save-under of the dotted line to the dot; never grabbed
    Center = 7,                // moves the item
    ClipTopLeft = 101,
    ClipTopRight = 102,
    ClipBottomRight = 103,
    ClipBottomLeft = 104,
    // On a round clip the four sides sit on its rim: 105 bottom, 106 right, 107 top, 108 left.
    ClipTop = 105,
    ClipRight = 106,
    ClipBottom = 107,
    ClipLeft = 108,
    // Middles of the sides of a square or rectangle whose first side is horizontal.
    SideOpposite = 205,        // the side opposite the first
    SideSecond = 206,
    SideFirst = 207,
    SideFourth = 208,
    // The far side of a fitted text's box, at mid-height: sets the width the text keeps within.
    FitWidth = 209,
    GroupRotationDot = 500,
};

constexpr HandleRole vertexRole(std::int32_t n) { return static_cast<HandleRole>(-n); }
// The vertex number of a vertex role (1 for the first vertex), or 0 for any other role.
constexpr std::int32_t vertexNumber(HandleRole role)
{
    const auto code = static_cast<std::int32_t>(role);
    return code < 0 && role != HandleRole::Placeholder ? -code : 0;
}
constexpr std::int32_t code(HandleRole role) { return static_cast<std::int32_t>(role); }

// Pointer shapes of the canvas; the widget maps them to its toolkit's cursors.
enum class CursorShape {
    Arrow,
    SizeAll,
    SizeNWSE,     // top-left to bottom-right
    SizeNESW,     // top-right to bottom-left
    SizeNS,
    SizeWE,
};

} // namespace quillmark::editing
