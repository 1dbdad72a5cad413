#pragma once

#include "document/History.h"
#include "document/StockRecord.h"
#include "document/itemRec.h"

#include <optional>
#include <string>

namespace quillmark::document {

class itemList_t;

// A design's page setup as the header and the stock record hold it: the unit and its scales,
// the card area, the grid densities, the design type, orientation and preset, the page values
// and their texts, and the stock the design is made for.
struct PageSetupState
{
    headerBlock_t header;               // only the page setup's fields are taken back from it
    std::u16string text;
    std::optional<StockRecord> stock;

    bool samePage(const PageSetupState& other) const;
};

// The page setup a design has now; none without a header.
std::optional<PageSetupState> pageSetupState(const itemList_t& design);

// Gives a design the page setup of `state`, its card rectangle recomputed.
void restorePageSetup(itemList_t& design, const PageSetupState& state);

// An applied page setup as one step of the history: call it after the header was changed, with
// the state before. The step replaces the grid record, whose two versions keep the page setups
// before and after (itemRec_t::pageSetup), so that undo and redo, switching them, switch the
// page setup too (History.h). No step when nothing changed, or without a grid record.
ChangeResult recordPageSetupChange(itemList_t& design, const PageSetupState& before);

} // namespace quillmark::document
