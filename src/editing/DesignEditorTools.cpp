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
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

constexpr std::int32_t kRed = 0x0000FF;       // red in the low byte
constexpr std::int32_t kYellow = 0x00FFFF;

bool isToolState(EditState s)
{
    const auto c = static_cast<std::int32_t>(s);
    return s == EditState::LineTool || s == EditState::TextTool || (c >= 100 && c <= 199) || s == EditState::BarcodeTool
        || s == EditState::AddingSplinePoints || s == EditState::AddingCurvePoints;
}

} // namespace

// A state counts as a tool state when it is the line, text or barcode tool, one of the spline or
// curve point-adding states, or any code from 100 to 199, the band where the shape tools from
// TriangleTool to PolygonTool sit.
bool DesignEditor::inToolState() const { return isToolState(m_state); }

ToolSettings DesignEditor::toolSettings() const { return m_settingsSource ? m_settingsSource() : ToolSettings{}; }

// Picking the same tool again does nothing unless the choice asks for a restart; otherwise the
// running sequence is cancelled, its marks come off, and the new state starts a fresh sequence
// with settings adjusted by applyToolChoice.
EditOutcome DesignEditor::selectTool(int page)
{
    m_tool = page;
    const ToolChoice choice = toolChoice(page);
    EditOutcome out;
    if (m_state == EditState::PlacingPaste) {
        // The page that describes the pasted items comes while they hang on the pointer, and
        // leaves them there. Any other page puts them down first.
        const bool describesSelection = !choice.state || (*choice.state == EditState::Pointer && page != code(PageCode::Pointer));
        // The describing page is one with no state of its own, or one mapped to Pointer that is
        // not the Pointer page itself; it leaves the paste hanging unless it also clears the
        // selection or erases handles.
        if (describesSelection && !choice.clearSelection && !choice.eraseHandles)
            return out;
        out |= endGesture();
    }
    if (choice.clearSelection || choice.eraseHandles) {
        eraseHandles();
        if (choice.clearSelection) {
            clearSelection();
            out.commandsChanged = true;
        }
        out.canvasChanged = true;
    }
    if (choice.stopCaret)
        out |= stopTyping();
    if (!choice.state) {
        if (choice.drawSelectionHandles) {
            redrawHandles();
            out.canvasChanged = true;
        }
        return out;
    }
    // Only tool states compare as the same tool, so picking Pointer while in Pointer still goes
    // through the full switch below.
    const bool sameTool = *choice.state == m_state && isToolState(m_state);
    if (sameTool && !choice.restart)
        return out;
    // Anything that still holds the canvas goes first: a drag or area band, then point appending,
    // then the old sequence, whose cancel step is applied so that its preview and handles are
    // taken down.
    if (m_drag || m_area)
        abandonPointer();
    if (m_appendTarget)
        out |= endAppending();
    out |= applyToolStep(m_sequence.cancel());
    removePreview();
    if (!isToolState(*choice.state))
        out |= stopTyping();
    m_state = *choice.state;
    m_clickCount = 0;
    if (isToolState(m_state)) {
        ToolSettings settings = toolSettings();
        applyToolChoice(page, settings);
        out |= applyToolStep(m_sequence.start(m_state, settings));
    }
    if (choice.drawSelectionHandles)
        redrawHandles();
    out.canvasChanged = true;
    return out;
}

