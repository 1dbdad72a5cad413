// Typing on the canvas: a new text item from the text tool, or a selected text edited after a
// double click, with its caret.
#include "editing/DesignEditor.h"

#include "document/History.h"
#include "editing/ItemOutline.h"
#include "editing/NewItem.h"
#include "editing/SaveUnder.h"
#include "editing/Selection.h"
#include "render/Raster.h"
#include "render/Units.h"

#include <QPainter>

namespace quillmark::editing {

using document::itemRec_t;

document::itemRec_t* DesignEditor::typingTarget() const { return m_typing ? &m_typing->record() : nullptr; }

bool DesignEditor::acceptsTypedText() const
{
    return m_typing || (m_state == EditState::TextTool && m_sequence.clickCount() == 1);
}

EditOutcome DesignEditor::startText(const TextStart& start)
{
    EditOutcome out;
    const CreatedItem made =
        createText(m_design, start, toolSettings(), m_metrics, std::exchange(m_firstTyped, char16_t(0)));
    forgetPurged(made.purged);
    if (!made.record)
        return out;
    eraseHandles();
    clearSelection();
    // A new text stays selected, with the caret at its start.
    made.record->item.selected = 255;
    m_design.setModified(1);
    m_pipeline.setShownAsTyped(made.record);
    m_pipeline.paintItem(*made.record, 0);
    m_typing.emplace(*made.record, m_metrics);
    redrawHandles();
    drawCaret(true);
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.caretBlinking = true;
    return out;
}

void DesignEditor::showStandIns(render::StandIns* standIns)
{
    drawCaret(false);
    eraseHandles();
    m_pipeline.setStandIns(standIns);
    m_pipeline.fullRepaint(true);
    if (m_typing)
        drawCaret(true);
}

bool DesignEditor::standInsShown() const
{
    return m_pipeline.standIns() != nullptr;
}

EditOutcome DesignEditor::stopTyping()
{
    EditOutcome out;
    if (!m_typing)
        return out;
    drawCaret(false);
    m_typing.reset();
    m_caretPatch.valid = false;
    m_pipeline.setShownAsTyped(nullptr);
    // The text shows its stand-in again (a merge's values). The record may be gone already (the
    // design changed under the typing), so the whole canvas is painted, not the record's box.
    if (m_pipeline.standIns())
        m_pipeline.fullRepaint(true);
    if (m_state == EditState::EditingText)
        m_state = EditState::Pointer;
    out.canvasChanged = true;
    out.caretBlinking = false;
    return out;
}

void DesignEditor::drawCaret(bool shown)
{
    QImage& canvas = m_view.bitmap();
    if (canvas.isNull())
        return;
    restoreUnder(canvas, m_caretPatch);
    m_caretShown = false;
    if (!shown || !m_typing)
        return;
    const auto [bottom, top] = m_typing->caretSegment(m_pipeline.mapping());
    saveUnder(canvas, spanning(bottom, top).adjusted(-1, -1, 1, 1), m_caretPatch);
    if (!m_caretPatch.valid)
        return;
    QPainter painter(&canvas);
    render::PainterRasteriser raster(painter);
    raster.draw({render::Primitive::Form::Polyline, {bottom, top}, render::Pen{1, 0x000000}, std::nullopt});
    m_caretShown = true;
}

EditOutcome DesignEditor::caretBlink()
{
    EditOutcome out;
    if (!m_typing)
        return out;
    drawCaret(!m_caretShown);
    out.canvasChanged = true;
    return out;
}

void DesignEditor::showTypedChange(const document::rect_t& before, QRect paintedBefore)
{
    // The caret and the box come off first, so that no stale pixels are kept under them.
    drawCaret(false);
    eraseHandles();
    const itemRec_t& text = m_typing->record();
    const document::rect_t was = m_pipeline.mapping().toCanvas(before);
    // What the text covered before the key and covers now, its shadow included: the rest of the
    // canvas stays as it is.
    const QRect area = m_pipeline.paintedArea(text)
                           .united(paintedBefore)
                           .united(spanning(QPoint(was.left, was.top), QPoint(was.right, was.bottom)).adjusted(-2, -2, 2, 2));
    m_pipeline.repaintArea(area);
    redrawHandles();
    drawCaret(true);
}

EditOutcome DesignEditor::typingKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    EditOutcome out;
    if (!m_typing || (modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return out;
    const document::rect_t before = m_pipeline.itemBounds(m_typing->record());
    const QRect paintedBefore = m_pipeline.paintedArea(m_typing->record());
    TypingChange change = m_typing->key(key);
    if (change == TypingChange::NotTyping && !text.isEmpty())
        change = m_typing->type(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    switch (change) {
    case TypingChange::NotTyping: return out;
    case TypingChange::Unchanged: break;
    case TypingChange::CaretMoved: drawCaret(true); break;
    case TypingChange::TextChanged:
        m_design.setModified(1);
        showTypedChange(before, paintedBefore);
        break;
    }
    out.canvasChanged = true;
    // The caret stays on while keys come.
    out.caretBlinking = true;
    return out;
}

EditOutcome DesignEditor::clickWhileTyping(QPoint imagePoint)
{
    EditOutcome out;
    if (!m_typing)
        return out;
    if (m_typing->click(canvasOf(imagePoint))) {
        // Inside the box: only the caret moves.
        drawCaret(true);
        m_ignorePress = true;
        out.canvasChanged = true;
        out.caretBlinking = true;
        return out;
    }
    if (m_state == EditState::EditingText) {
        // Outside: editing ends, and the click goes on as the pointer's.
        out |= stopTyping();
        out.page = PageCode::SelectedText;
    }
    return out;
}

EditOutcome DesignEditor::startEditingText()
{
    EditOutcome out;
    itemRec_t* text = m_design.soleSelected();
    if (!text || text->item.kind != document::kind::kText)
        return out;
    eraseHandles();
    // The edit is one step: the text before it comes back with undo.
    const document::ChangeResult change = document::beginChange(m_design);
    forgetPurged(change.purged);
    if (change.replaced.empty())
        return out;
    itemRec_t* copy = change.replaced.front().copy;
    m_state = EditState::EditingText;
    m_typing.emplace(*copy, m_metrics);
    m_typing->placeCaretAtEnd();
    // Typing goes into the characters as they are: a text showing a merge's values shows its
    // tokens while it is edited.
    m_pipeline.setShownAsTyped(copy);
    if (m_pipeline.standIns())
        m_pipeline.fullRepaint(false);
    m_design.setModified(1);
    redrawHandles();
    drawCaret(true);
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.caretBlinking = true;
    return out;
}

std::vector<QPoint> DesignEditor::textBoxFrame(const TextStart& box, const ToolSettings& settings)
{
    // One line of the current font, as a text made from this box would have.
    document::itemList_t scratch;
    const CreatedItem made = createText(scratch, box, settings, m_metrics);
    std::vector<QPoint> frame;
    if (!made.record)
        return frame;
    for (const QPointF& c : textBoxCorners(*made.record, m_pipeline.mapping(), m_metrics, m_fonts))
        frame.push_back(c.toPoint());
    return frame;
}

} // namespace quillmark::editing
