#include "document/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace quillmark::document {

namespace {

bool isCopyable(std::int32_t k) { return kind::isItem(k) || k == kind::kGroup; }

bool isPastable(const itemRec_t& r)
{
    return r.isClass0() && r.isLive() && r.item.extending == 0 && isCopyable(r.item.kind);
}

// A record as it stands, block and payloads: the header, picture data and line patterns, whose
// blocks copyRecord would read with the item fields (a picture's scale lies where an item keeps
// fields that copyRecord leaves at their defaults).
itemRec_t* appendWholeCopy(itemList_t& list, const itemRec_t& source)
{
    itemRec_t* copy = list.appendBlank();
    copy->assignBlock(source.block);
    copy->wideText = source.wideText;
    copy->points = source.points;
    copy->pictureStream = QByteArray(source.pictureStream.constData(), source.pictureStream.size());
    return copy;
}

const itemRec_t* findLinePattern(const itemList_t& list, std::int32_t patternKind)
{
    for (const itemRec_t& r : list)
        if (r.pattern.recordClass == recordClass::kLinePattern && r.pattern.kind == patternKind)
            return &r;
    return nullptr;
}

bool samePattern(const itemRec_t& a, const itemRec_t& b)
{
    return a.pattern.segmentCount == b.pattern.segmentCount
           && std::memcmp(a.pattern.segmentMm, b.pattern.segmentMm, sizeof a.pattern.segmentMm) == 0;
}

bool samePicture(const itemRec_t& a, const itemRec_t& b)
{
    return a.picture.pictureType == b.picture.pictureType && a.pictureStream == b.pictureStream;
}

// What the design calls the clipboard's pictures and line patterns, filled as the pasted items
// ask for them.
class PasteResources
{
public:
    PasteResources(const itemList_t& clipboard, itemList_t& design,
                   const std::function<std::int32_t()>& drawPictureKey)
        : m_clipboard(clipboard), m_design(design), m_drawPictureKey(drawPictureKey)
    {
    }

    std::int32_t pictureKey(std::int32_t key)
    {
        const auto known = m_pictures.find(key);
        if (known != m_pictures.end())
            return known->second;
        return m_pictures[key] = bringPicture(key);
    }

    std::int32_t linePattern(std::int32_t patternKind)
    {
        const auto known = m_patterns.find(patternKind);
        if (known != m_patterns.end())
            return known->second;
        return m_patterns[patternKind] = bringPattern(patternKind);
    }

private:
    std::int32_t bringPicture(std::int32_t key)
    {
        const itemRec_t* data = m_clipboard.findPictureData(key);
        if (!data)
            return key;
        const itemRec_t* held = m_design.findPictureData(key);
        if (held && (samePicture(*held, *data) || !m_drawPictureKey))
            return key;
        std::int32_t newKey = key;
        if (held) {
            // The same key for another picture: two designs read from files can carry one.
            newKey = m_drawPictureKey();
            if (m_design.findPictureData(newKey))
                return key;
        }
        itemRec_t* copy = appendWholeCopy(m_design, *data);
        copy->item.selected = 0;
        copy->picture.pictureKey = newKey;
        m_design.setModified(1);
        return newKey;
    }

    // A pattern the design holds with the same lengths is used as it is; pasting into the design
    // it came from adds nothing. A pattern the clipboard lacks drew solid where it was copied.
    std::int32_t bringPattern(std::int32_t patternKind)
    {
        const itemRec_t* pattern = findLinePattern(m_clipboard, patternKind);
        if (!pattern)
            return 0;
        for (const itemRec_t& r : m_design)
            if (r.pattern.recordClass == recordClass::kLinePattern && samePattern(r, *pattern))
                return r.pattern.kind;
        const std::int32_t newKind = m_design.nextLinePatternKind();
        appendWholeCopy(m_design, *pattern)->pattern.kind = newKind;
        m_design.setModified(1);
        return newKind;
    }

    const itemList_t& m_clipboard;
    itemList_t& m_design;
    const std::function<std::int32_t()>& m_drawPictureKey;
    std::unordered_map<std::int32_t, std::int32_t> m_pictures;
    std::unordered_map<std::int32_t, std::int32_t> m_patterns;
};

} // namespace