EditOutcome DesignEditor::toolPress(QPoint canvasPoint, const PointerInput& input)
{
    EditOutcome out;
    // In the text tool, a click count of 1 is the one at which acceptsTypedText takes keys; a
    // press at any other count begins a new text.
    if (m_state == EditState::TextTool && m_sequence.clickCount() != 1) {
        // A new text begins: the one typed before is finished.
        out |= stopTyping();
        if (hasSelection()) {
            eraseHandles();
            clearSelection();
            m_pipeline.fullRepaint(false);
            out.canvasChanged = true;
            out.commandsChanged = true;
        }
    }
    out |= applyToolStep(m_sequence.press(canvasPoint, input.modifiers));
    // The hold timer is asked for only before any click is counted, and holdElapsed checks the
    // same conditions, so a timer that fires late does nothing.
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

// The preview comes off before anything else paints, so its patch goes back onto the pixels it was
// saved from; a new preview is shown last, after any repaint, so its save-under holds the final
// canvas.
EditOutcome DesignEditor::applyToolStep(const ToolStep& step)
{
    EditOutcome out;
    if (step.previewChanged || step.create || step.createText || step.repaint || step.finishAppending
        || step.appendingCancelled) {
        removePreview();
        out.canvasChanged = true;
    }
    if (step.eraseHandles || step.clearSelection) {
        eraseHandles();
        out.canvasChanged = true;
    }
    if (step.clearSelection) {
        clearSelection();
        out.commandsChanged = true;
    }
    if (step.finishAppending)
        out |= finishAppending(step.finishAppending->points);
    else if (step.appendingCancelled)
        out |= endAppending();
    if (step.create) {
        const ToolSettings settings = toolSettings();
        eraseHandles();
        clearSelection();
        const CreatedItem made = createItem(m_design, *step.create, settings, m_metrics, newShapeWidening(settings));
        forgetPurged(made.purged);
        if (made.record) {
            // Barcode options and data are set before the first paint, so the new barcode shows
            // them at once.
            if (made.record->item.kind == kind::kBarcode) {
                document::setBarcodeOptions(*made.record, m_nextBarcodeOptions);
                document::setBarcodeData(*made.record, m_nextBarcodeData);
            }
            m_pipeline.paintItem(*made.record, 0);
            m_design.setModified(1);
            // A new barcode is selected at once: its panel takes the data it is to encode.
            if (made.record->item.kind == kind::kBarcode)
                m_design.selectOnly(made.record);
        }
        out.canvasChanged = true;
        out.commandsChanged = true;
    }
    if (step.createText)
        out |= startText(*step.createText);
    if (step.repaint) {
        m_pipeline.fullRepaint(false);
        out.canvasChanged = true;
    }
    if (step.preview || step.textBox || step.guide) {
        showPreview(step);
        out.canvasChanged = true;
    }
    // While the sequence ignores the press, the flag follows whether the button is down at this
    // step.
    if (m_sequence.ignoringPress())
        m_ignorePress = m_pressed;
    // The step's page is not passed on when appending finishes.
    if (step.page && !step.finishAppending) {
        out.page = step.page;
        out.pageIfHintOff = step.pageIfHintOff;
    }
    // The editor's count mirrors the sequence after every step, including cancels.
    m_clickCount = m_sequence.clickCount();
    return out;
}

std::int32_t DesignEditor::newShapeWidening(const ToolSettings& settings) const
{
    // Pies and arcs keep their boxes this much wider: the handles or the pen, whichever is wider.
    const double zoom = m_pipeline.mapping().lengthScale();
    // For example, a pen that is 7 pixels wide at this zoom widens the box by 7 when the handle
    // half size is smaller.
    return std::max(kHandleHalfSize, render::penWidth(zoom, settings.polywidth, m_metrics));
}

std::int32_t DesignEditor::boxWideningOf(const itemRec_t& record) const
{
    return boxWidening(record, m_pipeline.mapping().lengthScale(), m_metrics);
}

void DesignEditor::removePreview()
{
    // With no bitmap there is nothing to restore onto, so the saved patches are just dropped.
    if (m_view.bitmap().isNull()) {
        m_previewPatch.valid = m_guidePatch.valid = false;
        return;
    }
    // The guide went on last, so it comes off first.
    restoreUnder(m_view.bitmap(), m_guidePatch);
    restoreUnder(m_view.bitmap(), m_previewPatch);
    m_shownPreview.reset();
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
        const std::int32_t widen = newShapeWidening(settings);
        // The record lives in a scratch list, so the design is not touched and the preview is gone
        // when the list goes.
        if (itemRec_t* r = createItem(scratch, *step.preview, settings, m_metrics, widen).record) {
            const document::rect_t box = map.toCanvas(m_pipeline.itemBounds(*r));
            // The margin is the heavier of the line and outline weights in millimetres, times
            // pixels per millimetre and zoom, and never less than the handle half size; for
            // example 0.5 mm at 4 pixels per mm and zoom 2 gives 4.
            const std::int32_t pen = std::max<std::int32_t>(
                kHandleHalfSize, document::roundToInt(std::max(r->item.lineWeight, r->item.outlineWeight)
                                                      * m_metrics.pixelsPerMmY() * map.lengthScale()));
            // The preview casts its shadow as the item will: what it darkens is saved too.
            const QRect area = QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom))
                                   .adjusted(-pen, -pen, pen, pen)
                                   .united(m_pipeline.paintedArea(*r));
            saveUnder(canvas, area, m_previewPatch);
            m_pipeline.paintItem(*r, 0);
        }
    } else if (step.textBox) {
        const QPoint a = map.toCanvas(step.textBox->p1.x(), step.textBox->p1.y());
        const QPoint b = map.toCanvas(step.textBox->p2.x(), step.textBox->p2.y());
        const std::vector<QPoint> frame = textBoxFrame(*step.textBox, settings);
        QRect area;
        // A default QRect is null, so the first frame point starts the area and each later point
        // widens it.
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
        // The guide has its own patch, so it can be taken off apart from the preview.
        saveUnder(canvas, spanning(a, b).adjusted(-1, -1, 1, 1), m_guidePatch);
        QPainter painter(&canvas);
        render::PainterRasteriser raster(painter);
        raster.draw({render::Primitive::Form::Polyline, {a, b}, render::Pen{1, kRed, true, kYellow}, std::nullopt});
    }
    // The step is kept so that putBackGestureMarks can draw the same preview again.
    m_shownPreview = step;
}

void DesignEditor::takeOffGestureMarks(QImage& canvas)
{
    // Each mark's flag records whether it was on before it comes off; putBackGestureMarks restores
    // them in reverse order, so each save-under again holds the pixels of the marks below it.
    m_marksOff.guideLines = m_guideLinePatches[0].valid || m_guideLinePatches[1].valid;
    removeGuideLines();
    m_marksOff.caret = m_caretShown;
    drawCaret(false);
    m_marksOff.band = m_band.shown();
    m_band.hide(canvas);
    m_marksOff.preview = m_shownPreview;
    removePreview();
}

void DesignEditor::putBackGestureMarks(QImage& canvas)
{
    // Each flag is cleared as it is read, so a second put-back without a take-off draws nothing.
    if (const std::optional<ToolStep> preview = std::exchange(m_marksOff.preview, std::nullopt))
        showPreview(*preview);
    if (std::exchange(m_marksOff.band, false))
        m_band.showAgain(canvas);
    if (std::exchange(m_marksOff.caret, false))
        drawCaret(true);
    if (std::exchange(m_marksOff.guideLines, false))
        showGuideLines();
}

EditOutcome DesignEditor::eraseSelection()
{
    EditOutcome out;
    if (!hasSelection())
        return out;
    // The gesture ends and the handles come off before the design changes, while their patches
    // still match the canvas.
    out |= endGesture();
    eraseHandles();
    const document::ChangeResult change = document::eraseSelection(m_design);
    forgetPurged(change.purged);
    // Clip caches are dropped by the old records' ids, since the replaced records no longer stand
    // in the design.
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
