#pragma once

#include "panels/custom/CustomListPanel.h"
#include "settings/CustomLists.h"

#include <array>

class QComboBox;
class QLineEdit;

namespace quillmark::panels {

// Customize ▸ Alignments, Text angles and Font sizes: twelve named angles (degrees or radians)
// or font sizes. Save offers in the lists the angles that read as numbers and the sizes that
// are whole numbers (0 included); an emptied value takes the entry out of the list.
class TDirections : public CustomListPanel
{
public:
    enum class Mode { LineDirections, TextAngles, FontSizes };

    TDirections(ShellServices& shell, Mode mode, QWidget* parent);

    bool performAction() override;
    Mode mode() const { return m_mode; }

protected:
    QString& slotName(int slot) override { return m_copy[slot - 1].name; }
    void showSlot(int slot) override;

private:
    std::array<settings::custDirectionRec_t, settings::kSlotCount>& target();

    Mode m_mode;
    std::array<settings::custDirectionRec_t, settings::kSlotCount> m_copy;
    QLineEdit* m_value = nullptr;
    QComboBox* m_units = nullptr;             // angles only
};

} // namespace quillmark::panels
