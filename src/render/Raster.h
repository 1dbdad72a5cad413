#pragma once

#include "render/Primitive.h"

class QPainter;

namespace quillmark::render {

// Turns primitives into pixels. The geometry never depends on which one is used.
class Rasteriser
{
public:
    virtual ~Rasteriser() = default;
    virtual void draw(const Primitive& primitive) = 0;
    void draw(const Drawing& drawing)
    {
        for (const Primitive& p : drawing)
            draw(p);
    }
};

// QPainter on a QImage, aliased: every pixel is either the pen, the brush or left alone, as on the
// bitmaps the designs were always drawn on. Polygons fill by the odd-even rule; pens wider than
// one pixel have round ends and joins.
class PainterRasteriser : public Rasteriser
{
public:
    // The painter must be active on its image.
    explicit PainterRasteriser(QPainter& painter);
    using Rasteriser::draw;
    void draw(const Primitive& primitive) override;

private:
    QPainter& m_painter;
};

} // namespace quillmark::render
