#pragma once

#include "render/PaintPipeline.h"

#include <QImage>
#include <QRect>

namespace quillmark::editing {

// The pixels under transient marks (handles, the rubber band, ruler marks) are copied aside
// before the mark is drawn and copied back to take it away, so that no item is ever painted
// again for them.

// The pixels from one corner to the other, both included, in whichever order they come.
// (QRect::normalized() would take a reversed rectangle's corners as one past its edges.)
QRect spanning(QPoint a, QPoint b);

// Saves what of `rect` lies on the canvas; the patch is valid only when something did.
void saveUnder(const QImage& canvas, QRect rect, render::SaveUnderPatch& patch);
// Copies a valid patch back and marks it not valid.
void restoreUnder(QImage& canvas, render::SaveUnderPatch& patch);

} // namespace quillmark::editing
