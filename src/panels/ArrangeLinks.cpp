/*
 * Builds a panel holding one instruction-box link per arrange command, and each link runs its
 * command through the `run` callback. `showFor` is called with the current command state. It shows
 * each link only if `editing::arrangeApplies` accepts it for the selection's unit count, and it
 * hides the whole panel when no link applies.
 */
#include "panels/ArrangeLinks.h"

#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "shell/Accessible.h"

#include <QVBoxLayout>

namespace quillmark::panels {

using editing::ArrangeCommand;

ArrangeLinks::ArrangeLinks(std::function<void(ArrangeCommand)> run, QWidget* parent) : QWidget(parent)
{
    shell::nameControl(this, QStringLiteral("ArrangeLinks"));
    struct Entry
    {
        const char* name;
        const char* caption;
        ArrangeCommand command;
    };
    // The table's order is the links' order from top to bottom. `name` becomes the box's control
    // name, and `caption` is both its text and its accessible name.
    static const Entry entries[] = {
        {"AlignLeftLink", "Align Left", ArrangeCommand::AlignLeft},
        {"AlignCentreLink", "Align Centre", ArrangeCommand::AlignCentre},
        {"AlignRightLink", "Align Right", ArrangeCommand::AlignRight},
        {"AlignTopLink", "Align Top", ArrangeCommand::AlignTop},
        {"AlignMiddleLink", "Align Middle", ArrangeCommand::AlignMiddle},
        {"AlignBottomLink", "Align Bottom", ArrangeCommand::AlignBottom},
        {"DistributeHorizontallyLink", "Distribute Horizontally", ArrangeCommand::DistributeHorizontally},
        {"DistributeVerticallyLink", "Distribute Vertically", ArrangeCommand::DistributeVertically},
        {"CentreOnCardLink", "Centre on Card", ArrangeCommand::CentreOnCard},
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(1);
    for (const Entry& e : entries) {
        auto* box = new InstructionBox(QString::fromLatin1(e.name), this);
        const QString caption = QString::fromLatin1(e.caption);
        box->setInstruction(caption, {}, caption);
        box->setAccessibleName(caption);
        // Each link keeps its own copy of `run` and its own command, so one callback serves every
        // link.
        box->setLinkAction([run, command = e.command] { run(command); });
        layout->addWidget(box);
        m_links.push_back({box, e.command});
    }
}

void ArrangeLinks::showFor(const editing::CommandState& state)
{
    // This collapses the selection to 0 (nothing selected), 1, 2 or 3 (three or more). For
    // example, two selected units give 2, and each command's rule judges that count.
    const int units = state.threeOrMoreUnits ? 3 : state.twoOrMoreUnits ? 2 : state.anySelected ? 1 : 0;
    bool any = false;
    for (const Link& link : m_links) {
        const bool shown = editing::arrangeApplies(link.command, units);
        link.box->setVisible(shown);
        any = any || shown;
    }
    // Hides the panel itself when every link is hidden, so no empty panel shows.
    setVisible(any);
}

} // namespace quillmark::panels
