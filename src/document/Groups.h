#pragma once

#include "document/Geometry.h"
#include "document/History.h"
#include "document/itemList.h"

namespace quillmark::document {

// Joining items into a group and splitting it again, each one step of the history. A group is
// the items sharing a groupId above 0 and one group record (kind group) with the same id, whose
// x1 = x2, y1 = y2 is the pivot the group turns and mirrors about. Groups do not nest: joining
// items that belong to groups merges them into one new group, and the old group records leave
// as dead copies, so that undo brings them back.
//
// Record work only, like History.h: the caller repaints, drops its handles and refreshes the
// commands from what is returned.

struct JoinResult
{
    ChangeResult change;                 // step 0: nothing was joined
    itemRec_t* group = nullptr;          // the new group record, selected
};

// Join Items: needs two or more selected units (a group counting as one) with at least one item
// among them. Every selected record's new version joins one new group with the next group id;
// the pivot is the mean of the members' two defining points.
JoinResult joinSelection(itemList_t& list, const ScreenMetrics& metrics = screenMetrics());

// Split Group: needs a selected record with a groupId. Every selected record's new version
// leaves its group, the selected group records become dead copies, and nothing stays selected.
ChangeResult splitSelection(itemList_t& list);

} // namespace quillmark::document
