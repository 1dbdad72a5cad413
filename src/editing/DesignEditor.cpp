// The pointer and keys on the canvas: picking and selecting, handle drags, the selection marks,
// the page history's tags, undo and redo.
#include "editing/DesignEditor.h"

#include "document/History.h"
#include "editing/HandleDrawing.h"
#include "editing/HitTest.h"
#include "editing/ItemOutline.h"
#include "editing/SaveUnder.h"
#include "editing/Selection.h"
#include "editing/Snap.h"
#include "editing/Transforms.h"
#include "render/FlatDrawing.h"
#include "render/Raster.h"
#include "render/StandardEffects.h"
#include "render/Units.h"
#include "render/text/TextLayout.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

// The page a tool shows when it is chosen: the tools' pages share their states' numbers, but for
// the line, text and barcode tools.
std::optional<PageCode> toolStatePage(EditState s)
{
    switch (s) {
    case EditState::LineTool: return PageCode::LineTool;
    case EditState::TextTool: return PageCode::TextTool;
    case EditState::BarcodeTool: return PageCode::BarcodeTool;
    default: break;
    }
    const auto c = static_cast<std::int32_t>(s);
    if (c >= static_cast<std::int32_t>(EditState::TriangleTool) && c <= static_cast<std::int32_t>(EditState::PolygonTool))
        return static_cast<PageCode>(c);
    return std::nullopt;
}

// The rubber-band pen: red dots over yellow (red in the low byte).
constexpr std::int32_t kBandRed = 0x0000FF;
constexpr std::int32_t kBandYellow = 0x00FFFF;

// Items that going back in the page history can select again: live items of the item kinds and
// clip outlines.
bool isToolState(EditState s)
{
    const auto c = static_cast<std::int32_t>(s);
    return s == EditState::LineTool || s == EditState::TextTool || (c >= 100 && c <= 199);
}

bool reselectable(const itemRec_t& r)
{
    return r.isClass0() && r.isLive() && (kind::isItem(r.item.kind) || r.item.kind == kind::kClipOutline);
}

bool carriesTag(const itemRec_t& r, std::int32_t tag)
{
    return std::find(r.historyTags.begin(), r.historyTags.end(), tag) != r.historyTags.end();
}

} // namespace

DesignEditor::DesignEditor(const document::ScreenMetrics& metrics)
    : m_metrics(metrics), m_pipeline(m_design, m_view, metrics)
{
    m_pipeline.setOverlays(this);
    m_pipeline.setEffects(&render::standardEffects());
}

DesignEditor::~DesignEditor() { m_pipeline.setOverlays(nullptr); }

void DesignEditor::startNew(std::int32_t windowId, const document::NewDesignSettings& settings)
{
    m_pipeline.selectionPatch().valid = false;
    m_pipeline.secondPatch().valid = false;
    m_pipeline.discardClipCaches();
    abandonPointer();
    m_patches.discardAll();
    m_view = render::CanvasView();
    m_design.clear();
    document::buildNewDesign(m_design, windowId, settings);
}

void DesignEditor::designLoaded(std::int32_t windowId)
{
    itemRec_t* header = m_design.header();
    if (!header)
        return;
    const auto settle = [this](document::itemList_t& records) {
        for (itemRec_t& r : records) {
            if (r.isClass0())
                r.item.selected = 0;
            // Files keep a text's baseline; its box depends on the fonts of this desktop.
            if (r.item.kind == kind::kText)
                render::text::computeTextBox(r, m_metrics);
        }
    };
    settle(m_design);
    if (document::itemList_t* back = m_design.otherSide())
        settle(*back);
    header->header.windowId = windowId;
    header->header.reserved322 = 0;
    header->header.zoom = render::validZoom(header->header.zoom);
    document::recomputeCardRect(*header);
    designChanged();
    m_tool = 20;
}

void DesignEditor::designChanged()
{
    abandonPointer();
    m_ruler.reset();
    m_design.invalidateCaches();
    m_patches.discardAll();
    m_pipeline.discardClipCaches();
}

void DesignEditor::clearSelection()
{
    for (itemRec_t& r : m_design)
        if (r.isClass0())
            r.item.selected = 0;
}

bool DesignEditor::gestureUnderWay() const
{
    return m_pressed || m_typing || m_drag || m_area || m_sequence.active() || m_appendTarget != 0
        || m_state == EditState::PlacingPaste || isDragState(m_state);
}

