/*
 * Builds and drives the shared frame of the left-column fine-tune panels: a bold title, an
 * optional tab bar that switches a stack of one or two form pages, four instruction boxes, and on
 * request a grid of transform buttons and a row of arrange links. buildFrame must run before
 * addList, setInstructions, addTransformButtons or addArrangeLinks, because they use the pages,
 * boxes and layout it creates. A list choice goes through onChoice, then chosenValue (which deals
 * with Customize entries and the colour dialog, and puts the list back when the choice is
 * refused), then the panel's apply callback, keepChoice and changeRecorded. Edits to the selection
 * are produced by the active design's editor and handed to the shell's applyEdit. The static
 * filling flag, set by FillGuard, mutes every panel's list reactions while lists are being filled.
 */
#include "panels/FineTunePanel.h"

#include "shell/Accessible.h"
#include "shell/HostCodes.h"
#include "document/itemList.h"
#include "editing/DesignEditor.h"
#include "panels/ArrangeLinks.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "shell/DialogColors.h"
#include "settings/TParams.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark::panels {

using settings::ListKind;
using shell::HostId;

namespace {

// The customization window behind each list's "Customize..." entry.
std::optional<std::pair<HostId, int>> customizationOf(ListKind kind)
{
    using shell::HostPanel;
    // Colour and Fill fall to the default here, so they get no window; chosenValue opens the
    // colour dialog for them before it ever calls this.
    switch (kind) {
    case ListKind::LineWeight:
    // Both weight lists share one customization window.
    case ListKind::OutlineWeight: return std::pair{HostId::Y, shell::code(HostPanel::LineWeights)};
    case ListKind::LinePattern: return std::pair{HostId::X, shell::code(HostPanel::LinePatterns)};
    case ListKind::LineDirection: return std::pair{HostId::X, shell::code(HostPanel::Alignments)};
    case ListKind::Shadow: return std::pair{HostId::Y, shell::code(HostPanel::Shadows)};
    case ListKind::TextAngle: return std::pair{HostId::X, shell::code(HostPanel::TextAngles)};
    case ListKind::FontSize: return std::pair{HostId::X, shell::code(HostPanel::FontSizes)};
    default: return std::nullopt;
    }
}

} // namespace

// Builds nothing, so every frame pointer stays null until buildFrame runs; setTitle and
// showArrangeLinks check for that, but the other frame methods do not.
FineTunePanel::FineTunePanel(ShellServices& shell, QWidget* parent) : QWidget(parent), m_shell(shell) {}

