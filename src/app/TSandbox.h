#pragma once

#include "app/CanvasImage.h"
#include "document/NewDesign.h"
#include "document/PrintMarks.h"
#include "document/StockRecord.h"
#include "document/itemList.h"
#include "editing/DesignEditor.h"
#include "output/SheetSides.h"
#include "render/CanvasView.h"
#include "render/PaintPipeline.h"
#include "render/WindowChores.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QScrollBar;
class QTimer;

namespace quillmark::output {
struct PageSetupContext;
}
namespace quillmark::settings {
struct pageset_t;
}

namespace quillmark::app {

class DocumentHost;

// A document window: one design with its canvas, rulers and scroll bars, inside the main
// window's multiple-document area. The design lives exactly as long as the window.
//
// The canvas is one bitmap of at most 1600 × 1600 pixels that the paint pipeline draws into;
// for a larger design it is moved over the design as the user scrolls (render::CanvasView).
// What the design holds and how it is edited is the design editor's; the window shows its canvas
// and keeps its timers and rulers.
class TSandbox : public QWidget, private render::WindowChores
{
    Q_OBJECT

public:
    TSandbox(DocumentHost& host, QWidget* parent = nullptr);
    ~TSandbox() override;

    editing::DesignEditor& editor() { return m_editor; }
    document::itemList_t& design() { return m_editor.design(); }
    const document::itemList_t& design() const { return m_editor.design(); }
    std::int32_t windowId() const;
    double zoom() const;

    // Clears the file name and the canvas state, keeps `path` as the file name and builds a new
    // design with this window identifier in the window's list.
    void startDesign(const QString& path, std::int32_t windowId, const document::NewDesignSettings& settings);
    // After a design file was read into the list: everything derived from the header again.
    void designLoaded(std::int32_t windowId);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    QString untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(const QString& number) { m_untitledNumber = number; }
    // One character per card, "x" leaves a card out; kept for the next print, never saved.
    const QString& printSelection() const { return m_printSelection; }
    void setPrintSelection(const QString& selection) { m_printSelection = selection; }
    // The sides of the cards printed, chosen with the selection and kept the same way.
    const output::SidesChoice& printSides() const { return m_printSides; }
    void setPrintSides(const output::SidesChoice& sides) { m_printSides = sides; }
    // The crop marks and bleed the design keeps for printing; a change marks it modified.
    void setPrintMarks(const document::PrintMarks& marks);
    // The file name without folder and extension, or "Untitled" and the untitled number.
    QString title() const;
    // The window's title: the title with the unsaved-changes mark ("[*]", shown while the design
    // is modified), which follows every edit and save.
    void refreshTitle();

    int tool() const { return m_editor.tool(); }
    void selectTool(int page);
    // Delete, the erase button and Cut.
    void eraseSelection();
    // Shows what an edit the main window asked of the editor did (a repaint, a page, commands).
    void applyEdit(const editing::EditOutcome& outcome) { applyOutcome(outcome); }
    bool isSetUp() const { return m_setUp; }
    void markSetUp() { m_setUp = true; }
    bool isClosing() const { return m_closing; }
    // Destroying the main window closes every document window without a question.
    void closeWithoutQuestions() { m_noQuestions = true; }

    // Stores the zoom in the design and shows it: a quick paint now, the full one shortly.
    void applyZoom(double zoom);
    // Quick paint now, then the items one by one with their effects.
    void paintProgressively();
    void repaintDesign();
    // The speed options of the window; the design is repainted only when they change.
    void applySpeedOptions(const render::SpeedOptions& options);
    // The grid and snap dialog: the header takes the switches (header order) and the densities
    // (in the design's unit, positive), the gridlines are laid out again at equal distances as
    // one undo step, and the design is repainted.
    void applyGrid(const std::array<std::uint8_t, 6>& flags, double stepX, double stepY);
    // Page Setup's Apply: the header takes the page setup and the design the stock it is made for
    // (or none), and the card rectangle, rulers and scroll range follow it before the design is
    // repainted. One undo step.
    void applyPageSetup(const settings::pageset_t& setup, std::int32_t designType,
                        const std::optional<document::StockRecord>& stock, const output::PageSetupContext& context);
    // Zoom > Front and Back and the side switch: the canvas shows that side of the card.
    void showSide(document::Side side);
    // Edit > Undo, Redo and Clear Undo and Redo.
    void undo();
    void redo();
    void clearHistory();
    // Draws the selection marks again shortly (after the selection changed).
    void restartSelectionTimer();
    // Keys the application routes here first; true when the window used the key.
    bool routeKey(QKeyEvent& event);

    render::CanvasView& view() { return m_editor.view(); }
    render::PaintPipeline& pipeline() { return m_editor.pipeline(); }
    CanvasImage* canvas() const { return Image1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // render::WindowChores
    void startTimer(render::PaintTimer timer) override;
    void redrawRulers() override;
    void drawRulerGridMarks() override;

    void layOut();
    void placeControls();
    // The rulers' scale, card area and anchors again.
    void refreshRulers();
    void scrolledX(int position);
    void scrolledY(int position);
    void canvasChanged();
    void showModified();
    void pointerEvent(CanvasImage::PointerEvent kind, const editing::PointerInput& input);
    void rulerEvent(RulerStrip& ruler, RulerStrip::PointerEvent kind, const editing::RulerInput& input);
    void applyOutcome(const editing::EditOutcome& outcome);
    // After an edit of the design: the canvas and the main window's commands follow it.
    void editApplied();
    // After the page setup changed: the card rectangle, rulers and scroll range first.
    void pageLaidOut();

    DocumentHost& m_host;
    editing::DesignEditor m_editor;
    // The gesture as the main window was last told of it.
    struct Gesture
    {
        editing::EditState state = editing::EditState::Pointer;
        std::int32_t clickCount = 0;
        friend bool operator==(const Gesture&, const Gesture&) = default;
    };
    Gesture m_gesture;
    QString m_fileName;
    QString m_untitledNumber;
    QString m_printSelection;
    output::SidesChoice m_printSides;
    bool m_setUp = false;
    bool m_closing = false;
    bool m_noQuestions = false;
    bool m_layingOut = false;
    int m_wheelZoom = 0;               // Ctrl+wheel turned but not yet a whole zoom step

    QWidget* base0 = nullptr;
    QWidget* corner1 = nullptr;
    RulerStrip* rulerX = nullptr;
    RulerStrip* rulerY = nullptr;
    QWidget* Panel0 = nullptr;
    QWidget* Panel2 = nullptr;
    CanvasImage* Image1 = nullptr;
    QScrollBar* ScrollBarX = nullptr;
    QScrollBar* ScrollBarY = nullptr;
    QWidget* Panel1 = nullptr;
    QTimer* Timer3 = nullptr;          // 100 ms: selection marks after a paint
    QTimer* Timer7 = nullptr;          // 100 ms: the progressive paint with effects
    QTimer* m_sliceTimer = nullptr;    // the next slice of the progressive paint
    QLabel* Hint1 = nullptr;           // the measurement of a ruler drag, by the pointer
    QTimer* Timer5 = nullptr;          // 200 ms: a press held in a tool gives the first point
    QTimer* Timer6 = nullptr;          // 500 ms: the caret blinks
};

} // namespace quillmark::app
