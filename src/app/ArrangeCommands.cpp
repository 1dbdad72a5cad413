// Align, distribute and centre on the card from the menu, and the smart guides' switch.
#include "app/ArrangeCommands.h"

#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"

#include <QAction>

namespace quillmark::app {

using editing::ArrangeCommand;

ArrangeCommands::ArrangeCommands(TForm1& form) : QObject(&form), m_form(form) {}

void ArrangeCommands::run(ArrangeCommand command)
{
    if (TSandbox* active = m_form.windows().active())
        active->applyEdit(active->editor().arrangeSelection(command));
}

void ArrangeCommands::toggleSmartGuides(QAction* entry)
{
    settings::TParams& params = m_form.params();
    params.smartguides = params.smartguides ? 0 : 1;
    showSmartGuides(entry);
}

void ArrangeCommands::showSmartGuides(QAction* entry) const
{
    if (entry)
        entry->setChecked(m_form.params().smartguides != 0);
}

} // namespace quillmark::app