void FineTunePanel::buildFrame(const QStringList& tabNames)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_title = new QLabel(this);
    shell::nameControl(m_title, QStringLiteral("Title1"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    m_title->setFont(bold);
    m_layout->addWidget(m_title);

    m_stack = new QStackedWidget(this);
    if (!tabNames.isEmpty()) {
        m_tabs = new QTabBar(this);
        shell::nameControl(m_tabs, QStringLiteral("Tabs1"));
        for (const QString& t : tabNames)
            m_tabs->addTab(t);
        m_layout->addWidget(m_tabs);
        // The tab index is used directly as the stack index, so tab i shows page i.
        connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    }
    // The page count is the tab count held to 1..2, matching the two slots of m_pages: no tabs or
    // one tab gives a single page, and two tabs give two pages.
    for (int i = 0; i < std::max<qsizetype>(1, std::min<qsizetype>(2, tabNames.size())); ++i) {
        auto* page = new QWidget(m_stack);
        shell::nameControl(page, QStringLiteral("Panel%1").arg(i + 1));
        // The form layout becomes the page's own layout; addList relies on that when it casts
        // page->layout() back to QFormLayout.
        new QFormLayout(page);
        m_stack->addWidget(page);
        m_pages[std::size_t(i)] = page;
    }
    m_layout->addWidget(m_stack);
    // All four boxes always exist; setInstructions only hides or shows them.
    for (int i = 0; i < 4; ++i) {
        m_instructions[std::size_t(i)] = new InstructionBox(QStringLiteral("RichEdit%1").arg(i + 1), this);
        m_layout->addWidget(m_instructions[std::size_t(i)]);
    }
    // The stretch must stay the last item of the layout, because addArrangeLinks inserts its row
    // at count() - 1, just above it.
    m_layout->addStretch(1);
}

void FineTunePanel::setTitle(const QString& title)
{
    if (m_title)
        m_title->setText(title);
}

SampleList* FineTunePanel::addList(int tabIndex, const QString& name, const QString& label, ListKind kind)
{
    // tabIndex must name a page buildFrame created: 0 always, and 1 only when there were two or
    // more tabs. Any other slot is null.
    QWidget* page = m_pages[std::size_t(tabIndex)];
    auto* list = new SampleList(name, kind, page);
    auto* caption = new QLabel(label, page);
    // labelOf finds the caption through this name, so list names must be unique within the panel.
    shell::nameControl(caption, QStringLiteral("Label") + name);
    // With the list as buddy, a mnemonic in the caption moves focus to the list.
    caption->setBuddy(list);
    static_cast<QFormLayout*>(page->layout())->addRow(caption, list);
    return list;
}

QLabel* FineTunePanel::labelOf(const SampleList* list) const
{
    // findChild searches every descendant, so a label is found on either page.
    return list ? findChild<QLabel*>(QStringLiteral("Label") + list->objectName()) : nullptr;
}

void FineTunePanel::setListShown(SampleList* list, bool shown)
{
    // The label is hidden with the list, so the form row disappears entirely.
    list->setVisible(shown);
    if (QLabel* label = labelOf(list))
        label->setVisible(shown);
}

void FineTunePanel::setInstructions(const QStringList& texts)
{
    for (int i = 0; i < 4; ++i) {
        InstructionBox* box = m_instructions[std::size_t(i)];
        // Texts past the fourth are ignored, and missing ones count as empty. For example {"a",
        // "b"} shows boxes 1 and 2 and hides boxes 3 and 4.
        const QString text = i < texts.size() ? texts[i] : QString();
        box->setInstruction(text);
        box->setVisible(!text.isEmpty());
    }
}

std::optional<double> FineTunePanel::chosenValue(SampleList& list, int index)
{
    const settings::ListEntry* entry = list.entry(index);
    // An index with no entry is refused: the list returns to the entry it last kept.
    if (!entry) {
        list.restoreLast();
        return std::nullopt;
    }
    // An ordinary entry gives its value and keeps its selection.
    if (!entry->customize)
        return entry->value;

    // A Customize entry never stays selected: the list goes back to its previous entry before
    // anything else happens, including a cancelled dialog.
    list.restoreLast();
    if (list.kind() == ListKind::Colour || list.kind() == ListKind::Fill) {
        // After restoreLast, lastIndex is the previous entry. A non-negative value seeds the
        // dialog as a colour; the negative fill codes (-1 clear, -2 solid) fall back to white.
        const settings::ListEntry* previous = list.entry(list.lastIndex());
        const QColor initial = previous && previous->value >= 0 ? colorOf(std::int32_t(previous->value)) : QColor(Qt::white);
        const std::optional<QColor> chosen = shell::runCustomColorDialog(this, shell().params().custom.dialogColors, initial);
        if (!chosen)
            return std::nullopt;
        // A colour from the dialog has no entry of its own: the list shows none selected.
        list.selectIndex(-1);
        // The chosen colour is returned as its COLORREF value in a double, the same form the list
        // values have.
        return double(colorRefOf(*chosen));
    }
    // Other lists open their customization window and give no value now.
    if (const auto window = customizationOf(list.kind()))
        shell().showHost(window->first, window->second, 0, QString());
    return std::nullopt;
}

void FineTunePanel::onChoice(SampleList* list, std::function<void(double value, int index)> apply)
{
    // activated fires only on a choice the user makes, not when code changes the selection; the
    // filling check also mutes user choices while lists are being filled.
    connect(list, &QComboBox::activated, this, [this, list, apply = std::move(apply)](int index) {
        if (filling())
            return;
        const auto value = chosenValue(*list, index);
        if (!value)
            return;
        apply(*value, index);
        // keepChoice runs only after apply succeeds, so a later refusal returns to this entry.
        list->keepChoice();
        changeRecorded();
    });
}

void FineTunePanel::changeRecorded() { m_shell.recordPage(m_page); }

void FineTunePanel::changeSelection(const std::function<editing::EditOutcome(editing::DesignEditor&)>& operation)
{
    if (editing::DesignEditor* e = editor())
        applyEdit(operation(*e));
}

editing::DesignEditor* FineTunePanel::editor() { return m_shell.activeEditor(); }

bool FineTunePanel::firstClickMade()
{
    const editing::DesignEditor* e = editor();
    // True only when the active editor's tool is this panel's page code and that tool's click
    // sequence is under way.
    return e && e->tool() == m_page && e->sequence().active();
}

void FineTunePanel::applyEdit(const editing::EditOutcome& outcome) { m_shell.applyEdit(outcome); }

std::vector<const document::itemRec_t*> FineTunePanel::selectedItems()
{
    std::vector<const document::itemRec_t*> out;
    // With no active design the result is empty, and commonValue then gives nothing.
    if (const document::itemList_t* design = m_shell.activeDesign())
        for (const document::itemRec_t& r : *design)
            if (document::isSelected(&r) && document::kind::isItem(r.item.kind))
                out.push_back(&r);
    return out;
}

std::optional<double> FineTunePanel::commonValue(const std::function<double(const document::itemRec_t&)>& field)
{
    std::optional<double> common;
    // Stops at the first value that differs. For example 2, 2, 3 gives nothing at the third item,
    // and 2, 2, 2 gives 2. An empty selection skips the loop and gives nothing. The comparison is
    // exact on doubles.
    for (const document::itemRec_t* r : selectedItems()) {
        const double v = field(*r);
        if (common && *common != v)
            return std::nullopt;
        common = v;
    }
    return common;
}

QWidget* FineTunePanel::addTransformButtons(const QStringList& hints)
{
    using editing::SelectionTransform;
    struct Button
    {
        const char* name;
        const char* caption;
        SelectionTransform transform;
    };
    // Table order fixes both the grid cell and which entry of hints each button gets.
    static const Button buttons[] = {
        {"Mirror", "Mirror", SelectionTransform::Mirror},
        {"Flip", "Flip", SelectionTransform::Flip},
        {"Rotate", "Rotate", SelectionTransform::TurnClockwise},
        {"RotateBack", "Rotate Back", SelectionTransform::TurnCounterClockwise},
    };
    auto* row = new QWidget(this);
    shell::nameControl(row, QStringLiteral("TransformButtons"));
    // Two by two, so that the buttons do not set the column's width.
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), row);
        shell::nameControl(button, QString::fromLatin1(b.name));
        // With fewer than four hints, the last buttons get no tooltip.
        if (i < hints.size())
            button->setToolTip(hints[i]);
        // Index i goes to row i / 2, column i % 2. For example Rotate Back, i = 3, lands at row 1,
        // column 1.
        layout->addWidget(button, i / 2, i % 2);
        connect(button, &QPushButton::clicked, this, [this, t = b.transform] {
            if (editing::DesignEditor* e = editor()) {
                applyEdit(e->transformSelection(t));
                // showPage is called again with the current page so the panel shows its page
                // afresh after the selection has changed.
                showPage(m_page);
                changeRecorded();
            }
        });
        ++i;
    }
    // Above the tabs, below the title.
    m_layout->insertWidget(1, row);
    return row;
}

