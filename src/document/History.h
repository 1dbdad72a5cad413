#pragma once

#include "document/itemList.h"

#include <cstdint>
#include <vector>

namespace quillmark::document {

// Undo and redo of a design. The history lives in the item list itself: an edit never changes a
// record in place, it hides the records it changes and appends edited copies under a new edit
// step, so undo and redo only switch which version of each item is live. These functions do the
// record side; the caller erases handles, repaints, drops its render caches and refreshes the
// Undo and Redo commands from what they report. They leave `selected` alone apart from the
// records they replace or toggle: the caller clears the selection before undo and redo.
//
// Undo and redo cost what the step holds, not what the design holds: the list indexes its
// records by recordId and keeps the done and undone ones ordered. A step that brought items to
// the front or sent them to the back is the exception, since putting the others back shifts the
// stacking positions in between.

enum class StackMove : std::int32_t { None = 0, ToFront = 1, ToBack = 2 };

// One changed record: the old version, now hidden, and the copy that is live in its place.
struct Replacement
{
    itemRec_t* old = nullptr;
    itemRec_t* copy = nullptr;
};

// What a purge took out of the list for good. Their recordIds are given out again, so caches
// keyed by them must go.
struct Purged
{
    std::vector<std::int32_t> recordIds;
    std::vector<std::int32_t> pictureKeys;   // picture data removed with the last clip using it
};

struct ChangeResult
{
    std::int32_t step = 0;                   // the new edit step; 0 when nothing changed
    std::vector<Replacement> replaced;       // in list order of the old versions
    Purged purged;                           // the redo steps the edit cleared
};

struct HistoryResult
{
    std::vector<itemRec_t*> toggled;         // records shown or hidden, in that order
    std::vector<itemRec_t*> restacked;       // live records whose stackOrder changed
    // The step belonged to the side that was not shown: the list now shows that side, so that
    // the user sees what the step changes.
    bool sideSwitched = false;
    // The step was an applied page setup: the header (and the stock) now hold the page setup
    // of the other side of the step, and everything laid out from them must be laid out again.
    bool pageChanged = false;
    bool acted() const { return !toggled.empty(); }
};

// Begins a change of the selection: clears the redo steps and replaces every selected record by
// a selected copy under one new step, with its start points taken; the caller then edits the
// copies. Nothing selected: nothing happens.
ChangeResult beginChange(itemList_t& list);
// The same for one live record alone, whatever else is selected (a point edit of one outline).
ChangeResult beginChangeOf(itemList_t& list, itemRec_t& record);
// Erase and Cut: each selected item (not group records) is replaced by a dead copy that keeps
// its place in the stacking order, so that undo brings it back there. Nothing stays selected.
ChangeResult eraseSelection(itemList_t& list);
// Place on top (ToFront) or behind (ToBack): each selected item, one after another in list
// order, is replaced by a copy at the top (back) while the items above (below) it close the gap.
ChangeResult restackSelection(itemList_t& list, StackMove move);
// A gridline edit: hides the live grid record and appends a copy with its gridlines, which the
// caller then changes. Nothing happens in a list without a live grid record.
ChangeResult beginGridChange(itemList_t& list);

// New items (creation tools, paste) form a step of their own. Call this before appending them,
// so that their recordIds follow the last done record, then mark each with recordNewItem.
ChangeResult beginNewItems(itemList_t& list);
void recordNewItem(itemRec_t& record, std::int32_t step);

// Undoes the latest step (the done record with the largest recordId and every done record
// before it of the same editStep; a record of editStep 0 is a step of its own), or redoes the
// earliest undone step. The steps of both sides of the card form one history: a step of the
// side not shown is taken after showing that side (itemList_t::showSide).
HistoryResult undo(itemList_t& list);
HistoryResult redo(itemList_t& list);
bool canUndo(const itemList_t& list);
bool canRedo(const itemList_t& list);

// Removes the undone records, and the picture data of a clip among them when nothing else
// carries its picture. A live record is never removed: one marked undone becomes done. The side
// not shown loses its undone records too: a new step on either side ends every redo.
Purged purgeUndone(itemList_t& list);
// Edit > Clear Undo and Redo: only the live state stays, numbered from 1 in list order and
// outside the history (the side not shown after the side shown), with group identifiers from 1
// without gaps. Every recordId changes, so every cache keyed by one must go.
Purged clearHistory(itemList_t& list);

} // namespace quillmark::document
