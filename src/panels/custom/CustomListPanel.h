#pragma once

#include "panels/HostedPanel.h"
#include "settings/CustomLists.h"

#include <QString>

#include <array>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quillmark::panels {

class ShellServices;

// What the dialogs of the twelve-slot lists share (weights, patterns, shadows, angles, sizes): a
// left column with one button per slot showing its name, and on the right the editor of the
// chosen slot, starting with its name. Each dialog edits a copy of its slots, taken when it
// opens; nothing reaches the settings before Save. Until a slot is chosen the editor is hidden
// and a help text says how to choose one.
class CustomListPanel : public HostedPanel
{
public:
    QSize defaultSize() const override { return {640, 500}; }

    // 1..12, or 0 while none is chosen.
    int selectedSlot() const { return m_slot; }
    // Shows slot 1..12 in the editor; another number changes nothing.
    void selectSlot(int slot);

protected:
    CustomListPanel(ShellServices& shell, const QString& className, const QString& title,
                    const QString& chooseHelp, QWidget* parent);

    ShellServices& shell() { return m_shell; }
    // The editor's rows, below the name; hidden until a slot is chosen.
    QFormLayout* editorRows() { return m_rows; }
    // A help text shown with the editor (rich text, word-wrapped).
    QLabel* addSlotHelp(const QString& name, const QString& text);
    // A part of the right column that shows whether a slot is chosen or not.
    void addColumnWidget(QWidget* widget);
    // True while the editor is being filled from a slot: the controls' change signals must not
    // write back into the copy then.
    bool loading() const { return m_loading; }
    // Shows every slot's name on its button; the subclass calls it once its copy is taken.
    void showSlotNames();

    // Save stops at the first slot with a problem (empty when there is none): the slot is shown in
    // the editor and the problem said in a message, and the dialog stays open with nothing saved.
    // True when Save may go on.
    template<typename Problem>
    bool everySlotSaves(Problem problemOf)
    {
        for (int slot = 1; slot <= settings::kSlotCount; ++slot)
            if (const QString problem = problemOf(slot); !problem.isEmpty()) {
                refuse(slot, problem);
                return false;
            }
        return true;
    }

    // The name field of slot 1..12 in the copy.
    virtual QString& slotName(int slot) = 0;
    // Fills the editor's own controls from slot 1..12 of the copy.
    virtual void showSlot(int slot) = 0;

private:
    void refuse(int slot, const QString& problem);
    void nameEdited(const QString& name);
    void showSlotName(int slot);

    ShellServices& m_shell;
    std::array<QPushButton*, 12> m_slotButtons{};
    QWidget* m_editor = nullptr;
    QLineEdit* m_name = nullptr;
    QFormLayout* m_rows = nullptr;
    QVBoxLayout* m_help = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_chooseHelp = nullptr;
    int m_slot = 0;
    bool m_loading = false;
};

// Help texts with a word in bold: "Enter the thickness of <b>zero to remove</b> ...".
QString withBold(const QString& text, const QString& boldPart);

} // namespace quillmark::panels
