#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/ItemEffects.h"
#include "render/PaintPipeline.h"

#include <QImage>
#include <QPoint>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

// Print and export drawing. Positions map as (round(x · sx) + offset X, round(y · sy) + offset Y)
// with (sx, sy) the output resolution over the screen resolution, and every length that follows
// the zoom on screen follows sy. Shadows and 3-D effects are always drawn and clips always in
// full: speed options, quick paint and sketch mode belong to the screen. Items being extended
// are drawn too.
struct OutputScale
{
    double sx = 1.0;
    double sy = 1.0;
    QPoint offset;
};

void renderForOutput(QImage& output, const document::itemRec_t& item, const document::itemList_t& design,
                     const OutputScale& scale, ItemEffects* effects = nullptr,
                     const document::ScreenMetrics& metrics = document::screenMetrics());

// Every drawable item of the design in paint order, with one painter for the whole sheet.
void renderDesignForOutput(QImage& output, const document::itemList_t& design, const OutputScale& scale,
                           ItemEffects* effects = nullptr,
                           const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::render
