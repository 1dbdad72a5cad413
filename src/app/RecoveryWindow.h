#pragma once

#include "document/RecoveryStore.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace quillmark::app {

class RecoveryCopies;

// The designs a run that ended badly left copies of, at the next start: each with its name, the
// time of its copy and where its original is (a copy cut short says so, as opening a file cut
// short does). Restore opens the design as it was copied; Open the Original opens the file it
// came from and keeps the copy; Discard deletes the copy after asking. Copies left when the
// window closes are offered again at the next start.
class RecoveryWindow : public QDialog
{
public:
    RecoveryWindow(RecoveryCopies& copies, std::vector<document::RecoveryEntry> entries, QWidget* parent);

    // The text an entry shows in the list.
    static QString entryText(const document::RecoveryEntry& entry);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const document::RecoveryEntry* chosen() const;
    void restoreChosen();
    void openOriginalOfChosen();
    void discardChosen();
    void removeChosen();
    void showChoice();
    // Once, however the window ends: the copies left go back to the next start.
    void letGo();

    RecoveryCopies& m_copies;
    std::vector<document::RecoveryEntry> m_entries;   // in list order
    bool m_closed = false;
    QListWidget* RecoveryList = nullptr;
    QPushButton* Restore = nullptr;
    QPushButton* OpenOriginal = nullptr;
    QPushButton* Discard = nullptr;
    QPushButton* CloseRecovery = nullptr;
};

} // namespace quillmark::app
