// The creation tools of the design editor: the click sequences drive previews and new records.
#include "editing/DesignEditor.h"

#include "document/History.h"
#include "editing/NewItem.h"
#include "editing/SaveUnder.h"
#include "editing/Selection.h"
#include "render/Raster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

constexpr std::int32_t kRed = 0x0000FF;       // red in the low byte
constexpr std::int32_t kYellow = 0x00FFFF;

bool isToolState(EditState s)
{
    const auto c = static_cast<std::int32_t>(s);
    return s == EditState::LineTool || s == EditState::TextTool || (c >= 100 && c <= 199)
        || s == EditState::AddingSplinePoints || s == EditState::AddingCurvePoints;
}

// The tool state a page selects; Pointer for pages that describe a selection or the pointer,
// nothing for pages that leave the tool alone.
std::optional<EditState> stateOfPage(int page)
{
    if (page == code(PageCode::LineTool))
        return EditState::LineTool;
    if (page >= 100 && page <= 199)
        return static_cast<EditState>(page);
    if (page == code(PageCode::TextTool) || page == 302 || page == 303)
        return EditState::TextTool;
    if (page == code(PageCode::Pointer) || page == code(PageCode::SelectedLine) || (page >= 200 && page <= 296)
        || page == code(PageCode::SelectedPolygon) || (page >= 1044 && page <= 1080)
        || page == code(PageCode::SelectedText) || page == 1036 || page == 1025)
        return EditState::Pointer;
    return std::nullopt;
}

} // namespace

bool DesignEditor::inToolState() const { return isToolState(m_state); }

ToolSettings DesignEditor::toolSettings() const { return m_settingsSource ? m_settingsSource() : ToolSettings{}; }

EditOutcome DesignEditor::selectTool(int page)
{
    m_tool = page;
    EditOutcome out;
    if (page == 34) {
        // Every handle goes and nothing stays selected; the tool stays.
        eraseHandles();
        clearSelection();
        out.canvasChanged = true;
        out.commandsChanged = true;
        return out;
    }
    const std::optional<EditState> state = stateOfPage(page);
    if (!state)
        return out;
    // A pending sequence never carries over to another tool.
    if (m_sequence.active() || m_previewPatch.valid || m_guidePatch.valid) {
        applyToolStep(m_sequence.cancel());
        removePreview();
        out.canvasChanged = true;
    }
    stopTyping();
    if (m_drag || m_area)
        abandonPointer();
    m_state = *state;
    m_clickCount = 0;
    if (isToolState(*state)) {
        m_sequence.start(*state, toolSettings());
        if (*state != EditState::TextTool && *state != EditState::LineTool) {
            eraseHandles();
            out.canvasChanged = true;
        }
    } else if (page == code(PageCode::SelectedText) || page == 1036) {
        redrawHandles();
        out.canvasChanged = true;
    }
    return out;
}

EditOutcome DesignEditor::toolPress(QPoint canvasPoint, const PointerInput& input)
{
    EditOutcome out;
    if (m_state == EditState::TextTool && m_sequence.clickCount() != 1) {
        // A new text begins: the one typed before is finished.
        const bool hadSelection = hasSelection();
        stopTyping();
        eraseHandles();
        clearSelection();
        if (hadSelection) {
            m_pipeline.fullRepaint(false);
            out.canvasChanged = true;
            out.commandsChanged = true;
        }
    } else if (m_sequence.active()) {
        eraseHandles();
    }
    out |= applyToolStep(m_sequence.press(canvasPoint, input.modifiers));
    if (m_sequence.clickCount() == 0)
        out.holdTimer = true;
    return out;
}

EditOutcome DesignEditor::holdElapsed()
{
    if (!m_pressed || !isToolState(m_state) || m_sequence.clickCount() != 0)
        return {};
    return applyToolStep(m_sequence.holdElapsed());
}

EditOutcome DesignEditor::applyToolStep(const ToolStep& step)
{
    EditOutcome out;
    const bool appending = m_appendTarget != 0;
    if (step.previewChanged || step.create || step.createText || step.repaint) {
        removePreview();
        out.canvasChanged = true;
    }
    if (step.create && appending) {
        out |= finishAppending(step.create->points);
    } else if (step.create) {
        const ToolSettings settings = toolSettings();
        eraseHandles();
        clearSelection();
        itemRec_t* made = createItem(m_design, *step.create, settings, m_metrics, boxWidening(settings));
        if (made) {
            m_pipeline.paintItem(*made, 0);
            m_design.setModified(1);
        }
        out.commandsChanged = true;
    }
    if (step.createText)
        out |= startText(*step.createText);
    if (step.repaint) {
        m_pipeline.fullRepaint(false);
        out.canvasChanged = true;
    }
    if (!step.create && !step.createText && (step.preview || step.textBox || step.guide)) {
        showPreview(step);
        out.canvasChanged = true;
    }
    if (step.ignoreRestOfPress)
        m_ignorePress = m_pressed;
    if (step.page && !(appending && step.create)) {
        out.page = step.page;
        out.pageIfHintOff = step.pageIfHintOff;
    }
    m_clickCount = m_sequence.clickCount();
    return out;
}

