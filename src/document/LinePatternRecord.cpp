/*
 * Stores a custom line pattern in the design as a class-3 record and returns the kind that lines
 * use to refer to it.
 */
#include "document/LinePatternRecord.h"

#include "document/BlankBlock.h"
#include "document/itemList.h"
#include "document/itemRec.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmark::document {

std::int32_t addLinePatternRecord(itemList_t& design, std::span<const double> segmentsMm)
{
    const std::size_t count = std::min<std::size_t>(segmentsMm.size(), 12);
    std::array<double, 12> segments{};
    for (std::size_t i = 0; i < count; ++i)
        segments[i] = std::isfinite(segmentsMm[i]) && segmentsMm[i] >= 0 ? segmentsMm[i] : 0.0;
    // A pattern needs a positive first dash and a positive gap: {2, 0} or a lone {2} returns 0 and
    // appends nothing.
    if (count < 2 || !(segments[0] > 0 && segments[1] > 0))
        return 0;

    const std::int32_t kind = design.nextLinePatternKind();
    itemRec_t* r = design.appendBlank();
    r->setRecordClass(recordClass::kLinePattern);
    r->pattern = blankBlock<linePatternBlock_t>(recordClass::kLinePattern, kind);
    // All 12 slots are written; the slots past count stay 0 from the zeroed array.
    for (std::size_t i = 0; i < 12; ++i)
        r->pattern.segmentMm[i] = segments[i];
    r->pattern.segmentCount = static_cast<std::int32_t>(count);
    design.setModified(1);
    return kind;
}

} // namespace quillmark::document
