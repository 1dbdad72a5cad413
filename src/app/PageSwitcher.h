#pragma once

#include "shell/PageCodes.h"
#include "app/PageNavigator.h"
#include "panels/PanelFactories.h"

#include <QObject>

class QTimer;
class QWidget;

namespace quillmark::panels {
class FineTunePanel;
}

namespace quillmark::app {

class NextActionPanel;
class TForm1;

// The page of the left column: switching it shows the page's panel and next actions and tells
// the active design the tool; page commands, deferred commands, the next-action buttons and the
// Back and Forward arrows all end in a page switch.
class PageSwitcher : public QObject
{
public:
    // The page's panel goes into `panelArea`; the next actions and arrows are `nextActions`.
    PageSwitcher(TForm1& form, QWidget& panelArea, NextActionPanel& nextActions);

    void switchPage(int page, bool onlyIfChanged, bool record);
    void runCommand(int command);
    // Runs a page code or command through the deferred-command timer (Timer1).
    void deferCommand(int code);
    bool commandPending() const { return m_deferred != 0; }
    void goBack();
    void goForward();
    // The next-action button in position k (0..3) was chosen.
    void chooseNextAction(int k);
    // Next action `action` as its button runs it, its page or command deferred.
    void runNextActionLater(int action);

    // A panel changed something on `page`: recorded again when it is the page shown.
    void recordPage(int page);
    // The panel shown follows the active design's selection and gesture.
    void designStateChanged();

    int currentPage() const { return m_navigator.page(); }
    const shell::NextActionSet& nextActions() const { return m_nextActions; }
    const PageHistory& history() const { return m_navigator.history(); }
    panels::FineTunePanel* panel() const { return m_panel; }
    // The left column's panels talk to the main window: they go before it does.
    void freePanels();

private:
    // Next action `action` as its button runs it; `later` defers the page or command it ends with.
    void runNextAction(int action, bool later);
    void updateArrows();
    void moveInHistory(bool forward);
    void timer1Fired();

    TForm1& m_form;
    QWidget& Panel3;
    NextActionPanel& m_nextActionPanel;
    QTimer* Timer1 = nullptr;
    PageNavigator m_navigator;
    int m_deferred = 0;
    shell::NextActionSet m_nextActions;
    panels::FineTunePanel* m_panel = nullptr;
    panels::PanelKind m_panelKind = panels::PanelKind::None;
    panels::FineTunePanel* m_toolbox = nullptr;   // the pointer panel is hidden, never freed
    bool m_switching = false;
};

} // namespace quillmark::app
