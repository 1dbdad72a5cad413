#pragma once

#include "document/Geometry.h"
#include "output/SheetLayout.h"

#include <QRectF>

#include <vector>

class QPainter;

namespace quillmark::document {
struct itemRec_t;
}

namespace quillmark::output {

// The sheet a printer is calibrated with, printed on plain paper: the outline of every cell of
// the design's layout, where the design would print it, and a millimetre scale at the top-left
// and the bottom-right corner of the paper, each counting from the paper's nearest edges. A user
// lays a ruler on the print, reads how far the scales and cells landed from where they belong,
// and types the difference as the printer's offset.
struct TestSheet
{
    std::vector<QRectF> cells;          // device pixels of the printable area
    // The scales' ticks, each a line in device pixels; ticks at every millimetre, longer at 5 and
    // longer again at 10, whose numbers stand in `labels`.
    std::vector<QLineF> ticks;
    struct Label
    {
        QPointF at;                     // the centre of the text
        QString text;
    };
    std::vector<Label> labels;
    double lineWidth = 1.0;             // device pixels
    double textHeight = 10.0;           // device pixels
};

// The test sheet for a device and, when there is one, a card design's layout on it (a layout
// that cannot be drawn gives no cells); the scales reach 40 mm from each corner, or half the
// paper.
TestSheet testSheet(const SheetDevice& device, const document::itemRec_t* header,
                    const document::ScreenMetrics& metrics = document::screenMetrics());

// Draws it in black: the painter's origin is the printable area's corner, one unit one device
// pixel, as paintSheet() draws.
void paintTestSheet(QPainter& painter, const TestSheet& sheet);

} // namespace quillmark::output
