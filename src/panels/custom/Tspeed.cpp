/*
 * Shows three display switches for the design window that was active when the panel opened, and
 * below them the program-wide recovery-copy setting. The constructor takes the window id from the
 * active design's header and reads that window's current speed options and the shared TParams into
 * the widgets. performAction then hands the switches back to the window when an id was found. It
 * writes the two recovery fields into TParams only when either one differs, and then notifies the
 * shell.
 */
#include "panels/custom/Tspeed.h"

#include "shell/Accessible.h"
#include "document/itemList.h"
#include "panels/ShellServices.h"
#include "render/PaintPipeline.h"
#include "settings/TParams.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;

Tspeed::Tspeed(ShellServices& shell, QWidget* parent) : HostedPanel(parent), m_shell(shell)
{
    nameControl(this, QStringLiteral("Tspeed"));
    // With no active design, or a design without a header, m_windowId stays -1, and performAction
    // then leaves the window options alone.
    const document::itemList_t* design = shell.activeDesign();
    if (const document::itemRec_t* header = design ? design->header() : nullptr)
        m_windowId = header->header.windowId;
    // The options are asked for even when m_windowId stayed -1; the shell decides what comes back
    // for that id.
    const render::SpeedOptions options = shell.speedOptions(m_windowId);

    auto* layout = new QVBoxLayout(this);
    // Each switch is a named check box followed by a wrapping help label indented under it. The
    // lambda returns the box so the caller can keep it for performAction; it captures the layout
    // by reference, which is fine only because it runs inside this constructor.
    const auto addSwitch = [&](const char* name, const char* caption, bool on, const char* help) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), this);
        nameControl(box, QString::fromLatin1(name));
        box->setChecked(on);
        layout->addWidget(box);
        auto* text = new QLabel(QString::fromLatin1(help), this);
        text->setWordWrap(true);
        text->setIndent(20);
        layout->addWidget(text);
        return box;
    };
    m_pictures = addSwitch("showPictures", "Show all pictures", options.showPictures,
                           "The software shows only the outlines of your clips when this option is unchecked.");
    m_shadows = addSwitch("showShadows", "Show all shadows", options.showShadows,
                          "The software does not paint the shadows when this option is unchecked.");
    m_effects3D = addSwitch("show3DEffects", "Show all 3-D effects", options.show3DEffects,
                            "The software does not make the 3-D effect on the surface of your graphics when this "
                            "option is unchecked.");
    auto* help = new QLabel(QStringLiteral("You can turn off some time-consuming functions if you want to re-arrange "
                                           "your design without waiting for you PC to re-paint the items on your "
                                           "screen."),
                            this);
    nameControl(help, QStringLiteral("speedHelp"));
    help->setWordWrap(true);
    layout->addWidget(help);

    // The recovery copies are the program's, not the window's: they follow every design.
    const settings::TParams& params = shell.params();
    m_recovery = new QCheckBox(QStringLiteral("Keep recovery copies of unsaved designs"), this);
    nameControl(m_recovery, QStringLiteral("keepRecovery"));
    // Any non-zero stored value checks the box, while performAction writes back only 0 or 1.
    m_recovery->setChecked(params.recovery != 0);
    layout->addWidget(m_recovery);
    auto* every = new QHBoxLayout;
    auto* everyLabel = new QLabel(QStringLiteral("Take a copy at least every"), this);
    m_recoveryMinutes = new QSpinBox(this);
    nameControl(m_recoveryMinutes, QStringLiteral("recoveryMinutes"), QStringLiteral("Minutes between recovery copies"));
    // QSpinBox clamps setValue to this range, so a stored recoverymin outside it shows as the
    // nearest bound. performAction then sees a value different from params and stores the clamped
    // one, even if the user touched nothing.
    m_recoveryMinutes->setRange(settings::kMinRecoveryMinutes, settings::kMaxRecoveryMinutes);
    m_recoveryMinutes->setSuffix(QStringLiteral(" min"));
    m_recoveryMinutes->setValue(params.recoverymin);
    // This sets only the starting state; the connection below keeps the spin box in step with
    // later toggles.
    m_recoveryMinutes->setEnabled(m_recovery->isChecked());
    everyLabel->setBuddy(m_recoveryMinutes);
    every->addSpacing(20);
    every->addWidget(everyLabel);
    every->addWidget(m_recoveryMinutes);
    every->addStretch(1);
    layout->addLayout(every);
    connect(m_recovery, &QCheckBox::toggled, m_recoveryMinutes, &QWidget::setEnabled);
    auto* recoveryHelp = new QLabel(QStringLiteral("A few seconds after you stop editing, and at least this often while "
                                                   "you go on, the software keeps a copy of each design with unsaved "
                                                   "changes. After a crash it offers the copies when it starts again."),
                                    this);
    nameControl(recoveryHelp, QStringLiteral("recoveryHelp"));
    recoveryHelp->setWordWrap(true);
    recoveryHelp->setIndent(20);
    layout->addWidget(recoveryHelp);
    layout->addStretch(1);
}

bool Tspeed::performAction()
{
    // The options are built fresh from the three boxes, not from what the constructor read.
    render::SpeedOptions options;
    options.showPictures = m_pictures->isChecked();
    options.showShadows = m_shadows->isChecked();
    options.show3DEffects = m_effects3D->isChecked();
    // A window that closed meanwhile is not found, and the options go nowhere.
    if (m_windowId >= 0)
        m_shell.applySpeedOptions(m_windowId, options);
    settings::TParams& params = m_shell.params();
    const std::int32_t recovery = m_recovery->isChecked() ? 1 : 0;
    const std::int32_t minutes = m_recoveryMinutes->value();
    // Comparing both fields first means that an Apply with nothing changed does not call
    // recoverySettingsChanged.
    if (recovery != params.recovery || minutes != params.recoverymin) {
        params.recovery = recovery;
        params.recoverymin = minutes;
        m_shell.recoverySettingsChanged();
    }
    // Nothing on this panel is rejected, so Apply never keeps the window open.
    return true;
}

} // namespace quillmark::panels
