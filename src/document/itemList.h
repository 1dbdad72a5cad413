#pragma once

#include "document/HistoryIndex.h"
#include "document/itemRec.h"

#include <cstdint>
#include <climits>
#include <iterator>
#include <memory>
#include <vector>

namespace quillmark::document {

// The two sides of a card. A design's list holds the side shown; the other side's records wait
// in a list of its own (itemList_t::otherSide).
enum class Side { Front, Back };

// Someone who keeps something derived from a list's records (the canvas's index of where items
// are drawn) and must hear when records come, go or change how they show: joined (or class 0
// from now on), about to leave (and freed), shown or hidden, restacked, and "anything may have
// changed" (records taken over wholesale, blocks overwritten). Geometry edited in place is not
// reported: only the copies of the latest step are ever edited so (see History.h).
class itemListWatcher
{
public:
    virtual void recordChanged(itemRec_t& record) = 0;
    virtual void recordLeaving(itemRec_t& record) = 0;
    virtual void everythingChanged() = 0;

protected:
    ~itemListWatcher() = default;
};

// What a list caches about its records. It lives on the heap and moves with the records, so that
// handing a whole design from one list to another touches no record.
struct itemListState_t
{
    static constexpr std::int32_t kNoValue = INT32_MIN;
    // kIdleRecordId is the recordId of records outside the history (historyState 0): redo
    // starts after the largest of them when nothing is done.
    enum Field { kRecordId, kEditStep, kStackOrder, kGroupId, kIdleRecordId, kFieldCount };

    bool maximaValid = true;
    std::int32_t max[kFieldCount] = {kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
    itemRec_t* header = nullptr;       // first record of kind header, when known
    bool headerKnown = false;

    // The undo history's index of the class-0 records, so that undo and redo cost what a step
    // holds rather than what the design holds. Kept current while historyValid; once invalid
    // it is left alone and rebuilt by the next history query.
    bool historyValid = true;
    RecordIdTable byId;
    SortedIds doneIds;         // recordIds of done records (historyState 1)
    SortedIds undoneIds;       // and of undone ones (historyState 2)
    itemListWatcher* watcher = nullptr;   // set by the list that holds the records

    void noteValueChanged(const itemRec_t& record, int field, std::int32_t oldValue,
                          std::int32_t newValue);
    void noteRecordIdChanged(itemRec_t& record, std::int32_t oldValue);
    // Shown or hidden, or moved to another stacking position: only the watcher cares.
    void noteShownChanged(itemRec_t& record)
    {
        if (watcher)
            watcher->recordChanged(record);
    }
    void noteHistoryStateChanged(itemRec_t& record, std::int32_t oldValue);
    // A record joined or is about to leave the list, or the class-0 records.
    void noteAdded(itemRec_t& record);
    void noteRemoved(itemRec_t& record);
    // After a record's block was overwritten wholesale.
    void invalidateCaches()
    {
        maximaValid = false;
        headerKnown = false;
        historyValid = false;
        if (watcher)
            watcher->everythingChanged();
    }
    void reset();

    void indexAdd(itemRec_t& record);
    void indexRemove(std::int32_t recordId, std::int32_t historyState);
};

// The list a design lives in. Records are only ever appended: an edit hides the records it
// changes and appends edited copies under a new step, so undo and redo just switch which
// versions are live, and the file writer skips everything that is hidden. List order is
// creation order and file order; stacking is `stackOrder`, not list order.
//
// The "largest value among class-0 records" queries are answered from cached maxima, so that
// building or copying many records stays linear. The cache learns of changes through append,
// remove and the record setters; a value that goes down only marks the cache stale, and the
// next query rescans once. The history's queries (by recordId, latest done, next undone) are
// answered from an index kept the same way (see History.h).
class itemList_t
{
public:
    itemList_t() = default;
    ~itemList_t();
    itemList_t(const itemList_t&) = delete;
    itemList_t& operator=(const itemList_t&) = delete;
    itemList_t(itemList_t&& other) noexcept;
    itemList_t& operator=(itemList_t&& other) noexcept;

    itemRec_t* first = nullptr;
    itemRec_t* last = nullptr;

    // --- membership -----------------------------------------------------------------------
    itemRec_t* append(std::int32_t kind);          // create record: every default, sets modified
    itemRec_t* appendBlank();                       // zero-filled, no defaults, modified untouched
    void remove(itemRec_t* record);                 // unlinks and frees it with what it owns
    void clear();                                   // frees every record
    // Replaces this list's records with `other`'s; `other` is left empty.
    void takeRecords(itemList_t& other);
    std::size_t size() const { return m_size; }
    bool empty() const { return first == nullptr; }

    // --- lookups ----------------------------------------------------------------------------
    itemRec_t* findByKind(std::int32_t kind) const;
    itemRec_t* findLiveByKind(std::int32_t kind) const;
    itemRec_t* findPictureData(std::int32_t key) const;
    bool pictureDataPresent(const itemRec_t* record) const;
    bool pictureInUse(std::int32_t key) const;
    int countPictureUses(std::int32_t key) const;
    itemRec_t* findByRecordId(std::int32_t id) const;
    itemRec_t* findByStackPosition(std::int32_t n) const;
    itemRec_t* header() const;
    itemRec_t* latestRecord() const;

