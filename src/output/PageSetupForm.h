#pragma once

#include "document/StockRecord.h"
#include "settings/PageSetupRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {
struct itemRec_t;
}

namespace quillmark::output {

// The page-setup window as data: a working copy of the eleven page setups, which page shows (the
// design-type list or one type's dimension form) and every edit the form allows. Each edit
// writes straight into the working entry of the shown type and matches the quick-select list
// again, so the entry always holds what the form shows and Back or Apply need copy nothing.
class PageSetupForm
{
public:
    // A box of the dimension form: the page value it shows and writes, and its label.
    struct Box
    {
        int index = 0;
        QString label;
    };

    // Starts from the application's page setups. For a design whose header holds a design type,
    // the header's values replace that type's entry and its form shows; a header without one
    // shows the list; without a design the form of the remembered default type shows. A design
    // made for a stock brings its stock along.
    PageSetupForm(const settings::pagesetArr_t& applicationSetups, const document::itemRec_t* header);

    // The type of the form shown; 0 while the design-type list shows.
    std::int32_t designType() const { return m_type; }
    bool showsList() const { return m_type == settings::designType::kNone; }
    // The type last shown in the form (what Apply confirms), 0 when none was chosen yet.
    std::int32_t chosenType() const { return m_chosen; }
    // Opens the form of a type; false for a type the list does not offer.
    bool chooseType(std::int32_t designType);
    void back() { m_type = settings::designType::kNone; }

    const settings::pagesetArr_t& working() const { return m_working; }
    // The entry of the type shown (or last chosen); the default type's while none was.
    const settings::pageset_t& entry() const;

    // Edits of the form shown; nothing happens while the list shows.
    void setUnits(std::int32_t units);
    void setOrientation(bool portrait);
    void setValue(int index, const QString& text);
    void setRowFold(bool on);
    void setColumnFold(bool on);
    // A quick-select entry is another sheet than a stock: the stock is forgotten.
    bool choosePreset(int index);

    // A sheet of the stock catalogue fills the form: its design type's form shows, with the
    // sheet's page setup (in both units; the unit shown is the setup's), and the stock is
    // remembered for Apply. Edits afterwards keep it (a margin tuned to a printer is still that
    // stock). False, with nothing changed, for a type the list does not offer.
    bool chooseStock(std::int32_t designType, const settings::pageset_t& setup, const document::StockRecord& stock);
    // The stock the design is made for (or will be, on Apply); none for other sheets.
    const std::optional<document::StockRecord>& stock() const { return m_stock; }
    // What the window says about it: "Brand Part", with a note when the card of the form is no
    // longer the stock's label; empty without a stock.
    QString stockText() const;

    // What the form shows for the current type and unit.
    std::vector<Box> boxes() const;
    bool showsFolds() const;
    QStringList presetCaptions() const;
    std::int32_t presetIndex() const;

private:
    settings::pageset_t* editable();
    void edited();

    settings::pagesetArr_t m_working;
    std::int32_t m_type = settings::designType::kNone;
    std::int32_t m_chosen = settings::designType::kNone;
    std::optional<document::StockRecord> m_stock;
};

} // namespace quillmark::output
