#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace quillmark::document {

struct itemRec_t;

// The two halves of the undo history's index that a list keeps of its class-0 records (see
// itemListState_t): the records by recordId, and the ids of the done and of the undone records
// in order.

// Record ids in ascending order, repeats allowed. The history works at the ends (undo takes the
// largest done id, redo the smallest undone one, new versions come above all), which costs
// constant time; anywhere else costs a binary search and a shift.
class SortedIds
{
public:
    void insert(std::int32_t id);
    void erase(std::int32_t id);
    void clear() { m_ids.clear(); }
    void assign(std::vector<std::int32_t>& ids);   // sorts them first
    bool empty() const { return m_ids.empty(); }
    std::size_t size() const { return m_ids.size(); }
    std::int32_t largest() const { return m_ids.back(); }
    std::int32_t at(std::size_t i) const { return m_ids[i]; }
    // The smallest id above `id`; false when there is none.
    bool firstAbove(std::int32_t id, std::int32_t& found) const;
    friend bool operator==(const SortedIds&, const SortedIds&) = default;

private:
    std::deque<std::int32_t> m_ids;
};

// Records by recordId. Ids are handed out one after another, so they are slots of a vector;
// ids far beyond the number of records (only foreign files have them) go to a map instead, so
// that no file can make the table large. An id that several records carry (again only from
// foreign files) answers kShared, and the caller finds the record by a scan of the list.
class RecordIdTable
{
public:
    static itemRec_t* const kShared;

    void add(std::int32_t id, itemRec_t* record);
    void remove(std::int32_t id);
    // The record carrying `id`, null when none, or kShared.
    itemRec_t* find(std::int32_t id) const;
    // How many records carry `id`.
    std::int32_t carriers(std::int32_t id) const;
    // Records the one record that is left of several that carried `id`, once a scan found it.
    void settle(std::int32_t id, itemRec_t* record);
    void clear();
    void reserve(std::size_t records) { m_dense.reserve(records + 1); }
    std::size_t ids() const { return m_ids; }

private:
    itemRec_t** slot(std::int32_t id);
    itemRec_t** newSlot(std::int32_t id);

    std::vector<itemRec_t*> m_dense;
    std::unordered_map<std::int32_t, itemRec_t*> m_sparse;
    std::unordered_map<std::int32_t, std::int32_t> m_shared;   // id -> records carrying it (>= 2)
    std::size_t m_ids = 0;                                      // distinct ids held
};

} // namespace quillmark::document
