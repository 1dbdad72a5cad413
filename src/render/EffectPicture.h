#pragma once

#include "render/FlatDrawing.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>

namespace quillmark::render {

struct PaintTarget;

// How an effect routine changes the bitmap it draws on.
enum class EffectBlend {
    Darken,   // multiplies what lies beneath by a grey (shadows): one drawing on white tells all
    Over,     // paints colours over it, wholly or partly (3-D surfaces, lit frames)
};

// What an effect routine does to a part of a page, as a picture to lay over whatever lies
// beneath on a surface that keeps vectors (a PDF page), where the routine cannot read the pixels
// it would change. Drawn onto white and onto black, a pixel shows how much of what lay beneath is
// left and what was added: white w and black b give the coverage 1 − (w − b) / 255 and the
// premultiplied colour b, which laid over any background gives what the routine would have made
// of it. A shadow's darkening is black laid over at 1 − its grey.
struct EffectPicture
{
    QImage image;      // Format_ARGB32_Premultiplied (Format_RGB32 where it covers every pixel);
                       // null when the routine changed nothing
    QPoint origin;     // page pixel of its top-left corner

    bool isNull() const { return image.isNull(); }
};

// Runs `draw` on bitmaps of `area` (page pixels) with the page's drawing context moved onto them
// (the page's mapping, offset by the area's corner; the light from `lightDirection`), as print
// and export draw; the result is cut to the pixels it changed.
EffectPicture effectPicture(const DrawContext& page, QRect area, std::uint8_t lightDirection, EffectBlend blend,
                            const std::function<void(PaintTarget&)>& draw);

} // namespace quillmark::render