EditOutcome DesignEditor::selectAll()
{
    if (!m_design.header() || gestureUnderWay())
        return {};
    const auto selectable = [](const itemRec_t& r) { return isSelectable(r); };
    if (std::none_of(m_design.begin(), m_design.end(), selectable))
        return {};
    eraseHandles();
    for (itemRec_t& r : m_design)
        if (isSelectable(r))
            r.item.selected = 255;
    redrawHandles();
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.page = selectionSummary(m_design);
    return out;
}

EditOutcome DesignEditor::selectNone()
{
    if (!m_design.header() || gestureUnderWay() || !hasSelection())
        return {};
    eraseHandles();
    clearSelection();
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    // A tool stays the tool; the pointer's page says that nothing is selected.
    if (m_state == EditState::Pointer)
        out.page = PageCode::Pointer;
    return out;
}

void DesignEditor::selectLast() { m_design.selectLast(); }

CommandState DesignEditor::commands()
{
    CommandState s;
    s.anySelected = m_design.firstSelected() != nullptr;
    const int units = s.anySelected ? m_design.selectionCount(true) : 0;
    s.twoOrMoreUnits = units >= 2;
    s.threeOrMoreUnits = units >= 3;
    s.groupedSelected = s.anySelected && m_design.anyGroupedSelected();
    s.canUndo = document::canUndo(m_design);
    s.canRedo = document::canRedo(m_design);
    s.shownSide = m_design.shownSide();
    return s;
}

void DesignEditor::tagSelection(std::int32_t tag)
{
    for (itemRec_t& r : m_design)
        if (r.isClass0() && document::isSelected(&r))
            r.historyTags.push_back(tag);
}

bool DesignEditor::anyTagged(std::int32_t tag) const
{
    return std::any_of(m_design.begin(), m_design.end(),
                       [tag](const itemRec_t& r) { return reselectable(r) && carriesTag(r, tag); });
}

bool DesignEditor::selectTagged(std::int32_t tag)
{
    bool any = false;
    for (itemRec_t& r : m_design) {
        if (!r.isClass0())
            continue;
        const bool chosen = reselectable(r) && carriesTag(r, tag);
        r.item.selected = chosen ? 255 : 0;
        any = any || chosen;
    }
    return any;
}

// --- pointer -------------------------------------------------------------------------------------

QPoint DesignEditor::canvasOf(QPoint imagePoint) const
{
    return m_pipeline.mapping().fromCanvas(imagePoint.x(), imagePoint.y());
}

QPoint DesignEditor::snapped(QPoint imagePoint) const
{
    const render::CanvasMapping map = m_pipeline.mapping();
    const QPoint canvasPoint = map.fromCanvas(imagePoint.x(), imagePoint.y());
    return snapPoint(m_design.header(), m_design.findLiveByKind(kind::kGrid), map, canvasPoint);
}

