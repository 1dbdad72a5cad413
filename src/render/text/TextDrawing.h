#pragma once

#include "document/itemRec.h"
#include "render/text/TextLayout.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <string_view>

namespace quillmark::render::text {

// Draws one line of a text item in a colour (red in the low byte): justified within the box,
// turned by the text's angle, from the top of its character cell. No background is painted,
// so the same call draws the line on the canvas and its silhouette into a shadow or 3-D mask
// (with the baseline start moved and the mask's colour).
void drawTextLine(QPainter& painter, std::int32_t colorRef, const document::itemRec_t& text,
                  std::u16string_view line, QPoint baselineStart, const TextContext& context);
void drawTextLine(QPainter& painter, std::int32_t colorRef, const LineGeometry& geometry, std::u16string_view line);
// The same line with its justified baseline start moved to `start` (a mask's own pixels, or the
// line shifted by a shadow).
void drawTextLineAt(QPainter& painter, const QColor& color, const LineGeometry& geometry, QPoint start,
                    std::u16string_view line);

// The bitmap rectangle that a line's glyphs can reach: its cell, turned with the text, with a
// margin for italic overhang and underline.
QRect lineBounds(const LineGeometry& geometry);

} // namespace quillmark::render::text
