#pragma once

#include "panels/custom/CustomListPanel.h"
#include "settings/CustomLists.h"

#include <array>

class QComboBox;
class QLineEdit;

namespace quillmark::panels {

// Customize ▸ Line Weights: the twelve custom weights, each a name, the value as typed and its
// unit. Save keeps every slot as typed and offers in the lists those whose value reads as a
// non-zero length; a double quote in the value means inches.
class TThickness : public CustomListPanel
{
public:
    TThickness(ShellServices& shell, QWidget* parent);

    bool performAction() override;

protected:
    QString& slotName(int slot) override { return m_copy[slot - 1].name; }
    void showSlot(int slot) override;

private:
    std::array<settings::custThicknessRec_t, settings::kSlotCount> m_copy;
    QLineEdit* m_value = nullptr;
    QComboBox* m_units = nullptr;
};

// The "Units" box of weights and patterns: "Pixels", "Millimeters", "Inches" for units 1..3.
QComboBox* unitsBox(QWidget* parent);

} // namespace quillmark::panels
