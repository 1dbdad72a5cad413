#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmark::editing {

// What a creation tool gives a new item: the current tool settings of the main window, as plain
// values, so that the editing layer needs nothing of the settings store. The window fills it
// from its parameters before every creation sequence.
struct ToolSettings
{
    // Line tool.
    std::int32_t lineColor = 0;
    double lineWidth = 0;                     // millimetres
    double lineOutline = 0;                   // millimetres
    std::int32_t linePattern = 0;             // above 5: a custom pattern, given below
    std::vector<double> customPattern;        // the custom pattern's segments in millimetres
    std::int32_t lineFill = -2;
    double lineDirection = -1;                // degrees, negative: any direction
    std::int32_t liplas = 0;

    // Text tool.
    std::int32_t tcolor = 0;
    QString tfont = QStringLiteral("Arial");
    std::int32_t tcharset = 0;
    std::int32_t tsize = 12;
    std::int32_t tbold = 400;
    std::int32_t toptions = 16777216;         // italic, underline, strike-out, alignment (4th byte)
    std::int32_t tangle = -10;                // tenths of a degree, negative: follows the pointer
    std::int32_t tdir = -1;                   // whole degrees, negative: none
    std::int32_t txplas = 0;

    // Shape tools.
    std::int32_t polycolor = 0;
    std::int32_t polyfill = -1;
    double polywidth = 0;                     // millimetres
    std::int32_t polysides = 5;
    std::int32_t polyshape = 0;               // closedness of the spline family: 0 open, 1 closed, 2 solid
    std::int32_t polystate = 0;
    std::int32_t bpolyshape = 0;              // closedness of the curve family
    std::int32_t bpolystate = 0;
    std::int32_t poplas = 0;
    double curveTension = 0.27614237;

    // Shadows: elevation, fade, lightness.
    std::uint8_t shtext[3] = {0, 0, 0};
    std::uint8_t shpoly[3] = {0, 0, 0};

    // Not for new items: smart guides while items are moved or stretched.
    bool smartGuides = true;
};

} // namespace quillmark::editing
