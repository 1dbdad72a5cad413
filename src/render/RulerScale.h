#pragma once

#include "document/Geometry.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace quillmark::render {

// The two rulers of a document window: the top one runs along x, the left one along y. All
// positions here are pixels of the ruler strip along its length; "across" is the other axis.
enum class RulerSide { Top, Left };

inline constexpr std::int32_t kMajorTickLength = 11;
// A press this close to an end of the card area (exclusive) grabs that end.
inline constexpr std::int32_t kRulerEndReach = 5;
// A ruler drag never makes the card area smaller than this, in pixels at the current zoom.
inline constexpr std::int32_t kMinCardPixels = 5;
// Anchor markers sit in the outer rows of the strip, from this row, this many pixels square.
inline constexpr std::int32_t kMarkerFirstRow = 1;
inline constexpr std::int32_t kMarkerSide = 7;
// The card's origin is marked by a wedge this many pixels deep at the strip's inner edge.
inline constexpr std::int32_t kOriginMarkDepth = 4;

struct RulerTick
{
    std::int32_t at = 0;
    std::int32_t length = 0;        // drawn from the strip's inner edge
    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

struct RulerLabel
{
    std::int32_t at = 0;            // the major tick it names
    QString text;
    friend bool operator==(const RulerLabel&, const RulerLabel&) = default;
};

struct RulerMarks
{
    std::vector<RulerTick> ticks;   // ascending, one per position: the longest that falls there
    std::vector<RulerLabel> labels;
    friend bool operator==(const RulerMarks&, const RulerMarks&) = default;
};

// The scale of one ruler over strip pixels [0, length) when the window is scrolled to `scroll`.
// Ticks lie at multiples of their step counted from the design area's origin (strip pixel 0 at
// scroll 0), not from the card, so a ruler reads the card's origin where the card begins.
//
// Per unit, with z the zoom:
//   pixels       major every round(100 z), labels 100, 200, …; minor ticks of length 1 every
//                fifth (0.1 < z ≤ 0.25), tenth (z > 0.25) and twentieth (z > 1) of it
//   millimetres  major every round(10 z · pixels per mm) (1 cm), labels 10, 20, … when z > 0.25;
//                halves (length 4) and quarters (1) always, eighths (1) on the top ruler when z > 1
//   inches       major every round(z · dpi), labels 1, 2, … when z > 0.125; halves (8) and
//                quarters (4) when z > 0.25, eighths (1) when z > 0.5, sixteenths (1) when z > 1,
//                thirty-seconds (1) when z > 2
// The left ruler takes the vertical resolution. A major step that rounds to no pixel draws nothing.
RulerMarks rulerMarks(RulerSide side, std::int32_t unitsMode, double zoom, const document::ScreenMetrics& metrics,
                      std::int32_t scroll, std::int32_t length);

struct RulerAnchor
{
    std::int32_t left = 0;          // the marker's first pixel along the strip
    bool highlighted = false;       // under the pointer or being dragged: drawn red
    friend bool operator==(const RulerAnchor&, const RulerAnchor&) = default;
};

// Everything a ruler strip shows apart from the pointer's mark.
struct RulerPicture
{
    RulerMarks marks;
    // The card area along the strip: light yellow, the rest silver; its start is the card's
    // origin, marked with a wedge.
    std::int32_t cardStart = 0;
    std::int32_t cardEnd = 0;       // one past its last pixel
    std::vector<RulerAnchor> anchors;
    friend bool operator==(const RulerPicture&, const RulerPicture&) = default;
};

// Paints a ruler strip of `size` (12 pixels thick) from its picture.
void paintRuler(QPainter& painter, const RulerPicture& picture, RulerSide side, QSize size);

// Which end of the card area a ruler position grabs.
enum class RulerEnd { None, Start, End };
RulerEnd rulerEndAt(std::int32_t along, std::int32_t cardStart, std::int32_t cardLength);

// Dragging the far end: the card's new length in pixels, never below kMinCardPixels.
std::int32_t draggedCardLength(std::int32_t length, std::int32_t pressAlong, std::int32_t along);
// Dragging the near end: where the card's edge goes (pixels from the design area's origin at the
// current zoom), never before the origin.
std::int32_t draggedCardEdge(std::int32_t edge, std::int32_t pressAlong, std::int32_t along);

// The measurement box during a ruler drag: "Width: " or "Height: " and the length in the
// design's unit, `value` being that length in the unit.
QString measurementText(RulerSide side, std::int32_t unitsMode, double value);

// The status bar's pointer position on the card, `at` in the design's unit from the card's
// corner: "X: 12.5 mm  Y: 40.0 mm" (whole pixels, tenths of millimetres, hundredths of inches).
QString pointerPositionText(QPointF at, std::int32_t unitsMode);

} // namespace quillmark::render
