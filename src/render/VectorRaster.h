#pragma once

#include "render/Raster.h"

#include <QRectF>

class QPainter;
class QPainterPath;

namespace quillmark::render {

// Hands primitives to a painter that keeps them as vectors (a PDF page) instead of turning them
// into pixels: fills, outlines and curves become paths of the very points the flat drawing made.
// The paths cover what PainterRasteriser covers on a bitmap of the same pixels, so that a page
// rasterised at its resolution differs from the bitmap only along antialiased edges:
//   - fills are the polygon (or curve) itself: a bitmap pixel is filled when its centre is inside;
//   - outlines run through pixel centres, half a pixel right of and below the points, since the
//     bitmap's outline pixel for a point (x, y) is the pixel square from (x, y) to (x + 1, y + 1)
//     (even widths along rows and columns only excepted: the bitmap centres those on the points);
//   - one-pixel outlines leave out the last pixel of an open run, as the platform's lines do;
//     wider pens have round ends and joins;
//   - ellipses and Béziers stay curves (the bitmap flattens them to within a quarter pixel).
// One painter unit must be one pixel of the resolution the primitives were made for.
class VectorRasteriser : public Rasteriser
{
public:
    // `reach` is the part of the primitives' plane that can show on the page (in their own
    // coordinates): primitives wholly outside it are left out, and those reaching far beyond it
    // are cut to it first, as the bitmap rasteriser cuts them.
    VectorRasteriser(QPainter& painter, const QRectF& reach);
    using Rasteriser::draw;
    void draw(const Primitive& primitive) override;

private:
    void fill(const QPainterPath& path, std::int32_t color);
    void stroke(const QPainterPath& path, const Pen& pen, bool alongAxes);

    QPainter& m_painter;
    QRectF m_reach;
};

} // namespace quillmark::render
