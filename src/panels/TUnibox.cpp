/*
 * Runs the mixed-selection panel. It shows three sample lists (line colour, fill, line weight),
 * and a choice in any of them is applied to the whole selection through changeSelection. It also
 * shows join, split and arrange links. fillLists rebuilds the lists from the custom settings and
 * marks the value the selected items have in common. showJoinAndSplit shows each link only when
 * the editor's command state allows it. showPage stores the page and then runs both.
 */
#include "panels/TUnibox.h"

#include "document/itemRec.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/PanelLists.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

namespace quillmark::panels {

using document::itemRec_t;
using settings::ListKind;

TUnibox::TUnibox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({});
    setTitle(QStringLiteral("Fine-tune"));
    ComboBox1 = addList(0, QStringLiteral("ComboBox1"), QStringLiteral("Color"), ListKind::Colour);
    ComboBox5 = addList(0, QStringLiteral("ComboBox5"), QStringLiteral("Fill Color"), ListKind::Fill);
    ComboBox2 = addList(0, QStringLiteral("ComboBox2"), QStringLiteral("Outline Weight"), ListKind::LineWeight);
    addTransformButtons({});
    onChoice(ComboBox1, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setLineColor(std::int32_t(v), true); });
        // Refilling after a colour change makes the fill and weight samples take on the new line
        // colour.
        fillLists();
    });
    onChoice(ComboBox5, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setFill(std::int32_t(v)); });
    });
    onChoice(ComboBox2, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setLineWeight(v); });
    });
    instruction(1)->setLinkAction([this] { join(); });
    instruction(2)->setLinkAction([this] { split(); });
    addArrangeLinks();
}

void TUnibox::showPage(int page)
{
    m_page = page;
    fillLists();
    showJoinAndSplit();
}

void TUnibox::reloadLists() { fillLists(); }

void TUnibox::fillLists()
{
    const FillGuard guard;
    settings::TParams& p = shell().params();
    for (SampleList* list : {ComboBox1, ComboBox5, ComboBox2})
        list->fill(settings::fillList(list->kind(), p.custom, -1));
    showCommon(*ComboBox1, [](const itemRec_t& r) { return r.item.lineColor; });
    showCommon(*ComboBox5, [](const itemRec_t& r) { return r.item.fill; });
    showCommon(*ComboBox2, [](const itemRec_t& r) { return r.item.lineWeight; });
    // When the selected items share no line colour, commonValue gives nothing and the samples are
    // drawn with colour 0.
    const auto colour = commonValue([](const itemRec_t& r) { return r.item.lineColor; });
    for (SampleList* list : {ComboBox5, ComboBox2})
        list->setSampleColor(colour ? std::int32_t(*colour) : 0);
}

void TUnibox::showJoinAndSplit()
{
    editing::DesignEditor* e = editor();
    // With no editor, the links follow a default-constructed CommandState.
    const editing::CommandState state = e ? e->commands() : editing::CommandState{};
    instruction(1)->setInstruction(
        QStringLiteral("Click on the Join items button to create a single object comprised of the selected items."), {},
        QStringLiteral("Join items"));
    instruction(2)->setInstruction(
        QStringLiteral("Click on the Split group button to separate the group members into individual items."), {},
        QStringLiteral("Split group"));
    // Join is offered only for two or more units, and Split only while a group is selected;
    // instructions 3 and 4 are always hidden on this panel.
    instruction(1)->setVisible(state.twoOrMoreUnits);
    instruction(2)->setVisible(state.groupedSelected);
    instruction(3)->hide();
    instruction(4)->hide();
    showArrangeLinks();
}

void TUnibox::join()
{
    if (auto* e = editor()) {
        applyEdit(e->joinSelection());
        // The join changed the selection, so the links are worked out again at once.
        showJoinAndSplit();
    }
}

void TUnibox::split()
{
    auto* e = editor();
    if (!e)
        return;
    editing::EditOutcome out = e->splitSelection();
    // The pointer page frees this panel: it must come from the timer, not from inside this click.
    const bool split = out.page.has_value();
    out.page.reset();
    applyEdit(out);
    if (split)
        shell().deferCommand(20);
}

} // namespace quillmark::panels
