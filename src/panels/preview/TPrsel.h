#pragma once

#include "document/PrintMarks.h"
#include "output/PrintSelection.h"
#include "output/SheetSides.h"
#include "panels/HostedPanel.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QDoubleSpinBox;
class QRadioButton;
class QScrollArea;

namespace quillmark::panels {

class ShellServices;
struct HostedPanelRequest;
class CardPicture;

// "Options" before printing or previewing a sheet of several cards: each card drawn with the
// design small in it, a click on one leaves it out of the print or brings it back. OK hands the
// selection to the document window it was opened for, which then prints (code 66) or opens the
// preview (67).
class TPrsel : public HostedPanel
{
public:
    TPrsel(ShellServices& shell, const HostedPanelRequest& request, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {560, 620}; }

    // A click at `point` of the picture; true when it hit a card.
    bool toggleCardAt(QPoint point);
    void selectAll();
    void selectNone();
    // "Printer calibration...": how far each printer's prints are moved.
    void calibrate();
    const output::PrintSelection& selection() const { return m_selection; }
    // Crop marks and bleed as the controls show them: the design's own choice to begin with.
    document::PrintMarks printMarks() const;
    // "Front", "Back" or "Both", and the edge the sheets are turned over for the backs.
    output::SidesChoice sides() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    // Says so under the crop marks when the paper leaves them no room.
    void showMarksRoom();

    ShellServices& m_shell;
    std::int32_t m_windowId = -1;
    bool m_preview = false;
    output::PrintSelection m_selection;
    QScrollArea* ScrollBox1 = nullptr;
    CardPicture* Image3 = nullptr;
    QCheckBox* cropMarksBox = nullptr;
    QDoubleSpinBox* bleedBox = nullptr;
    QLabel* marksRoomText = nullptr;
    QRadioButton* frontButton = nullptr;
    QRadioButton* backButton = nullptr;
    QRadioButton* bothButton = nullptr;
    QCheckBox* shortEdgeBox = nullptr;
    bool m_bleedInches = false;         // the bleed box shows inches
    double m_bleedMm = 0;               // the design's bleed, as the box was given it
    double m_bleedShown = 0;
};

} // namespace quillmark::panels
