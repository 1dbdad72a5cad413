#include "settings/DesignLinePatterns.h"

#include "document/itemList.h"
#include "document/itemRec.h"

#include <algorithm>
#include <cmath>

namespace quillmark::settings {

std::int32_t addLinePatternRecord(document::itemList_t& design, const custPatternRec_t& pattern)
{
    if (!(pattern.segmentMm[0] > 0 && pattern.segmentMm[1] > 0) || pattern.segmentCount < 2)
        return 0;
    const std::int32_t kind = design.nextLinePatternKind();
    document::itemRec_t* r = design.appendBlank();
    r->setRecordClass(document::recordClass::kLinePattern);
    r->pattern.kind = kind;
    r->pattern.signature = document::kSignature;
    r->pattern.windowId = -1;
    const int count = std::min(pattern.segmentCount, 12);
    for (int i = 0; i < 12; ++i)
        r->pattern.segmentMm[i] = i < count ? pattern.segmentMm[i] : 0.0;
    r->pattern.segmentCount = count;
    design.setModified(1);
    return kind;
}

const document::itemRec_t* findLinePatternRecord(const document::itemList_t& design, std::int32_t linePattern)
{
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
    const int count = std::clamp(record.pattern.segmentCount, 1, 12);
    std::vector<double> segments(count);
    for (int i = 0; i < count; ++i) {
        const double mm = record.pattern.segmentMm[i];
        segments[i] = std::isfinite(mm) && mm >= 0 ? mm : 0.0;
    }
    return segments;
}

} // namespace quillmark::settings
