#pragma once

#include "panels/HostedPanel.h"

#include <memory>

class QLabel;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace quillmark::editing {
class ClipEditor;
struct ClipEditorOutcome;
struct ClipReadResult;
}

namespace quillmark::panels {

class ClipView;
class InstructionBox;
class ShellServices;
class TPictbox;

// The clip editor's window content (host codes 51, 503 and 510): the options panel on the left,
// the tool strip with the zoom, and the picture view. Every decision is the editing::ClipEditor's;
// this panel forwards the pointer, keys and buttons to it and shows what it reports. The editor
// lives exactly as long as the panel, which the host frees when it hides.
class TPict : public HostedPanel
{
public:
    TPict(ShellServices& shell, std::unique_ptr<editing::ClipEditor> editor, QWidget* parent);
    ~TPict() override;

    bool performAction() override;
    bool routeKey(QKeyEvent& event) override;
    QSize defaultSize() const override { return {980, 680}; }
    void reloadLists() override;
    // From the hint page's link (with the last outline selected) or its check box.
    void showOptionsPage(bool lastOutline) override;

    editing::ClipEditor& clipEditor() { return *m_editor; }
    TPictbox* options() const { return m_options; }
    ClipView* view() const { return PaintBox1; }

protected:
    void showEvent(QShowEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolStrip(QWidget* strip);
    QToolButton* addButton(QWidget* strip, const QString& name, const QString& caption, const QString& hint);
    void firstDisplay();
    void apply(const editing::ClipEditorOutcome& outcome);
    void reportRead(const editing::ClipReadResult& result);
    void showView();
    void showZoom();
    void applyZoom(double zoom);
    void showToolButtons();
    void showHistory();
    void insertModeChosen(int index);
    void showInsertAvailable();
    void raiseForClipsLink(bool raised);

    ShellServices& m_shell;
    std::unique_ptr<editing::ClipEditor> m_editor;

    QStackedWidget* m_left = nullptr;       // the options page or hint page 1076
    TPictbox* m_options = nullptr;
    QWidget* m_hintPage = nullptr;          // hint page 1076, after an outline is made
    QScrollArea* ScrollBox1 = nullptr;
    ClipView* PaintBox1 = nullptr;
    QToolButton* Undo = nullptr;
    QToolButton* Redo = nullptr;
    QToolButton* Redraw = nullptr;
    QToolButton* PointerTool = nullptr;
    QToolButton* RectClipTool = nullptr;
    QToolButton* RoundClipTool = nullptr;
    QToolButton* EraseClip = nullptr;
    QToolButton* MirrorPicture = nullptr;
    QToolButton* FlipPicture = nullptr;
    QToolButton* TurnLeft = nullptr;
    QToolButton* TurnRight = nullptr;
    QToolButton* ZoomOut = nullptr;
    QToolButton* ZoomIn = nullptr;
    QSlider* ZoomSlider = nullptr;
    QLabel* ZoomPercent = nullptr;

    QTimer* m_firstDisplayTimer = nullptr;  // 100 ms: the window shows before the picture is read
    QTimer* m_holdTimer = nullptr;          // 200 ms: a press held in an outline tool
    QTimer* m_raiseTimer = nullptr;         // 5000 ms: a button raised by the "clips" link lowers
    bool m_shownOnce = false;
    bool m_settingSlider = false;           // the editor moves the slider: its events do nothing
};

} // namespace quillmark::panels