EditOutcome DesignEditor::press(const PointerInput& input)
{
    m_lastPointer = input.position;
    if (input.button != Qt::LeftButton || !m_design.header() || m_view.bitmap().isNull())
        return {};
    m_pressed = true;
    m_ignorePress = false;
    m_nudgeRun.reset();
    const QPoint at = snapped(input.position);
    if (m_typing && (m_state == EditState::EditingText || m_state == EditState::TextTool)) {
        // A click in the text being typed moves the caret there and goes no further.
        EditOutcome typingOut = clickWhileTyping(input.position);
        if (typingOut.canvasChanged || m_ignorePress)
            return typingOut;
    }
    if (inToolState())
        return toolPress(canvasOf(at), input);
    if (m_state == EditState::PlacingPaste) {
        // The press puts the pasted items down where they hang; the rest of it is no click.
        m_ignorePress = true;
        return finishDrag(at);
    }
    if (m_state != EditState::Pointer)
        return {};
    if (input.doubleClick && !(input.modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
        itemRec_t* sole = m_design.soleSelected();
        if (sole && sole->item.kind == kind::kText) {
            m_ignorePress = true;
            return startEditingText();
        }
        // Anywhere on a clip, not only its edge: the clip editor opens on the topmost one.
        if (itemRec_t* clip = clipAt(m_design, canvasOf(input.position))) {
            m_ignorePress = true;
            eraseHandles();
            m_design.selectOnly(clip);
            redrawHandles();
            EditOutcome out;
            out.canvasChanged = true;
            out.commandsChanged = true;
            out.clipEditorAsked = true;
            return out;
        }
    }
    EditOutcome out;
    if (input.modifiers & Qt::ControlModifier) {
        // Ctrl: an area selection; Shift keeps what was selected before.
        eraseHandles();
        if (!(input.modifiers & Qt::ShiftModifier))
            clearSelection();
        m_state = EditState::AreaSelection;
        m_pressPoint = at;
        m_area.emplace(m_metrics);
        out.canvasChanged = true;
        out.commandsChanged = true;
        return out;
    }
    // Handles are found under the pointer as it is: a snapped press would miss every handle that
    // lies between gridlines. Snapping goes into where the handle is dragged.
    const HandleHit hit = pickHandle(
        m_design, m_patches, input.position, [this] { return selectedCount(m_design) == 1; }, m_pipeline.index());
    if (!hit)
        return {};
    return startDrag(hit, dragAnchor(input.position, hit.at));
}

QPoint DesignEditor::dragAnchor(QPoint pointer, QPoint handle) const
{
    // On an axis that snaps, the drag measures from the handle itself to the snapped pointer, so
    // that the handle (an item's centre, a corner) lands on the gridline. Elsewhere it measures
    // from the press, and the item does not jump by the few pixels between press and handle.
    const render::CanvasMapping map = m_pipeline.mapping();
    const itemRec_t* header = m_design.header();
    const itemRec_t* grid = m_design.findLiveByKind(kind::kGrid);
    const QPoint canvasPoint = map.fromCanvas(pointer.x(), pointer.y());
    const auto snaps = [&](SnapAxis axis) {
        return snapOn(header, axis)
            && nearestGridline(header, grid, map, axis, axis == SnapAxis::Horizontal ? canvasPoint.x() : canvasPoint.y());
    };
    return {snaps(SnapAxis::Horizontal) ? handle.x() : pointer.x(), snaps(SnapAxis::Vertical) ? handle.y() : pointer.y()};
}

EditOutcome DesignEditor::move(const PointerInput& input)
{
    m_lastPointer = input.position;
    if (!m_design.header() || m_view.bitmap().isNull())
        return {};
    const QPoint at = snapped(input.position);
    EditOutcome out;
    if (m_ignorePress && m_pressed)
        return out;
    if (inToolState())
        return applyToolStep(m_sequence.move(canvasOf(at), input.modifiers));
    if (m_state == EditState::Pointer) {
        // The cursor tells what a press here grabs: the handle under the pointer as it is.
        const HandleHit hit = pickHandle(
            m_design, m_patches, input.position, [this] { return selectedCount(m_design) == 1; }, m_pipeline.index());
        out.cursor = hit ? hit.cursor : CursorShape::Arrow;
        return out;
    }
    if (m_state == EditState::AreaSelection && m_area) {
        const render::CanvasMapping map = m_pipeline.mapping();
        QImage& canvas = m_view.bitmap();
        // The band comes off first, so that handles save the canvas without it.
        m_band.hide(canvas);
        const AreaSelection::Change change =
            m_area->update(m_design, map.fromCanvas(m_pressPoint.x(), m_pressPoint.y()), map.fromCanvas(at.x(), at.y()),
                           (input.modifiers & Qt::ShiftModifier) != 0, &m_pipeline.index());
        if (!change.entered.empty() || !change.left.empty())
            drawSelectionMarks(canvas);
        m_band.show(canvas, m_pressPoint, at);
        out.canvasChanged = true;
        out.commandsChanged = !change.entered.empty() || !change.left.empty();
        return out;
    }
    if (dragging()) {
        // Alt switches the smart guides off for the rest of the drag.
        if (input.modifiers & Qt::AltModifier)
            m_drag->guides.reset();
        dragTo(at, false, input.position);
        out.canvasChanged = true;
    }
    return out;
}

EditOutcome DesignEditor::release(const PointerInput& input)
{
    m_lastPointer = input.position;
    if (input.button != Qt::LeftButton || !m_pressed || !m_design.header() || m_view.bitmap().isNull())
        return {};
    m_pressed = false;
    if (std::exchange(m_ignorePress, false))
        return {};
    if (inToolState())
        return applyToolStep(m_sequence.release(canvasOf(snapped(input.position)), input.modifiers));
    EditOutcome out;
    switch (m_state) {
    case EditState::Pointer:
        // Picking works on the pointer as it is: an item's edge may lie between gridlines.
        return pick(input.position, (input.modifiers & Qt::ShiftModifier) != 0);
    case EditState::AreaSelection:
        m_band.hide(m_view.bitmap());
        m_area.reset();
        m_state = EditState::Pointer;
        out.canvasChanged = true;
        out.commandsChanged = true;
        out.page = selectionSummary(m_design);
        return out;
    default:
        if (dragging()) {
            if (input.modifiers & Qt::AltModifier)
                m_drag->guides.reset();
            return finishDrag(snapped(input.position), input.position);
        }
        return out;
    }
}

EditOutcome DesignEditor::key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    EditOutcome out;
    if (!m_design.header())
        return out;
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const Qt::KeyboardModifiers chord = modifiers & ~Qt::KeypadModifier;
    if (arrow && (chord == Qt::AltModifier || chord == (Qt::AltModifier | Qt::ShiftModifier)) && !m_typing)
        return nudge(key, chord);
    // Anything else typed ends a run of nudges: the next one is a step of its own. The
    // modifiers alone do not: Alt goes down again for every nudge of a run.
    const bool modifierAlone = key == Qt::Key_Alt || key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Meta || key == Qt::Key_AltGr;
    if (!modifierAlone)
        m_nudgeRun.reset();
    if (m_typing)
        return typingKey(key, modifiers, text);
    if (key == Qt::Key_Escape && m_state == EditState::AreaSelection) {
        // The area stops where it is: what it selected stays selected.
        m_band.hide(m_view.bitmap());
        m_area.reset();
        m_state = EditState::Pointer;
        m_ignorePress = m_pressed;
        out.canvasChanged = true;
        out.page = selectionSummary(m_design);
        return out;
    }
    if (key == Qt::Key_Escape && m_state == EditState::DraggingLine)
        return abandonLineDrag();
    if (inToolState()) {
        if (m_state == EditState::TextTool && !text.isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            // The first character typed after a single click makes the text there.
            const ToolStep step = m_sequence.characterTyped(text.at(0));
            if (step.createText) {
                m_firstTyped = text.at(0).unicode();
                out = applyToolStep(step);
                out |= typingKey(key, modifiers, text);
                return out;
            }
        }
        const ToolStep step = m_sequence.key(key, modifiers);
        if (!step.consumed)
            return out;
        out = applyToolStep(step);
        out.canvasChanged = true;
        return out;
    }
    // Delete also works in the middle of a drag and with pasted items on the pointer: the erase
    // ends those first. A press that grabbed nothing waits for its release, which picks.
    const bool idle = m_state == EditState::Pointer && !m_pressed;
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier && (idle || dragging())) {
        // A highlighted anchor takes the key: its gridline goes, the selection stays.
        if (m_ruler.anchorHighlighted()) {
            const RulerOutcome deleted = gridEdited(m_ruler.deleteHighlighted(m_design));
            out.canvasChanged = deleted.repaintCanvas;
            out.commandsChanged = deleted.edit.changed();
            out.rulersChanged = deleted.rulersChanged;
            return out;
        }
        return eraseSelection();
    }
    if (m_state != EditState::Pointer || m_pressed)
        return out;
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_A: return startAppending();
        case Qt::Key_D: return deletePointUnderPointer();
        case Qt::Key_I: return insertPointAtPointer();
        default: break;
        }
    }
    return out;
}

