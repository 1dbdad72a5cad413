// The grid of the design editor: the Tools menu's switches, Reset, and the rulers' gestures.
#include "editing/DesignEditor.h"

#include "render/PaintTarget.h"

namespace quillmark::editing {

void DesignEditor::drawGridlines(render::PaintTarget& canvas)
{
    editing::drawGridlines(canvas, m_design.header(), m_design.findLiveByKind(document::kind::kGrid));
}

EditOutcome DesignEditor::setGridSwitch(GridSwitch which, GridAxes axes)
{
    EditOutcome out;
    const GridSwitchOutcome changed = editing::setGridSwitch(m_design, which, axes);
    if (changed.repaintCanvas) {
        eraseHandles();
        m_pipeline.fullRepaint(true);
        out.canvasChanged = true;
    }
    if (changed.hintPage)
        out.page = changed.hintPage;
    // Anchors live on the rulers: turning them on or off changes nothing on the canvas.
    out.rulersChanged = changed.redrawRulers;
    out.commandsChanged = true;
    return out;
}

// Every grid edit passes through here. When the design changed, purged records are forgotten, the
// clip caches of both the old and the new versions are dropped, the design is marked modified, and
// the canvas and rulers are both flagged. The canvas is then repainted whenever the outcome asks
// for it, even for gestures that made no edit.
RulerOutcome DesignEditor::gridEdited(RulerOutcome outcome)
{
    if (outcome.edit.changed()) {
        forgetPurged(outcome.edit.purged);
        for (const document::Replacement& r : outcome.edit.moved) {
            m_pipeline.discardClipCache(r.old->item.recordId);
            // A replacement may have no copy; the old version's cache is dropped in either case.
            if (r.copy)
                m_pipeline.discardClipCache(r.copy->item.recordId);
        }
        m_design.setModified(1);
        outcome.repaintCanvas = true;
        outcome.rulersChanged = true;
    }
    if (outcome.repaintCanvas) {
        // Handles are erased before the full repaint, as setGridSwitch does too.
        eraseHandles();
        m_pipeline.fullRepaint(true);
    }
    return outcome;
}

EditOutcome DesignEditor::resetGrid(GridAxes axes)
{
    abandonPointer();
    RulerOutcome ruler;
    ruler.edit = editing::resetGrid(m_design, axes);
    ruler = gridEdited(ruler);
    EditOutcome out;
    out.canvasChanged = ruler.repaintCanvas;
    // Commands are flagged only when the reset really changed the design, unlike setGridSwitch,
    // which always flags them.
    out.commandsChanged = ruler.edit.changed();
    return out;
}

RulerOutcome DesignEditor::rulerPress(const RulerInput& input)
{
    // With no header, ruler gestures do nothing and return an empty outcome.
    if (!m_design.header())
        return {};
    // A gesture on the rulers ends whatever the canvas had under way.
    if (m_typing || m_sequence.active() || m_drag || m_area)
        abandonPointer();
    return gridEdited(m_ruler.press(m_design, m_view, input));
}

RulerOutcome DesignEditor::rulerMove(const RulerInput& input)
{
    if (!m_design.header())
        return {};
    return gridEdited(m_ruler.move(m_design, m_view, input));
}

RulerOutcome DesignEditor::rulerRelease(const RulerInput& input)
{
    if (!m_design.header())
        return {};
    // Only the release needs the screen metrics, passed on to the ruler.
    return gridEdited(m_ruler.release(m_design, m_view, input, m_metrics));
}

// Leaving makes no edit, so it bypasses gridEdited.
RulerOutcome DesignEditor::rulerLeave() { return m_ruler.leave(); }

} // namespace quillmark::editing
