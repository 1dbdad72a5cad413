/*
 * Builds the Line Patterns panel over a copy of the twelve custom patterns. CustomListPanel
 * provides the slot list and the selected slot; showSlot loads a pattern's unit and twelve segment
 * texts into the editors, and the handlers write edits back into the copy only when not loading
 * and a slot is selected. performAction checks every slot, lets acceptEditedPattern settle each
 * one, then replaces the settings' patterns and tells the shell the lists changed.
 */
#include "panels/custom/TPatterns.h"

#include "shell/Accessible.h"
#include "panels/ShellServices.h"
#include "panels/custom/TThickness.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quillmark::panels {

using shell::nameControl;

TPatterns::TPatterns(ShellServices& shell, QWidget* parent)
    : CustomListPanel(shell, QStringLiteral("TPatterns"), QStringLiteral("Line Patterns"),
                      QStringLiteral("Click on the pattern name in the left column to enter new values."), parent),
      m_copy(shell.params().custom.patterns)
{
    // The box's item order makes the stored unit code index + 1, as the handler below and showSlot
    // assume.
    m_units = unitsBox(this);
    editorRows()->addRow(QStringLiteral("Units"), m_units);

    auto* lengths = new QWidget(this);
    nameControl(lengths, QStringLiteral("segmentGrid"));
    auto* grid = new QGridLayout(lengths);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Dash"), lengths), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Space"), lengths), 0, 1);
    // Boxes go two per row under the headings in row 0: even i is a dash in column 0, odd i a
    // space in column 1; e.g. i = 5 is "Space 3" at row 3, column 1.
    for (int i = 0; i < 12; ++i) {
        const bool dash = i % 2 == 0;
        auto* box = new QLineEdit(lengths);
        nameControl(box, QStringLiteral("segmentEdit%1").arg(i + 1),
                    QStringLiteral("%1 %2").arg(dash ? QStringLiteral("Dash") : QStringLiteral("Space")).arg(i / 2 + 1));
        grid->addWidget(box, 1 + i / 2, i % 2);
        connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            // selectedSlot is 1-based with 0 meaning none, so the write is skipped when no slot is
            // chosen or while one is being loaded.
            if (!loading() && selectedSlot())
                m_copy[selectedSlot() - 1].segmentTexts[i] = text;
        });
        m_segments[i] = box;
    }
    editorRows()->addRow(lengths);

    addSlotHelp(QStringLiteral("nameHelp"),
                QStringLiteral("Enter a new name for the line pattern in the Name field. You will be able to select the "
                               "pattern by this name."));
    addSlotHelp(QStringLiteral("valueHelp"),
                withBold(QStringLiteral("Then, select the measuring units and enter the lengths of the dashes and "
                                        "spaces. Make the first dash equal to zero to remove the pattern from the "
                                        "pull-down list."),
                         QStringLiteral("zero to remove")));

    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, given by a cleared combo box, is never stored.
        if (!loading() && selectedSlot() && index >= 0)
            m_copy[selectedSlot() - 1].units = index + 1;
    });
    showSlotNames();
}

void TPatterns::showSlot(int slot)
{
    const settings::custPatternRec_t& p = m_copy[slot - 1];
    // A stored unit that is not valid is shown as inches.
    m_units->setCurrentIndex(settings::units::isValid(p.units) ? p.units - 1 : settings::units::kInches - 1);
    for (int i = 0; i < 12; ++i)
        m_segments[i]->setText(p.segmentTexts[i]);
}

bool TPatterns::performAction()
{
    settings::TParams& params = shell().params();
    // Any slot with a problem stops Save before the settings are touched.
    if (!everySlotSaves([&](int slot) { return settings::editedPatternProblem(m_copy[slot - 1], params.metrics); }))
        return false;
    for (int slot = 1; slot <= settings::kSlotCount; ++slot)
        settings::acceptEditedPattern(m_copy[slot - 1], slot == selectedSlot(), params.metrics);
    // The whole array is replaced, including slots that were not edited.
    params.custom.patterns = m_copy;
    shell().customListsChanged();
    return true;
}

} // namespace quillmark::panels