EditOutcome DesignEditor::pick(QPoint imagePoint, bool shift)
{
    PickContext context;
    context.mapping = m_pipeline.mapping();
    context.metrics = m_metrics;
    context.fonts = &m_fonts;
    context.index = &m_pipeline.index();
    itemRec_t* picked = pickItem(m_design, imagePoint, context);
    const PickOutcome outcome = applyPick(m_design, picked, shift);
    redrawHandles();
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.page = summaryAfterPick(m_design, outcome);
    return out;
}

void DesignEditor::beginDrag(std::vector<itemRec_t*> records, QPoint anchor, bool asSketches)
{
    Drag drag;
    drag.anchor = anchor;
    drag.mapping = m_pipeline.mapping();
    drag.anchorUnits = drag.mapping.fromCanvas(anchor.x(), anchor.y());
    drag.extent = m_pipeline.liftSelection(asSketches);
    drag.touched = drag.extent;
    drag.records = std::move(records);
    m_drag = std::move(drag);
}

EditOutcome DesignEditor::startDrag(const HandleHit& hit, QPoint at)
{
    eraseHandles();
    // The grabbed record is replaced by the begin-change: what the drag needs of it is read now.
    const bool group = hit.item->item.kind == kind::kGroup;
    const bool clipCentre = hit.item->item.kind == kind::kPictureClip && hit.role == HandleRole::Center;
    const std::int32_t grabbedId = hit.item->item.recordId;
    std::vector<itemRec_t*> copies;
    itemRec_t* centreGrabbed = nullptr;
    const document::ChangeResult change = document::beginChange(m_design);
    forgetPurged(change.purged);
    for (const document::Replacement& r : change.replaced) {
        m_pipeline.discardClipCache(r.old->item.recordId);
        copies.push_back(r.copy);
        if (clipCentre && r.copy->item.replacesId == grabbedId)
            centreGrabbed = r.copy;
    }
    // A mixed selection moves as a whole, whichever handle was grabbed.
    const bool sameKind = m_design.sameKindSelection();
    beginDrag(std::move(copies), at, true);
    m_drag->centreGrabbed = centreGrabbed;
    m_state = hit.state;
    if (group) {
        // A group's pivot moves the group; its dot turns it, whatever its members are.
        m_activeHandle = hit.acting == HandleRole::GroupRotationDot ? HandleRole::GroupRotationDot : HandleRole::Center;
    } else {
        m_activeHandle = sameKind ? hit.acting : HandleRole::Center;
    }
    // Moving and stretching line up with what lies around; turning does not.
    const bool turning = m_activeHandle == HandleRole::RotationDot || m_activeHandle == HandleRole::GroupRotationDot;
    if (!turning && toolSettings().smartGuides) {
        const itemRec_t* header = m_design.header();
        m_drag->guides = guideTargets(m_design, header ? cardExtent(header->header) : std::nullopt, &m_guideExtents);
    }
    m_clickCount = 1;
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

DragInput DesignEditor::dragInput(QPoint at, bool final) const
{
    const render::CanvasMapping map = m_pipeline.mapping();
    DragInput in;
    in.anchorImage = m_drag->anchor;
    in.pointerImage = at;
    in.anchor = m_drag->anchorUnits;
    in.pointer = map.fromCanvas(at.x(), at.y());
    in.mapping = map;
    in.final = final;
    in.metrics = m_metrics;
    in.centreGrabbed = m_drag->centreGrabbed;
    const itemRec_t* header = m_design.header();
    const itemRec_t* grid = m_design.findLiveByKind(kind::kGrid);
    in.snapVertices = [header, grid, map](itemRec_t& r) { snapVertices(header, grid, map, r); };
    if (snapOn(header, SnapAxis::Horizontal) || snapOn(header, SnapAxis::Vertical)) {
        in.snapClip = [header, grid, map](QPoint centre, std::int32_t w, std::int32_t h) {
            return snapClip(header, grid, map, centre, w, h);
        };
    }
    return in;
}

QRect DesignEditor::sketchExtent() const
{
    const render::CanvasMapping map = m_pipeline.mapping();
    QRect extent;
    for (const itemRec_t* r : m_drag->records) {
        const document::rect_t b = map.toCanvas(m_pipeline.itemBounds(*r));
        const QRect box = QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom))
                              .adjusted(-kHandleHalfSize, -kHandleHalfSize, kHandleHalfSize, kHandleHalfSize)
                              .united(m_pipeline.itemReach(*r));
        extent = extent.isNull() ? box : extent.united(box);
    }
    return extent;
}

