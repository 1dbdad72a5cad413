#include "app/HostWindow.h"

#include "shell/Accessible.h"
#include "panels/HostedPanel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quillmark::app {

using namespace quillmark::shell;

HostWindow::HostWindow(const QString& name, panels::ShellServices& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_shell(shell)
{
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel0 = new QWidget(this);
    nameControl(Panel0, QStringLiteral("Panel0"));
    auto* panelLayout = new QVBoxLayout(Panel0);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel0, 1);

    menuPanel1 = new QWidget(this);
    nameControl(menuPanel1, QStringLiteral("menuPanel1"));
    auto* strip = new QHBoxLayout(menuPanel1);
    strip->addStretch(1);
    auto* panel1 = new QWidget(menuPanel1);
    nameControl(panel1, QStringLiteral("panel1"));
    auto* panel2 = new QWidget(menuPanel1);
    nameControl(panel2, QStringLiteral("panel2"));
    Image1 = new QPushButton(panel1);
    nameControl(Image1, QStringLiteral("Image1"));
    Image2 = new QPushButton(QStringLiteral("Cancel"), panel2);
    nameControl(Image2, QStringLiteral("Image2"));
    for (auto [holder, button] : {std::pair{panel1, Image1}, std::pair{panel2, Image2}}) {
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(button);
        strip->addWidget(holder);
    }
    layout->addWidget(menuPanel1);

    connect(Image1, &QPushButton::clicked, this, &HostWindow::actionClicked);
    connect(Image2, &QPushButton::clicked, this, &HostWindow::hideHost);
}

HostWindow::~HostWindow() = default;

bool HostWindow::showCode(const panels::HostedPanelRequest& request)
{
    // The first-time setup must be answered before anything else can be shown.
    if (isVisible() && m_code == kFirstTimeSetupCode && request.code != kFirstTimeSetupCode)
        return false;
    const auto entry = hostCode(request.code, request.text);
    if (!entry)
        return false;
    panels::HostedPanel* panel = panels::createHostedPanel(request, m_shell, Panel0);
    if (!panel) {
        // Asked for something else, the host no longer shows what it held before.
        hideHost();
        discardPanel();
        m_code = 0;
        m_panelClass.clear();
        return false;
    }
    if (isVisible())
        rememberPlacement();
    delete m_panel;
    m_panel = panel;
    Panel0->layout()->addWidget(panel);
    m_code = request.code;
    m_panelClass = entry->panelClass;
    m_completed = false;

    setWindowTitle(entry->caption);
    Image1->setText(entry->actionButton);
    Image1->setEnabled(true);
    Image2->setText(entry->cancelButton.isEmpty() ? QStringLiteral("Cancel") : entry->cancelButton);
    // The first-time setup offers only the system menu: no minimize or maximize box.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
    if (request.code == kFirstTimeSetupCode)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (windowFlags() != flags)
        setWindowFlags(flags);

    const auto remembered = m_placements.find(m_panelClass);
    if (remembered != m_placements.end()) {
        setGeometry(remembered->second.geometry);
        remembered->second.maximized ? showMaximized() : showNormal();
    } else {
        resize(panel->defaultSize());
        if (QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        showNormal();
    }
    raise();
    activateWindow();
    return true;
}

void HostWindow::rememberPlacement()
{
    if (m_panelClass.isEmpty())
        return;
    m_placements[m_panelClass] = {isMaximized(), isMaximized() ? normalGeometry() : geometry()};
}

void HostWindow::hideHost()
{
    if (m_hiding || !isVisible())
        return;
    m_hiding = true;
    rememberPlacement();
    const bool wasActive = isActiveWindow();
    hide();
    // The window it was opened from takes over, with its active design, as when a dialog closes;
    // left to itself the desktop may leave no window active.
    if (QWidget* owner = parentWidget(); owner && wasActive)
        owner->activateWindow();
    m_hiding = false;
    emit hostHidden(m_code, m_completed);
}

void HostWindow::discardPanel()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->deleteLater();
    m_panel = nullptr;
}

void HostWindow::setActionEnabled(bool enabled) { Image1->setEnabled(enabled); }

void HostWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc is Cancel, as in any dialog: a plain window gets no such key from Qt. The clip editor
    // takes every key before it comes here.
    if (event->matches(QKeySequence::Cancel)) {
        hideHost();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HostWindow::actionClicked()
{
    if (!m_panel || !m_panel->performAction())
        return;
    m_completed = true;
    hideHost();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // The close box is the second button.
    event->ignore();
    hideHost();
}

} // namespace quillmark::app
