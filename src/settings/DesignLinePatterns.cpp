/*
 * Connects the user's custom patterns with the pattern records kept in a design. A custom
 * pattern's leading lengths are copied into a new record, a line's negative linePattern value is
 * looked up among the records, and a record's lengths are read back with bad counts and lengths
 * cleaned up.
 */
#include "settings/DesignLinePatterns.h"

#include "document/LinePatternRecord.h"
#include "document/itemList.h"
#include "document/itemRec.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quillmark::settings {

std::int32_t addLinePatternRecord(document::itemList_t& design, const custPatternRec_t& pattern)
{
    // Only the first segmentCount lengths are copied: a negative count gives an empty span, and
    // one above 12 stops at the array's end. For example, a segmentCount of 4 passes
    // segmentMm[0..3].
    const std::size_t count = static_cast<std::size_t>(std::clamp(pattern.segmentCount, 0, 12));
    return document::addLinePatternRecord(design, std::span<const double>(pattern.segmentMm.data(), count));
}

const document::itemRec_t* findLinePatternRecord(const document::itemList_t& design, std::int32_t linePattern)
{
    // Zero and positive values are built-in patterns, so only negative kinds are searched. The
    // first matching record wins.
    if (linePattern >= 0)
        return nullptr;
    for (const document::itemRec_t& r : design) {
        if (r.pattern.recordClass == document::recordClass::kLinePattern && r.pattern.kind == linePattern)
            return &r;
    }
    return nullptr;
}

std::vector<double> linePatternSegmentsMm(const document::itemRec_t& record)
{
    // The count is raised to at least 1, so a count of 0 still yields one segment and the vector
    // is never empty.
    const int count = std::clamp(record.pattern.segmentCount, 1, 12);
    std::vector<double> segments(count);
    for (int i = 0; i < count; ++i) {
        const double mm = record.pattern.segmentMm[i];
        segments[i] = std::isfinite(mm) && mm >= 0 ? mm : 0.0;
    }
    return segments;
}

} // namespace quillmark::settings
