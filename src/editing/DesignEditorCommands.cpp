// The commands of the Edit menu and the tool strip that work on the selection as a whole:
// groups, stacking, the group transforms, Copy and Paste.
#include "editing/DesignEditor.h"

#include "document/Clipboard.h"
#include "document/Groups.h"
#include "document/History.h"
#include "editing/Selection.h"
#include "render/text/TextLayout.h"

#include <algorithm>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

void DesignEditor::acceptChange(const document::ChangeResult& change)
{
    forgetPurged(change.purged);
    for (const document::Replacement& r : change.replaced) {
        m_pipeline.discardClipCache(r.old->item.recordId);
        if (r.copy && r.copy->item.kind == kind::kText)
            render::text::computeTextBox(*r.copy, m_metrics);
    }
    m_design.setModified(1);
}

EditOutcome DesignEditor::selectionChanged(const document::ChangeResult& change)
{
    EditOutcome out;
    if (change.step == 0)
        return out;
    acceptChange(change);
    m_pipeline.fullRepaint(true);
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::selectionRestyled(const document::ChangeResult& change)
{
    EditOutcome out;
    if (change.step == 0)
        return out;
    acceptChange(change);
    std::vector<const itemRec_t*> versions;
    for (const document::Replacement& r : change.replaced)
        for (const itemRec_t* v : {static_cast<const itemRec_t*>(r.old), static_cast<const itemRec_t*>(r.copy)})
            if (v && kind::isItem(v->item.kind))
                versions.push_back(v);
    m_pipeline.repaintVersions(versions);
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::joinSelection()
{
    if (!commands().twoOrMoreUnits)
        return {};
    abandonPointer();
    eraseHandles();
    const document::JoinResult joined = document::joinSelection(m_design, m_metrics);
    return selectionChanged(joined.change);
}

EditOutcome DesignEditor::splitSelection()
{
    if (!commands().groupedSelected)
        return {};
    abandonPointer();
    eraseHandles();
    EditOutcome out = selectionChanged(document::splitSelection(m_design));
    out.page = PageCode::Pointer;
    return out;
}

EditOutcome DesignEditor::restackSelection(bool toFront)
{
    if (!hasSelection())
        return {};
    abandonPointer();
    eraseHandles();
    return selectionChanged(
        document::restackSelection(m_design, toFront ? document::StackMove::ToFront : document::StackMove::ToBack));
}

EditOutcome DesignEditor::transformSelection(SelectionTransform transform)
{
    if (!hasSelection())
        return {};
    abandonPointer();
    eraseHandles();
    const document::ChangeResult change = document::beginChange(m_design);
    std::vector<itemRec_t*> copies;
    for (const document::Replacement& r : change.replaced)
        copies.push_back(r.copy);
    editing::transformSelection(copies, transform, boxWidening(toolSettings()), m_metrics);
    return selectionChanged(change);
}

void DesignEditor::copySelection(document::Clipboard& clipboard)
{
    if (!hasSelection())
        return;
    clipboard.copyFrom(m_design);
}

EditOutcome DesignEditor::paste(const document::Clipboard& clipboard, const std::function<std::int32_t()>& drawPictureKey)
{
    EditOutcome out;
    if (!clipboard.canPaste() || !m_design.header())
        return out;
    abandonPointer();
    out |= selectTool(code(PageCode::Pointer));
    eraseHandles();
    const document::PasteResult pasted = clipboard.pasteInto(m_design, drawPictureKey);
    if (!pasted.acted())
        return out;
    forgetPurged(pasted.purged);
    for (itemRec_t* r : pasted.pasted)
        if (r->item.kind == kind::kText)
            render::text::computeTextBox(*r, m_metrics);
    m_design.setModified(1);
    // The pasted items hang on the pointer by their middle until a click puts them down; the
    // placing is part of the paste's step.
    const QPoint centre = m_pipeline.mapping().toCanvas(pasted.centreX, pasted.centreY);
    beginDrag(pasted.pasted, centre);
    m_state = EditState::PlacingPaste;
    m_activeHandle = HandleRole::Center;
    out.canvasChanged = true;
    out.commandsChanged = true;
    // The page of the first pasted item, as a click on it gives: a solid or an oblong shows its own.
    const auto first = std::find_if(m_design.begin(), m_design.end(), [](const itemRec_t& r) {
        return isSelectedItem(r) && r.item.kind != kind::kGroup;
    });
    out.page = selectionSummary(m_design, first == m_design.end() ? nullptr : &*first);
    return out;
}

} // namespace quillmark::editing
