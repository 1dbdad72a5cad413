#pragma once

#include "shell/HintPages.h"
#include "panels/FineTunePanel.h"

#include <array>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace quillmark::panels {

class InstructionBox;

// The hint pages (1024..1078): up to four short texts about what was just done and what can
// be done next, whose links run the same actions as the next-action buttons below the panel,
// and "Don't show this help page again.", which turns the page's hint switch off. What a page
// says and does comes from shell/HintPages.h; this panel places the boxes and runs it.
//
// Everything that would free the panel (a page switch) goes through the main window's
// deferred-command timer, so the panel outlives its own click.
class TLinehelp : public FineTunePanel
{
public:
    TLinehelp(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;

    // The first to fourth text: RichEdit1, RichEdit2, RichEdit3, RichEdit5.
    InstructionBox* text(int box) const { return m_texts[std::size_t(box - 1)]; }
    QCheckBox* checkBox() const { return CheckBox1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBoxes();
    // The pointer entered text `box`, or (0) some other part of the panel.
    void pointAt(int box);
    void linkClicked(int box);
    void tickChanged(bool ticked);

    QLabel* Title1 = nullptr;
    std::array<QScrollArea*, 4> m_frames{};
    std::array<InstructionBox*, 4> m_texts{};
    std::array<QLabel*, 4> m_arrows{};        // Image1..Image4
    QCheckBox* CheckBox1 = nullptr;
    QLabel* RichEdit4 = nullptr;
    shell::HintLayout m_layout;
    int m_pointed = 0;                        // the text whose link raised a button, or 0
};

} // namespace quillmark::panels
