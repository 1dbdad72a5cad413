/*
 * Base of the slot-list dialogs. It builds a left column of checkable, auto-exclusive slot
 * buttons, and a right column holding the choose help, a hidden editor (name field, the subclass's
 * rows, help texts) and the closing save help. Choosing a slot sets m_slot and fills the name
 * field, and through showSlot the subclass's controls, while m_loading is true; the choose help
 * then gives way to the editor. Name edits write into the subclass's copy through slotName and
 * relabel the button. everySlotSaves uses refuse to show a failing slot and warn about it.
 */
#include "panels/custom/CustomListPanel.h"

#include "shell/Accessible.h"
#include "shell/Messages.h"
#include "settings/CustomLists.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;

namespace {

QLabel* helpLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    // Rich text lets withBold's markup show; word wrap keeps long help inside the column.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

// A name the user typed is shown as typed: an ampersand is not a shortcut mark.
QString buttonText(const QString& name)
{
    QString text = name;
    // On a button a single '&' marks a shortcut, so "Salt & Pepper" becomes "Salt && Pepper",
    // which shows as typed.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QString withBold(const QString& text, const QString& boldPart)
{
    // Both strings are escaped first so the match and the result stay valid HTML; every place
    // boldPart occurs is wrapped, not only the first.
    QString html = text.toHtmlEscaped();
    const QString bold = boldPart.toHtmlEscaped();
    return html.replace(bold, QStringLiteral("<b style=\"color:black\">") + bold + QStringLiteral("</b>"));
}

CustomListPanel::CustomListPanel(ShellServices& shell, const QString& className, const QString& title,
                                 const QString& chooseHelp, QWidget* parent)
    : HostedPanel(parent), m_shell(shell)
{
    nameControl(this, className);
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* heading = new QLabel(title, this);
    nameControl(heading, QStringLiteral("titleLabel"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    left->addWidget(heading);
    // Slot numbers start at 1; the button for slot s is stored at index s - 1.
    for (int slot = 1; slot <= settings::kSlotCount; ++slot) {
        auto* button = new QPushButton(this);
        nameControl(button, QStringLiteral("slot") + settings::slotLetter(slot));
        // Flat until the pointer is over it; the chosen slot stays pressed.
        button->setFlat(true);
        button->setCheckable(true);
        // Every slot button has this panel as its parent, so checking one unchecks the others.
        button->setAutoExclusive(true);
        connect(button, &QPushButton::clicked, this, [this, slot] { selectSlot(slot); });
        m_slotButtons[slot - 1] = button;
        left->addWidget(button);
    }
    left->addStretch(1);
    layout->addLayout(left);

    m_column = new QVBoxLayout;
    // The choose help is escaped, so it shows as plain text even though the label reads rich text.
    m_chooseHelp = helpLabel(this, QStringLiteral("chooseHelp"), chooseHelp.toHtmlEscaped());
    m_column->addWidget(m_chooseHelp);

    m_editor = new QWidget(this);
    nameControl(m_editor, QStringLiteral("slotEditor"));
    auto* editorLayout = new QVBoxLayout(m_editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_rows = new QFormLayout;
    m_name = new QLineEdit(m_editor);
    nameControl(m_name, QStringLiteral("nameEdit"), QStringLiteral("Name"));
    m_rows->addRow(QStringLiteral("Name"), m_name);
    editorLayout->addLayout(m_rows);
    m_help = new QVBoxLayout;
    editorLayout->addLayout(m_help);
    // The editor stays hidden until selectSlot shows it.
    m_editor->hide();
    m_column->addWidget(m_editor);
    m_column->addStretch(1);
    // The stretch and this save help must stay the last two items of the column; addColumnWidget
    // counts on that.
    m_column->addWidget(helpLabel(this, QStringLiteral("saveHelp"),
                                  QStringLiteral("When done, click on the Save button. Click on the Cancel button "
                                                 "to close this window without applying any changes.")));
    layout->addLayout(m_column, 1);

    connect(m_name, &QLineEdit::textChanged, this, &CustomListPanel::nameEdited);
}

QLabel* CustomListPanel::addSlotHelp(const QString& name, const QString& text)
{
    QLabel* label = helpLabel(m_editor, name, text);
    m_help->addWidget(label);
    return label;
}

void CustomListPanel::addColumnWidget(QWidget* widget)
{
    // Above the stretch and the closing help.
    m_column->insertWidget(m_column->count() - 2, widget);
}

void CustomListPanel::showSlotNames()
{
    for (int slot = 1; slot <= settings::kSlotCount; ++slot)
        showSlotName(slot);
}

void CustomListPanel::showSlotName(int slot) { m_slotButtons[slot - 1]->setText(buttonText(slotName(slot))); }

void CustomListPanel::selectSlot(int slot)
{
    if (slot < 1 || slot > settings::kSlotCount)
        return;
    // m_slot is set first so that later edits go to this slot.
    m_slot = slot;
    // Checking the button here also marks the slot when the call comes from refuse rather than a
    // click.
    m_slotButtons[slot - 1]->setChecked(true);
    // Filling the name and the subclass's controls fires their change signals; the flag keeps
    // those from writing the loaded values back into the copy.
    m_loading = true;
    m_name->setText(slotName(slot));
    showSlot(slot);
    m_loading = false;
    m_chooseHelp->hide();
    m_editor->show();
}

void CustomListPanel::refuse(int slot, const QString& problem)
{
    // The slot with the problem is brought into the editor first, so it is in view behind the
    // warning.
    selectSlot(slot);
    shell::showMessage(this, shell::MessageKind::Warning, problem, QMessageBox::Ok);
}

void CustomListPanel::nameEdited(const QString& name)
{
    // Nothing is written while loading or before a slot is chosen; slot 0 has no entry in the
    // copy.
    if (m_loading || m_slot == 0)
        return;
    slotName(m_slot) = name;
    showSlotName(m_slot);
}

} // namespace quillmark::panels
