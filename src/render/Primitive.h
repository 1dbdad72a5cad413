#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render {

// A pen as the outlines use it. Widths 0 and 1 both draw one pixel, whatever the zoom.
struct Pen
{
    std::int32_t width = 1;
    std::int32_t color = 0;                    // red in the low byte
    bool dotted = false;
    std::optional<std::int32_t> gapColor;      // dotted pens: the colour between the dots
    friend bool operator==(const Pen&, const Pen&) = default;
};

// One drawing operation with integer vertices. Every outline family reduces to a list of these,
// so the geometry can be checked exactly and the rasteriser is the only thing that touches
// pixels.
struct Primitive
{
    enum class Form {
        Polyline,       // open, through the points
        Polygon,        // closed, filled with the brush when there is one
        Ellipse,        // inscribed in points[0] (left, top) .. points[1] (right, bottom)
        Bezier,         // cubic segments: start, then three points per segment; open
        ClosedBezier,   // as Bezier, stroked and filled as one closed path
    };
    Form form = Form::Polyline;
    std::vector<QPoint> points;
    Pen pen;
    std::optional<std::int32_t> brush;         // none: outline only
    friend bool operator==(const Primitive&, const Primitive&) = default;
};

using Drawing = std::vector<Primitive>;

} // namespace quillmark::render
