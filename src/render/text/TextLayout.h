#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Units.h"
#include "render/text/TextFont.h"

#include <QFont>
#include <QPoint>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::render::text {

// Where text lands, computed without painting: every position here is what the drawing uses,
// so layout can be checked exactly and the shadow and 3-D routines place their masks with it.

// How a text item is drawn: the mapping from canvas units to the bitmap and the screen it was
// laid out on. The zoom z is the mapping's length scale (the output scale sy in print).
struct TextContext
{
    CanvasMapping mapping;
    document::ScreenMetrics metrics;
    bool output = false;       // print and export: the box length is measured between mapped points
    double zoom() const { return mapping.lengthScale(); }
};

// Lines of the text, split on the separator code 0x07EC only (U+2028 is an ordinary
// character). The text ends at its first zero or after kMaxTextUnits codes; an empty text has
// no lines.
std::vector<std::u16string> textLines(const document::itemRec_t& text);

// The text's baseline direction in radians, counter-clockwise, in [0, 2π).
double textAngleRadians(const document::itemRec_t& text);

enum class Justification : std::uint8_t { Left = 1, Centre = 2, Right = 3 };
Justification justificationOf(const document::itemRec_t& text);

// Ascent + descent + external leading of the item's font at its own size: canvas pixels at
// zoom 1.
std::int32_t lineSpacing(const document::itemRec_t& text, const document::ScreenMetrics& metrics);

// Width of a line in canvas units at zoom 1, measured with the font built at zoom z:
// round(measured / z). Small zooms measure with small fonts, so the width follows what is seen.
std::int32_t textWidth(std::u16string_view line, const document::itemRec_t& text, double zoom,
                       const document::ScreenMetrics& metrics);

// The step from one line's baseline to the line above it: (round(cos(θ + 90°) · S · z),
// −round(sin(θ + 90°) · S · z)).
QPoint lineStep(double angle, std::int32_t spacing, double zoom);

// The shift along the baseline that justification gives a line of width w in a box of length L:
// nothing for left justification or when w ≥ L. Exact axis directions move along one axis.
QPoint justificationShift(Justification justification, std::int32_t boxLength, std::int32_t width, double angle);

// From the baseline to the top of the character cell, for a font of ascent A.
QPoint cellTopOffset(double angle, std::int32_t ascent);

// One line as the paint pipeline draws it.
struct PlacedLine
{
    std::int32_t number = 0;          // 1-based, counted from the first line
    std::u16string text;
    QPoint baselineStart;             // P: the line's start before justification
    QPoint baselineEnd;               // Q
};

// The lines of a text item from the last to the first, each with its baseline: the last on the
// stored baseline, every earlier one a line spacing above the one after it.
std::vector<PlacedLine> placeLines(const document::itemRec_t& text, const TextContext& context);

// Where the glyphs of one line go.
struct LineGeometry
{
    QFont font;                       // at round(z · fontSize) points, underline and strike-out on
    FontMetrics fontMetrics;
    double angle = 0;                 // radians
    std::int32_t boxLength = 0;       // L
    std::int32_t measured = 0;        // the line's advance in the font, in bitmap pixels
    std::int32_t width = 0;           // w = round(z · text width)
    QPoint start;                     // on the baseline, after justification
    QPoint cellTop;                   // the top-left of the character cell: the drawing origin
    // Along the baseline: a text laid out by its fit (TextFit.h) draws each line as wide as the
    // layout made it in design units, whatever the hinting at this resolution gives.
    double stretch = 1;
};
LineGeometry lineGeometry(const document::itemRec_t& text, std::u16string_view line, QPoint baselineStart,
                          const TextContext& context);

// The text box, in canvas units: the lines' cells above the baseline with the descent below
// it, turned with the text, then the bounding rectangle grown by max(3, overhang). A text with a
// fit has the box of its lines as the fit lays them out, as long as its fit width.
struct TextBox
{
    document::rect_t bounds;          // minX, minY, maxX, maxY
    std::int32_t width = 0;           // |x2 − x1|
    std::int32_t height = 0;          // |y2 − y1|
    std::int32_t length = 0;
};
TextBox textBox(const document::itemRec_t& text, const document::ScreenMetrics& metrics);
// Stores the box in the item's minX, maxX, minY, maxY, width, height and length.
void computeTextBox(document::itemRec_t& text, const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::render::text