bool DesignEditor::followView()
{
    const render::CanvasMapping map = m_pipeline.mapping();
    const render::CanvasMapping& was = m_drag->mapping;
    if (map.scaleX == was.scaleX && map.scaleY == was.scaleY && map.offsetX == was.offsetX && map.offsetY == was.offsetY)
        return false;
    // The canvas was zoomed or moved to another part of the design under a drag or a paste on
    // the pointer, and painted afresh: the press point and what was saved under the items lie
    // elsewhere now. The drag goes on from the same point of the design.
    for (std::optional<QPoint>* point : {&m_drag->pointer, &m_drag->raw}) {
        if (!*point)
            continue;
        const QPoint units = was.fromCanvas((*point)->x(), (*point)->y());
        *point = map.toCanvas(units.x(), units.y());
    }
    m_drag->mapping = map;
    m_drag->anchor = map.toCanvas(m_drag->anchorUnits.x(), m_drag->anchorUnits.y());
    eraseHandles();
    m_pipeline.secondPatch().valid = false;
    for (render::SaveUnderPatch& patch : m_guideLinePatches)
        patch.valid = false;
    m_drag->extent = m_drag->touched = m_pipeline.liftSelection(m_state != EditState::PlacingPaste);
    return true;
}

void DesignEditor::dragTo(QPoint at, bool final, std::optional<QPoint> raw)
{
    if (!m_drag || m_drag->records.empty())
        return;
    const bool taken = followView();
    if (m_drag->pointer == at && m_drag->raw == raw && !final && !taken)
        return;
    m_drag->pointer = at;
    m_drag->raw = raw;
    DragInput in = dragInput(at, final);
    m_drag->lineX.reset();
    m_drag->lineY.reset();
    if (m_drag->guides && raw)
        guideDrag(in, *raw);
    applyDrag(in);
    if (final)
        return;
    showDragged();
}

