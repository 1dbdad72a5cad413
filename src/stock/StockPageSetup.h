#pragma once

#include "document/RollLength.h"
#include "document/StockRecord.h"
#include "output/PageSetup.h"
#include "settings/PageSetupRecord.h"

#include <cstdint>
#include <optional>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::stock {

struct StockTemplate;

// The design type a sheet is for, from its categories (then its description): business cards,
// greeting (foldable) cards, tent cards, postcards for other cards, name badges and photo
// products; Labels where nothing fits better.
std::int32_t designTypeFor(const StockTemplate& t);

// A sheet as a design takes it: the page setup, its design type, and the stock record that
// carries what the page setup cannot (the real label outline, the further grids, which stock).
struct StockPageSetup
{
    std::int32_t designType = 0;
    settings::pageset_t setup;
    document::StockRecord record;
    // A continuous roll's lengths (the page setup holds the length it starts with).
    std::optional<document::RollLength> roll;
};

// The page setup of a sheet, in its millimetre and inch values at once, showing `units` (the
// unit the template is written in when 0): paper and orientation, the label's bounding rectangle
// as the card, the first grid's corner as the left and top margins, step minus card as the gaps
// (0 for a single row or column), the counts, and what remains of the paper right and bottom.
// The pixel values are the design type's factory ones. Nothing is folded.
StockPageSetup toPageSetup(const StockTemplate& t, std::int32_t units = 0);

// Applies it to a design: the page setup as applyPageSetup() does, then the stock record. False,
// with nothing changed, when the design has no header.
bool applyStock(document::itemList_t& design, const StockPageSetup& stock, bool quiet,
                const output::PageSetupContext& context);

} // namespace quillmark::stock
