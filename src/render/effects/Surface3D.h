#pragma once

#include "document/itemRec.h"
#include "render/effects/Shadow.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace quillmark::render {

struct PaintTarget;

// The 3-D surface: strokes drawn as lit tubes and closed shapes as lit domes, from the very
// outlines the flat drawing uses. Outline pixels take the shading of the line colour, interior
// pixels that of the fill (Solid: the line colour; Clear: no interior). `level` is the item's
// plastic level (1..255); the light comes from the target.

// A line or shape (kinds 1000200 to 1001400) with its surface, in place of its flat drawing.
// Lines shade each dash of at least 4 pixels' width and draw thinner strokes flat; squares and
// rectangles are shaded as a band across their second side; circles, ellipses, polygons, stars,
// pies, arcs, triangles, splines and curves as a dome.
void drawItem3D(PaintTarget& target, const document::itemRec_t& item, std::int32_t level);

// One line of a text item with its surface: the line is drawn into a mask by `silhouette` and
// shaded as a band as high as the font's ascent + descent, lit across the baseline.
// `baselineStart` is the (justified) start of the baseline in target pixels, `lineWidthPx` the
// line's width at the target's scale; `ascent` and `descent` are those of the font as drawn.
void drawTextLine3D(PaintTarget& target, const document::itemRec_t& text, QPoint baselineStart,
                    std::int32_t lineWidthPx, std::int32_t ascent, std::int32_t descent, std::int32_t level,
                    const TextSilhouette& silhouette);

// --- picture clip frames --------------------------------------------------------------------

// Whether a clip's frame of width f (pixels) is drawn with the surface: a plastic level, a frame
// wider than 3 pixels, and the 3-D speed option on (always in output).
bool wants3DFrame(const PaintTarget& target, const document::itemRec_t& clip, std::int32_t frameWidth);
// Fills the border of width f of a framed rectangular clip bitmap (the picture in the middle, not
// yet rotated) with a lit frame in the clip's lineColor; opposite sides meet on the diagonals
// and, from 13 pixels up, the corners where a lit side meets a shaded one are softened.
void draw3DRectFrame(QImage& framed, std::int32_t frameWidth, const document::itemRec_t& clip, std::uint8_t lightDirection);
// Draws the lit ring of width f around a round clip whose masked picture covers `pictureRect`
// (target pixels) onto the target.
void draw3DRoundFrame(QImage& target, QRect pictureRect, std::int32_t frameWidth, const document::itemRec_t& clip,
                      std::uint8_t lightDirection);

} // namespace quillmark::render
