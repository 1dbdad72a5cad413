#pragma once

#include "panels/FineTunePanel.h"

class QAbstractButton;
class QComboBox;
class QSlider;
class QSpinBox;

namespace quillmark::panels {

// The text panel: the text tool's settings (pages 300, 302, 303) or the selected texts (301).
// The weight list, the Custom slider and the Bold button always show the same weight.
class TTextbox : public FineTunePanel
{
public:
    TTextbox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void reloadLists() override;
    void designStateChanged() override;

    // The weights of the weight list, by index.
    static const std::vector<std::pair<const char*, int>>& weights();

private:
    bool itemPage() const { return m_page == 301; }
    void fillLists();
    void showWeight(std::optional<int> weight);
    void showOptions();
    void showFit();
    void applyFit();
    void setInstructionsOfPage();

    void applyWeight(int weight);
    void optionToggled(int option, std::uint8_t value);

    QAbstractButton* b1 = nullptr;
    QAbstractButton* i1 = nullptr;
    QAbstractButton* u1 = nullptr;
    QAbstractButton* t1 = nullptr;
    QAbstractButton* l1 = nullptr;
    QAbstractButton* c1 = nullptr;
    QAbstractButton* r1 = nullptr;
    SampleList* ComboBox1 = nullptr;
    SampleList* ComboBox2 = nullptr;
    SampleList* ComboBox3 = nullptr;
    SampleList* ComboBox4 = nullptr;
    SampleList* ComboBox5 = nullptr;
    QSlider* TrackBar1 = nullptr;
    SampleList* ComboBox6 = nullptr;
    SampleList* ComboBox7 = nullptr;
    SampleList* ComboBox40 = nullptr;
    // How the selected texts keep within a width: the mode, the smallest size, the most lines.
    QComboBox* FitMode = nullptr;
    QSpinBox* FitSmallest = nullptr;
    QSpinBox* FitLines = nullptr;
    std::vector<std::int32_t> m_charsetCodes;   // by entry of ComboBox3
};

} // namespace quillmark::panels
