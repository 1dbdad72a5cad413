#pragma once

#include "document/Geometry.h"

#include <QColor>
#include <QPainterPath>

class QImage;

namespace quillmark::document {
struct itemRec_t;
}

namespace quillmark::output {

struct SheetLayout;

// The outline of a stock's labels and their safe areas at every card of a sheet, in the sheet
// picture's pixels: guides laid over the preview, never drawn into what is printed or exported.
// Empty paths when the design has no stock or its card is no longer the stock's label.
struct SheetGuides
{
    QPainterPath outlines;
    QPainterPath safeAreas;
    bool isEmpty() const { return outlines.isEmpty() && safeAreas.isEmpty(); }
};

SheetGuides sheetGuides(const document::itemRec_t& header, const SheetLayout& layout,
                        const document::ScreenMetrics& metrics = document::screenMetrics());

// The colour of guides over a picture of the sheet: one no print uses, so they are not taken
// for part of the design.
inline const QColor kSheetGuideColor(0, 120, 215);

// Draws the guides over `picture`, which shows the sheet `scale` times the size they were made
// for: the outlines solid, the safe areas dotted, one pixel wide.
void drawSheetGuides(QImage& picture, const SheetGuides& guides, double scaleX, double scaleY);

} // namespace quillmark::output
