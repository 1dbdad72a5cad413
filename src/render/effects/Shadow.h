#pragma once

#include "document/itemRec.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>

class QPainter;

namespace quillmark::render {

struct PaintTarget;

// How far and how softly an item's shadow falls, at the target's scale (the zoom on screen, the
// vertical output scale in print and export).
struct ShadowGeometry
{
    std::int32_t offset = 0;          // o: pixels along each axis
    double spread = 1.0;              // s: how far the soft edge may reach, as a factor
    QPoint shift;                     // (±o, ±o), away from the light
    std::uint8_t lightness = 255;     // what the shadow leaves of the colours beneath: 0 black
    std::uint8_t fade = 0;
    double outputScale = 0;           // sy when rendering for output, 0 on screen
};
ShadowGeometry shadowGeometry(const PaintTarget& target, const document::itemRec_t& item);

// A white bitmap over part of the target into which an item's silhouette is drawn in `ink`; the
// blue channel of each pixel is what the shadow leaves of the colour beneath it (255: all).
// The mask is cut to the part of the target that its shadow can reach, so that an item of
// astronomic size costs no more than the target; `nominal` keeps the uncut size, which decides
// how the fade resamples.
struct ShadowMask
{
    QImage image;                     // Format_RGB32 while drawn into; one byte a pixel
                                      // (Format_Grayscale8) once faded
    QPoint origin;                    // target position of the image's top-left pixel
    QSize nominal;
    QColor ink;                       // red and green 0, blue the lightness

    bool isNull() const { return image.isNull(); }
    // Where a target position falls in the mask once moved by the shadow's shift.
    QPoint toMask(QPoint targetPoint, QPoint shift) const { return targetPoint + shift - origin; }
};
// A mask over `area` (target pixels). Null when nothing of it can reach the target.
ShadowMask makeShadowMask(const PaintTarget& target, QRect area, const ShadowGeometry& geometry);
// Softens the mask's edge by shrinking it and enlarging it back with the cubic B-spline filter;
// the cost does not grow with the fade. Leaves only the part of the mask the shadow can darken,
// one byte a pixel (null when nothing was drawn into it).
void fadeShadowMask(ShadowMask& mask, const ShadowGeometry& geometry);
// Darkens the target under every mask pixel whose blue value b is below 255, inside `within`:
// each channel c becomes c · b / 255, rounded.
void darkenUnderMask(QImage& target, const ShadowMask& mask, const QRect& within);

// The shadow a line, shape or picture clip casts: built, faded and laid onto the target. Text is
// shadowed line by line with drawTextLineShadow. Items without a shadow draw none.
void drawItemShadow(PaintTarget& target, const document::itemRec_t& item);

// The target pixels an item's shadow may darken: for a line or shape the mask it is cast
// through; for clips and texts the whole target. Empty when the item casts none.
QRect shadowArea(const PaintTarget& target, const document::itemRec_t& item);

// Draws one line of a text into a mask, with the flat text routine: the line whose baseline
// starts at `baselineStart` (mask pixels, already moved by the shadow's shift or placed for the
// 3-D shading), in `ink`. The painter is active on the mask with antialiasing off; antialiased
// glyph edges are welcome too.
using TextSilhouette = std::function<void(QPainter& painter, QPoint baselineStart, QColor ink)>;

// The shadow of one line of a text item whose (justified) baseline starts at `baselineStart`
// (target pixels); `lineWidthPx` is the line's width at the target's scale. The mask is the
// square of side 2l around the baseline start, l = max(line width, box length) + round(o · s).
void drawTextLineShadow(PaintTarget& target, const document::itemRec_t& text, QPoint baselineStart,
                        std::int32_t lineWidthPx, const TextSilhouette& silhouette);

} // namespace quillmark::render
