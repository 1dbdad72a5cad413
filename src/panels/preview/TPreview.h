#pragma once

#include "panels/HostedPanel.h"

#include <QImage>

#include <cstdint>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace quillmark::panels {

class ShellServices;
struct HostedPanelRequest;
class CardPicture;

// "Print Preview": the sheet of one design as it will print, with the print selection its window
// keeps, drawn for the preview device and shown at its physical size on the screen. The drawing
// starts shortly after the panel shows and reports progress in a dialog that can cancel it.
// From here the user prints the design or exports the picture shown. A merge shows one sheet of
// its labels at a time, with buttons to page through the sheets.
class TPreview : public HostedPanel
{
public:
    TPreview(ShellServices& shell, const HostedPanelRequest& request, QWidget* parent);

    // The host's Print button: the Print command of the design.
    bool performAction() override;
    QSize defaultSize() const override { return {900, 760}; }

    enum class State { Preparing, Shown, Cancelled, Failed };
    State state() const { return m_state; }
    // The picture shown (screen resolution); null until it was drawn.
    const QImage& picture() const { return m_picture; }
    // Saves the picture shown through the export dialog; nothing without one.
    bool exportPreview();
    // The sheet shown (from 0) and how many the print has: more than one for a merge.
    std::int64_t sheet() const { return m_sheet; }
    std::int64_t sheetCount() const { return m_sheets; }
    // Draws sheet `index` (clamped to the sheets there are) in place of the one shown.
    void showSheet(std::int64_t index);

    // Rows of the preview sheet drawn between two looks at the Cancel button.
    static constexpr int kBandRows = 256;

private:
    void render();
    void updatePager();

    ShellServices& m_shell;
    std::int32_t m_windowId = -1;
    bool m_exportWhenShown = false;
    std::int64_t m_sheet = 0;
    std::int64_t m_sheets = 1;
    State m_state = State::Preparing;
    QImage m_picture;
    QTimer* Timer1 = nullptr;           // 200 ms, once: draws the preview after the panel showed
    QLabel* Label1 = nullptr;           // what is happening
    QScrollArea* ScrollBox1 = nullptr;
    CardPicture* Image3 = nullptr;
    QWidget* notes = nullptr;           // the texts and the export button shown with the picture
    QPushButton* exportButton = nullptr;
    QWidget* pager = nullptr;           // the sheets of a merge: previous, "Sheet 2 of 5", next
    QPushButton* previousSheet = nullptr;
    QPushButton* nextSheet = nullptr;
    QLabel* sheetNumber = nullptr;
};

} // namespace quillmark::panels