std::int32_t DesignEditor::boxWidening(const ToolSettings& settings) const
{
    // Pies and arcs keep their boxes this much wider: the handles or the pen, whichever is wider.
    const double pen = settings.polywidth * m_metrics.pixelsPerMmY();
    return std::max<std::int32_t>(kHandleHalfSize, document::roundToInt(pen));
}

void DesignEditor::removePreview()
{
    if (m_view.bitmap().isNull()) {
        m_previewPatch.valid = m_guidePatch.valid = false;
        return;
    }
    // The guide went on last, so it comes off first.
    restoreUnder(m_view.bitmap(), m_guidePatch);
    restoreUnder(m_view.bitmap(), m_previewPatch);
}

void DesignEditor::showPreview(const ToolStep& step)
{
    QImage& canvas = m_view.bitmap();
    if (canvas.isNull())
        return;
    const render::CanvasMapping map = m_pipeline.mapping();
    const ToolSettings settings = toolSettings();
    if (step.preview) {
        // The preview is a record of its own, built as the item will be, so it looks the same.
        document::itemList_t scratch;
        const std::int32_t widen = boxWidening(settings);
        if (itemRec_t* r = createItem(scratch, *step.preview, settings, m_metrics, widen)) {
            const document::rect_t box = map.toCanvas(m_pipeline.itemBounds(*r));
            const std::int32_t pen = std::max<std::int32_t>(
                kHandleHalfSize, document::roundToInt(std::max(r->item.lineWeight, r->item.outlineWeight)
                                                      * m_metrics.pixelsPerMmY() * map.lengthScale()));
            saveUnder(canvas, QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)).adjusted(-pen, -pen, pen, pen),
                      m_previewPatch);
            m_pipeline.paintItem(*r, 0);
        }
    } else if (step.textBox) {
        const QPoint a = map.toCanvas(step.textBox->p1.x(), step.textBox->p1.y());
        const QPoint b = map.toCanvas(step.textBox->p2.x(), step.textBox->p2.y());
        const std::vector<QPoint> frame = textBoxFrame(*step.textBox, settings);
        QRect area;
        for (const QPoint& p : frame)
            area = area.isNull() ? QRect(p, p) : area.united(QRect(p, p));
        area = area.united(spanning(a, b));
        saveUnder(canvas, area.adjusted(-2, -2, 2, 2), m_previewPatch);
        QPainter painter(&canvas);
        render::PainterRasteriser raster(painter);
        raster.draw({render::Primitive::Form::Polygon, frame, render::Pen{1, 0x808080, true, 0xFFFFFF}, std::nullopt});
    }
    if (step.guide) {
        const QPoint a = map.toCanvas(step.guide->first.x(), step.guide->first.y());
        const QPoint b = map.toCanvas(step.guide->second.x(), step.guide->second.y());
        saveUnder(canvas, spanning(a, b).adjusted(-1, -1, 1, 1), m_guidePatch);
        QPainter painter(&canvas);
        render::PainterRasteriser raster(painter);
        raster.draw({render::Primitive::Form::Polyline, {a, b}, render::Pen{1, kRed, true, kYellow}, std::nullopt});
    }
}

EditOutcome DesignEditor::eraseSelection()
{
    EditOutcome out;
    if (!hasSelection())
        return out;
    eraseHandles();
    const document::ChangeResult change = document::eraseSelection(m_design);
    forgetPurged(change.purged);
    for (const document::Replacement& r : change.replaced)
        m_pipeline.discardClipCache(r.old->item.recordId);
    clearSelection();
    m_design.setModified(1);
    m_pipeline.fullRepaint(false);
    out.canvasChanged = true;
    out.commandsChanged = true;
    out.cursor = CursorShape::Arrow;
    out.page = static_cast<PageCode>(1038);
    out.pageIfHintOff = PageCode::Pointer;
    return out;
}

} // namespace quillmark::editing
