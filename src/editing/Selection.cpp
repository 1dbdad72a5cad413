/*
 * Decides which item records can be selected and summarises the selection as a page code.
 * applyPick changes the selected flags for a click and extends them to the picked record's whole
 * group; summaryAfterPick then chooses which page to show.
 */
#include "editing/Selection.h"

#include "document/itemList.h"

namespace quillmark::editing {

using document::itemList_t;
using document::itemRec_t;
namespace kind = document::kind;

bool isSelectable(const itemRec_t& r)
{
    // Only class-0 records whose extending and hidden fields are 0 count, and of those only item
    // kinds and groups.
    return r.isClass0() && r.item.extending == 0 && r.item.hidden == 0
        && (kind::isItem(r.item.kind) || r.item.kind == kind::kGroup);
}

bool isSelectedItem(const itemRec_t& r)
{
    return r.item.selected != 0 && isSelectable(r);
}

int selectedCount(const itemList_t& list)
{
    int n = 0;
    for (const itemRec_t& r : list)
        n += isSelectedItem(r) ? 1 : 0;
    return n;
}

void setGroupSelected(itemList_t& list, std::int32_t groupId, bool selected)
{
    // Without this, picking an ungrouped item would select every selectable record whose groupId
    // is 0.
    if (groupId == 0)
        return;
    for (itemRec_t& r : list)
        if (r.item.groupId == groupId && isSelectable(r))
            r.item.selected = selected ? 255 : 0;
}

PickOutcome applyPick(itemList_t& list, itemRec_t* picked, bool shift)
{
    PickOutcome outcome{picked, false};
    if (!shift) {
        list.selectOnly(picked);
        if (picked)
            setGroupSelected(list, picked->item.groupId, true);
        return outcome;
    }
    if (!picked)
        return outcome;
    const bool wasSelected = picked->item.selected != 0;
    // Shift toggles the picked record, then sets every selectable member of its group to the same
    // new state.
    picked->item.selected = wasSelected ? 0 : 255;
    outcome.removed = wasSelected;
    setGroupSelected(list, picked->item.groupId, !wasSelected);
    return outcome;
}

PageCode selectionSummary(const itemList_t& list, const itemRec_t* picked)
{
    const itemRec_t* first = nullptr;
    bool mixed = false;
    for (const itemRec_t& r : list) {
        if (!isSelectedItem(r) || r.item.kind == kind::kGroup)
            continue;
        if (!first) {
            first = &r;
            continue;
        }
        const bool family = r.item.kind == kind::kSpline || r.item.kind == kind::kCurve;
        // Splines and curves also count as mixed when one has shapeState 0 and the other does not.
        if (r.item.kind != first->item.kind || (family && (r.item.shapeState == 0) != (first->item.shapeState == 0))) {
            mixed = true;
            break;
        }
    }
    if (!first)
        return PageCode::Pointer;
    if (mixed)
        return PageCode::Mixed;
    // Group records never decide the page: a picked group falls back to the first selected
    // non-group item.
    if (picked && isSelectedItem(*picked) && picked->item.kind != kind::kGroup)
        return pageOfItem(*picked, true);
    return pageOfItem(*first, false);
}

PageCode summaryAfterPick(const itemList_t& list, const PickOutcome& outcome)
{
    if (!outcome.picked && !outcome.removed)
        return PageCode::Pointer;
    return selectionSummary(list, outcome.picked);
}

} // namespace quillmark::editing
