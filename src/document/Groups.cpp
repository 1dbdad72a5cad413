#include "document/Groups.h"

#include <cstdint>

namespace quillmark::document {

namespace {

// The new version of a group record that a join or split replaces: it stays in the list as the
// record undo hides again, and draws, picks and saves nothing meanwhile.
void retireGroupRecord(itemRec_t& copy)
{
    copy.item.kind = kind::kDeadCopy;
    copy.item.selected = 0;
}

bool anySelectedItem(const itemList_t& list)
{
    for (const itemRec_t& r : list)
        if (isSelected(&r) && r.item.kind != kind::kGroup)
            return true;
    return false;
}

} // namespace

JoinResult joinSelection(itemList_t& list, const ScreenMetrics& metrics)
{
    JoinResult result;
    // Checked before the step begins: a join that stops half-way would leave a step of copies
    // that changed nothing.
    if (list.selectionCount(true) < 2 || !anySelectedItem(list))
        return result;
    result.change = beginChange(list);
    if (result.change.step == 0)
        return result;

    const std::int32_t groupId = list.nextGroupId();
    std::int64_t sumX = 0, sumY = 0, members = 0;
    for (const Replacement& r : result.change.replaced) {
        itemRec_t& copy = *r.copy;
        copy.setGroupId(groupId);
        if (copy.item.kind == kind::kGroup) {
            retireGroupRecord(copy);
            continue;
        }
        sumX += std::int64_t(copy.item.x1) + copy.item.x2;
        sumY += std::int64_t(copy.item.y1) + copy.item.y2;
        ++members;
    }
    if (members == 0)
        return result;   // not reached: an item was selected, and the purge keeps live records
    const std::int32_t x = roundToInt(double(sumX) / double(2 * members));
    const std::int32_t y = roundToInt(double(sumY) / double(2 * members));

    itemRec_t* group = list.append(kind::kGroup);
    recordNewItem(*group, result.change.step);
    group->setGroupId(groupId);
    group->item.selected = 255;
    itemBlock_t& b = group->item;
    b.x1 = b.x2 = b.startX1 = b.startX2 = x;
    b.y1 = b.y2 = b.startY1 = b.startY2 = y;
    b.angle = 0.0;
    deriveFields(*group);
    deriveFromCanvasUnits(group, metrics.dpiX, metrics.dpiY);
    result.group = group;
    return result;
}

ChangeResult splitSelection(itemList_t& list)
{
    if (!list.anyGroupedSelected())
        return {};
    ChangeResult result = beginChange(list);
    for (const Replacement& r : result.replaced) {
        r.copy->setGroupId(0);
        if (r.copy->item.kind == kind::kGroup)
            retireGroupRecord(*r.copy);
    }
    list.selectOnly(nullptr);
    return result;
}

} // namespace quillmark::document