    // --- history (class-0 records; answered from an index, see itemListState_t) -------------
    itemRec_t* latestDone() const;                          // largest recordId with historyState 1
    // The undone record with the smallest recordId above `id` (historyState 2), or null.
    itemRec_t* firstUndoneAfter(std::int32_t id) const;
    std::size_t doneCount() const;
    std::size_t undoneCount() const;
    // Largest recordId among records with historyState 0; kNoValue when there is none.
    std::int32_t largestIdleRecordId() const;

    // --- numbering (class-0 records only) ---------------------------------------------------
    std::int32_t nextRecordId() const;
    std::int32_t nextEditStep() const;
    std::int32_t topStackPosition() const;
    std::int32_t nextGroupId() const;
    // The smallest kind among class-3 records minus one, or -1 when there is none.
    std::int32_t nextLinePatternKind() const;
    // Gives the groups identifiers from 1 without gaps: the largest identifier moves into the
    // smallest free one until none is free below it.
    void renumberGroups();

    // --- selection --------------------------------------------------------------------------
    void selectOnly(itemRec_t* record);
    void selectLast();
    itemRec_t* firstSelected() const;
    itemRec_t* soleSelected() const;
    itemRec_t* lastExtending() const;
    int selectionCount(bool countGroupsOnce);
    bool anyGroupedSelected() const;
    bool sameKindSelection() const;

    // --- modified flag ----------------------------------------------------------------------
    int modified() const;
    void setModified(int value);
    bool untouched() const;
    // Grows each time the design is marked modified, which every edit does (typing into a text
    // included, which changes no record count), and when its records are replaced: whoever keeps
    // something made from the design (a recovery copy) compares it to see whether that is stale.
    std::uint64_t editCount() const { return m_editCount; }

    // After records were changed behind the setters' back.
    void invalidateCaches() { m_state->invalidateCaches(); }

    // --- the two sides of the card ----------------------------------------------------------
    // The records of a side are its items (every class-0 record but the grid record) and the
    // pictures they show; everything else (header, grid, line patterns, stock, merge, print
    // marks) belongs to the design and stays here whichever side is shown. The side not shown
    // waits in otherSide(), which holds nothing else. Record ids and edit steps are numbered
    // over both sides, so that one history orders the steps of both (History.h).
    Side shownSide() const { return m_shownSide; }
    // The records of the side not shown; null while there are none.
    itemList_t* otherSide() const { return m_otherSide.get(); }
    // The same, made when there is none yet.
    itemList_t& makeOtherSide();
    // Swaps the records of the side shown with those of the other side: each moves, in its list
    // order, to the end of the other list. Records keep every field; nothing is marked modified.
    void showSide(Side side);

    // One watcher at a time, or null; it stays with this list when records are taken over.
    void setWatcher(itemListWatcher* watcher);
    // The done records of the latest step (the done record with the largest recordId and the
    // done records of its editStep below it), latest first: the only records edited in place.
    std::vector<itemRec_t*> latestStep() const;

    // When on, every numbering and history query checks the caches against a full scan (tests
    // turn it on).
    static inline bool verifyCaches = false;

    // Range-for over the records in list order.
    struct iterator
    {
        using iterator_category = std::forward_iterator_tag;
        using value_type = itemRec_t;
        using difference_type = std::ptrdiff_t;
        using pointer = itemRec_t*;
        using reference = itemRec_t&;
        itemRec_t* at = nullptr;
        itemRec_t& operator*() const { return *at; }
        itemRec_t* operator->() const { return at; }
        iterator& operator++() { at = at->next; return *this; }
        iterator operator++(int) { iterator old = *this; at = at->next; return old; }
        friend bool operator==(iterator a, iterator b) { return a.at == b.at; }
    };
    iterator begin() const { return {first}; }
    iterator end() const { return {nullptr}; }

private:
    friend itemList_t liveCopy(const itemList_t& design, Side shown);
    void link(itemRec_t* record);
    void unlink(itemRec_t* record);
    void refreshMaxima() const;
    std::int32_t maximum(itemListState_t::Field field) const;
    const itemListState_t& history() const;
    void rebuildHistory() const;
    void checkHistory() const;
    // The first class-0 record with `id`, and with `historyState` unless that is negative.
    itemRec_t* resolve(std::int32_t id, std::int32_t historyState) const;

    std::size_t m_size = 0;
    std::uint64_t m_editCount = 0;
    itemListWatcher* m_watcher = nullptr;
    std::unique_ptr<itemListState_t> m_state = std::make_unique<itemListState_t>();
    std::unique_ptr<itemList_t> m_otherSide;
    Side m_shownSide = Side::Front;
};

// A record of a side rather than of the design as a whole (see itemList_t::showSide).
bool belongsToSide(const itemRec_t& record);

// A design as it stands, on its own: every record but the items that are hidden (kept for undo),
// block and payloads copied as they are, in list order. It shares nothing with the design, so a
// print can draw from it on another thread while the design goes on being edited or is closed.
// The copy shows the front, whichever side the design shows; the back comes along as its
// other side. With `shown` the copy shows that side instead.
itemList_t liveCopy(const itemList_t& design, Side shown = Side::Front);

} // namespace quillmark::document
