/*
 * Holds the units combo box shared by the list panels, and builds the Line Weights panel over a
 * copy of the twelve custom weights. Each slot has a value text and a unit, written into the
 * selected slot's copy as they are edited. performAction checks every slot, lets
 * acceptEditedWeight settle each, then replaces the settings' weights and tells the shell the
 * lists changed.
 */
#include "panels/custom/TThickness.h"

#include "shell/Accessible.h"
#include "panels/ShellServices.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace quillmark::panels {

using shell::nameControl;

// The item order fixes the unit code as index + 1, e.g. Inches at index 2 is stored as 3; the
// handlers and showSlot here and in TPatterns rely on it.
QComboBox* unitsBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    nameControl(box, QStringLiteral("unitsBox"), QStringLiteral("Units"));
    box->addItems({QStringLiteral("Pixels"), QStringLiteral("Millimeters"), QStringLiteral("Inches")});
    return box;
}

TThickness::TThickness(ShellServices& shell, QWidget* parent)
    : CustomListPanel(shell, QStringLiteral("TThickness"), QStringLiteral("Line Weights"),
                      QStringLiteral("Click on the line weight name in the left column to enter new values."), parent),
      m_copy(shell.params().custom.weights)
{
    m_value = new QLineEdit(this);
    nameControl(m_value, QStringLiteral("valueEdit"), QStringLiteral("Thickness"));
    editorRows()->addRow(QStringLiteral("Thickness"), m_value);
    m_units = unitsBox(this);
    editorRows()->addRow(QStringLiteral("Units"), m_units);
    addSlotHelp(QStringLiteral("nameHelp"),
                QStringLiteral("Enter a new name for the thickness in the Name field. You will be able to select the "
                               "thickness by this name."));
    addSlotHelp(QStringLiteral("valueHelp"),
                withBold(QStringLiteral("Then, enter the value of the thickness and select the measuring units. Enter "
                                        "the thickness of zero to remove the thickness from the pull-down list."),
                         QStringLiteral("zero to remove")));

    // Only the text is stored; it is checked and read as a number when saving.
    connect(m_value, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!loading() && selectedSlot())
            m_copy[selectedSlot() - 1].valueText = text;
    });
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, given by a cleared combo box, is never stored.
        if (!loading() && selectedSlot() && index >= 0)
            m_copy[selectedSlot() - 1].units = index + 1;
    });
    showSlotNames();
}

void TThickness::showSlot(int slot)
{
    const settings::custThicknessRec_t& w = m_copy[slot - 1];
    m_value->setText(w.valueText);
    // A stored unit that is not valid is shown as inches.
    m_units->setCurrentIndex(settings::units::isValid(w.units) ? w.units - 1 : settings::units::kInches - 1);
}

bool TThickness::performAction()
{
    settings::TParams& params = shell().params();
    // Any slot with a problem stops Save before the settings are touched.
    if (!everySlotSaves([&](int slot) { return settings::editedWeightProblem(m_copy[slot - 1], params.metrics); }))
        return false;
    for (int slot = 1; slot <= settings::kSlotCount; ++slot)
        settings::acceptEditedWeight(m_copy[slot - 1], slot == selectedSlot(), params.metrics);
    params.custom.weights = m_copy;
    shell().customListsChanged();
    return true;
}

} // namespace quillmark::panels