void Clipboard::copyFrom(const itemList_t& design)
{
    m_list.clear();
    const itemRec_t* header = design.header();
    if (!header)
        return;
    appendWholeCopy(m_list, *header);
    std::unordered_set<std::int32_t> pictures, patterns;
    for (itemRec_t& r : design) {
        if (!isSelected(&r) || !isCopyable(r.item.kind))
            continue;
        itemRec_t* copy = copyRecord(&m_list, &r);
        copy->item.selected = 0;
        // Page-history tags name selections of the design copied from, not of the one pasted into.
        copy->historyTags.clear();
        const std::int32_t key = r.item.pictureKey;
        if (r.item.kind == kind::kPictureClip && pictures.insert(key).second)
            if (const itemRec_t* data = design.findPictureData(key))
                appendWholeCopy(m_list, *data)->item.selected = 0;
        const std::int32_t pattern = r.item.linePattern;
        if (pattern < 0 && patterns.insert(pattern).second)
            if (const itemRec_t* record = findLinePattern(design, pattern))
                appendWholeCopy(m_list, *record);
    }
    m_list.renumberGroups();
}

void Clipboard::takeDesign(itemList_t& design)
{
    m_list.takeRecords(design);
}

bool Clipboard::canPaste() const
{
    return std::any_of(m_list.begin(), m_list.end(), isPastable);
}

bool Clipboard::holdsPicture(std::int32_t key) const
{
    return m_list.findPictureData(key) != nullptr;
}

PasteResult Clipboard::pasteInto(itemList_t& design, const std::function<std::int32_t()>& drawPictureKey) const
{
    PasteResult result;
    if (!m_list.header() || !design.header())
        return result;
    // In stacking order, taken by sorting rather than by asking for every position from 1 up:
    // the positions come from files and may be sparse or huge. Group records have no position
    // and follow the items, so that pasted groups keep their pivot and their rotation dot.
    std::vector<itemRec_t*> sources, groups;
    for (itemRec_t& r : m_list) {
        if (!isPastable(r))
            continue;
        if (r.item.kind == kind::kGroup)
            groups.push_back(&r);
        else if (r.item.stackOrder >= 1)
            sources.push_back(&r);
    }
    if (sources.empty())
        return result;
    std::stable_sort(sources.begin(), sources.end(),
                     [](const itemRec_t* a, const itemRec_t* b) { return a->item.stackOrder < b->item.stackOrder; });
    sources.insert(sources.end(), groups.begin(), groups.end());

    const ChangeResult begin = beginNewItems(design);
    result.step = begin.step;
    result.purged = begin.purged;
    design.selectOnly(nullptr);
    const std::int32_t groupOffset = design.nextGroupId();
    const ScreenMetrics& metrics = screenMetrics();
    PasteResources resources(m_list, design, drawPictureKey);
    // Taken once: every copy arrives with the position it had in the clipboard.
    std::int32_t top = design.topStackPosition();

    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (itemRec_t* source : sources) {
        itemRec_t* copy = copyRecord(&design, source);
        recordNewItem(*copy, result.step);
        if (copy->item.groupId > 0)
            copy->setGroupId(saturatingAdd(copy->item.groupId, groupOffset));
        if (copy->item.kind == kind::kPictureClip)
            copy->item.pictureKey = resources.pictureKey(copy->item.pictureKey);
        if (copy->item.linePattern < 0)
            copy->item.linePattern = resources.linePattern(copy->item.linePattern);
        moveRecord(*copy, Clipboard::kPasteOffset, Clipboard::kPasteOffset, metrics.dpiX, metrics.dpiY);
        copy->item.selected = 255;
        copy->setHidden(0);
        copy->item.extending = 0;
        if (copy->item.kind != kind::kGroup) {
            top = saturatingAdd(top, 1);
            copy->setStackOrder(top);
            const itemBlock_t& b = copy->item;
            minX = std::min<std::int64_t>(minX, b.minX);
            minY = std::min<std::int64_t>(minY, b.minY);
            maxX = std::max<std::int64_t>(maxX, b.maxX);
            maxY = std::max<std::int64_t>(maxY, b.maxY);
        }
        result.pasted.push_back(copy);
    }
    result.centreX = roundToInt(double(minX + maxX) / 2);
    result.centreY = roundToInt(double(minY + maxY) / 2);
    return result;
}

} // namespace quillmark::document
