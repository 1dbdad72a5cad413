/*
 * Builds the first-run panel that asks for a measuring unit and passes the chosen unit code to the
 * callback it was given. The constructor lays out a bold heading, a prompt and two radio buttons.
 * performAction refuses to go on until one of those buttons is checked.
 */
#include "app/TInstall.h"

#include "shell/Accessible.h"
#include "shell/Messages.h"
#include "settings/Codes.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillmark::app {

using namespace quillmark::shell;

// m_complete is kept here and called only from performAction, once a unit has been chosen.
TInstall::TInstall(std::function<void(std::int32_t)> complete, QWidget* parent)
    : HostedPanel(parent), m_complete(std::move(complete))
{
    nameControl(this, QStringLiteral("TInstall"));
    auto* layout = new QVBoxLayout(this);
    auto* step = new QLabel(QStringLiteral("Step 1"), this);
    QFont big = step->font();
    big.setBold(true);
    // The heading is one and a half times the label's default point size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    step->setFont(big);
    nameControl(step, QStringLiteral("Label1"));
    layout->addWidget(step);
    auto* prefer = new QLabel(QStringLiteral("I prefer to use"), this);
    nameControl(prefer, QStringLiteral("Label2"));
    layout->addWidget(prefer);

    // Two mutually exclusive boxes with neither chosen: the user must decide.
    m_millimeters = new QRadioButton(QStringLiteral("Millimeters"), this);
    nameControl(m_millimeters, QStringLiteral("CheckBox1"));
    m_inches = new QRadioButton(QStringLiteral("Inches"), this);
    nameControl(m_inches, QStringLiteral("CheckBox2"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_millimeters);
    group->addButton(m_inches);
    layout->addWidget(m_millimeters);
    layout->addWidget(m_inches);
    layout->addStretch(1);
}

bool TInstall::performAction()
{
    // With neither button checked, an error message is shown and false is returned, so the
    // callback is not called.
    if (!m_millimeters->isChecked() && !m_inches->isChecked()) {
        showMessage(this, MessageKind::Error, QStringLiteral("Please select Millimeters or Inches"),
                    QMessageBox::Ok);
        return false;
    }
    // Only the millimetre button is tested here: one of the two is known to be checked, so
    // otherwise it is the inch code.
    m_complete(m_millimeters->isChecked() ? settings::units::kMillimeters : settings::units::kInches);
    return true;
}

} // namespace quillmark::app
