/*
 * Reads and writes a design's roll length, kept in micrometres in one settings record picked out
 * by its class and kind. Reads walk the list from its first record and give nothing for a missing
 * record, an older version or lengths out of range. Writes check the millimetres, round them and
 * fill a record that freshSettingsRecord has blanked.
 */
#include "document/RollLength.h"
#include "document/SettingsRecord.h"

#include "document/Geometry.h"
#include "document/itemList.h"

namespace quillmark::document {

namespace {

constexpr std::int32_t kRollVersion = 1;
// kMaxRollLengthMm of 2000 mm is 2,000,000 µm, well inside 32 bits.
constexpr std::int32_t kMaxUm = static_cast<std::int32_t>(kMaxRollLengthMm * 1000);

bool isRollRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kRollLength && r.item.kind == kind::kRollLength;
}

bool validUm(std::int32_t minUm, std::int32_t maxUm)
{
    return minUm > 0 && minUm <= maxUm && maxUm <= kMaxUm;
}

std::optional<RollLength> readRoll(const itemRec_t& r)
{
    const rollLengthBlock_t& b = r.roll;
    // A version above kRollVersion is still read; only an older one, or lengths validUm refuses,
    // makes the record unusable.
    if (b.rollVersion < kRollVersion || !validUm(b.minLengthUm, b.maxLengthUm))
        return std::nullopt;
    return RollLength{b.fitContent != 0, b.minLengthUm / 1000.0, b.maxLengthUm / 1000.0};
}

const itemRec_t* findRoll(const itemRec_t* first)
{
    for (const itemRec_t* r = first; r; r = r->next)
        if (isRollRecord(*r))
            return r;
    return nullptr;
}

} // namespace

std::optional<RollLength> designRollLength(const itemList_t& design)
{
    const itemRec_t* r = findRoll(design.first);
    return r ? readRoll(*r) : std::nullopt;
}

std::optional<RollLength> rollLengthBeside(const itemRec_t& header)
{
    const itemRec_t* first = &header;
    // The header may sit anywhere in the list: walking back to its first record lets a roll record
    // ahead of it be found too.
    while (first->prev)
        first = first->prev;
    const itemRec_t* r = findRoll(first);
    return r ? readRoll(*r) : std::nullopt;
}

bool setDesignRollLength(itemList_t& design, const RollLength& roll)
{
    // NaN and lengths beyond the bound are refused before they are rounded.
    if (!(roll.minMm > 0 && roll.maxMm <= kMaxRollLengthMm))
        return false;
    const std::int32_t minUm = roundToInt(roll.minMm * 1000);
    const std::int32_t maxUm = roundToInt(roll.maxMm * 1000);
    // Rounding can still spoil input that passed the check above: a minimum so small that it
    // rounds to 0 µm is refused here, before any record is touched.
    if (!validUm(minUm, maxUm))
        return false;
    rollLengthBlock_t& b =
        freshSettingsRecord(design, isRollRecord, recordClass::kRollLength, kind::kRollLength).roll;
    b.rollVersion = kRollVersion;
    b.fitContent = roll.fitContent ? 1 : 0;
    b.minLengthUm = minUm;
    b.maxLengthUm = maxUm;
    return true;
}

void removeDesignRollLength(itemList_t& design)
{
    removeRecords(design, isRollRecord);
}

} // namespace quillmark::document
