/*
 * Holds a design as a doubly linked list of heap-allocated records, owned and deleted by the list.
 * An itemListState_t shared with the records (each record's owner points to it) keeps the caches:
 * the largest value of each numbered field, the header, and a history index of records by id
 * together with the ids of done and undone records. Record setters report changes through the
 * note… methods, which update a cache when they can and otherwise mark it stale; the cache is then
 * rebuilt on the next query. With verifyCaches set, each query rebuilds and aborts on a mismatch.
 * A second side lives in m_otherSide, and showSide swaps records between the two lists.
 */
#include "document/itemList.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillmark::document {

namespace {

constexpr std::int32_t kNone = itemListState_t::kNoValue;

// A record id counts as idle only while its history state is 0; otherwise kNone, so the
// kIdleRecordId maximum only sees records outside the history. For example, id 12 in state 1 gives
// kNone.
std::int32_t idleRecordId(std::int32_t recordId, std::int32_t historyState)
{
    return historyState == 0 ? recordId : kNone;
}

// Any field index not listed, the group id among them, reads the group id.
std::int32_t fieldValue(const itemRec_t& r, int field)
{
    switch (field) {
    case itemListState_t::kRecordId: return r.item.recordId;
    case itemListState_t::kEditStep: return r.item.editStep;
    case itemListState_t::kStackOrder: return r.item.stackOrder;
    case itemListState_t::kIdleRecordId: return idleRecordId(r.item.recordId, r.item.historyState);
    default: return r.item.groupId;
    }
}

// kNone, which is what an empty list gives, yields 1, and 41 yields 42; at INT32_MAX the same
// value is returned rather than overflowing.
std::int32_t onePlus(std::int32_t largest)
{
    if (largest == kNone)
        return 1;
    return largest == std::numeric_limits<std::int32_t>::max() ? largest : largest + 1;
}

} // namespace

itemList_t::~itemList_t()
{
    clear();
}

// takeRecords clears this fresh list and swaps with other, so other is left holding the cleared
// state.
itemList_t::itemList_t(itemList_t&& other) noexcept
{
    takeRecords(other);
}

// An empty list makes kNoValue maxima and empty indexes correct, so both caches are marked valid
// here; headerKnown false makes header() search again.
void itemListState_t::reset()
{
    maximaValid = true;
    for (auto& m : max)
        m = kNoValue;
    header = nullptr;
    headerKnown = false;
    historyValid = true;
    byId.clear();
    doneIds.clear();
    undoneIds.clear();
}

void itemListState_t::indexAdd(itemRec_t& r)
{
    byId.add(r.item.recordId, &r);
    if (r.item.historyState == 1)
        doneIds.insert(r.item.recordId);
    else if (r.item.historyState == 2)
        undoneIds.insert(r.item.recordId);
}

void itemListState_t::indexRemove(std::int32_t recordId, std::int32_t historyState)
{
    byId.remove(recordId);
    if (historyState == 1)
        doneIds.erase(recordId);
    else if (historyState == 2)
        undoneIds.erase(recordId);
}

// Only class-0 records enter the caches. An added record can only raise a maximum, so the maxima
// are updated in place.
void itemListState_t::noteAdded(itemRec_t& r)
{
    if (!r.isClass0())
        return;
    if (watcher)
        watcher->recordChanged(r);
    if (maximaValid)
        for (int f = 0; f < kFieldCount; ++f)
            max[f] = std::max(max[f], fieldValue(r, f));
    if (historyValid)
        indexAdd(r);
}

// Removing a record that held a maximum may lower it, which only a full scan can find, so the
// maxima are marked stale instead.
void itemListState_t::noteRemoved(itemRec_t& r)
{
    if (!r.isClass0())
        return;
    if (watcher)
        watcher->recordLeaving(r);
    if (maximaValid) {
        for (int f = 0; f < kFieldCount; ++f) {
            const std::int32_t value = fieldValue(r, f);
            // A value of kNone never invalidates, even when the maximum is kNone as well.
            if (value != kNone && value == max[f])
                maximaValid = false;
        }
    }
    if (historyValid)
        indexRemove(r.item.recordId, r.item.historyState);
}

void itemListState_t::noteRecordIdChanged(itemRec_t& r, std::int32_t oldValue)
{
    if (!r.isClass0())
        return;
    const std::int32_t state = r.item.historyState;
    // Changing the id moves the idle id only while the record is in state 0; the index entry is
    // then re-keyed by removing the old id and adding the new one.
    noteValueChanged(r, kIdleRecordId, idleRecordId(oldValue, state),
                     idleRecordId(r.item.recordId, state));
    if (historyValid) {
        indexRemove(oldValue, state);
        indexAdd(r);
    }
}

