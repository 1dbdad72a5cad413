#pragma once

#include "panels/custom/CustomListPanel.h"
#include "settings/CustomLists.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

namespace quillmark::panels {

// Customize ▸ Shadows: twelve named shadows (elevation, fade, lightness), each offered in the
// lists when its box is checked, and the light direction of every design. Save keeps all
// twelve as they are and lets the open designs take the light direction.
class TShadow : public CustomListPanel
{
public:
    TShadow(ShellServices& shell, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {720, 720}; }
    int lightDirection() const;

    // The slider's position as its label shows it: "None" at 0, else a rounded percentage.
    static QString percentText(int position);

protected:
    QString& slotName(int slot) override { return m_copy[slot - 1].name; }
    void showSlot(int slot) override;

private:
    void slidersMoved();
    void showSample();

    std::array<settings::custShadowRec_t, settings::kSlotCount> m_copy;
    std::array<QSlider*, 3> m_sliders{};       // elevation, fade, lightness
    std::array<QLabel*, 3> m_percents{};
    QCheckBox* m_showInMenu = nullptr;
    QLabel* m_sample = nullptr;
    QButtonGroup* m_light = nullptr;           // ids 0..3: top left, top right, bottom left, bottom right
};

} // namespace quillmark::panels