void DesignEditor::applyDrag(const DragInput& in)
{
    if (m_activeHandle == HandleRole::GroupRotationDot)
        rotateGroups(m_drag->records, in);
    for (itemRec_t* r : m_drag->records) {
        if (m_activeHandle != HandleRole::GroupRotationDot)
            applyHandleDrag(*r, m_activeHandle, in);
        document::deriveFromCanvasUnits(r, m_metrics.dpiX, m_metrics.dpiY);
        if (r->item.kind == kind::kText)
            render::text::computeTextBox(*r, m_metrics);
        // Moving keeps a clip's prepared picture; a drag may resize or turn it.
        if (r->item.kind == kind::kPictureClip && m_state != EditState::PlacingPaste)
            m_pipeline.discardClipCache(r->item.recordId);
    }
}

void DesignEditor::showDragged()
{
    // Pasted items hang on the pointer as they will lie: with their effects and their handles.
    // A drag shows sketches.
    const bool placing = m_state == EditState::PlacingPaste;
    if (placing)
        eraseHandles();
    // The guide lines went on last, over the sketches: they come off first.
    removeGuideLines();
    // The sketch left at the start goes once, with the background kept when the selection was
    // lifted; every later sketch goes with the pixels saved under it.
    if (m_pipeline.selectionPatch().valid)
        m_pipeline.restore(m_pipeline.selectionPatch());
    render::SaveUnderPatch& sketch = m_pipeline.secondPatch();
    if (sketch.valid)
        m_pipeline.restore(sketch);
    // Guides belong to drags; pasted items on the pointer show themselves as they will lie.
    const render::Drawing guides = placing || !m_drag->pointer ? render::Drawing{} : dragGuides(*m_drag->pointer);
    QRect extent = sketchExtent();
    for (const render::Primitive& p : guides)
        for (const QPoint& q : p.points)
            extent = extent.united(QRect(q, q).adjusted(-1, -1, 1, 1));
    // A shadow reaches beyond the items' bounds, how far depends on its fade: the whole canvas
    // is kept then, as a repaint with shadows does.
    if (placing && std::any_of(m_drag->records.begin(), m_drag->records.end(),
                               [](const itemRec_t* r) { return render::hasShadow(*r); }))
        extent = QRect(QPoint(0, 0), m_view.bitmap().size());
    m_drag->touched = m_drag->touched.united(extent);
    m_pipeline.saveUnder(sketch, extent);
    for (itemRec_t* r : m_drag->records)
        m_pipeline.paintItem(*r, placing ? 0 : m_pipeline.settings().sketchArgument);
    if (!guides.empty()) {
        QPainter painter(&m_view.bitmap());
        render::PainterRasteriser(painter).draw(guides);
    }
    showGuideLines();
    if (placing)
        redrawHandles();
}

render::Drawing DesignEditor::dragGuides(QPoint pointer)
{
    const render::CanvasMapping map = m_pipeline.mapping();
    const render::Pen pen{1, kBandRed, true, kBandYellow};
    const bool endDragged = m_activeHandle == HandleRole::First || m_activeHandle == HandleRole::Second;
    render::Drawing out;
    for (const itemRec_t* r : m_drag->records) {
        const document::itemBlock_t& b = r->item;
        switch (b.kind) {
        case kind::kArc:
            for (render::Primitive& p : render::arcGuides(*r, map, pen))
                out.push_back(std::move(p));
            break;
        case kind::kCurve: {
            std::vector<QPoint> vertices = render::mappedAnchors(*r, map);
            if (vertices.size() >= 2 && (b.shapeState == 1 || b.shapeState == 2))
                vertices.push_back(vertices.front());
            if (vertices.size() >= 2)
                out.push_back({render::Primitive::Form::Polyline, std::move(vertices), pen, std::nullopt});
            break;
        }
        case kind::kText: {
            std::vector<QPoint> corners;
            for (const QPointF& c : textBoxCorners(*r, map, m_metrics, m_fonts))
                corners.push_back(c.toPoint());
            out.push_back({render::Primitive::Form::Polygon, std::move(corners), pen, std::nullopt});
            break;
        }
        default: break;
        }
        const bool preset =
            (b.kind == kind::kLine && b.directionLock >= 0) || (b.kind == kind::kText && b.textDirection >= 0);
        if (endDragged && preset) {
            const QPoint end = m_activeHandle == HandleRole::First ? map.toCanvas(b.x1, b.y1) : map.toCanvas(b.x2, b.y2);
            out.push_back({render::Primitive::Form::Polyline, {end, pointer}, pen, std::nullopt});
        }
    }
    return out;
}

