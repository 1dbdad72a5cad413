#pragma once

#include "document/itemRec.h"
#include "render/FoldGuides.h"
#include "render/Units.h"

#include <QPoint>
#include <QSize>

#include <vector>

namespace quillmark::render {

struct GuideLine
{
    std::vector<QPoint> points;   // a polyline in bitmap pixels
    bool dotted = false;
    friend bool operator==(const GuideLine&, const GuideLine&) = default;
};

// The guide lines of a design's layout over a bitmap: margins, the sheet's right and bottom
// edges, folds and the dividers between the cards or panels of a sheet. Positions are the
// header's page-setup values in user units, measured from the card area's corner, which is
// canvas position 0: items are placed on the card, so its origin moves the card in the window and
// nothing on it.
std::vector<GuideLine> layoutGuideLines(const document::headerBlock_t& header, const CanvasMapping& mapping,
                                        QSize bitmap);

// The folds of a folded card design over its bitmap, with what each panel becomes once folded;
// nothing for designs that are not cards or have no fold. Drawn over the canvas by the window,
// never into it: the canvas is what items look like, and these are not items.
FoldGuides canvasFoldGuides(const document::headerBlock_t& header, const CanvasMapping& mapping);

} // namespace quillmark::render
