#pragma once

#include "panels/FineTunePanel.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quillmark::panels {

// The picture-clip panel (page 401): the selected clips' colour adjustments, frame, shadow and
// 3-D frame, the transform buttons, and the way into the clip editor.
class TColorbox : public FineTunePanel
{
public:
    TColorbox(ShellServices& shell, QWidget* parent);
    ~TColorbox() override;

    void showPage(int page) override;
    void reloadLists() override;

    // What a slider's label shows at a position: the percentage, or "Normal" at 0 %.
    static QString sliderText(int position);
    // The lightness a clip takes from the Lightness slider.
    static int lightnessOf(int position) { return position > 0 ? position / 2 : position; }

private:
    void fillLists();
    void showSliders();
    void setInstructionsOfTab(int tab);
    // The three sliders' values onto the selected clips, one undo step.
    void applyAdjustments();
    void editClip(int hostCode);
    // The field a merge takes each label's picture from, and fit or fill.
    void showPictureField();
    void applyPictureField();


    QSlider* TrackBar1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QSlider* TrackBar3 = nullptr;
    std::array<QLabel*, 3> m_sliderLabels{};
    QPushButton* m_editButton = nullptr;
    SampleList* ComboBox1 = nullptr;
    SampleList* ComboBox2 = nullptr;
    SampleList* ComboBox3 = nullptr;
    SampleList* ComboBox5 = nullptr;
    QLineEdit* PictureField = nullptr;
    QComboBox* PictureFit = nullptr;

    // The tab shown when the panel last closed, for as long as the program runs.
    static inline int s_lastTab = 0;
};

} // namespace quillmark::panels
