// Switching the left column's page, page and deferred commands, next actions, Back and Forward.
#include "app/PageSwitcher.h"

#include "app/ClipboardCommands.h"
#include "app/FileCommands.h"
#include "app/NextActionPanel.h"
#include "app/OneShotTimer.h"
#include "app/PictureInsertion.h"
#include "app/TForm1.h"
#include "app/TProcs.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "panels/FineTunePanel.h"
#include "shell/HostCodes.h"

#include <QLayout>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;

namespace {

// The delay before the deferred-command timer runs its pending code.
constexpr int kDeferredMs = 100;        // Timer1

} // namespace

// The navigator finds a design by window id each time it needs one, so it never holds a pointer to
// a window that may close.
PageSwitcher::PageSwitcher(TForm1& form, QWidget& panelArea, NextActionPanel& nextActions)
    : QObject(&form),
      m_form(form),
      Panel3(panelArea),
      m_nextActionPanel(nextActions),
      m_navigator(form.params(), [&form](std::int32_t windowId) -> editing::DesignEditor* {
          TSandbox* window = form.windows().byId(windowId);
          return window ? &window->editor() : nullptr;
      })
{
    Timer1 = oneShotTimer(this, "Timer1", kDeferredMs);
    // A pending code runs only when the timer times out.
    connect(Timer1, &QTimer::timeout, this, &PageSwitcher::timer1Fired);
}

void PageSwitcher::freePanels()
{
    delete m_panel;
    // The toolbox can be the current panel, and it is deleted only once.
    if (m_toolbox != m_panel)
        delete m_toolbox;
    m_panel = m_toolbox = nullptr;
}

// Only one code can wait. A second call before the timer fires replaces the first and starts the
// delay again.
void PageSwitcher::deferCommand(int code)
{
    m_deferred = code;
    Timer1->start();
}

void PageSwitcher::timer1Fired()
{
    // The code is cleared before it runs, so the command itself can defer another one; zero means
    // none is pending.
    const int code = m_deferred;
    m_deferred = 0;
    if (code)
        runCommand(code);
}