void itemListState_t::noteHistoryStateChanged(itemRec_t& r, std::int32_t oldValue)
{
    if (!r.isClass0())
        return;
    const std::int32_t id = r.item.recordId;
    // For id 7 going from state 0 to 1, the idle value goes from 7 to kNone, which marks the
    // maxima stale if 7 was the largest.
    noteValueChanged(r, kIdleRecordId, idleRecordId(id, oldValue),
                     idleRecordId(id, r.item.historyState));
    if (!historyValid)
        return;
    if (oldValue == 1)
        doneIds.erase(id);
    else if (oldValue == 2)
        undoneIds.erase(id);
    if (r.item.historyState == 1)
        doneIds.insert(id);
    else if (r.item.historyState == 2)
        undoneIds.insert(id);
}

// The watcher hears only about stack-order changes. A new value above the maximum raises it;
// lowering the value that held the maximum leaves the true maximum unknown, so the maxima become
// stale. Field indexes outside the cached range are ignored.
void itemListState_t::noteValueChanged(const itemRec_t& r, int field, std::int32_t oldValue,
                                       std::int32_t newValue)
{
    if (watcher && field == kStackOrder && oldValue != newValue && r.isClass0())
        watcher->recordChanged(const_cast<itemRec_t&>(r));
    if (!maximaValid || !r.isClass0() || field < 0 || field >= kFieldCount)
        return;
    if (newValue > max[field])
        max[field] = newValue;
    else if (oldValue == max[field] && newValue < oldValue)
        maximaValid = false;
}

itemList_t& itemList_t::operator=(itemList_t&& other) noexcept
{
    if (this != &other)
        takeRecords(other);
    return *this;
}

// Appends at the tail and points the record's owner at the state, not the list, so owner checks
// still hold after states are swapped. Caches are not told here; callers either note the record or
// invalidate the caches.
void itemList_t::link(itemRec_t* r)
{
    r->owner = m_state.get();
    r->prev = last;
    r->next = nullptr;
    if (last)
        last->next = r;
    else
        first = r;
    last = r;
    ++m_size;
}

itemRec_t* itemList_t::appendBlank()
{
    auto* r = new itemRec_t;
    link(r);
    m_state->noteAdded(*r);
    return r;
}

// The id is taken before the record joins, so the new record's default id cannot affect the
// maximum used. Adding a header only forgets the cached header and leaves the modified flag alone.
itemRec_t* itemList_t::append(std::int32_t kind)
{
    const std::int32_t id = nextRecordId();
    // The defaults are set before the record joins the list, so that the caches see it whole.
    auto* r = new itemRec_t;
    setRecordDefaults(*r, kind);
    r->item.recordId = id;
    link(r);
    m_state->noteAdded(*r);
    if (kind == kind::kHeader)
        m_state->headerKnown = false;
    else
        setModified(1);
    return r;
}

// Null and records owned by another list are ignored.
void itemList_t::remove(itemRec_t* r)
{
    if (!r || r->owner != m_state.get())
        return;
    unlink(r);
    delete r;
}

// Leaves the record allocated and unowned; the caller either relinks it or deletes it. A cached
// header pointer to it is dropped.
void itemList_t::unlink(itemRec_t* r)
{
    if (r->prev)
        r->prev->next = r->next;
    else
        first = r->next;
    if (r->next)
        r->next->prev = r->prev;
    else
        last = r->prev;
    --m_size;
    if (r == m_state->header)
        m_state->headerKnown = false;
    m_state->noteRemoved(*r);
    r->prev = r->next = nullptr;
    r->owner = nullptr;
}

// Records are deleted without noteRemoved, so the watcher gets one everythingChanged instead of a
// recordLeaving for each; the other side is discarded too.
void itemList_t::clear()
{
    itemRec_t* r = first;
    while (r) {
        itemRec_t* next = r->next;
        delete r;
        r = next;
    }
    first = last = nullptr;
    m_size = 0;
    m_state->reset();
    m_otherSide.reset();
    m_shownSide = Side::Front;
    if (m_watcher)
        m_watcher->everythingChanged();
}

// Stored in both the list and its state, since the state moves with the records when lists swap
// and takeRecords has to restore it.
void itemList_t::setWatcher(itemListWatcher* watcher)
{
    m_watcher = watcher;
    m_state->watcher = watcher;
    if (watcher)
        watcher->everythingChanged();
}

