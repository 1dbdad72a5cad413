/*
 * Captures, compares and restores a design's page setup, and records an applied setup as one
 * history step. forPageFields is the single list of header fields involved, so samePage and
 * restorePageSetup always cover the same fields. recordPageSetupChange attaches the before and
 * after states to the two versions of the grid record that beginGridChange produces.
 */
#include "document/PageSetupSteps.h"

#include "document/NewDesign.h"
#include "document/itemList.h"

#include <cstring>
#include <memory>

namespace quillmark::document {

namespace {

// Every field of the header that applying a page setup writes.
template <class Copy>
void forPageFields(Copy&& copy)
{
    // A field added to this list is compared and restored together, with no other change needed.
    copy(&headerBlock_t::unitsMode);
    copy(&headerBlock_t::scaleX);
    copy(&headerBlock_t::scaleY);
    copy(&headerBlock_t::originX);
    copy(&headerBlock_t::originY);
    copy(&headerBlock_t::cardWidth);
    copy(&headerBlock_t::cardHeight);
    copy(&headerBlock_t::gridStepX);
    copy(&headerBlock_t::gridStepY);
    copy(&headerBlock_t::pageSetupType);
    copy(&headerBlock_t::orientation);
    copy(&headerBlock_t::presetIndex);
    copy(&headerBlock_t::pageSetupValues);
    copy(&headerBlock_t::rows);
    copy(&headerBlock_t::columns);
    copy(&headerBlock_t::rowFold);
    copy(&headerBlock_t::columnFold);
}

} // namespace

bool PageSetupState::samePage(const PageSetupState& other) const
{
    // The texts and the stock are compared by value; the header fields are compared byte by byte
    // below.
    bool same = text == other.text && stock == other.stock;
    forPageFields([&](auto field) {
        // memcmp compares the doubles by their bits: two identical NaNs count as equal, while 0.0
        // and -0.0 differ.
        same = same && std::memcmp(&(header.*field), &(other.header.*field), sizeof(header.*field)) == 0;
    });
    return same;
}

std::optional<PageSetupState> pageSetupState(const itemList_t& design)
{
    const itemRec_t* header = design.header();
    if (!header)
        return std::nullopt;
    // The whole header block is copied, but only the fields in forPageFields are used from it
    // later.
    return PageSetupState{header->header, header->wideText, designStock(design)};
}

void restorePageSetup(itemList_t& design, const PageSetupState& state)
{
    itemRec_t* header = design.header();
    if (!header)
        return;
    forPageFields([&](auto field) {
        std::memcpy(&(header->header.*field), &(state.header.*field), sizeof(header->header.*field));
    });
    header->wideText = state.text;
    // The card rectangle is derived from the restored fields, so it is recomputed here.
    recomputeCardRect(*header);
    // A state without stock removes the design's stock record instead of keeping the current one.
    if (state.stock)
        setDesignStock(design, *state.stock);
    else
        removeDesignStock(design);
}

ChangeResult recordPageSetupChange(itemList_t& design, const PageSetupState& before)
{
    const std::optional<PageSetupState> after = pageSetupState(design);
    // No step is recorded without a header, when the page is unchanged, or when there is no live
    // grid record to carry it.
    if (!after || after->samePage(before) || !design.findLiveByKind(kind::kGrid))
        return {};
    ChangeResult result = beginGridChange(design);
    // An empty replacement list is returned as it is, and no state is attached.
    if (result.replaced.empty())
        return result;
    // The old version carries the setup from before and the copy carries the setup after, so
    // switching versions switches the page setup too.
    result.replaced.front().old->pageSetup = std::make_shared<const PageSetupState>(before);
    result.replaced.front().copy->pageSetup = std::make_shared<const PageSetupState>(*after);
    return result;
}

} // namespace quillmark::document
