/*
 * Builds the canvas context menu once. It borrows the main window's Edit actions by name and adds
 * three actions of its own that act on the active design. Each popup first has the main window
 * refresh its commands, then enables its own entries from Cut's state, so the menu shows what the
 * design allows at that moment.
 */
#include "app/CanvasMenu.h"

#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "shell/Accessible.h"

#include <QAction>
#include <QMenu>

namespace quillmark::app {

CanvasMenu::CanvasMenu(TForm1& form) : QObject(&form), m_form(form)
{
    // Parented to the form, so the menu lives exactly as long as the main window.
    m_menu = new QMenu(&form);
    shell::nameControl(m_menu, QStringLiteral("CanvasMenu"));
    // These are the same QAction objects as in the Edit menu, so their shortcuts, handlers and
    // enabled states are shared.
    m_menu->addAction(form.action(QStringLiteral("editCut")));
    m_menu->addAction(form.action(QStringLiteral("editCopy")));
    m_menu->addAction(form.action(QStringLiteral("editPaste")));
    m_delete = addOwnAction("canvasDelete", "&Delete", &CanvasMenu::deleteSelection);
    m_menu->addSeparator();
    m_menu->addAction(form.action(QStringLiteral("editJoin")));
    m_menu->addAction(form.action(QStringLiteral("editSplit")));
    m_menu->addSeparator();
    m_onTop = addOwnAction("canvasOnTop", "Place on T&op", &CanvasMenu::placeOnTop);
    m_behind = addOwnAction("canvasBehind", "&Behind", &CanvasMenu::placeBehind);
}

QAction* CanvasMenu::addOwnAction(const char* name, const char* caption, void (CanvasMenu::*run)())
{
    // The object name set here lets the action be found by name, like the form's own actions.
    QAction* a = m_menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, run);
    return a;
}

void CanvasMenu::popup(QPoint globalPosition)
{
    // The Edit menu's entries follow the design already; the menu's own follow Cut, whose rule
    // (something selected) is theirs too.
    m_form.refreshCommands();
    // The refresh must come before this read; otherwise Cut's enabled state could belong to an
    // earlier selection.
    const bool anySelected = m_form.action(QStringLiteral("editCut"))->isEnabled();
    for (QAction* a : {m_delete, m_onTop, m_behind})
        a->setEnabled(anySelected);
    m_menu->popup(globalPosition);
}

void CanvasMenu::deleteSelection()
{
    // With no active design, the entry does nothing.
    if (TSandbox* active = m_form.activeSandbox())
        active->eraseSelection();
}

void CanvasMenu::placeOnTop()
{
    if (TSandbox* active = m_form.activeSandbox())
        active->applyEdit(active->editor().restackSelection(true));
}

void CanvasMenu::placeBehind()
{
    if (TSandbox* active = m_form.activeSandbox())
        active->applyEdit(active->editor().restackSelection(false));
}

} // namespace quillmark::app