void FineTunePanel::addArrangeLinks()
{
    // The callback does nothing when no design is active at click time.
    m_arrange = new ArrangeLinks(
        [this](editing::ArrangeCommand command) {
            if (editing::DesignEditor* e = editor())
                applyEdit(e->arrangeSelection(command));
        },
        this);
    // Below the instructions, above the stretch that ends the column.
    m_layout->insertWidget(m_layout->count() - 1, m_arrange);
    // Shows the links once at once, so they match the selection before any state change arrives.
    showArrangeLinks();
}

void FineTunePanel::showArrangeLinks()
{
    // Does nothing before addArrangeLinks has run.
    if (!m_arrange)
        return;
    editing::DesignEditor* e = editor();
    // With no active editor, a default CommandState is passed.
    m_arrange->showFor(e ? e->commands() : editing::CommandState{});
}

settings::DropDownList FineTunePanel::captionList(const QStringList& captions, const std::vector<double>& values)
{
    settings::DropDownList list;
    for (qsizetype i = 0; i < captions.size(); ++i)
        list.entries.push_back({captions[i], std::size_t(i) < values.size() ? values[std::size_t(i)] : double(i)});
    return list;
}

void FineTunePanel::showCommon(SampleList& list, const std::function<double(const document::itemRec_t&)>& field)
{
    // Both a mixed selection and an empty one clear the list's selection.
    const auto value = commonValue(field);
    if (value)
        list.selectValue(*value);
    else
        list.selectIndex(-1);
}

void FineTunePanel::showCommonShadow(SampleList& list)
{
    const auto items = selectedItems();
    if (items.empty()) {
        list.selectIndex(-1);
        return;
    }
    const auto& first = items.front()->item;
    // The first item is compared with itself as well, so one item always matches. The three shadow
    // fields must all agree for a shadow entry to be shown.
    for (const document::itemRec_t* r : items)
        if (r->item.shadowElevation != first.shadowElevation || r->item.shadowFade != first.shadowFade
            || r->item.shadowLightness != first.shadowLightness) {
            list.selectIndex(-1);
            return;
        }
    // matchShadow's result goes straight to selectIndex.
    list.selectIndex(settings::matchShadow(first.shadowElevation, first.shadowFade, first.shadowLightness, list.list()));
}

void FineTunePanel::chooseShadow(const settings::ListEntry& entry, settings::shadowSetting_t& toolSetting, bool itemPage,
                                 ShadowTargets targets)
{
    // Entry values are held to one byte. For example 300 becomes 255 and -5 becomes 0.
    const auto byte = [](std::int32_t v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    const std::uint8_t elevation = byte(entry.elevation), fade = byte(entry.fade), lightness = byte(entry.lightness);
    // On a tool page only the tool setting changes, and no edit is made.
    if (!itemPage) {
        toolSetting = {elevation, fade, lightness};
        return;
    }
    if (editing::DesignEditor* e = editor()) {
        using Targets = editing::DesignEditor::ShadowTargets;
        // The panel's target choice is mapped onto the editor's own enum.
        const Targets t = targets == ShadowTargets::Texts ? Targets::Texts
                          : targets == ShadowTargets::Clips ? Targets::Clips : Targets::All;
        applyEdit(e->setShadow(elevation, fade, lightness, t));
    }
}

} // namespace quillmark::panels
