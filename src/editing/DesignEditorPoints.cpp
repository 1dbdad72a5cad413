// Point edits of splines and curves from the keyboard, and Esc during a line drag.
#include "editing/DesignEditor.h"

#include "document/History.h"
#include "editing/Selection.h"
#include "render/Outline.h"

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

bool isSplineOrCurve(const itemRec_t* r)
{
    return r && (r->item.kind == kind::kSpline || r->item.kind == kind::kCurve);
}

// The outline Ctrl-D and Ctrl-I edit: the first selected spline or curve. A point edit replaces
// that outline alone, so its new version follows the other selected items in the list; the next
// point edit still finds it.
itemRec_t* firstSelectedOutline(const document::itemList_t& design)
{
    for (itemRec_t& r : design)
        if (document::isSelected(&r) && isSplineOrCurve(&r))
            return &r;
    return nullptr;
}

// The copy that replaced `old` in a change, or null.
itemRec_t* copyOf(const document::ChangeResult& change, const itemRec_t* old)
{
    for (const document::Replacement& r : change.replaced)
        if (r.old == old)
            return r.copy;
    return nullptr;
}

} // namespace

EditOutcome DesignEditor::startAppending()
{
    itemRec_t* target = m_design.firstSelected();
    if (!isSplineOrCurve(target) || target->item.shapeState != 0 || target->points.size() < 2)
        return {};
    std::vector<QPoint> vertices;
    vertices.reserve(target->points.size());
    for (const document::pointRec_t& p : target->points)
        vertices.emplace_back(p.x, p.y);
    // The outline is drawn as it grows, so the item itself steps aside until it is finished.
    eraseHandles();
    target->item.extending = 255;
    clearSelection();
    m_appendTarget = target->item.recordId;
    const bool curve = target->item.kind == kind::kCurve;
    // The preview looks like the item: its colours, weight and tension.
    ToolSettings look = toolSettings();
    look.polycolor = target->item.lineColor;
    look.polyfill = target->item.fill;
    look.polywidth = target->item.lineWeight;
    look.curveTension = target->item.curveTension;
    look.polyshape = look.bpolyshape = 0;
    m_state = curve ? EditState::AddingCurvePoints : EditState::AddingSplinePoints;
    m_pipeline.fullRepaint(false);
    EditOutcome out = applyToolStep(m_sequence.startAppending(m_state, vertices, canvasOf(m_lastPointer), look));
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::finishAppending(const std::vector<QPoint>& points)
{
    EditOutcome out;
    itemRec_t* target = m_design.findByRecordId(std::exchange(m_appendTarget, 0));
    m_state = EditState::Pointer;
    if (!target || !target->isLive()) {
        m_pipeline.fullRepaint(false);
        out.canvasChanged = true;
        return out;
    }
    target->item.extending = 0;
    clearSelection();
    target->item.selected = 255;
    const document::ChangeResult change = document::beginChange(m_design);
    forgetPurged(change.purged);
    if (itemRec_t* copy = copyOf(change, target)) {
        copy->points.assign(points.size(), document::pointRec_t{});
        for (std::size_t i = 0; i < points.size(); ++i) {
            copy->points[i].x = points[i].x();
            copy->points[i].y = points[i].y();
        }
        if (copy->item.kind == kind::kCurve)
            render::recomputeCurveControlPoints(copy->points, copy->item.curveTension, 0);
        document::takeReferencePoints(*copy);
        rebuildShape(*copy, boxWideningOf(*copy));
        m_design.setModified(1);
        out.page = pageOfItem(*copy, true);
    }
    m_pipeline.fullRepaint(true);
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::endAppending()
{
    // Esc, or too few points left: the item comes back as it was.
    if (itemRec_t* target = m_design.findByRecordId(std::exchange(m_appendTarget, 0)))
        target->item.extending = 0;
    m_state = EditState::Pointer;
    m_pipeline.fullRepaint(false);
    EditOutcome out;
    out.canvasChanged = true;
    out.page = PageCode::Pointer;
    return out;
}

EditOutcome DesignEditor::deletePointUnderPointer()
{
    itemRec_t* first = firstSelectedOutline(m_design);
    if (!first)
        return {};
    const HandleHit hit = pickHandle(m_design, m_patches, m_lastPointer, selectedCount(m_design) == 1);
    const std::int32_t vertex = vertexNumber(hit.role);
    if (hit.item != first || vertex == 0)
        return {};
    if (first->points.size() <= 2) {
        // Too few points to stay a line: the whole item goes.
        clearSelection();
        first->item.selected = 255;
        EditOutcome out = eraseSelection();
        out.page.reset();
        out.pageIfHintOff.reset();
        return out;
    }
    eraseHandles();
    // The step holds the edited outline alone: the other selected items stay as they are.
    const document::ChangeResult change = document::beginChangeOf(m_design, *first);
    forgetPurged(change.purged);
    if (itemRec_t* copy = copyOf(change, first))
        deleteVertex(*copy, vertex, boxWideningOf(*copy), m_metrics);
    m_design.setModified(1);
    m_pipeline.fullRepaint(true);
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::insertPointAtPointer()
{
    itemRec_t* first = firstSelectedOutline(m_design);
    // A refused insertion records no step: Undo would have nothing to take back, and the redo
    // steps would be lost for nothing.
    if (!first || !canInsertVertex(*first))
        return {};
    eraseHandles();
    const document::ChangeResult change = document::beginChangeOf(m_design, *first);
    forgetPurged(change.purged);
    if (itemRec_t* copy = copyOf(change, first))
        insertVertex(*copy, canvasOf(m_lastPointer), boxWideningOf(*copy), m_metrics);
    m_design.setModified(1);
    m_pipeline.fullRepaint(true);
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

EditOutcome DesignEditor::abandonLineDrag()
{
    // The drag's step is taken back and forgotten: redo must not bring the abandoned line.
    m_drag.reset();
    m_pipeline.selectionPatch().valid = false;
    m_pipeline.secondPatch().valid = false;
    for (render::SaveUnderPatch& patch : m_guideLinePatches)
        patch.valid = false;
    // The versions shown again are selected before the purge frees the abandoned copies, which
    // are among the toggled records too.
    const document::HistoryResult undone = document::undo(m_design);
    for (itemRec_t* r : undone.toggled)
        if (r->isLive() && r->isClass0())
            r->item.selected = 255;
    forgetPurged(document::purgeUndone(m_design));
    m_state = EditState::Pointer;
    m_clickCount = 0;
    m_activeHandle = HandleRole::Placeholder;
    m_ignorePress = m_pressed;
    m_pipeline.fullRepaint(true);
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

} // namespace quillmark::editing
