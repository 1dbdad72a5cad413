#include "document/History.h"

#include "document/PageSetupSteps.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

namespace quillmark::document {

namespace {

// The records selected when an operation starts, in list order; the copies it appends are not
// visited.
std::vector<itemRec_t*> selectedRecords(const itemList_t& list, bool itemsOnly)
{
    std::vector<itemRec_t*> selected;
    for (itemRec_t& r : list)
        if (isSelected(&r) && (!itemsOnly || kind::isItem(r.item.kind)))
            selected.push_back(&r);
    return selected;
}

// Clears the redo steps and takes the number of the new one. The purge comes first so that the
// new versions' recordIds follow the last done record, which is where redo looks for them.
std::int32_t beginStep(itemList_t& list, Purged& purged)
{
    purged = purgeUndone(list);
    return list.nextEditStep();
}

// The selection of an operation that starts a step. Selected records are live, and the purge
// leaves live records alone, so the selection outlives it.
std::vector<itemRec_t*> selectionForStep(itemList_t& list, bool itemsOnly, ChangeResult& result)
{
    std::vector<itemRec_t*> selected = selectedRecords(list, itemsOnly);
    if (!selected.empty())
        result.step = beginStep(list, result.purged);
    return selected;
}

// Appends the new version of `old` under `step` and hides `old`.
itemRec_t* replaceRecord(itemList_t& list, itemRec_t& old, std::int32_t step, StackMove move)
{
    itemRec_t* copy = copyRecord(&list, &old);
    old.setHidden(255);
    old.item.selected = 0;
    // The move belongs to this replacement. An old version that undo made live again and that is
    // now replaced anew must not keep the move of the purged replacement, or undoing this
    // change would shift the stacking positions of others.
    old.item.stackMove = static_cast<std::int32_t>(move);
    copy->item.replacesId = old.item.recordId;
    copy->setStackOrder(old.item.stackOrder);
    copy->setHistoryState(1);
    copy->setEditStep(step);
    return copy;
}

// What the drag, stretch and rotate code measures from: the points as the change began.
void takeStartPoints(itemRec_t& copy, const itemRec_t& old)
{
    itemBlock_t& b = copy.item;
    b.startX1 = old.item.x1;
    b.startY1 = old.item.y1;
    b.startX2 = old.item.x2;
    b.startY2 = old.item.y2;
    b.clipRotationStart = old.item.clipRotation;
    if (b.kind == kind::kBarcode)
        copy.barcode.quarterTurnsStart = old.barcode.quarterTurns;
    takeReferencePoints(copy);
}

// The version `r` replaced. A grid record whose old version is gone falls back on the first grid
// record of the list. A new item (replacesId 0) has none.
itemRec_t* predecessor(const itemList_t& list, const itemRec_t& r)
{
    itemRec_t* p = r.item.replacesId != 0 ? list.findByRecordId(r.item.replacesId) : nullptr;
    if (!p && r.item.kind == kind::kGrid) {
        for (itemRec_t& g : list) {
            if (g.isClass0() && g.item.kind == kind::kGrid) {
                p = &g;
                break;
            }
        }
    }
    return p == &r ? nullptr : p;
}

// The first live class-0 record at each stacking position from `low` to `high`, taken at once:
// each of them moves by one towards the positions already visited, so none is met twice and the
// order of the moves does not matter.
std::vector<std::pair<std::int32_t, itemRec_t*>> itemsAtPositions(const itemList_t& list,
                                                                  std::int32_t low,
                                                                  std::int32_t high)
{
    std::vector<std::pair<std::int32_t, itemRec_t*>> found;
    if (low > high)
        return found;
    for (itemRec_t& r : list)
        if (r.isClass0() && r.isLive() && r.item.stackOrder >= low && r.item.stackOrder <= high)
            found.emplace_back(r.item.stackOrder, &r);
    // Stable: of two records at one position, the earlier in the list is the one at it.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                found.end());
    return found;
}

void shift(const std::vector<std::pair<std::int32_t, itemRec_t*>>& items, std::int32_t by,
           const itemRec_t* except, HistoryResult& result)
{
    for (const auto& [position, r] : items) {
        if (r == except)
            continue;
        r->setStackOrder(position + by);
        result.restacked.push_back(r);
    }
}

// Undo brings back `p`, which was replaced by a bring-to-front or send-to-back: the items that
// closed its gap make room again.
void restoreStacking(const itemList_t& list, const itemRec_t& p, HistoryResult& result)
{
    const std::int32_t n = list.topStackPosition();
    const std::int32_t at = p.item.stackOrder;
    if (p.item.stackMove == 1)
        shift(itemsAtPositions(list, at, n - 1), +1, nullptr, result);
    else if (p.item.stackMove == 2)
        shift(itemsAtPositions(list, 2, at), -1, nullptr, result);
}

// Redo takes `p` away again while `copy` is live at the top or the back.
void repeatStacking(const itemList_t& list, const itemRec_t& p, const itemRec_t& copy,
                    HistoryResult& result)
{
    const std::int32_t n = list.topStackPosition();
    const std::int32_t at = p.item.stackOrder;
    if (p.item.stackMove == 1 && at < n)
        shift(itemsAtPositions(list, at + 1, n), -1, &copy, result);
    else if (p.item.stackMove == 2 && at > 1)
        shift(itemsAtPositions(list, 1, at - 1), +1, &copy, result);
}

void setLive(itemRec_t& r, bool live, HistoryResult& result)
{
    if (r.isLive() == live)
        return;
    r.setHidden(live ? 0 : 255);
    r.item.selected = 0;
    result.toggled.push_back(&r);
}

// Where redo goes on: the undone record that follows the latest done one (or, with nothing done,
// the records outside the history). Looking for the next undone record rather than for exactly
// the next recordId keeps redo from stopping at a gap, or from toggling a record outside the
// history for ever.
itemRec_t* nextToRedo(const itemList_t& list)
{
    if (const itemRec_t* latest = list.latestDone())
        return list.firstUndoneAfter(latest->item.recordId);
    return list.firstUndoneAfter(list.largestIdleRecordId());
}

bool isEmptyText(const itemRec_t& r)
{
    return r.item.kind == kind::kText && textLineCount(&r) == 0;
}

// Removes `doomed` (class-0 records, in list order). A picture clip among them takes its picture
// data record with it when no other class-0 record carries its key at that moment.
void removeRecords(itemList_t& list, const std::vector<itemRec_t*>& doomed, Purged& purged)
{
    std::unordered_map<std::int32_t, int> carriers;
    for (const itemRec_t* r : doomed)
        if (r->item.kind == kind::kPictureClip)
            carriers.emplace(r->item.pictureKey, 0);
    std::unordered_map<std::int32_t, std::deque<itemRec_t*>> pictureData;
    if (!carriers.empty()) {
        for (itemRec_t& r : list) {
            if (r.isClass0()) {
                const auto it = carriers.find(r.item.pictureKey);
                if (it != carriers.end())
                    ++it->second;
            }
            // A class-0 record that is itself doomed is removed as such, never twice.
            if (r.item.kind == kind::kPictureData && !r.isClass0()
                && carriers.count(r.picture.pictureKey))
                pictureData[r.picture.pictureKey].push_back(&r);
        }
    }
    for (itemRec_t* r : doomed) {
        if (r->item.kind == kind::kPictureClip) {
            const std::int32_t key = r->item.pictureKey;
            int& count = carriers[key];
            if (count < 2) {
                auto& data = pictureData[key];
                if (!data.empty()) {
                    list.remove(data.front());
                    data.pop_front();
                    purged.pictureKeys.push_back(key);
                }
            }
            --count;
        }
        purged.recordIds.push_back(r->item.recordId);
        list.remove(r);
    }
}

} // namespace

ChangeResult beginChange(itemList_t& list)
{
    ChangeResult result;
    for (itemRec_t* old : selectionForStep(list, false, result)) {
        itemRec_t* copy = replaceRecord(list, *old, result.step, StackMove::None);
        copy->item.selected = 255;
        takeStartPoints(*copy, *old);
        result.replaced.push_back({old, copy});
    }
    return result;
}

ChangeResult beginChangeOf(itemList_t& list, itemRec_t& record)
{
    ChangeResult result;
    if (!record.isClass0() || !record.isLive())
        return result;
    // The purge keeps live records, so `record` outlives it.
    result.step = beginStep(list, result.purged);
    const std::uint8_t selected = record.item.selected;
    itemRec_t* copy = replaceRecord(list, record, result.step, StackMove::None);
    copy->item.selected = selected;
    takeStartPoints(*copy, record);
    result.replaced.push_back({&record, copy});
    return result;
}

ChangeResult eraseSelection(itemList_t& list)
{
    ChangeResult result;
    for (itemRec_t* old : selectionForStep(list, true, result)) {
        itemRec_t* copy = replaceRecord(list, *old, result.step, StackMove::None);
        copy->item.kind = kind::kDeadCopy;
        copy->item.selected = 0;
        result.replaced.push_back({old, copy});
    }
    return result;
}

ChangeResult restackSelection(itemList_t& list, StackMove move)
{
    ChangeResult result;
    if (move == StackMove::None)
        return result;
    // The old versions keep their historyState: one outside the history (0) that became done
    // would be taken away by a further undo, as if it had been created in this session.
    for (itemRec_t* old : selectionForStep(list, true, result)) {
        itemRec_t* copy = replaceRecord(list, *old, result.step, move);
        copy->item.selected = 255;
        const std::int32_t n = list.topStackPosition();
        const std::int32_t at = copy->item.stackOrder;
        for (itemRec_t& r : list) {
            if (&r == copy || !r.isClass0() || !r.isLive() || r.item.stackOrder < 1)
                continue;
            if (move == StackMove::ToFront && r.item.stackOrder > at)
                r.setStackOrder(r.item.stackOrder - 1);
            else if (move == StackMove::ToBack && r.item.stackOrder < at)
                r.setStackOrder(r.item.stackOrder + 1);
        }
        copy->setStackOrder(move == StackMove::ToFront ? n : 1);
        result.replaced.push_back({old, copy});
    }
    return result;
}

ChangeResult beginGridChange(itemList_t& list)
{
    ChangeResult result;
    result.step = beginStep(list, result.purged);
    itemRec_t* old = list.findLiveByKind(kind::kGrid);
    if (!old) {
        result.step = 0;
        return result;
    }
    itemRec_t* copy = replaceRecord(list, *old, result.step, StackMove::None);
    copy->item.selected = 0;
    copy->gridlinesX = old->gridlinesX;
    copy->gridlinesY = old->gridlinesY;
    result.replaced.push_back({old, copy});
    return result;
}

ChangeResult beginNewItems(itemList_t& list)
{
    ChangeResult result;
    result.step = beginStep(list, result.purged);
    return result;
}

void recordNewItem(itemRec_t& record, std::int32_t step)
{
    record.setHistoryState(1);
    record.item.replacesId = 0;
    record.setEditStep(step);
}

namespace {

Side otherSideThan(Side side)
{
    return side == Side::Front ? Side::Back : Side::Front;
}

// Shows the side not shown when `theirs` of it comes before `mine` of the side shown (in the
// order `before` says).
template <class Before>
void showSideOfStep(itemList_t& list, const itemRec_t* mine, const itemRec_t* theirs, Before before,
                    HistoryResult& result)
{
    if (theirs && (!mine || before(*theirs, *mine))) {
        list.showSide(otherSideThan(list.shownSide()));
        result.sideSwitched = true;
    }
}

} // namespace

namespace {

// A page-setup step switched the grid record between its two versions, each keeping a page
// setup: the header takes that of the version now live. Other steps of the grid record (a
// gridline moved) leave the page alone, whatever an earlier version keeps.
void followPageSetup(itemList_t& list, HistoryResult& result)
{
    const itemRec_t* live = nullptr;
    bool hiddenKeepsPage = false;
    for (const itemRec_t* r : result.toggled) {
        if (!r->pageSetup)
            continue;
        if (r->isLive())
            live = r;
        else
            hiddenKeepsPage = true;
    }
    if (live && hiddenKeepsPage) {
        restorePageSetup(list, *live->pageSetup);
        result.pageChanged = true;
    }
}

} // namespace

HistoryResult undo(itemList_t& list)
{
    HistoryResult result;
    if (const itemList_t* other = list.otherSide())
        showSideOfStep(list, list.latestDone(), other->latestDone(),
                       [](const itemRec_t& a, const itemRec_t& b) { return a.item.recordId > b.item.recordId; },
                       result);
    itemRec_t* r = list.latestDone();
    if (!r)
        return result;
    const std::int32_t step = r->item.editStep;
    do {
        r->setHistoryState(2);
        const bool wasLive = r->isLive();
        setLive(*r, !wasLive, result);
        if (wasLive) {
            if (itemRec_t* p = predecessor(list, *r)) {
                restoreStacking(list, *p, result);
                setLive(*p, true, result);
            }
        }
        r = list.latestDone();
    } while (r && step != 0 && r->item.editStep == step);
    followPageSetup(list, result);
    return result;
}

HistoryResult redo(itemList_t& list)
{
    HistoryResult result;
    if (const itemList_t* other = list.otherSide())
        showSideOfStep(list, nextToRedo(list), nextToRedo(*other),
                       [](const itemRec_t& a, const itemRec_t& b) { return a.item.recordId < b.item.recordId; },
                       result);
    itemRec_t* r = nextToRedo(list);
    if (!r)
        return result;
    const std::int32_t step = r->item.editStep;
    do {
        r->setHistoryState(1);
        const bool wasHidden = !r->isLive();
        setLive(*r, wasHidden, result);
        if (wasHidden) {
            if (itemRec_t* p = predecessor(list, *r)) {
                setLive(*p, false, result);
                repeatStacking(list, *p, *r, result);
            }
        }
        r = nextToRedo(list);
    } while (r && step != 0 && r->item.editStep == step);
    followPageSetup(list, result);
    return result;
}

bool canUndo(const itemList_t& list)
{
    return list.doneCount() > 0 || (list.otherSide() && list.otherSide()->doneCount() > 0);
}

bool canRedo(const itemList_t& list)
{
    return list.undoneCount() > 0 || (list.otherSide() && list.otherSide()->undoneCount() > 0);
}

namespace {

void purgeSide(itemList_t& list, Purged& purged)
{
    if (list.undoneCount() == 0)
        return;
    // Only class-0 records take part in the history: in other records these bytes belong to
    // other fields (the header's page setup among them).
    std::vector<itemRec_t*> undone;
    for (itemRec_t& r : list) {
        if (!r.isClass0() || r.item.historyState != 2)
            continue;
        // A live version marked undone comes only from a file that kept a foreign history. It is
        // what the user sees, and may be the very record an edit is about to replace: it joins
        // the done versions instead of going.
        if (r.isLive())
            r.setHistoryState(1);
        else
            undone.push_back(&r);
    }
    removeRecords(list, undone, purged);
}

// Clears the history of one side's records, numbering them on from `counter`.
void clearSide(itemList_t& list, std::int32_t& counter, Purged& purged)
{
    std::vector<itemRec_t*> doomed;
    for (itemRec_t& r : list)
        if (r.isClass0() && (!r.isLive() || r.item.kind == kind::kDeadCopy || isEmptyText(r)))
            doomed.push_back(&r);
    removeRecords(list, doomed, purged);
    // Renumbering passes through ids that others still carry; the index is rebuilt once
    // afterwards instead of following every step.
    list.invalidateCaches();
    for (itemRec_t& r : list) {
        if (!r.isClass0())
            continue;
        r.setHistoryState(0);
        r.item.replacesId = 0;
        r.setRecordId(++counter);
    }
    list.renumberGroups();
}

} // namespace

Purged purgeUndone(itemList_t& list)
{
    Purged purged;
    purgeSide(list, purged);
    if (itemList_t* other = list.otherSide())
        purgeSide(*other, purged);
    return purged;
}

Purged clearHistory(itemList_t& list)
{
    Purged purged = purgeUndone(list);
    std::int32_t counter = 0;
    clearSide(list, counter, purged);
    if (itemList_t* other = list.otherSide())
        clearSide(*other, counter, purged);
    return purged;
}

} // namespace quillmark::document