// Walks doneIds from the end and collects the records that share the edit step of the first one it
// resolves; ids that no longer resolve are skipped. An edit step of 0 makes that record a step of
// its own. For example, done ids 3, 5 and 8 with steps 2, 4 and 4 give the records 8 and 5.
std::vector<itemRec_t*> itemList_t::latestStep() const
{
    std::vector<itemRec_t*> step;
    const itemListState_t& s = history();
    const std::int32_t count = static_cast<std::int32_t>(s.doneIds.size());
    std::int32_t editStep = 0;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        itemRec_t* r = resolve(s.doneIds.at(static_cast<std::size_t>(i)), 1);
        if (!r)
            continue;
        if (step.empty())
            editStep = r->item.editStep;
        else if (editStep == 0 || r->item.editStep != editStep)
            break;
        step.push_back(r);
    }
    return step;
}

// m_editCount is bumped because the contents change entirely; the states are swapped along with
// the records so that each record's owner stays right.
void itemList_t::takeRecords(itemList_t& other)
{
    clear();
    std::swap(first, other.first);
    std::swap(last, other.last);
    std::swap(m_size, other.m_size);
    std::swap(m_state, other.m_state);   // the records point at the state, not at the list
    ++m_editCount;
    std::swap(m_otherSide, other.m_otherSide);
    std::swap(m_shownSide, other.m_shownSide);
    // Watchers belong to the lists, not to the records.
    m_state->watcher = m_watcher;
    other.m_state->watcher = other.m_watcher;
    if (m_watcher)
        m_watcher->everythingChanged();
    if (other.m_watcher)
        other.m_watcher->everythingChanged();
}

// Class-0 records other than grids, and picture data records, move with a side; every other record
// stays with the list whatever side is shown.
bool belongsToSide(const itemRec_t& r)
{
    if (r.isClass0())
        return r.item.kind != kind::kGrid;
    return r.item.recordClass == recordClass::kPictureData;
}

itemList_t& itemList_t::makeOtherSide()
{
    if (!m_otherSide)
        m_otherSide = std::make_unique<itemList_t>();
    return *m_otherSide;
}

// Both sets are collected before anything moves, because unlink rewrites the links being walked.
// Every record of the other list comes in, while only side records leave.
void itemList_t::showSide(Side side)
{
    if (side == m_shownSide)
        return;
    itemList_t& other = makeOtherSide();
    std::vector<itemRec_t*> leaving;
    for (itemRec_t* r = first; r; r = r->next)
        if (belongsToSide(*r))
            leaving.push_back(r);
    std::vector<itemRec_t*> coming;
    for (itemRec_t* r = other.first; r; r = r->next)
        coming.push_back(r);
    for (itemRec_t* r : leaving) {
        unlink(r);
        other.link(r);
    }
    for (itemRec_t* r : coming) {
        other.unlink(r);
        link(r);
    }
    // Rebuilt once when next asked, rather than followed record by record.
    invalidateCaches();
    other.invalidateCaches();
    m_shownSide = side;
}

itemRec_t* itemList_t::findByKind(std::int32_t kind) const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (r->item.kind == kind)
            return r;
    return nullptr;
}

itemRec_t* itemList_t::findLiveByKind(std::int32_t kind) const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (r->isClass0() && r->item.kind == kind && r->item.hidden == 0)
            return r;
    return nullptr;
}

itemRec_t* itemList_t::findPictureData(std::int32_t key) const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (r->item.kind == kind::kPictureData && r->picture.pictureKey == key)
            return r;
    return nullptr;
}

// The record itself may come from another list; this checks that a picture data record with the
// same key is in this one.
bool itemList_t::pictureDataPresent(const itemRec_t* record) const
{
    return record && record->item.kind == kind::kPictureData
           && findPictureData(record->picture.pictureKey) != nullptr;
}

// Only visible clips count here, while countPictureUses counts any class-0 record with the key,
// hidden ones included.
bool itemList_t::pictureInUse(std::int32_t key) const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (r->item.kind == kind::kPictureClip && r->item.hidden == 0 && r->item.pictureKey == key)
            return true;
    return false;
}

int itemList_t::countPictureUses(std::int32_t key) const
{
    int n = 0;
    for (itemRec_t* r = first; r; r = r->next)
        if (r->isClass0() && r->item.pictureKey == key)
            ++n;
    return n;
}

