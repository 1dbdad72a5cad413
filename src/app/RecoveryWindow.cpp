/*
 * Builds the dialog that lists the recovery entries left by runs that ended badly, and turns each
 * of its buttons into a call on RecoveryCopies. The list widget and m_entries are kept row for
 * row, and chosen() maps the current row back to its entry. showChoice enables only the buttons
 * that fit the chosen entry. Restore and Discard remove the row once RecoveryCopies has acted, and
 * the dialog closes itself when the last row goes. However the dialog ends, letGo reports it to
 * RecoveryCopies once.
 */
#include "app/RecoveryWindow.h"

#include "app/ReadWarnings.h"
#include "app/RecoveryCopies.h"
#include "shell/Accessible.h"
#include "shell/Messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark::app {

using namespace quillmark::shell;

RecoveryWindow::RecoveryWindow(RecoveryCopies& copies, std::vector<document::RecoveryEntry> entries, QWidget* parent)
    : QDialog(parent), m_copies(copies), m_entries(std::move(entries))
{
    nameControl(this, QStringLiteral("RecoveryWindow"));
    setWindowTitle(QStringLiteral("Recovered Designs"));
    // The dialog deletes itself after it closes, so whoever shows it must not keep a plain pointer
    // to it past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Quillmark ended before these designs were saved or closed. Restore opens a "
                                           "design as its recovery copy kept it; save it to keep the changes."),
                            this);
    nameControl(text, QStringLiteral("recoveryText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    RecoveryList = new QListWidget(this);
    nameControl(RecoveryList, QStringLiteral("RecoveryList"), QStringLiteral("Recovery copies"));
    RecoveryList->setWordWrap(true);
    RecoveryList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Entries are added in m_entries order, so list row n is m_entries[n]; chosen() and
    // removeChosen rely on this.
    for (const document::RecoveryEntry& entry : m_entries)
        RecoveryList->addItem(entryText(entry));
    layout->addWidget(RecoveryList, 1);

    auto* buttons = new QHBoxLayout;
    // Each button is named for accessibility lookup and has autoDefault turned off, so Enter does
    // not press whichever button last had focus.
    const auto button = [&](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromLatin1(caption), this);
        nameControl(b, QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(Restore, "Restore", "Restore");
    button(OpenOriginal, "OpenOriginal", "Open the Original");
    button(Discard, "Discard", "Discard");
    buttons->addStretch(1);
    button(CloseRecovery, "CloseRecovery", "Close");
    layout->addLayout(buttons);

    connect(RecoveryList, &QListWidget::currentRowChanged, this, &RecoveryWindow::showChoice);
    connect(Restore, &QPushButton::clicked, this, &RecoveryWindow::restoreChosen);
    connect(OpenOriginal, &QPushButton::clicked, this, &RecoveryWindow::openOriginalOfChosen);
    connect(Discard, &QPushButton::clicked, this, &RecoveryWindow::discardChosen);
    connect(CloseRecovery, &QPushButton::clicked, this, &QDialog::close);
    // Esc ends the dialog without a close event on some versions of Qt.
    connect(this, &QDialog::finished, this, &RecoveryWindow::letGo);
    // Choosing row 0 fires currentRowChanged when entries exist. The explicit showChoice also
    // covers an empty list, where the row stays -1 and every button is disabled.
    RecoveryList->setCurrentRow(0);
    showChoice();
    resize(560, 320);
}

QString RecoveryWindow::entryText(const document::RecoveryEntry& entry)
{
    // The first line holds the name and the copy's time in the user's short local format, and the
    // second holds the original's path or "Never saved". A third line appears only for a damaged
    // copy: unreadable wins over cut short, so an unreadable copy never shows the cut-short
    // warning.
    QStringList lines;
    lines << QStringLiteral("%1 - %2").arg(entry.note.name,
                                           QLocale().toString(entry.note.time.toLocalTime(), QLocale::ShortFormat));
    lines << (entry.note.originalPath.isEmpty() ? QStringLiteral("Never saved")
                                                : QStringLiteral("Original: %1").arg(entry.note.originalPath));
    if (!entry.unreadable.isEmpty())
        lines << QStringLiteral("The recovery copy %1 cannot be read: %2.").arg(entry.copyPath, entry.unreadable);
    else if (entry.cutShort)
        lines << cutShortWarning(entry.copyPath, entry.cutAt);
    return lines.join(u'\n');
}

const document::RecoveryEntry* RecoveryWindow::chosen() const
{
    const int row = RecoveryList->currentRow();
    // currentRow is -1 when nothing is chosen, which gives nullptr; every caller treats null as no
    // choice.
    return row >= 0 && row < int(m_entries.size()) ? &m_entries[std::size_t(row)] : nullptr;
}

void RecoveryWindow::showChoice()
{
    const document::RecoveryEntry* entry = chosen();
    // Restore needs a readable copy, Open the Original needs a recorded path, and Discard works on
    // any entry.
    Restore->setEnabled(entry && entry->unreadable.isEmpty());
    OpenOriginal->setEnabled(entry && !entry->note.originalPath.isEmpty());
    Discard->setEnabled(entry != nullptr);
}

void RecoveryWindow::restoreChosen()
{
    const document::RecoveryEntry* entry = chosen();
    // The row goes only when restore reports that the design opened; after a failed restore the
    // entry stays, so it can be tried again or discarded.
    if (entry && m_copies.restore(*entry))
        removeChosen();
}

void RecoveryWindow::openOriginalOfChosen()
{
    // The copy stays: the original may be older than the work the copy holds.
    if (const document::RecoveryEntry* entry = chosen())
        m_copies.openOriginal(*entry);
}

void RecoveryWindow::discardChosen()
{
    const document::RecoveryEntry* entry = chosen();
    if (!entry)
        return;
    const QString question = QStringLiteral("Discard the recovery copy of %1? The changes it keeps will be lost.")
                                 .arg(entry->note.name);
    // Any answer but Yes, including closing the message, keeps the copy and its row.
    if (showMessage(this, MessageKind::Confirmation, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_copies.discard(*entry);
    removeChosen();
}

void RecoveryWindow::removeChosen()
{
    // The vector and the list item are removed at the same row so the two stay aligned.
    const int row = RecoveryList->currentRow();
    if (row < 0 || row >= int(m_entries.size()))
        return;
    m_entries.erase(m_entries.begin() + row);
    // takeItem hands ownership of the item to the caller, hence the delete.
    delete RecoveryList->takeItem(row);
    if (m_entries.empty()) {
        // Closing after the last entry reaches letGo through closeEvent, so RecoveryCopies learns
        // that nothing is left to offer.
        close();
        return;
    }
    // The same row stays chosen, or the new last row when the last one went. For example, removing
    // row 2 of 3 leaves row 1 chosen.
    RecoveryList->setCurrentRow(std::min(row, int(m_entries.size()) - 1));
    showChoice();
}

void RecoveryWindow::closeEvent(QCloseEvent* event)
{
    letGo();
    QDialog::closeEvent(event);
}

void RecoveryWindow::letGo()
{
    // Both closeEvent and the finished signal can arrive for one closing; the flag keeps
    // recoveryWindowClosed to a single call.
    if (m_closed)
        return;
    m_closed = true;
    m_copies.recoveryWindowClosed();
}

} // namespace quillmark::app
