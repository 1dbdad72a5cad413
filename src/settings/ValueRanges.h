#pragma once

#include <QString>

#include <cstdint>

namespace quillmark::settings {

// The values users type, each with the range that makes sense for it. The customization dialogs
// refuse a value outside its range and say so; the stored settings and custom lists are read
// through the same ranges, so that a value the dialogs refuse cannot come back from the store.
struct ValueRange
{
    double lowest = 0;
    double highest = 0;
    bool contains(double v) const { return v >= lowest && v <= highest; }
};

// Line weights: custom weights and the weights of new lines, outlines, shapes and clip frames. A
// line of 100 mm already covers a small card; 0 is the thinnest line the device draws.
inline constexpr ValueRange kLineWeightMm{0, 100};
// The dashes and spaces of a custom pattern.
inline constexpr ValueRange kPatternSegmentMm{0, 1000};
// Font sizes in points: a size of 0 draws nothing, and beyond 1638 the text drawing would be asked
// for enormous fonts.
inline constexpr ValueRange kFontSizePt{1, 1638};
// Line directions and text angles as typed, in degrees (radians converted first): two turns
// either way, before they are brought into one turn.
inline constexpr ValueRange kAngleDegrees{-720, 720};

// Grid densities in a unit (1 pixels, 2 millimetres, 3 inches): gridlines at least 2 pixels,
// 1 millimetre or 1/20 inch apart (a step that rounds to no pixel puts every gridline in one
// place), and at most the largest paper, 200 inches, apart.
ValueRange gridDensityRange(std::int32_t unitCode);

// The name of a measuring unit as the program shows it: "Pixels", "Millimeters", "Inches".
QString unitName(std::int32_t unitCode);

// A number for a message: at most `decimals` decimals, rounded towards zero so that the number
// said is itself inside the range, without trailing zeros.
QString rangeNumber(double value, int decimals = 2);

// Why a grid density typed in a unit cannot be used, for the grid dialog to say; empty when it
// can. A text that is no number is not refused here: the density it would replace is kept.
QString gridDensityProblem(const QString& text, std::int32_t unitCode);

} // namespace quillmark::settings
