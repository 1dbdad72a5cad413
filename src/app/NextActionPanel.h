#pragma once

#include "shell/PageCodes.h"

#include <QWidget>

#include <array>

class QLabel;

namespace quillmark::shell {
class ImageButton;
}

namespace quillmark::app {

// The area under the left-column panel (Panel1): what to do next, up to four buttons, and the
// Back and Forward arrows of the page history.
class NextActionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NextActionPanel(QWidget* parent);

    // The first four members of the set, in ascending order, get a button.
    void showActions(const shell::NextActionSet& set);
    const std::vector<int>& shownActions() const { return m_shown; }
    void showArrows(bool backInColour, bool forwardInColour);
    void showBackLabel(bool shown);
    // Every button back to its plain look.
    void flattenButtons();

    shell::ImageButton* actionButton(int k) const { return m_buttons[k]; }   // 0..3
    bool backInColour() const { return m_backInColour; }
    bool forwardInColour() const { return m_forwardInColour; }

signals:
    void actionChosen(int action);
    void backChosen();
    void forwardChosen();
    // The pointer moved onto a button: the main window restarts its 5 s plain-look timer.
    void buttonRaised();

private:
    QLabel* RichEdit4 = nullptr;
    std::array<QWidget*, 4> m_panels{};          // Panel10 .. Panel40
    std::array<shell::ImageButton*, 4> m_buttons{};     // Image1 .. Image4
    QWidget* Panel2 = nullptr;
    // Each arrow is one button showing its coloured picture (back1, forward1) or its grey one
    // (back1gray, forward1gray).
    shell::ImageButton* back1button = nullptr;
    shell::ImageButton* Label1 = nullptr;           // "Back", clickable like the arrow
    shell::ImageButton* forward1button = nullptr;
    std::vector<int> m_shown;
    bool m_backInColour = false;
    bool m_forwardInColour = false;
};

} // namespace quillmark::app
