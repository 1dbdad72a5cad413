#pragma once

#include "panels/custom/CustomListPanel.h"
#include "settings/CustomLists.h"

#include <array>

class QComboBox;
class QLineEdit;

namespace quillmark::panels {

// Customize ▸ Line Patterns: the twelve custom patterns, each a name, a unit and up to twelve
// lengths, dash and space in turn. Save offers in the lists those with a non-zero first dash and
// a space; a double quote in the first dash means inches.
class TPatterns : public CustomListPanel
{
public:
    TPatterns(ShellServices& shell, QWidget* parent);

    bool performAction() override;

protected:
    QString& slotName(int slot) override { return m_copy[slot - 1].name; }
    void showSlot(int slot) override;

private:
    std::array<settings::custPatternRec_t, settings::kSlotCount> m_copy;
    QComboBox* m_units = nullptr;
    std::array<QLineEdit*, 12> m_segments{};    // odd segments dashes, even ones spaces
};

} // namespace quillmark::panels