itemRec_t* itemList_t::findByRecordId(std::int32_t id) const
{
    return resolve(id, -1);
}

// A historyState below 0 accepts any state. kShared means the id is carried by several records, or
// by one not yet settled, so the list is scanned: a single carrier is settled into the table for
// the next lookup; otherwise the first carrier in list order with the wanted state is returned.
itemRec_t* itemList_t::resolve(std::int32_t id, std::int32_t historyState) const
{
    history();
    RecordIdTable& table = m_state->byId;
    const auto wanted = [historyState](const itemRec_t* r) {
        return historyState < 0 || r->item.historyState == historyState;
    };
    itemRec_t* found = table.find(id);
    if (found != RecordIdTable::kShared)
        return found && wanted(found) ? found : nullptr;
    const bool alone = table.carriers(id) == 1;
    for (itemRec_t* r = first; r; r = r->next) {
        if (!r->isClass0() || r->item.recordId != id)
            continue;
        if (alone) {
            table.settle(id, r);
            return wanted(r) ? r : nullptr;
        }
        if (wanted(r))
            return r;
    }
    return nullptr;
}

itemRec_t* itemList_t::latestDone() const
{
    const itemListState_t& s = history();
    return s.doneIds.empty() ? nullptr : resolve(s.doneIds.largest(), 1);
}

// Finds the smallest undone id above id.
itemRec_t* itemList_t::firstUndoneAfter(std::int32_t id) const
{
    std::int32_t found = 0;
    return history().undoneIds.firstAbove(id, found) ? resolve(found, 2) : nullptr;
}

std::size_t itemList_t::doneCount() const { return history().doneIds.size(); }
std::size_t itemList_t::undoneCount() const { return history().undoneIds.size(); }

std::int32_t itemList_t::largestIdleRecordId() const
{
    return maximum(itemListState_t::kIdleRecordId);
}

// Rebuilds a stale history index on demand; with verifyCaches set, a valid one is checked against
// a fresh build instead.
const itemListState_t& itemList_t::history() const
{
    if (!m_state->historyValid)
        rebuildHistory();
    else if (verifyCaches)
        checkHistory();
    return *m_state;
}

namespace {

void buildHistoryIndex(const itemList_t& list, std::size_t size, RecordIdTable& byId,
                       SortedIds& done, SortedIds& undone)
{
    byId.clear();
    byId.reserve(size);
    std::vector<std::int32_t> doneIds, undoneIds;
    for (itemRec_t& r : list) {
        if (!r.isClass0())
            continue;
        byId.add(r.item.recordId, &r);
        if (r.item.historyState == 1)
            doneIds.push_back(r.item.recordId);
        else if (r.item.historyState == 2)
            undoneIds.push_back(r.item.recordId);
    }
    done.assign(doneIds);
    undone.assign(undoneIds);
}

} // namespace

void itemList_t::rebuildHistory() const
{
    itemListState_t& s = *m_state;
    buildHistoryIndex(*this, m_size, s.byId, s.doneIds, s.undoneIds);
    s.historyValid = true;
}

// A scratch index is built and compared with the kept one. A kept kShared entry with exactly one
// carrier is accepted, since resolve() settles such ids only when they are looked up.
void itemList_t::checkHistory() const
{
    RecordIdTable byId;
    SortedIds done, undone;
    buildHistoryIndex(*this, m_size, byId, done, undone);
    const itemListState_t& s = *m_state;
    bool same = done == s.doneIds && undone == s.undoneIds && byId.ids() == s.byId.ids();
    for (itemRec_t* r = first; r && same; r = r->next) {
        if (!r->isClass0())
            continue;
        const std::int32_t id = r->item.recordId;
        const itemRec_t* kept = s.byId.find(id);
        // A record left of a shared id may still wait for a scan to settle it.
        same = byId.find(id) == RecordIdTable::kShared
                   ? kept == RecordIdTable::kShared && s.byId.carriers(id) == byId.carriers(id)
                   : kept == byId.find(id) || (kept == RecordIdTable::kShared && s.byId.carriers(id) == 1);
    }
    if (!same)
        qFatal("itemList_t: a history field was assigned directly instead of through its setter");
}

itemRec_t* itemList_t::findByStackPosition(std::int32_t n) const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (r->isClass0() && r->item.hidden == 0 && r->item.stackOrder == n)
            return r;
    return nullptr;
}

// The result is cached, null included, until a header is appended or the header record is unlinked
// or cleared.
itemRec_t* itemList_t::header() const
{
    if (!m_state->headerKnown) {
        m_state->header = findByKind(kind::kHeader);
        m_state->headerKnown = true;
    }
    return m_state->header;
}

