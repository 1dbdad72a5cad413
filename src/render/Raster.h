#pragma once

#include "render/Primitive.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace quillmark::render {

// Outlines that reach further than this beyond their target are cut down to it before they are
// filled or handed to Qt: a curve from a hostile file, with vertices at the ends of int32, was
// flattened into thousands of points per vertex, and Qt's fill of those cost gigabytes. Nothing a
// design holds at any zoom reaches this far off a tile, a band or a page, so ordinary drawings are
// left exactly as they were.
inline constexpr double kFarMargin = 1 << 15;

// Wide outlines work out most of their rows by sums that step on and by shapes worked out once
// and shifted, each of which must give the pixels of the plain measure; tests turn this off to
// draw by the measure alone and compare.
inline bool quickWideRows = true;

// The ellipse inscribed in the box from `corner` to `opposite` as four quarter Béziers (13
// points, the first repeated at the end). Right and bottom are one past it, as the platform draws
// ellipses: a circle of diameter d covers d pixels each way, the column and row at right and
// bottom are left out.
std::array<QPointF, 13> ellipseBeziers(QPoint corner, QPoint opposite);

// A primitive's outline, curves flattened as the rasteriser flattens them, cut to `box`: inside
// it, the fill and the outline stay as they were; beyond it they run along its sides.
std::vector<QPointF> cutOutline(const Primitive& p, const QRectF& box);

// Turns primitives into pixels. The geometry never depends on which one is used.
class Rasteriser
{
public:
    virtual ~Rasteriser() = default;
    virtual void draw(const Primitive& primitive) = 0;
    // Someone else drew on the same painter: whatever pen and brush it holds are unknown.
    virtual void forget() {}
    void draw(const Drawing& drawing)
    {
        for (const Primitive& p : drawing)
            draw(p);
    }
};

// Aliased drawing on a QImage: every pixel is the pen, the brush or left alone, as on the bitmaps
// the designs were always drawn on. Polygons fill by the odd-even rule with Qt's pixels, on a
// 32-bit image written straight into it (PolygonFill.h); outlines there are written the
// platform's way: one-pixel lines without their last pixel, wider pens with round ends and
// joins, ellipses without the right and bottom edges of their box. A painter clipped to a
// rectangle draws the same pixels inside it. Dotted pens, a painter that transforms or clips to
// more than a rectangle, and other pixel layouts go through QPainter entirely (ellipses through
// the same vertices). The painter's pen and brush belong to the rasteriser while it lives:
// whoever draws on the same painter in between must call forget() afterwards.
class PainterRasteriser : public Rasteriser
{
public:
    // The painter must be active on its image.
    explicit PainterRasteriser(QPainter& painter);
    using Rasteriser::draw;
    void draw(const Primitive& primitive) override;
    void forget() override
    {
        m_pen.reset();
        m_brushKnown = false;
        m_clip.reset();
    }
    // Clips the painter to one rectangle and keeps it, so that each primitive need not ask the
    // painter (whose answer, a region, costs shared reference counts that threads drawing at once
    // contend for). Whoever changes the painter's clip after must call forget().
    void clipTo(const QRect& rect);

private:
    // Whether the primitive lies wholly outside `area` (with its pen and a pixel of rounding).
    bool offTarget(const Primitive& p, const QRect& area) const;
    // The rectangle to cut `p` to, when it reaches far beyond the bitmap (see kFarMargin).
    std::optional<QRectF> cutBox(const Primitive& p) const;
    void drawCutWithQt(const Primitive& p, const QRectF& box);
    void drawWithQt(const Primitive& p);
    void usePen(const Pen& pen);
    void useBrush(std::optional<std::int32_t> brush);
    void useFill();

    QPainter& m_painter;
    QSize m_target;
    // What the painter holds, so that runs of primitives in one pen skip Qt's pen set-up.
    std::optional<Pen> m_pen;
    std::optional<std::int32_t> m_brush;
    bool m_brushKnown = false;
    std::optional<QRect> m_clip;   // the painter's clip, when set through clipTo()
    // The 32-bit image under the painter; null when it draws on anything else.
    uchar* m_direct = nullptr;
    qsizetype m_stride = 0;
};

} // namespace quillmark::render
