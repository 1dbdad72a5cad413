#pragma once

#include "app/HostCaptions.h"
#include "panels/PanelFactories.h"
#include "shell/PanelHost.h"

#include <QRect>
#include <QWidget>

#include <map>

class QKeyEvent;
class QPushButton;

namespace quillmark::panels {
class HostedPanel;
class ShellServices;
}

namespace quillmark::app {

// A stay-on-top window that shows one secondary panel at a time, chosen by code, above a strip
// with two buttons: the panel's action and Cancel. It remembers where each panel kind was shown.
class HostWindow : public QWidget, public shell::PanelHost
{
    Q_OBJECT

public:
    HostWindow(const QString& name, panels::ShellServices& shell, QWidget* parent);
    ~HostWindow() override;

    // Frees the panel it held, creates the panel of the code and shows it where that panel kind
    // was last shown. False while the first-time setup is showing and another code is asked for
    // (the setup stays), and when the code has no panel or its panel refuses the request (the
    // clip editor without a usable clip): then the host hides and the panel it held goes.
    bool showCode(const panels::HostedPanelRequest& request);
    // Saves the placement and hides; the panel stays until the next code replaces it.
    void hideHost();
    // Frees the panel once the current event is done (it may be the panel's own event).
    void discardPanel();
    // The first button, as if clicked: for a panel whose own link does the same.
    void runAction() override { actionClicked(); }
    void setActionEnabled(bool enabled) override;

    int code() const { return m_code; }
    panels::HostedPanel* panel() const { return m_panel; }
    // True after the first button did its work, until the next showCode.
    bool completed() const { return m_completed; }

signals:
    // The host was hidden; `completed` tells whether its action ran.
    void hostHidden(int code, bool completed);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Placement
    {
        bool maximized = false;
        QRect geometry;
    };
    void actionClicked();
    void rememberPlacement();

    panels::ShellServices& m_shell;
    QWidget* Panel0 = nullptr;
    QWidget* menuPanel1 = nullptr;
    QPushButton* Image1 = nullptr;        // in panel1: the panel's action
    QPushButton* Image2 = nullptr;        // in panel2: Cancel
    panels::HostedPanel* m_panel = nullptr;
    int m_code = 0;
    QString m_panelClass;
    bool m_completed = false;
    bool m_hiding = false;
    std::map<QString, Placement> m_placements;   // by panel class
};

class TFormX : public HostWindow
{
public:
    TFormX(panels::ShellServices& shell, QWidget* parent) : HostWindow(QStringLiteral("TFormX"), shell, parent) {}
};

class TFormY : public HostWindow
{
public:
    TFormY(panels::ShellServices& shell, QWidget* parent) : HostWindow(QStringLiteral("TFormY"), shell, parent) {}
};

} // namespace quillmark::app