// Looks at records of every class; ties keep the first in list order.
itemRec_t* itemList_t::latestRecord() const
{
    itemRec_t* best = nullptr;
    for (itemRec_t* r = first; r; r = r->next)
        if (!best || r->item.recordId > best->item.recordId)
            best = r;
    return best;
}

void itemList_t::refreshMaxima() const
{
    itemListState_t& s = *m_state;
    for (auto& m : s.max)
        m = kNone;
    for (itemRec_t* r = first; r; r = r->next) {
        if (!r->isClass0())
            continue;
        for (int f = 0; f < itemListState_t::kFieldCount; ++f)
            s.max[f] = std::max(s.max[f], fieldValue(*r, f));
    }
    s.maximaValid = true;
}

// With verifyCaches set, every query rescans and aborts if the cached maximum differed.
std::int32_t itemList_t::maximum(itemListState_t::Field field) const
{
    if (!m_state->maximaValid)
        refreshMaxima();
    if (verifyCaches) {
        const std::int32_t cached = m_state->max[field];
        refreshMaxima();
        if (cached != m_state->max[field])
            qFatal("itemList_t: a numbered field was assigned directly instead of through its setter");
    }
    return m_state->max[field];
}

// Both sides are counted because showSide moves records between the lists; with a front maximum of
// 9 and a back maximum of 14 the next id is 15.
std::int32_t itemList_t::nextRecordId() const
{
    std::int32_t largest = maximum(itemListState_t::kRecordId);
    if (m_otherSide)
        largest = std::max(largest, m_otherSide->maximum(itemListState_t::kRecordId));
    return onePlus(largest);
}

std::int32_t itemList_t::nextEditStep() const
{
    std::int32_t largest = maximum(itemListState_t::kEditStep);
    if (m_otherSide)
        largest = std::max(largest, m_otherSide->maximum(itemListState_t::kEditStep));
    return onePlus(largest);
}
// Counts this side only.
std::int32_t itemList_t::nextGroupId() const { return onePlus(maximum(itemListState_t::kGroupId)); }

std::int32_t itemList_t::topStackPosition() const
{
    const std::int32_t top = maximum(itemListState_t::kStackOrder);
    return top == kNone ? 0 : top;
}

// Line pattern kinds are handed out downwards from -1: with kinds -1 and -3 present, the next is
// -4; the result stops at INT32_MIN.
std::int32_t itemList_t::nextLinePatternKind() const
{
    std::int32_t smallest = 0;
    bool any = false;
    for (itemRec_t* r = first; r; r = r->next) {
        if (r->item.recordClass != recordClass::kLinePattern)
            continue;
        smallest = any ? std::min(smallest, r->item.kind) : r->item.kind;
        any = true;
    }
    if (!any)
        return -1;
    return smallest == std::numeric_limits<std::int32_t>::min() ? smallest : smallest - 1;
}

// Compacts positive group ids into the lowest free numbers. For the ids 2, 5 and 9: 9 moves to 1,
// then gap 3 takes 5, and the search stops when gap 3 reaches the largest, 3. Group ids of 0 or
// below are untouched.
void itemList_t::renumberGroups()
{
    std::set<std::int32_t> used;
    for (const itemRec_t& r : *this)
        if (r.isClass0() && r.item.groupId > 0)
            used.insert(r.item.groupId);
    // Moving the largest into the smallest gap never opens a gap below the next largest, so one
    // pass upwards through the gaps does what repeating the search from 1 would.
    std::unordered_map<std::int32_t, std::int32_t> moved;
    std::int32_t gap = 1;
    while (!used.empty()) {
        const std::int32_t largest = *used.rbegin();
        while (gap < largest && used.count(gap))
            ++gap;
        if (gap >= largest)
            break;
        moved[largest] = gap;
        used.erase(largest);
        used.insert(gap);
    }
    if (moved.empty())
        return;
    for (itemRec_t& r : *this) {
        if (!r.isClass0())
            continue;
        const auto it = moved.find(r.item.groupId);
        // The setter is used so that the group-id maximum follows.
        if (it != moved.end())
            r.setGroupId(it->second);
    }
}

void itemList_t::selectOnly(itemRec_t* record)
{
    for (itemRec_t* r = first; r; r = r->next)
        r->item.selected = 0;
    if (record)
        record->item.selected = 255;
}

