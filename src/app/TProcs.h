#pragma once

#include <QWidget>

#include <map>
#include <vector>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace quillmark::shell {
class ImageButton;
}

namespace quillmark::app {

// The tool strip along the main window's top edge: the buttons with their hints, the zoom
// buttons, slider and label. It reports what was chosen; the main window decides what it does.
class TProcs : public QWidget
{
    Q_OBJECT

public:
    // The strip's buttons by number: 1..37, where 10 and 11 are the zoom buttons.
    static constexpr int kZoomOut = 10;
    static constexpr int kZoomIn = 11;
    static constexpr int kGridlines = 19;
    static constexpr int kSnap = 20;
    // By the zoom: the side of the card shown, pressed while the back is.
    static constexpr int kSideSwitch = 38;

    explicit TProcs(QWidget* parent);

    shell::ImageButton* button(int number) const;
    // Shows the zoom on the slider and label without running the slider's own handlers.
    void showZoom(double zoom);
    // Draws the button of the tool of a page code pressed (none for other pages).
    void showCurrentTool(int page);
    // The buttons that act on a selection or on the clipboard appear only while they can act.
    struct SelectionState
    {
        bool anySelected = false;
        bool clipboardHasItem = false;
        bool twoOrMoreUnits = false;
        bool groupedSelected = false;
    };
    // The Undo and Redo buttons show their enabled or their disabled picture.
    void showHistoryButtons(bool canUndo, bool canRedo);
    void showSelectionButtons(const SelectionState& state);
    void setToggled(int number, bool on);
    // The side switch shows the back (pressed) or the front.
    void showBackSide(bool back);
    // Every button back to its flat picture.
    void flattenButtons();

    QSlider* slider() const { return TrackBar1; }
    QLabel* zoomLabel() const { return Label3; }

    // As wide as all its buttons like to be, but no minimum width of its own: buttons that
    // appear never widen the main window. In a window narrower than the strip the zoom controls
    // keep their place at the right end, and the buttons that do not fit before them are offered
    // by an overflow button (moreTools).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The buttons cut off by the window's edge, in their order on the strip: the overflow
    // button's menu.
    std::vector<int> overflowButtons() const;
    QToolButton* overflowButton() const { return m_more; }

signals:
    void buttonClicked(int number);
    // The slider was released at a position that asks for this zoom.
    void zoomChosen(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRow();
    void fillOverflowMenu();

    QWidget* m_clip = nullptr;          // cuts the buttons off where the overflow button begins
    QWidget* m_row = nullptr;           // the buttons, laid out at their own width
    QWidget* m_zoomRow = nullptr;       // the side switch and the zoom controls
    QToolButton* m_more = nullptr;
    std::map<int, shell::ImageButton*> m_buttons;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QTimer* m_flatTimer = nullptr;
    bool m_showingZoom = false;
};

} // namespace quillmark::app
