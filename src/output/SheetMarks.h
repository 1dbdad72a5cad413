#pragma once

#include <QLineF>
#include <QRect>
#include <QString>

#include <vector>

namespace quillmark::output {

struct SheetLayout;

// What a sheet of cards cut from plain paper carries besides the cards, as geometry in the sheet
// picture's pixels (the printable area's corner is 0, 0): the raster sheet renderer draws it, and
// a vector writer can draw the same.
struct SheetMarks
{
    // Crop marks: short lines on the lines of the printed cards' edges, outside their corners.
    // They keep clear of every card and its chosen bleed by a millimetre, stay on the sheet, and
    // are left out where a gap or margin leaves no room for a millimetre of mark.
    std::vector<QLineF> cropMarks;
    double lineWidth = 1.0;             // device pixels
    // Every printed card of the grid with the band copied with it (SheetLayout's bleed): what
    // the design covers.
    std::vector<QRect> bleedAreas;
};

// The marks of a layout for a print selection; none for designs that are no cards, and no crop
// marks unless the layout asks for them.
SheetMarks sheetMarks(const SheetLayout& layout, const QString& selection);

// Why crop marks asked for print none: the paper leaves no room around the printed cards. Empty
// when they print, or when none are asked for or no card is printed.
QString cropMarksProblem(const SheetLayout& layout, const QString& selection);

} // namespace quillmark::output
