#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/ItemEffects.h"
#include "render/PaintPipeline.h"
#include "render/Units.h"
#include "render/barcode/BarcodeCaches.h"

#include <QImage>

#include <cstddef>
#include <limits>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

// Print and export drawing, through CanvasMapping::output(sx, sy, offset X, offset Y) with
// (sx, sy) the output resolution over the screen resolution: every length that follows the zoom
// on screen follows sy. Shadows and 3-D effects are always drawn and clips always in full: speed
// options, quick paint and sketch mode belong to the screen. Items being extended are drawn too.
// Text, pictures, shadows and 3-D come from `effects`; without them (null) only the flat
// drawing is made, so every caller says which it wants.
//
// Barcodes are encoded afresh unless `barcodes` keeps their encodings (across the bands of one
// sheet), and take their data from its resolver when it has one: a merge gives each label its
// own, while the renderer stays the same.
struct OutputBarcodes
{
    barcode::BarcodeCaches* caches = nullptr;
    barcode::BarcodeDataResolver data;
};
void renderForOutput(QImage& output, const document::itemRec_t& item, const document::itemList_t& design,
                     const CanvasMapping& mapping, ItemEffects* effects,
                     const document::ScreenMetrics& metrics = document::screenMetrics(),
                     const OutputBarcodes& barcodes = {});

class StandIns;

// Which of the design's items a drawing takes, and what stands in for them.
struct OutputPass
{
    StandIns* standIns = nullptr;                       // texts of a merged label
    std::size_t from = 0;                               // positions in paint order, from..to−1
    std::size_t to = std::numeric_limits<std::size_t>::max();
};

// Every drawable item of the design in paint order (or those of `pass`), with one painter for
// the whole sheet. Drawing positions 0..k−1 and then k.. onto the same picture gives what drawing
// them all at once gives.
void renderDesignForOutput(QImage& output, const document::itemList_t& design, const CanvasMapping& mapping,
                           ItemEffects* effects,
                           const document::ScreenMetrics& metrics = document::screenMetrics(),
                           const OutputPass& pass = {}, const OutputBarcodes& barcodes = {});

} // namespace quillmark::render
