/*
 * Keeps a design's crop-mark and bleed choice in its own record, which holds a version, a flag and
 * the bleed in whole micrometres. Lookups walk the record list from its head and use the first
 * record that matches. Reading rejects unknown versions and out-of-range bleeds.
 * setDesignPrintMarks normalises the input, removes the record when there is nothing to keep, and
 * rewrites it only when the stored value differs.
 */
#include "document/PrintMarks.h"
#include "document/SettingsRecord.h"

#include "document/Geometry.h"
#include "document/itemList.h"

#include <algorithm>
#include <cmath>

namespace quillmark::document {

namespace {

constexpr std::int32_t kMarksVersion = 1;
// 6.35 mm is 6350 micrometres.
constexpr std::int32_t kMaxBleedUm = static_cast<std::int32_t>(kMaxBleedMm * 1000);

bool isMarksRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kPrintMarks && r.item.kind == kind::kPrintMarks;
}

std::optional<PrintMarks> readMarks(const itemRec_t& r)
{
    const printMarksBlock_t& b = r.marks;
    // A rejected record stays in the list but is treated as no choice at all.
    if (b.marksVersion < kMarksVersion || b.bleedUm < 0 || b.bleedUm > kMaxBleedUm)
        return std::nullopt;
    return PrintMarks{b.cropMarks != 0, b.bleedUm / 1000.0};
}

itemRec_t* findMarksRecord(const itemRec_t* first)
{
    // The list is walked forward through next, and the first match is returned.
    for (const itemRec_t* r = first; r; r = r->next)
        if (isMarksRecord(*r))
            return const_cast<itemRec_t*>(r);
    return nullptr;
}

} // namespace

std::optional<PrintMarks> designPrintMarks(const itemList_t& design)
{
    const itemRec_t* r = findMarksRecord(design.first);
    return r ? readMarks(*r) : std::nullopt;
}

std::optional<PrintMarks> printMarksBeside(const itemRec_t& header)
{
    const itemRec_t* first = &header;
    // The walk goes back through prev to the list's head, so the search covers the whole design.
    while (first->prev)
        first = first->prev;
    const itemRec_t* r = findMarksRecord(first);
    return r ? readMarks(*r) : std::nullopt;
}

bool setDesignPrintMarks(itemList_t& design, const PrintMarks& wanted)
{
    // Examples: 3.1416 mm is stored as 3142 µm, a NaN bleed as 0, and 10 mm as 6350.
    const std::int32_t bleedUm = std::isfinite(wanted.bleedMm) ? std::clamp(roundToInt(wanted.bleedMm * 1000), 0, kMaxBleedUm) : 0;
    const PrintMarks marks{wanted.cropMarks, bleedUm / 1000.0};
    if (marks.isNone())
        return removeRecords(design, isMarksRecord);
    // An equal stored value is not rewritten. A damaged record reads as none, differs from marks,
    // and so gets rewritten.
    if (const itemRec_t* r = findMarksRecord(design.first); r && readMarks(*r) == marks)
        return false;
    printMarksBlock_t& b = freshSettingsRecord(design, isMarksRecord, recordClass::kPrintMarks, kind::kPrintMarks).marks;
    b.marksVersion = kMarksVersion;
    b.cropMarks = marks.cropMarks ? 1 : 0;
    b.bleedUm = bleedUm;
    return true;
}

} // namespace quillmark::document
