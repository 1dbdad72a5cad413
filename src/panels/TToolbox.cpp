/*
 * Builds the pointer panel: a two-column grid of image buttons, one for each entry of tools(),
 * plus a Page Setup link and the arrange links. A tool button hands its command to the shell as a
 * deferred command through toolClicked, which drops the press while an earlier command is still
 * pending. showPage and designStateChanged only refresh the arrange links.
 */
#include "panels/TToolbox.h"

#include "shell/Accessible.h"
#include "shell/ImageButton.h"
#include "panels/InstructionBox.h"
#include "panels/ShellServices.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace quillmark::panels {

const std::vector<TToolbox::Tool>& TToolbox::tools()
{
    // The order of this list sets each button's place in the grid: Picture and Text share the top
    // row.
    static const std::vector<Tool> list = {
        {"Picture", 400}, {"Text", 300},     {"Line", 98},       {"Arc", 108},
        {"Spline", 109},  {"Curve", 111},    {"Triangle", 100},  {"Square", 101},
        {"Rectangle", 102}, {"Circle", 103}, {"Pie", 107},       {"Ellipse", 104},
        {"Polygon", 199}, {"Star", 105},     {"Solid", 110},     {"Oblong", 112},
    };
    return list;
}

TToolbox::TToolbox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({});
    setTitle(QStringLiteral("Insert"));
    auto* grid = new QGridLayout;
    int i = 0;
    for (const Tool& tool : tools()) {
        const QString caption = QString::fromLatin1(tool.caption);
        auto* button = new shell::ImageButton(QStringLiteral("Tool") + caption, caption, tabPage(0));
        // Two buttons per row: entry 5 ("Curve") goes to row 5/2 = 2, column 5%2 = 1.
        grid->addWidget(button, i / 2, i % 2);
        // The command is captured by value, so each button posts its own tool's number.
        connect(button, &shell::ImageButton::clicked, this, [this, command = tool.command] { toolClicked(command); });
        ++i;
    }
    // The page's form layout holds lists on the other panels; here it holds the button grid.
    delete tabPage(0)->layout();
    // Qt will not give a widget a second layout while it still has one, so the old one is deleted
    // first.
    tabPage(0)->setLayout(grid);

    setInstructions({QStringLiteral("Use Page Setup to change the card size and page layout.")});
    // Keeps instruction 1's own text and adds "Page Setup" as its link part, which the action set
    // below opens.
    instruction(1)->setInstruction(instruction(1)->plainText(), {}, QStringLiteral("Page Setup"));
    instruction(1)->setLinkAction([this] { pageSetupClicked(); });
    addArrangeLinks();
}

void TToolbox::showPage(int) { showArrangeLinks(); }

void TToolbox::toolClicked(int command)
{
    // A second press before the first command ran would start two page switches.
    if (shell().commandPending())
        return;
    shell().deferCommand(command);
}

void TToolbox::pageSetupClicked()
{
    // The instruction is hidden only when openPageSetup reports true; otherwise it stays for
    // another try.
    if (shell().openPageSetup())
        instruction(1)->hide();
}

} // namespace quillmark::panels
