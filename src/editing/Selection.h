#pragma once

#include "document/itemRec.h"
#include "editing/PageCode.h"

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::editing {

// Which records take part in selection and how a click changes it. Members of a group (records
// sharing a non-zero groupId) are selected and deselected together, with their group record;
// the group record is never picked by itself.

// A live item or group record of class 0 that is not being extended. Other class-0 records
// (the grid record, dead copies) are never selectable.
bool isSelectable(const document::itemRec_t& record);
bool isSelectedItem(const document::itemRec_t& record);
// Selected records, group records included.
int selectedCount(const document::itemList_t& list);

// Sets `selected` on every selectable record of the group; nothing for group 0.
void setGroupSelected(document::itemList_t& list, std::int32_t groupId, bool selected);

struct PickOutcome
{
    document::itemRec_t* picked = nullptr;
    bool removed = false;      // a Shift-click took the picked item out of the selection
};
// A click's effect on the selection. Without Shift the picked item alone (or nothing) is
// selected; with Shift the picked item is toggled. Its group follows it either way.
PickOutcome applyPick(document::itemList_t& list, document::itemRec_t* picked, bool shift);

// The page that describes the selection: pointer when nothing is selected, mixed for items of
// different kinds or splines or curves of different closedness (group records do not count),
// else the page of the picked item when it is selected (a solid or oblong shows its own page),
// or of the first selected item in list order (any spline or curve shows the spline or curve
// page).
PageCode selectionSummary(const document::itemList_t& list, const document::itemRec_t* picked = nullptr);
// After a click: a click that picked nothing and removed nothing shows the pointer page.
PageCode summaryAfterPick(const document::itemList_t& list, const PickOutcome& outcome);

} // namespace quillmark::editing
