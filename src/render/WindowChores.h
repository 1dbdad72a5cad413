#pragma once

namespace quillmark::render {

// The timers of a document window that the paint pipeline starts. Each fires once; the window
// then calls the matching pipeline operation.
enum class PaintTimer {
    PostPaint,          // Timer3, 100 ms: postPaintStep()
    ProgressivePaint,   // Timer7, 100 ms: progressiveFullPaint()
    ProgressiveSlice,   // as soon as pending input has been handled: continueProgressivePaint()
};

// What the paint pipeline asks of the window around the canvas: its timers and its rulers. The
// defaults do nothing, which is what a pipeline without a window (tests, benchmarks) needs.
class WindowChores
{
public:
    virtual ~WindowChores() = default;

    virtual void startTimer(PaintTimer /*timer*/) {}
    // The ruler marks of the gridlines again, after a full repaint.
    virtual void drawRulerGridMarks() {}
    // The pointer marks off the rulers, before the canvas moves under them.
    virtual void restoreRulerMarks() {}
    // After a zoom change: the ruler strips again (and their backgrounds, when the viewport has
    // outgrown them).
    virtual void redrawRulers() {}
};

} // namespace quillmark::render
