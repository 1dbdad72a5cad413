#pragma once

#include "document/itemRec.h"

#include <cstdint>
#include <climits>
#include <iterator>
#include <memory>

namespace quillmark::document {

// What a list caches about its records. It lives on the heap and moves with the records, so that
// handing a whole design from one list to another touches no record.
struct itemListState_t
{
    static constexpr std::int32_t kNoValue = INT32_MIN;
    enum Field { kRecordId, kEditStep, kStackOrder, kGroupId, kFieldCount };

    bool maximaValid = true;
    std::int32_t max[kFieldCount] = {kNoValue, kNoValue, kNoValue, kNoValue};
    itemRec_t* header = nullptr;       // first record of kind header, when known
    bool headerKnown = false;

    void noteValueChanged(const itemRec_t& record, int field, std::int32_t oldValue,
                          std::int32_t newValue);
    // After a record's block was overwritten wholesale.
    void invalidateCaches() { maximaValid = false; headerKnown = false; }
    void reset();
};

// The list a design lives in. Records are only ever appended: an edit hides the records it
// changes and appends edited copies under a new step, so undo and redo just switch which
// versions are live, and the file writer skips everything that is hidden. List order is
// creation order and file order; stacking is `stackOrder`, not list order.
//
// The "largest value among class-0 records" queries are answered from cached maxima, so that
// building or copying many records stays linear. The cache learns of changes through append,
// remove and the record setters; a value that goes down only marks the cache stale, and the
// next query rescans once.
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

    // --- numbering (class-0 records only) ---------------------------------------------------
    std::int32_t nextRecordId() const;
    std::int32_t nextEditStep() const;
    std::int32_t topStackPosition() const;
    std::int32_t nextGroupId() const;
    // The smallest kind among class-3 records minus one, or -1 when there is none.
    std::int32_t nextLinePatternKind() const;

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

    // After records were changed behind the setters' back.
    void invalidateCaches() { m_state->invalidateCaches(); }

    // When on, every numbering query checks the cache against a full scan (tests turn it on).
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
    void link(itemRec_t* record);
    void refreshMaxima() const;
    std::int32_t maximum(itemListState_t::Field field) const;

    std::size_t m_size = 0;
    std::unique_ptr<itemListState_t> m_state = std::make_unique<itemListState_t>();
};

} // namespace quillmark::document
