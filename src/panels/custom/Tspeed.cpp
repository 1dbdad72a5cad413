#include "panels/custom/Tspeed.h"

#include "shell/Accessible.h"
#include "document/itemList.h"
#include "panels/ShellServices.h"
#include "render/PaintPipeline.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;

Tspeed::Tspeed(ShellServices& shell, QWidget* parent) : HostedPanel(parent), m_shell(shell)
{
    nameControl(this, QStringLiteral("Tspeed"));
    const document::itemList_t* design = shell.activeDesign();
    if (const document::itemRec_t* header = design ? design->header() : nullptr)
        m_windowId = header->header.windowId;
    const render::SpeedOptions options = shell.speedOptions(m_windowId);

    auto* layout = new QVBoxLayout(this);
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
    layout->addStretch(1);
}

bool Tspeed::performAction()
{
    render::SpeedOptions options;
    options.showPictures = m_pictures->isChecked();
    options.showShadows = m_shadows->isChecked();
    options.show3DEffects = m_effects3D->isChecked();
    // A window that closed meanwhile is not found, and the options go nowhere.
    if (m_windowId >= 0)
        m_shell.applySpeedOptions(m_windowId, options);
    return true;
}

} // namespace quillmark::panels
