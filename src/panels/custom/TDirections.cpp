/*
 * Edits one of three slot lists of the custom settings (line directions, text angles or font
 * sizes, chosen by Mode) inside the CustomListPanel frame. It copies the chosen array when it is
 * built, and the value field and, for angles, the units box write into that copy as the user
 * types. performAction sets units to degrees or radians and stops the save at the first slot whose
 * entry fails the settings' check. If every slot passes, the settings accept each slot, the one in
 * the editor marked as edited, and the copy is then written back and the shell told.
 */
#include "panels/custom/TDirections.h"

#include "shell/Accessible.h"
#include "panels/ShellServices.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace quillmark::panels {

using shell::nameControl;

namespace {

struct ModeTexts
{
    const char* title;
    const char* chooseHelp;
    const char* nameHelp;
    const char* valueHelp;
};

ModeTexts textsOf(TDirections::Mode mode)
{
    static const char* const kChooseAngle = "Click on the name in the left column to enter or change the angle.";
    static const char* const kNameAngle =
        "Enter a new name in the Name field. You will be able to select the angle by this name.";
    // FontSizes drops out of the switch to the last return, which also covers any value outside
    // the enum.
    switch (mode) {
    case TDirections::Mode::LineDirections:
        return {"Line Angles", kChooseAngle, kNameAngle,
                "Then, enter the angle of the line. Leave the angle field empty to remove the direction from the "
                "pull-down list."};
    case TDirections::Mode::TextAngles:
        return {"Text Angles", kChooseAngle, kNameAngle,
                "Then, enter the angle of the text. Leave the angle field empty to remove this item from the "
                "pull-down list."};
    case TDirections::Mode::FontSizes: break;
    }
    return {"Font Sizes", "Click on the name in the left column to enter or change the font size.",
            "Enter a new name in the Name field. You will be able to select the font size by this name.",
            "Then, enter the font size. Leave the font size field empty to remove the size from the pull-down list."};
}

} // namespace

TDirections::TDirections(ShellServices& shell, Mode mode, QWidget* parent)
    : CustomListPanel(shell, QStringLiteral("TDirections"), QString::fromLatin1(textsOf(mode).title),
                      QString::fromLatin1(textsOf(mode).chooseHelp), parent),
      m_mode(mode),
      m_copy(target())
{
    const bool sizes = mode == Mode::FontSizes;
    const QString valueTitle = sizes ? QStringLiteral("Size") : QStringLiteral("Angle");
    m_value = new QLineEdit(this);
    nameControl(m_value, QStringLiteral("valueEdit"), valueTitle);
    editorRows()->addRow(valueTitle, m_value);
    // Sizes have no units, so m_units stays null, and showSlot checks for that.
    if (!sizes) {
        m_units = new QComboBox(this);
        nameControl(m_units, QStringLiteral("unitsBox"), QStringLiteral("Units"));
        m_units->addItems({QStringLiteral("Degrees"), QStringLiteral("Radians")});
        editorRows()->addRow(QStringLiteral("Units"), m_units);
        connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
            // The box index is stored plus one: Degrees as 1, Radians as 2; an index of -1 from an
            // empty box is ignored.
            if (!loading() && selectedSlot() && index >= 0)
                m_copy[selectedSlot() - 1].units = index + 1;
        });
    }
    addSlotHelp(QStringLiteral("nameHelp"), QString::fromLatin1(textsOf(mode).nameHelp));
    addSlotHelp(QStringLiteral("valueHelp"), QString::fromLatin1(textsOf(mode).valueHelp));

    connect(m_value, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Each keystroke goes into the copy as text; nothing is checked until Save.
        if (!loading() && selectedSlot())
            m_copy[selectedSlot() - 1].valueText = text;
    });
    // The copy exists by now, so the buttons can show its names.
    showSlotNames();
}

std::array<settings::custDirectionRec_t, settings::kSlotCount>& TDirections::target()
{
    settings::CustomLists& lists = shell().params().custom;
    switch (m_mode) {
    case Mode::LineDirections: return lists.directions;
    case Mode::TextAngles: return lists.angles;
    case Mode::FontSizes: break;
    }
    return lists.sizes;
}

void TDirections::showSlot(int slot)
{
    const settings::custDirectionRec_t& d = m_copy[slot - 1];
    m_value->setText(d.valueText);
    if (m_units)
        m_units->setCurrentIndex(d.units == settings::angleUnits::kRadians ? 1 : 0);
}

bool TDirections::performAction()
{
    for (settings::custDirectionRec_t& d : m_copy) {
        // The box shows degrees for any unit but radians; an angle unit the settings held out of
        // range would otherwise be saved and refused when read back, losing the entry.
        if (d.units != settings::angleUnits::kRadians)
            d.units = settings::angleUnits::kDegrees;
    }
    const bool sizes = m_mode == Mode::FontSizes;
    // The checks run on the units as set just above.
    if (!everySlotSaves([&](int slot) {
            const settings::custDirectionRec_t& d = m_copy[slot - 1];
            return sizes ? settings::editedSizeProblem(d) : settings::editedAngleProblem(d);
        }))
        return false;
    // Reached only when every slot passed; only the slot now in the editor counts as edited, and
    // none does while selectedSlot is 0.
    for (int slot = 1; slot <= settings::kSlotCount; ++slot) {
        settings::custDirectionRec_t& d = m_copy[slot - 1];
        const bool edited = slot == selectedSlot();
        if (sizes)
            settings::acceptEditedSize(d, edited);
        else
            settings::acceptEditedAngle(d, edited);
    }
    // The settings change only here; returning false above leaves them as they were and the dialog
    // open.
    target() = m_copy;
    shell().customListsChanged();
    return true;
}

} // namespace quillmark::panels