// Selects the last class-0 record only when it is neither extending nor hidden; otherwise the
// selection is left as it was.
void itemList_t::selectLast()
{
    itemRec_t* r = last;
    while (r && !r->isClass0())
        r = r->prev;
    if (r && r->item.extending == 0 && r->item.hidden == 0)
        selectOnly(r);
}

itemRec_t* itemList_t::firstSelected() const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (isSelected(r))
            return r;
    return nullptr;
}

// Null when nothing is selected or more than one record is.
itemRec_t* itemList_t::soleSelected() const
{
    itemRec_t* found = nullptr;
    for (itemRec_t* r = first; r; r = r->next) {
        if (!isSelected(r))
            continue;
        if (found)
            return nullptr;
        found = r;
    }
    return found;
}

itemRec_t* itemList_t::lastExtending() const
{
    for (itemRec_t* r = last; r; r = r->prev)
        if (r->item.extending != 0)
            return r;
    return nullptr;
}

// Also clears marked on every record when counting by groups. A selected ungrouped record plus two
// records of group 4 count 2.
int itemList_t::selectionCount(bool countGroupsOnce)
{
    int n = 0;
    if (!countGroupsOnce) {
        for (itemRec_t* r = first; r; r = r->next)
            if (isSelected(r))
                ++n;
        return n;
    }
    // Each group counts once; the `marked` bytes are left cleared, as every marking pass does.
    std::unordered_set<std::int32_t> groupsSeen;
    for (itemRec_t* r = first; r; r = r->next) {
        r->item.marked = 0;
        if (!isSelected(r))
            continue;
        if (r->item.groupId <= 0 || groupsSeen.insert(r->item.groupId).second)
            ++n;
    }
    return n;
}

bool itemList_t::anyGroupedSelected() const
{
    for (itemRec_t* r = first; r; r = r->next)
        if (isSelected(r) && r->item.groupId > 0)
            return true;
    return false;
}

// Groups are skipped. Splines and curves must also agree on being open (shapeState 0) or closed;
// an empty selection gives false.
bool itemList_t::sameKindSelection() const
{
    std::int32_t kindSeen = 0;
    bool openSeen = false;
    bool any = false;
    for (itemRec_t* r = first; r; r = r->next) {
        if (!isSelected(r) || r->item.kind == kind::kGroup)
            continue;
        const bool open = r->item.shapeState == 0;
        if (!any) {
            kindSeen = r->item.kind;
            openSeen = open;
            any = true;
            continue;
        }
        if (r->item.kind != kindSeen)
            return false;
        if ((kindSeen == kind::kSpline || kindSeen == kind::kCurve) && open != openSeen)
            return false;
    }
    return any;
}

int itemList_t::modified() const
{
    const itemRec_t* h = header();
    return h ? h->header.modified : 0;
}

// A nonzero value bumps m_editCount even when there is no header to store it in.
void itemList_t::setModified(int value)
{
    if (value != 0)
        ++m_editCount;
    if (itemRec_t* h = header())
        h->header.modified = static_cast<std::uint8_t>(value);
}

// True only with a header that is unmodified, in a list of at most three records.
bool itemList_t::untouched() const
{
    const itemRec_t* h = header();
    return h && h->header.modified == 0 && m_size <= 3;
}

namespace {

// Class-0 records that are not live are left out; records of every other class are copied.
void copyLiveRecords(const itemList_t& from, itemList_t& to)
{
    for (const itemRec_t& r : from) {
        if (r.isClass0() && !r.isLive())
            continue;
        itemRec_t* c = to.appendBlank();
        c->assignBlock(r.block);
        c->wideText = r.wideText;
        c->gridlinesX = r.gridlinesX;
        c->gridlinesY = r.gridlinesY;
        c->points = r.points;
        // Bytes of its own: nothing the design does to its picture may reach the copy's reader.
        c->pictureStream = QByteArray(r.pictureStream.constData(), r.pictureStream.size());
    }
}

} // namespace

// The copy is first told it shows the design's side, so that showSide swaps its records only when
// the side asked for differs.
itemList_t liveCopy(const itemList_t& design, Side shown)
{
    itemList_t copy;
    copyLiveRecords(design, copy);
    if (const itemList_t* other = design.otherSide(); other && !other->empty())
        copyLiveRecords(*other, copy.makeOtherSide());
    // The copy takes the design's arrangement first, then shows the side asked for.
    copy.m_shownSide = design.shownSide();
    copy.showSide(shown);
    return copy;
}

} // namespace quillmark::document