EditOutcome DesignEditor::finishDrag(QPoint at, std::optional<QPoint> raw)
{
    dragTo(at, true, raw);
    // The lines lie over the canvas beyond what the drag touched; their pixels go back first.
    removeGuideLines();
    // Pasted items carried their handles; they come off before the items are painted in place.
    eraseHandles();
    // The reference positions follow the items to where they were dropped: the centre handle is
    // laid out from them, and the next change starts from them.
    for (itemRec_t* r : m_drag->records) {
        finishHandleDrag(*r, m_activeHandle, boxWideningOf(*r), m_metrics);
        document::deriveFromCanvasUnits(r, m_metrics.dpiX, m_metrics.dpiY);
        if (r->item.kind == kind::kText)
            render::text::computeTextBox(*r, m_metrics);
    }
    const QRect touched = m_drag->touched.united(sketchExtent());
    m_drag.reset();
    m_pipeline.finishSelectionEdit(touched);
    m_design.setModified(1);
    m_state = EditState::Pointer;
    m_clickCount = 0;
    m_activeHandle = HandleRole::Placeholder;
    EditOutcome out;
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.page = selectionSummary(m_design);
    return out;
}

namespace {
// The text box of a selected text: dotted grey over white, as the rotation line.
constexpr std::int32_t kBoxGrey = 0x808080;
constexpr std::int32_t kBoxWhite = 0xFFFFFF;
} // namespace

// --- handles -------------------------------------------------------------------------------------

void DesignEditor::eraseHandles()
{
    if (!m_view.bitmap().isNull())
        eraseAllHandles(m_view.bitmap(), m_patches);
}

void DesignEditor::redrawHandles()
{
    if (!m_view.bitmap().isNull())
        drawSelectionMarks(m_view.bitmap());
}

void DesignEditor::postPaint() { m_pipeline.postPaintStep(); }

void DesignEditor::drawSelectionMarks(QImage& canvas)
{
    eraseAllHandles(canvas, m_patches);
    drawTextBoxes(canvas);
    drawSelectionHandles(canvas, m_patches, m_design, m_pipeline.mapping(), m_metrics);
}

void DesignEditor::drawTextBoxes(QImage& canvas)
{
    const render::CanvasMapping map = m_pipeline.mapping();
    QPainter painter;
    std::optional<render::PainterRasteriser> raster;
    for (itemRec_t& r : m_design) {
        if (r.item.kind != kind::kText || !isSelectedItem(r))
            continue;
        const std::array<QPointF, 4> corners = textBoxCorners(r, map, m_metrics, m_fonts);
        std::vector<QPoint> outline;
        QRect box;
        for (const QPointF& c : corners) {
            const QPoint p = c.toPoint();
            outline.push_back(p);
            box = box.isNull() ? QRect(p, p) : box.united(QRect(p, p));
        }
        // Saved like a handle but never grabbed, so that erasing the handles takes it too.
        HandlePatch patch;
        patch.role = HandleRole::RotationLine;
        patch.area = box.adjusted(-1, -1, 1, 1);
        saveUnder(canvas, patch.area, patch.saved);
        m_patches.add(r.item.recordId, std::move(patch));
        if (!raster) {
            painter.begin(&canvas);
            raster.emplace(painter);
        }
        raster->draw({render::Primitive::Form::Polygon, outline, render::Pen{1, kBoxGrey, true, kBoxWhite}, std::nullopt});
    }
}

void DesignEditor::restoreHandlePatches(QImage& canvas) { m_patches.restoreAll(canvas); }

