/*
 * Keeps two indexes over recordIds. SortedIds is an ordered deque of ids that answers "the first
 * id above" by binary search. RecordIdTable maps an id to its record, keeping ids from 0 up to a
 * bound in a vector and all others in a map. When two records carry one id, the table counts them
 * in m_shared and puts kShared in the slot, so callers look in the list instead. settle later
 * replaces that marker once a single carrier remains.
 */
#include "document/HistoryIndex.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>

namespace quillmark::document {

void SortedIds::insert(std::int32_t id)
{
    // Ids mostly arrive at either end, so both ends are tried before the binary search; an id
    // equal to ones already held goes after them.
    if (m_ids.empty() || id >= m_ids.back())
        m_ids.push_back(id);
    else if (id <= m_ids.front())
        m_ids.push_front(id);
    else
        m_ids.insert(std::upper_bound(m_ids.begin(), m_ids.end(), id), id);
}

void SortedIds::erase(std::int32_t id)
{
    if (!m_ids.empty() && m_ids.back() == id) {
        m_ids.pop_back();
        return;
    }
    if (!m_ids.empty() && m_ids.front() == id) {
        m_ids.pop_front();
        return;
    }
    // Duplicates are allowed, and only one occurrence is erased.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    Q_ASSERT(it != m_ids.end() && *it == id);
    if (it != m_ids.end() && *it == id)
        m_ids.erase(it);
}

void SortedIds::assign(std::vector<std::int32_t>& ids)
{
    // Sorts the caller's vector in place before copying it.
    std::sort(ids.begin(), ids.end());
    m_ids.assign(ids.begin(), ids.end());
}

bool SortedIds::firstAbove(std::int32_t id, std::int32_t& found) const
{
    if (m_ids.empty())
        return false;
    // Strictly above: with {3, 5, 9}, 5 gives 9 and 9 gives false.
    if (m_ids.front() > id) {
        found = m_ids.front();
        return true;
    }
    const auto it = std::upper_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end())
        return false;
    found = *it;
    return true;
}

// Never dereferenced: it only tells "ask the list".
itemRec_t* const RecordIdTable::kShared = reinterpret_cast<itemRec_t*>(std::uintptr_t{1});

itemRec_t** RecordIdTable::slot(std::int32_t id)
{
    if (id >= 0 && std::size_t(id) < m_dense.size())
        return &m_dense[std::size_t(id)];
    const auto it = m_sparse.find(id);
    return it == m_sparse.end() ? nullptr : &it->second;
}

itemRec_t** RecordIdTable::newSlot(std::int32_t id)
{
    if (itemRec_t** s = slot(id))
        return s;
    // The vector may cover up to about twice the ids it holds: enough for the gaps that purges
    // leave, bounded by the records whatever ids a file brings.
    const std::size_t limit = 2 * m_ids + 4096;
    if (id < 0 || std::size_t(id) >= limit)
        return &m_sparse[id];
    // With 100 ids held, the limit is 4296. A vector of 200 asked for id 300 doubles to 400, and
    // id 5000 goes to the map. Map entries that now fit move into the vector, so each id has one
    // home.
    const std::size_t size = std::min(limit, std::max(std::size_t(id) + 1, 2 * m_dense.size()));
    m_dense.resize(size, nullptr);
    for (auto it = m_sparse.begin(); it != m_sparse.end();) {
        if (it->first >= 0 && std::size_t(it->first) < size) {
            m_dense[std::size_t(it->first)] = it->second;
            it = m_sparse.erase(it);
        } else {
            ++it;
        }
    }
    return &m_dense[std::size_t(id)];
}

void RecordIdTable::add(std::int32_t id, itemRec_t* record)
{
    if (!m_shared.empty()) {
        const auto it = m_shared.find(id);
        if (it != m_shared.end()) {
            ++it->second;
            return;
        }
    }
    itemRec_t** s = newSlot(id);
    // m_ids counts ids, not carriers, so a second carrier leaves it unchanged.
    if (!*s) {
        *s = record;
        ++m_ids;
        return;
    }
    // Which of the two comes first in the list is not known here.
    m_shared[id] = 2;
    *s = kShared;
}

void RecordIdTable::remove(std::int32_t id)
{
    itemRec_t** s = slot(id);
    Q_ASSERT(s && *s);
    if (!s || !*s)
        return;
    if (!m_shared.empty()) {
        const auto it = m_shared.find(id);
        if (it != m_shared.end()) {
            // The one left stays kShared until a scan settles it.
            if (--it->second == 1)
                m_shared.erase(it);
            return;
        }
    }
    // Only a sole carrier reaches here, matching the single count add made for it.
    --m_ids;
    if (id >= 0 && std::size_t(id) < m_dense.size())
        *s = nullptr;
    else
        m_sparse.erase(id);
}

itemRec_t* RecordIdTable::find(std::int32_t id) const
{
    if (id >= 0 && std::size_t(id) < m_dense.size())
        return m_dense[std::size_t(id)];
    const auto it = m_sparse.find(id);
    return it == m_sparse.end() ? nullptr : it->second;
}

std::int32_t RecordIdTable::carriers(std::int32_t id) const
{
    const auto it = m_shared.find(id);
    return it != m_shared.end() ? it->second : find(id) ? 1 : 0;
}

void RecordIdTable::settle(std::int32_t id, itemRec_t* record)
{
    // While two or more records carry the id, the slot must keep kShared.
    if (m_shared.count(id))
        return;
    if (itemRec_t** s = slot(id))
        *s = record;
}

void RecordIdTable::clear()
{
    m_dense.clear();
    m_sparse.clear();
    m_shared.clear();
    m_ids = 0;
}

} // namespace quillmark::document
