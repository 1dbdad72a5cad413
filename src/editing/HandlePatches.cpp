/*
 * Keeps, per record, the pixels saved under each drawn handle, each stamped with a drawing order
 * that rises across all records. A grid of 64-pixel cells, plus one list for oversized areas,
 * indexes every handle as a (record id, order) pair, so hover tests look only near the pointer.
 * add fills both the per-record lists and the grid; unplace takes an entry out of the grid again,
 * and forget, dropHandles and discardAll use it or clear the grid. restore and restoreAll paste
 * pixels back newest first, then drop the handles. Placeholders sit only in the per-record lists,
 * never in the grid, and survive restore and discardAll; only forget removes them.
 */
#include "editing/HandlePatches.h"

#include "editing/SaveUnder.h"

#include <algorithm>

namespace quillmark::editing {

namespace {

bool isPlaceholder(const HandlePatch& p) { return p.role == HandleRole::Placeholder; }

// Cells are 64 pixels square (1 << 6). An area spanning more than 64 cells in either direction,
// that is over 4096 pixels, goes to the large list instead of the grid.
constexpr int kCellShift = 6;
constexpr std::int64_t kMostCells = 64;

// The arithmetic shift floors toward minus infinity, so negative coordinates get their own cells:
// -1 falls in cell -1, 63 in cell 0 and 64 in cell 1.
std::int64_t cellOf(std::int64_t v) { return v >> kCellShift; }

std::uint64_t cellKey(std::int64_t cx, std::int64_t cy)
{
    // Packs the low 32 bits of the column into the high half of the key and the row into the low
    // half; column -1 contributes 0xFFFFFFFF.
    return (std::uint64_t(std::uint32_t(std::int32_t(cx))) << 32) | std::uint32_t(std::int32_t(cy));
}

// The cells a handle's rectangle covers with its right and bottom edges; false when too many.
template <class Visit>
bool forCells(const QRect& a, Visit&& visit)
{
    // Right and bottom are taken one past the last pixel, to match the inclusive test in at(). For
    // example, left 60 with width 9 spans cells 0 and 1, since 69 >> 6 is 1. The sums are done in
    // 64 bits so they cannot overflow.
    const std::int64_t left = cellOf(a.left()), right = cellOf(std::int64_t(a.left()) + a.width());
    const std::int64_t top = cellOf(a.top()), bottom = cellOf(std::int64_t(a.top()) + a.height());
    // The size check comes before any visit, so an area lands either in all of its cells or in
    // none of them.
    if (right - left + 1 > kMostCells || bottom - top + 1 > kMostCells)
        return false;
    for (std::int64_t cx = left; cx <= right; ++cx)
        for (std::int64_t cy = top; cy <= bottom; ++cy)
            visit(cellKey(cx, cy));
    return true;
}

} // namespace

void HandlePatches::add(std::int32_t recordId, HandlePatch patch)
{
    // Orders start at 1 and rise on every add, placeholders included, so a record id together with
    // its order names exactly one patch.
    patch.order = m_nextOrder++;
    if (!isPlaceholder(patch)) {
        const std::pair<std::int32_t, std::uint64_t> entry{recordId, patch.order};
        // Files the entry in each covered cell, or in m_large when forCells declines.
        if (!forCells(patch.area, [&](std::uint64_t key) { m_cells[key].push_back(entry); }))
            m_large.push_back(entry);
    }
    // Within a record, patches keep their add order, and restore walks that order backward.
    m_byRecord[recordId].push_back(std::move(patch));
}

void HandlePatches::unplace(std::int32_t recordId, const HandlePatch& patch)
{
    // Placeholders were never indexed, so there is nothing to remove.
    if (isPlaceholder(patch))
        return;
    const std::pair<std::int32_t, std::uint64_t> entry{recordId, patch.order};
    const auto drop = [&entry](std::vector<std::pair<std::int32_t, std::uint64_t>>& v) {
        const auto it = std::find(v.begin(), v.end(), entry);
        if (it != v.end())
            v.erase(it);
    };
    // The area has not changed since add, so forCells visits the same cells or declines again, and
    // the entry is looked for where add put it. Cells left empty are erased so the map does not
    // keep dead keys.
    if (!forCells(patch.area, [&](std::uint64_t key) {
            const auto cell = m_cells.find(key);
            if (cell == m_cells.end())
                return;
            drop(cell->second);
            if (cell->second.empty())
                m_cells.erase(cell);
        }))
        drop(m_large);
}

void HandlePatches::forget(std::int32_t recordId)
{
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end())
        return;
    for (const HandlePatch& p : found->second)
        unplace(recordId, p);
    m_byRecord.erase(found);
}