void DesignEditor::discardHandlePatches() { m_patches.discardAll(); }

void DesignEditor::forgetPurged(const document::Purged& purged)
{
    for (std::int32_t id : purged.recordIds) {
        m_patches.forget(id);
        m_pipeline.discardClipCache(id);
    }
}

// --- history -------------------------------------------------------------------------------------

bool DesignEditor::undo() { return stepHistory(false); }

bool DesignEditor::redo() { return stepHistory(true); }

bool DesignEditor::stepHistory(bool forward)
{
    // A pending drag or area is left, and nothing stays selected.
    abandonPointer();
    m_ruler.reset();
    eraseHandles();
    clearSelection();
    const document::HistoryResult result = forward ? document::redo(m_design) : document::undo(m_design);
    if (result.sideSwitched)
        sideSwapped();
    m_pageChanged = result.pageChanged;
    if (result.pageChanged)
        designChanged();
    for (itemRec_t* r : result.toggled)
        m_pipeline.discardClipCache(r->item.recordId);
    // The design differs from what was saved, whichever way the step went.
    if (result.acted())
        m_design.setModified(1);
    return result.acted();
}

EditOutcome DesignEditor::showSide(document::Side side)
{
    if (!m_design.header() || side == m_design.shownSide())
        return {};
    EditOutcome out = endGesture();
    abandonPointer();
    m_ruler.reset();
    eraseHandles();
    clearSelection();
    m_design.showSide(side);
    sideSwapped();
    // Every item on the canvas is another.
    if (!m_view.bitmap().isNull())
        m_pipeline.fullRepaint(true);
    out.canvasChanged = true;
    out.commandsChanged = true;
    // A hint about what was under way on the other side (the text being typed, the next point)
    // gives way to the page of the pointer or of the tool, which starts over.
    if (m_state == EditState::Pointer)
        out.page = PageCode::Pointer;
    else if (const std::optional<PageCode> page = toolStatePage(m_state))
        out.page = *page;
    return out;
}

void DesignEditor::sideSwapped()
{
    // What was kept of the records that left goes with them; a nudge run ends.
    m_patches.discardAll();
    m_pipeline.discardClipCaches();
    m_nudgeRun.reset();
}

void DesignEditor::clearHistory()
{
    abandonPointer();
    eraseHandles();
    document::clearHistory(m_design);
    // Every record id changed: nothing keyed by one is valid now.
    m_patches.discardAll();
    m_pipeline.discardClipCaches();
}

bool DesignEditor::dragging() const
{
    return m_drag && (isDragState(m_state) || m_state == EditState::PlacingPaste);
}

EditOutcome DesignEditor::endGesture()
{
    EditOutcome out;
    if (dragging()) {
        // The items stay where the last move put them, as the release would leave them; the
        // rest of a press still held is no click.
        followView();
        const QPoint at = m_drag->pointer.value_or(m_drag->anchor);
        m_ignorePress = m_pressed;
        out |= finishDrag(at, m_drag->raw);
        out.page.reset();
    }
    // The text being typed is finished; a tool stays chosen and starts over.
    out |= stopTyping();
    if (m_sequence.typing()) {
        m_sequence.cancel();
        m_clickCount = 0;
    }
    return out;
}

void DesignEditor::abandonPointer()
{
    if (m_band.shown() && !m_view.bitmap().isNull())
        m_band.hide(m_view.bitmap());
    m_area.reset();
    if (m_drag) {
        m_drag.reset();
        m_pipeline.selectionPatch().valid = false;
        m_pipeline.secondPatch().valid = false;
        for (render::SaveUnderPatch& patch : m_guideLinePatches)
            patch.valid = false;
    }
    // Records may have been replaced: the text being typed and the outline being extended end,
    // and a sequence under way starts over; a tool stays chosen.
    stopTyping();
    if (m_appendTarget) {
        if (itemRec_t* target = m_design.findByRecordId(std::exchange(m_appendTarget, 0)))
            target->item.extending = 0;
        m_sequence.cancel();
    }
    if (m_sequence.active()) {
        m_sequence.cancel();
        removePreview();
    }
    m_previewPatch.valid = m_guidePatch.valid = false;
    if (!isToolState(m_state) || m_state == EditState::AddingSplinePoints || m_state == EditState::AddingCurvePoints)
        m_state = EditState::Pointer;
    m_clickCount = 0;
    m_activeHandle = HandleRole::Placeholder;
    m_pressed = false;
}

} // namespace quillmark::editing
