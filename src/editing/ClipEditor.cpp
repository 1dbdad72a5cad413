#include "editing/ClipEditor.h"

#include <QPainter>

#include <utility>

namespace quillmark::editing {

ClipEditor::ClipEditor(QString pictureFile) : m_pictureFile(std::move(pictureFile)) {}
ClipEditor::ClipEditor(ClipEditorMode mode) : m_mode(mode) {}
ClipEditor::~ClipEditor() = default;

std::unique_ptr<ClipEditor> ClipEditor::forClip(ClipEditorMode, const document::itemList_t&, ClipReadResult*)
{
    return nullptr;
}

ClipReadResult ClipEditor::read(int) { return {ClipReadResult::Error::InvalidPicture, {}}; }
int ClipEditor::firstDisplayScale(QSize, QSize, int, int) { return 3; }
ClipReadResult ClipEditor::openFirstDisplay(QSize, int, int) { return read(3); }

QString ClipEditor::zoomLabel(double) { return {}; }
int ClipEditor::sliderValue(double) { return 100; }
QString ClipEditor::sliderDragLabel(int) { return {}; }
double ClipEditor::sliderZoom(int) { return 1.0; }
double ClipEditor::zoomOutFrom(double zoom) { return zoom; }
double ClipEditor::zoomInFrom(double zoom) { return zoom; }
double ClipEditor::maxZoom() const { return 1.0; }
ClipReadResult ClipEditor::applyZoom(double) { return {}; }

ClipEditorOutcome ClipEditor::mirror() { return {}; }
ClipEditorOutcome ClipEditor::flip() { return {}; }
ClipEditorOutcome ClipEditor::turnClockwise() { return {}; }
ClipEditorOutcome ClipEditor::turnCounterClockwise() { return {}; }

QSize ClipEditor::panelSize() const { return {}; }
ClipViewLayout ClipEditor::layoutView(QSize, QSize, int, int) { return {}; }
void ClipEditor::paintOverlay(QPainter&) const {}
QImage ClipEditor::viewImage() const { return m_shown; }

ClipTool ClipEditor::tool() const { return ClipTool::Pointer; }
ClipEditorOutcome ClipEditor::chooseInsertListEntry(ClipInsertMode) { return {}; }
ClipEditorOutcome ClipEditor::chooseTool(ClipTool) { return {}; }
ClipEditorOutcome ClipEditor::press(QPoint) { return {}; }
ClipEditorOutcome ClipEditor::move(QPoint) { return {}; }
ClipEditorOutcome ClipEditor::release(QPoint) { return {}; }
ClipEditorOutcome ClipEditor::holdTimerFired() { return {}; }
Qt::CursorShape ClipEditor::cursorAt(QPoint) const { return Qt::ArrowCursor; }
bool ClipEditor::keyPress(int, ClipEditorOutcome*) { return false; }

ClipEditorOutcome ClipEditor::erase() { return {}; }
ClipEditorOutcome ClipEditor::undo() { return {}; }
ClipEditorOutcome ClipEditor::redo() { return {}; }
bool ClipEditor::canUndo() const { return false; }
bool ClipEditor::canRedo() const { return false; }
ClipEditorOutcome ClipEditor::redraw() { return {}; }
ClipEditorOutcome ClipEditor::selectLastOutline() { return {}; }
ClipSummary ClipEditor::summary() const { return {}; }
const document::itemRec_t* ClipEditor::selectedOutline() const { return nullptr; }
QPoint ClipEditor::toPicture(QPoint viewPoint) const { return viewPoint; }
QPoint ClipEditor::toView(QPoint picturePoint) const { return picturePoint; }

} // namespace quillmark::editing