void PageSwitcher::switchPage(int page, bool onlyIfChanged, bool record)
{
    if (onlyIfChanged && page == m_navigator.page())
        return;
    // A switch asked for during a switch, for example by a panel as it is shown, is dropped and
    // not queued.
    if (m_switching)
        return;
    m_switching = true;
    TSandbox* active = m_form.windows().active();
    settings::TParams& params = m_form.params();

    // Recorded before the page changes, so that Back returns to the state being left.
    if (record)
        m_navigator.record(page, active ? active->windowId() : -1, active ? &active->editor() : nullptr);

    // The pointer panel is only hidden, never freed: it is the page shown most often.
    m_navigator.pageShown(page);
    const panels::PanelKind kind = panels::panelOfPage(page);
    if (m_panel) {
        m_panel->hide();
        // deleteLater, not delete: a panel whose own code led here is freed only after control
        // returns to the event loop.
        if (m_panel != m_toolbox)
            m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (kind == panels::PanelKind::Toolbox && m_toolbox) {
        m_panel = m_toolbox;
    } else {
        // When the page has no panel, this yields null and nothing is shown.
        m_panel = panels::createFineTunePanel(kind, m_form, &Panel3);
        if (m_panel) {
            Panel3.layout()->addWidget(m_panel);
            if (kind == panels::PanelKind::Toolbox)
                m_toolbox = m_panel;
        }
    }
    m_panelKind = kind;
    if (m_panel) {
        m_panel->showPage(page);
        m_panel->show();
        m_form.fitLeftColumn(*m_panel);
    }

    // Without an active design, the next actions are chosen as for no selection.
    NextActionContext context;
    if (active) {
        const itemRec_t* first = active->design().firstSelected();
        context.activeHasSelection = first != nullptr;
        context.firstSelectedIsText = first && first->item.kind == kind::kText;
    }
    m_nextActions = nextActionsOfPage(page, context);
    m_nextActionPanel.showActions(m_nextActions);

    // The spline and curve tools start with the closedness last chosen for them.
    if (page == code(PageCode::SplineTool))
        params.polyshape = params.polystate;
    else if (page == code(PageCode::SolidTool))
        params.polyshape = 2;
    else if (page == code(PageCode::CurveTool))
        params.bpolyshape = params.bpolystate;
    else if (page == code(PageCode::OblongTool))
        params.bpolyshape = 2;
    if (active)
        active->selectTool(page);
    if (isToolPage(page) || page == code(PageCode::Pointer))
        m_form.toolStrip()->showCurrentTool(page);
    // The design timer runs for this page whether or not a design is open; the tool for the next
    // design is set only when none is open and toolForNewDesign gives a non-zero tool.
    if (startsNewDesignTimer(page)) {
        if (m_form.windows().sandboxes().isEmpty()) {
            // The design the timer opens starts with this tool.
            if (const int tool = toolForNewDesign(page))
                m_form.windows().setToolForNextDesign(tool);
        }
        m_form.files().startNewDesignTimer();
    }

    // The arrows and the selection buttons depend on the page just recorded.
    updateArrows();
    m_form.showSelectionState();
    // This is cleared before designStateChanged, which does nothing while a switch is running.
    m_switching = false;
    // The tool was told the page after the panel was shown: its instructions follow the tool
    // as it now stands.
    designStateChanged();
}

void PageSwitcher::recordPage(int page)
{
    // Only the page now shown is recorded, and never during a switch; wouldRecord still drops a
    // repeat.
    if (page != m_navigator.page() || m_switching)
        return;
    TSandbox* active = m_form.windows().active();
    m_navigator.record(page, active ? active->windowId() : -1, active ? &active->editor() : nullptr);
    updateArrows();
}

void PageSwitcher::designStateChanged()
{
    if (m_panel && !m_switching)
        m_panel->designStateChanged();
}

// Codes without a case are taken as page codes and switched with recording.
void PageSwitcher::runCommand(int command)
{
    TSandbox* active = m_form.windows().active();
    switch (command) {
    case code(Command::PageBeforeHint): switchPage(m_navigator.pageBeforeHint(), false, true); break;
    case code(PageCode::SelectedText):
        // With nothing selected, the Pointer page is shown in place of the selected-text page.
        switchPage(active && active->design().firstSelected() ? code(PageCode::SelectedText) : code(PageCode::Pointer), false, true);
        break;
    case code(PageCode::InsertPicture): m_form.pictures().insertPicture(); break;
    case code(HostPanel::EditClip):
    case code(HostPanel::MultiplyClips): m_form.pictures().editSelectedClip(command); break;
    // A spline or curve still being drawn keeps its tool's page, unrecorded.
    case code(Command::SplineGoesOn): switchPage(code(PageCode::SplineTool), true, false); break;
    case code(Command::SolidGoesOn): switchPage(code(PageCode::SolidTool), true, false); break;
    case code(Command::CurveGoesOn): switchPage(code(PageCode::CurveTool), true, false); break;
    case code(Command::OblongGoesOn): switchPage(code(PageCode::OblongTool), true, false); break;
    default: switchPage(command, false, true); break;
    }
}

void PageSwitcher::chooseNextAction(int k)
{
    const auto& shown = m_nextActionPanel.shownActions();
    // A position with no button shown is ignored.
    if (k >= 0 && k < int(shown.size()))
        runNextAction(shown[k], false);
}

void PageSwitcher::runNextActionLater(int action) { runNextAction(action, true); }

void PageSwitcher::runNextAction(int action, bool later)
{
    TSandbox* active = m_form.windows().active();
    const NextActionTarget target = nextActionTarget(action);
    using Kind = NextActionTarget::Kind;
    const auto run = [this, later](int command) {
        if (later)
            deferCommand(command);
        else
            runCommand(command);
    };
    // A deferred target is always deferred, whatever `later` says.
    if (target.kind == Kind::Deferred) {
        deferCommand(target.command);
        return;
    }
    if (target.kind == Kind::Join || target.kind == Kind::Split) {
        // The groups change through the design editor; the page follows.
        if (active)
            active->applyEdit(target.kind == Kind::Join ? active->editor().joinSelection()
                                                        : active->editor().splitSelection());
        run(target.command);
        return;
    }
    int command = target.command;
    // The last item is selected first. If there is still no selection, or there is no design, the
    // action ends on the Pointer page.
    if (target.selectLast) {
        if (active) {
            active->editor().selectLast();
            active->repaintDesign();
            active->restartSelectionTimer();
        }
        if (!active || !active->design().firstSelected()) {
            run(code(PageCode::Pointer));
            return;
        }
    }
    // Hint switches are 1-based: switch 2 reads hints[1]. When that hint is off, the other command
    // runs.
    if (target.hintSwitch > 0 && !m_form.params().hints[target.hintSwitch - 1])
        command = target.commandWhenHintOff;
    run(command);
}

void PageSwitcher::updateArrows()
{
    const bool back = m_navigator.canGoBack();
    m_nextActionPanel.showArrows(back, m_navigator.canGoForward());
    // The Back label follows the Back arrow.
    m_nextActionPanel.showBackLabel(back);
}

void PageSwitcher::moveInHistory(bool forward)
{
    const std::optional<historyEntry_t> entry = forward ? m_navigator.forward() : m_navigator.back();
    if (!entry) {
        // When no earlier entry can be reached, Back falls to the Pointer page; Forward does
        // nothing.
        if (!forward)
            switchPage(code(PageCode::Pointer), false, false);
        return;
    }
    // move has already selected the tagged items, and here their window is brought to the front
    // and repainted.
    if (isItemPage(entry->page)) {
        if (TSandbox* window = m_form.windows().byId(entry->windowId)) {
            m_form.windows().bringToFront(*window);
            window->repaintDesign();
            window->restartSelectionTimer();
        }
    }
    // The switch is unrecorded, so a step through the history adds no entry of its own.
    switchPage(entry->page, false, false);
}

void PageSwitcher::goBack() { moveInHistory(false); }
void PageSwitcher::goForward() { moveInHistory(true); }

} // namespace quillmark::app
