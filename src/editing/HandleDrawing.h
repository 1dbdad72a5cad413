#pragma once

#include "document/itemRec.h"
#include "editing/Handles.h"
#include "render/Units.h"

#include <QImage>

#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::editing {

class HandlePatches;

// Drawing the selection handles on the canvas image and taking them away again. Before each
// handle is drawn, the pixels it will cover are saved into the patch store under the item's
// record id; taking handles away copies those back. The caller brings the canvas up to date
// before drawing, and calls HandlePatches::discardAll after a repaint has drawn the canvas anew.

// Draws the marks of one item (a layout from handleLayout) in their order.
void drawHandles(QImage& canvas, HandlePatches& patches, const document::itemRec_t& item,
                 const std::vector<HandleMark>& layout);
// Lays out and draws one item's handles.
void drawItemHandles(QImage& canvas, HandlePatches& patches, const document::itemRec_t& item,
                     const render::CanvasMapping& mapping, bool soleSelection,
                     const document::ScreenMetrics& metrics = document::screenMetrics());
// The handles of every selected item: items first, group records after them.
void drawSelectionHandles(QImage& canvas, HandlePatches& patches, const document::itemList_t& list,
                          const render::CanvasMapping& mapping,
                          const document::ScreenMetrics& metrics = document::screenMetrics());

void eraseHandles(QImage& canvas, HandlePatches& patches, const document::itemRec_t& item);
void eraseAllHandles(QImage& canvas, HandlePatches& patches);

} // namespace quillmark::editing
