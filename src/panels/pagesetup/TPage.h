#pragma once

#include "output/PageSetupForm.h"
#include "panels/HostedPanel.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;

namespace quillmark::stock {
struct StockTemplate;
}

namespace quillmark::panels {

class ShellServices;

// Page Setup, for the active design or for new files: help texts on the left, the design-type
// list (TPagebox) or one type's dimension form (TPagedim) in the middle, the layout sample on the
// right. Every edit goes to the widget-free form, and the widgets are filled again from it.
class TPage : public HostedPanel
{
public:
    // `forActiveDesign`: set up the design of the active window; else the page setups of new
    // files (also when no design is open).
    TPage(ShellServices& shell, bool forActiveDesign, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {1180, 720}; }

    const output::PageSetupForm& form() const { return m_form; }

    // The "Stock" box: lists the sheets of the catalogue that match `words`; the first
    // keystroke reads the catalogue.
    void searchStock(const QString& words);
    // The sheets listed, best first.
    const std::vector<const stock::StockTemplate*>& stockMatches() const { return m_matches; }
    // A listed sheet fills the form (and is drawn beside the list); false for no such row.
    bool chooseStock(int row);
    // "Import...": adds a template file to the user's folder and says what came of it.
    void importStock(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildList();
    QWidget* buildForm();
    void showPage();
    void fillForm();
    void showPreset();
    void redrawSample();
    void showTypePicture(std::int32_t designType);
    void edited();
    QWidget* buildStockSearch();
    void showStock();
    // A listed sheet's label size, in the unit the form shows.
    QString stockSize(const stock::StockTemplate& sheet) const;

    ShellServices& m_shell;
    std::int32_t m_windowId = -1;                  // the design being set up; -1 for new files
    output::PageSetupForm m_form;
    bool m_filling = false;

    QLabel* helpText = nullptr;
    QPushButton* Back = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* TPagebox = nullptr;
    QWidget* TPagedim = nullptr;
    QLabel* description = nullptr;
    QLabel* heading = nullptr;
    QComboBox* unitsBox = nullptr;
    QRadioButton* portraitButton = nullptr;
    QRadioButton* landscapeButton = nullptr;
    QLineEdit* stockBox = nullptr;
    QPushButton* stockImport = nullptr;
    QTreeWidget* stockList = nullptr;
    QLabel* stockSheet = nullptr;
    QLabel* stockName = nullptr;
    std::vector<const stock::StockTemplate*> m_matches;   // valid until the catalogue reloads
    QComboBox* presetBox = nullptr;
    std::array<QLabel*, 12> valueLabels{};
    std::array<QLineEdit*, 12> valueEdits{};
    QCheckBox* rowFoldBox = nullptr;
    QCheckBox* columnFoldBox = nullptr;
    QScrollArea* sampleArea = nullptr;
    QLabel* sample = nullptr;
};

} // namespace quillmark::panels
