#pragma once

#include "document/itemRec.h"

class QImage;

namespace quillmark::render {

struct PaintTarget;

// What the editing layer draws over the design at the pipeline's call points: gridlines,
// selection handles and text marks, and the pixels it saved under its handles. The defaults draw
// nothing and keep nothing, which is what a canvas without editing shows.
class EditingOverlays
{
public:
    virtual ~EditingOverlays() = default;

    virtual void drawGridlines(PaintTarget& /*canvas*/) {}
    // The handles of every selected item, group records last. No painter is active on the canvas.
    virtual void drawSelectionMarks(QImage& /*canvas*/) {}
    virtual void drawTextMarks(PaintTarget& /*canvas*/, document::itemRec_t& /*text*/) {}
    // Puts the pixels saved under every handle back on the canvas (before the canvas is rescaled)
    // and forgets them.
    virtual void restoreHandlePatches(QImage& /*canvas*/) {}
    // Forgets the saved pixels without putting them back: the canvas was painted anew.
    virtual void discardHandlePatches() {}
    // A picture painted out of sight is about to replace the canvas. The marks of a gesture under
    // way (a tool's preview, the caret, the rubber band) come off before, so that none keeps the
    // old picture's pixels saved under it, and go back on after.
    virtual void takeOffGestureMarks(QImage& /*canvas*/) {}
    virtual void putBackGestureMarks(QImage& /*canvas*/) {}
};

} // namespace quillmark::render