std::vector<std::pair<std::int32_t, const HandlePatch*>> HandlePatches::at(QPoint imagePoint) const
{
    std::vector<std::pair<std::int32_t, const HandlePatch*>> found;
    // Resolves an indexed entry back to its patch by matching the drawing order within the
    // record's list. An entry whose record is gone yields nothing.
    const auto consider = [&](const std::pair<std::int32_t, std::uint64_t>& entry) {
        const std::vector<HandlePatch>* patches = patchesOf(entry.first);
        if (!patches)
            return;
        for (const HandlePatch& p : *patches) {
            if (p.order != entry.second)
                continue;
            const QRect& a = p.area;
            // Both edges count, with right and bottom one past the last pixel, computed in 64
            // bits: the same span that forCells indexed.
            if (imagePoint.x() >= a.left() && std::int64_t(imagePoint.x()) <= std::int64_t(a.left()) + a.width()
                && imagePoint.y() >= a.top() && std::int64_t(imagePoint.y()) <= std::int64_t(a.top()) + a.height())
                found.emplace_back(entry.first, &p);
            return;
        }
    };
    // Only the cell holding the point is consulted. Areas are indexed through their right and
    // bottom edges, so a point lying on those edges still finds its handle.
    const auto cell = m_cells.find(cellKey(cellOf(imagePoint.x()), cellOf(imagePoint.y())));
    if (cell != m_cells.end())
        for (const auto& entry : cell->second)
            consider(entry);
    // Oversized areas are tested on every query.
    for (const auto& entry : m_large)
        consider(entry);
    return found;
}

void HandlePatches::addPlaceholder(std::int32_t recordId)
{
    HandlePatch p;
    p.role = HandleRole::Placeholder;
    add(recordId, std::move(p));
}

const std::vector<HandlePatch>* HandlePatches::patchesOf(std::int32_t recordId) const
{
    const auto found = m_byRecord.find(recordId);
    return found == m_byRecord.end() ? nullptr : &found->second;
}

bool HandlePatches::hasHandles(std::int32_t recordId) const
{
    const std::vector<HandlePatch>* patches = patchesOf(recordId);
    // A record holding only placeholders has no handles.
    return patches && std::any_of(patches->begin(), patches->end(), [](const HandlePatch& p) { return !isPlaceholder(p); });
}

void HandlePatches::dropHandles(std::int32_t recordId)
{
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end())
        return;
    for (const HandlePatch& p : found->second)
        unplace(recordId, p);
    // Placeholders are kept; the record is removed once nothing is left in it.
    std::erase_if(found->second, [](const HandlePatch& p) { return !isPlaceholder(p); });
    if (found->second.empty())
        m_byRecord.erase(found);
}

void HandlePatches::restore(QImage& canvas, std::int32_t recordId)
{
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end())
        return;
    std::vector<HandlePatch>& patches = found->second;
    // Walks in reverse add order, so the newest patch goes back first. An older patch that
    // overlaps it then lays down the pixels that lay beneath both.
    for (auto p = patches.rbegin(); p != patches.rend(); ++p)
        if (!isPlaceholder(*p))
            restoreUnder(canvas, p->saved);
    dropHandles(recordId);
}

void HandlePatches::restoreAll(QImage& canvas)
{
    std::vector<HandlePatch*> all;
    for (auto& [id, patches] : m_byRecord)
        for (HandlePatch& p : patches)
            if (!isPlaceholder(p))
                all.push_back(&p);
    // Sorted by descending order across all records, so overlaps between different items also
    // unwind newest first.
    std::sort(all.begin(), all.end(), [](const HandlePatch* a, const HandlePatch* b) { return a->order > b->order; });
    for (HandlePatch* p : all)
        restoreUnder(canvas, p->saved);
    discardAll();
}

void HandlePatches::discardAll()
{
    // Placeholders are in no cell.
    m_cells.clear();
    m_large.clear();
    // Only placeholders survive, and records left with none are removed.
    for (auto entry = m_byRecord.begin(); entry != m_byRecord.end();) {
        std::erase_if(entry->second, [](const HandlePatch& p) { return !isPlaceholder(p); });
        entry = entry->second.empty() ? m_byRecord.erase(entry) : std::next(entry);
    }
}

} // namespace quillmark::editing
