#pragma once

#include "document/itemRec.h"

namespace quillmark::render {

struct PaintTarget;

// The timers of a document window that the paint pipeline starts. Each fires once; the window
// then calls the matching pipeline operation.
enum class PaintTimer {
    PostPaint,          // Timer3, 100 ms: postPaintStep()
    ProgressivePaint,   // Timer7, 100 ms: progressiveFullPaint()
    ProgressiveSlice,   // as soon as pending input has been handled: continueProgressivePaint()
};

// What the document window and the editing layer draw at the pipeline's call points: gridlines,
// ruler marks, selection and text marks. The defaults draw nothing, which is what a window
// without grid, rulers or selection shows.
class PaintHost
{
public:
    virtual ~PaintHost() = default;

    virtual void drawGridlines(PaintTarget& /*canvas*/) {}
    virtual void drawRulerGridMarks() {}
    virtual void restoreRulerMarks() {}
    // After a zoom change: the ruler strips again (and their backgrounds, when the viewport has
    // outgrown them).
    virtual void redrawRulers() {}
    virtual void drawSelectionMarks(PaintTarget& /*canvas*/, document::itemRec_t& /*item*/) {}
    virtual void drawTextMarks(PaintTarget& /*canvas*/, document::itemRec_t& /*text*/) {}
    virtual void startTimer(PaintTimer /*timer*/) {}
};

} // namespace quillmark::render
