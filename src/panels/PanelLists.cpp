/*
 * Builds the fixed instruction texts that item pages show, and answers whether a colour is one the
 * colour lists already offer by walking the standard colour list the settings build and then the
 * colour dialog's custom colours.
 */
#include "panels/PanelLists.h"

#include "panels/SampleList.h"
#include "shell/DialogColors.h"
#include "settings/DropDownLists.h"
#include "settings/TParams.h"

namespace quillmark::panels {

QStringList selectionInstructions()
{
    return {QStringLiteral("Change how you want the selected item drawn."),
            QStringLiteral("Hold down the Shift key to select more items."),
            QStringLiteral("Hold down the Ctrl key and move the mouse to select items inside an area."),
            QStringLiteral("Hold down the Shift and Ctrl keys to select items partially within an area.")};
}

QString startOrEndInstruction(const QString& word, bool firstClickMade)
{
    return (firstClickMade ? QStringLiteral("Click where you want to end the %1.")
                           : QStringLiteral("Click where you want to start the %1, or..."))
        .arg(word);
}

bool isListedColour(const settings::TParams& params, std::int32_t color)
{
    settings::CustomLists lists = params.custom;
    // Customize entries are skipped, so only real colour entries are compared; each value is a
    // COLORREF like the argument.
    for (const settings::ListEntry& e : settings::fillList(settings::ListKind::Colour, lists, -1).entries)
        if (!e.customize && std::int32_t(e.value) == color)
            return true;
    for (const QString& text : params.custom.dialogColors)
        if (const auto c = shell::dialogColorOf(text); c && colorRefOf(*c) == color)
            return true;
    return false;
}

} // namespace quillmark::panels
