#pragma once

#include "render/FlatDrawing.h"
#include "render/Raster.h"
#include "render/barcode/BarcodeCaches.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <optional>

namespace quillmark::render {

namespace clip {
class ClipCaches;
}

// A bitmap being painted: the canvas of a document window, or a sheet for print and export.
// The painter is active on the image for the whole paint; a routine that works on scan lines
// may read the image directly (QPainter draws straight into it) but must not keep a copy of it
// while writing, or the write would detach from what the painter draws on.
struct PaintTarget
{
    QImage& image;
    QPainter& painter;
    Rasteriser& rasteriser;
    DrawContext context;
    bool output = false;             // print and export: no caches, no speed options
    bool show3DEffects = true;       // the speed option (clip frames follow it); always on in output
    std::uint8_t lightDirection = 0; // 0..3 from the header; anything else reads as 0
    clip::ClipCaches* clipCaches = nullptr;   // the screen's prepared clips; none: prepare afresh
    // Encoded barcodes (and on the screen their pictures); none: encode afresh.
    barcode::BarcodeCaches* barcodeCaches = nullptr;
    // Where barcodes take their data; none: each its own.
    const barcode::BarcodeDataResolver* barcodeData = nullptr;
    // The pixels this paint may write when it shares the bitmap with another thread; effects
    // that write the bitmap directly keep inside it. None: the whole bitmap.
    std::optional<QRect> ownPixels;

    // What an effect writing the bitmap directly may write.
    QRect writable() const { return ownPixels.value_or(image.rect()); }
};

} // namespace quillmark::render
