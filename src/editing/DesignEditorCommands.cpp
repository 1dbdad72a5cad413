// The commands of the Edit menu and the tool strip that work on the selection as a whole:
// groups, stacking, the group transforms, Copy and Paste.
#include "editing/DesignEditor.h"

#include "document/Clipboard.h"
#include "document/Groups.h"
#include "document/History.h"
#include "editing/Selection.h"
#include "render/clip/ClipPicture.h"
#include "render/text/TextLayout.h"

#include <QSize>

#include <algorithm>
#include <unordered_map>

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
    // A clip's source region is measured in its picture: the picture's size is read once per
    // picture, before anything changes.
    std::unordered_map<std::int32_t, QSize> sizes;
    for (const itemRec_t& r : m_design)
        if (document::isSelected(&r) && r.item.kind == kind::kPictureClip && r.item.groupId <= 0 && !sizes.count(r.item.pictureKey))
            sizes.emplace(r.item.pictureKey, render::clip::decodedPictureSize(r, m_design));
    const ClipPictureSize pictureSize = [&sizes](const itemRec_t& clip) {
        const auto it = sizes.find(clip.item.pictureKey);
        return it == sizes.end() ? QSize() : it->second;
    };
    // Lines and texts alone, or clips whose picture is gone, do not change: no step for them.
    const bool changes = std::any_of(m_design.begin(), m_design.end(), [&](const itemRec_t& r) {
        return document::isSelected(&r) && transformChanges(r, pictureSize);
    });
    if (!changes)
        return {};
    abandonPointer();
    eraseHandles();
    const document::ChangeResult change = document::beginChange(m_design);
    std::vector<itemRec_t*> copies;
    for (const document::Replacement& r : change.replaced)
        copies.push_back(r.copy);
    editing::transformSelection(copies, transform, m_pipeline.mapping().lengthScale(), m_metrics, pictureSize);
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
    // The pasted items hang on the pointer by their middle until a press puts them down; the
    // placing is part of the paste's step. One clip alone hangs as if its centre were dragged.
    const QPoint centre = m_pipeline.mapping().toCanvas(pasted.centreX, pasted.centreY);
    beginDrag(pasted.pasted, centre, false);
    if (pasted.pasted.size() == 1 && pasted.pasted.front()->item.kind == kind::kPictureClip)
        m_drag->centreGrabbed = pasted.pasted.front();
    m_state = EditState::PlacingPaste;
    m_activeHandle = HandleRole::Center;
    showDragged();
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
