/*
 * Keeps a spatial index of the list's class-0 records. Each record is filed in 128-unit grid cells
 * by the extent the supplied function measures, and records too big for the grid or drawn
 * everywhere go in a separate large list. The list's watcher callbacks only mark records dirty or
 * ask for a rebuild, and refresh() does the measuring before each query, so collect, paintOrder
 * and anyShadow work from current state. Each entry also holds a list position for sorting
 * results, a slot in m_stacks for paint order, and a share of the shadow count.
 */
#include "render/ItemIndex.h"

#include <QtGlobal>

#include <algorithm>

namespace quillmark::render {

using document::itemRec_t;

namespace {

// A cell is 128 units square: about the size of an item, so that a pick visits a cell or four
// and a typical item sits in a few.
constexpr int kCellShift = 7;
// An item over more cells than this is looked at by every query instead.
constexpr std::int64_t kMostCells = 64;

// Arithmetic shift is floor division by 128, so -1 falls in cell -1 and 127 in cell 0; the clamp
// keeps the index within the 32 bits cellKey packs.
std::int64_t cellOf(std::int64_t v)
{
    return std::clamp<std::int64_t>(v >> kCellShift, INT32_MIN, INT32_MAX);
}

// Casting through uint32 keeps negative indices distinct, so cell (-1, 0) becomes
// 0xFFFFFFFF00000000.
std::uint64_t cellKey(std::int64_t cx, std::int64_t cy)
{
    return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
}

// Either side over 64 cells returns 65 at once, so w * h is only formed for small boxes. A box
// from 0 to 300 across spans cells 0 to 2, a width of 3.
std::int64_t cellCount(const UnitBox& b)
{
    const std::int64_t w = cellOf(b.right) - cellOf(b.left) + 1, h = cellOf(b.bottom) - cellOf(b.top) + 1;
    return w > kMostCells || h > kMostCells ? kMostCells + 1 : w * h;
}

// Moves the last element into the gap, so order in the vector is not kept; an absent record
// changes nothing.
void eraseOne(std::vector<itemRec_t*>& v, const itemRec_t* r)
{
    const auto it = std::find(v.begin(), v.end(), r);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

} // namespace

ItemIndex::ItemIndex(document::itemList_t& design, ExtentOf extentOf)
    : m_design(design), m_extentOf(std::move(extentOf))
{
    // m_rebuild starts true, so the first refresh reads the whole list.
    m_design.setWatcher(this);
}

ItemIndex::~ItemIndex()
{
    m_design.setWatcher(nullptr);
}

// Only marks the record here; the measuring waits for refresh.
void ItemIndex::recordChanged(itemRec_t& record)
{
    auto [it, added] = m_entries.try_emplace(&record);
    if (added) {
        // Records join at the end of the list; one that becomes an item in the middle of it (a
        // class changed) has no place in the count, and the whole list is read again.
        if (&record != m_design.last)
            m_rebuild = true;
        // Positions only grow, so an appended record sorts after every earlier one.
        it->second.position = m_nextPosition++;
    }
    // The dirty flag keeps each record in m_dirty at most once.
    if (!it->second.dirty) {
        it->second.dirty = true;
        m_dirty.push_back(&record);
    }
}

void ItemIndex::recordLeaving(itemRec_t& record)
{
    const auto it = m_entries.find(&record);
    if (it == m_entries.end())
        return;
    // The record held a stack slot, so the painted record there may change and the cached order is
    // dropped.
    if (it->second.inStack)
        m_orderKnown = false;
    // Undone now, while the entry still records where the record was placed.
    unindex(record, it->second);
    if (it->second.dirty)
        eraseOne(m_dirty, &record);
    m_entries.erase(it);
}

// A record with no entry is ignored; it is measured when it joins.
void ItemIndex::remeasure(const itemRec_t& item)
{
    const auto it = m_entries.find(&item);
    if (it != m_entries.end() && !it->second.dirty) {
        it->second.dirty = true;
        m_dirty.push_back(const_cast<itemRec_t*>(&item));
    }
}

// Visits every cell key the box covers, column by column.
template <class Visit>
void ItemIndex::forCells(const UnitBox& b, Visit&& visit)
{
    for (std::int64_t cx = cellOf(b.left); cx <= cellOf(b.right); ++cx)
        for (std::int64_t cy = cellOf(b.top); cy <= cellOf(b.bottom); ++cy)
            visit(cellKey(cx, cy));
}

// Works from the stored extent, not the record's current one, since the record may have moved
// since it was placed.
void ItemIndex::unindex(itemRec_t& record, Entry& e)
{
    if (e.indexed) {
        if (e.large)
            eraseOne(m_large, &record);
        else
            forCells(e.extent.box, [&](std::uint64_t key) {
                const auto cell = m_cells.find(key);
                if (cell == m_cells.end())
                    return;
                std::vector<Slot>& held = cell->second;
                const auto it = std::find_if(held.begin(), held.end(), [&](const Slot& s) { return s.record == &record; });
                if (it != held.end()) {
                    *it = held.back();
                    held.pop_back();
                }
                // An emptied cell is erased, so m_cells.size() counts only filled cells, which
                // collect relies on.
                if (cell->second.empty())
                    m_cells.erase(cell);
            });
        e.indexed = false;
    }
    if (e.inStack) {
        const auto bucket = m_stacks.find(e.stack);
        if (bucket != m_stacks.end()) {
            eraseOne(bucket->second, &record);
            if (bucket->second.empty())
                m_stacks.erase(bucket);
        }
        e.inStack = false;
    }
    if (e.extent.castsShadow)
        --m_shadows;
    // Cleared so that a second unindex cannot take the shadow count down twice.
    e.extent = {};
}

// A snapshot of the fields an extent depends on, so refresh can spot a change without calling the
// extent function.
ItemIndex::Shape ItemIndex::shapeOf(const itemRec_t& r)
{
    const document::itemBlock_t& b = r.item;
    Shape s{};
    s.kind = b.kind;
    s.stackOrder = b.stackOrder;
    s.minX = b.minX, s.minY = b.minY, s.maxX = b.maxX, s.maxY = b.maxY;
    s.x1 = b.x1, s.y1 = b.y1, s.x2 = b.x2, s.y2 = b.y2;
    s.lineWidthPx = b.lineWidthPx;
    s.lineWeight = b.lineWeight;
    s.clipRotation = b.clipRotation;
    s.hidden = b.hidden;
    s.extending = b.extending;
    s.frameOn = b.frameOn;
    s.shadowElevation = b.shadowElevation;
    s.shadowFade = b.shadowFade;
    s.shadowLightness = b.shadowLightness;
    return s;
}

void ItemIndex::measure(itemRec_t& record, Entry& e)
{
    const bool wasInStack = e.inStack;
    const std::int32_t wasAt = e.stack;
    measureAfresh(record, e);
    // A change that keeps the same stack slot leaves the cached paint order valid.
    if (e.inStack != wasInStack || (e.inStack && e.stack != wasAt))
        m_orderKnown = false;
}

void ItemIndex::measureAfresh(itemRec_t& record, Entry& e)
{
    unindex(record, e);
    e.dirty = false;
    e.shape = shapeOf(record);
    // Hidden or non-class-0 records keep their entry and position, but get no cells, no stack slot
    // and no shadow.
    if (!record.isClass0() || record.item.hidden != 0)
        return;
    // Stack positions start at 1; zero or below keeps the record out of paint order.
    if (record.item.stackOrder >= 1) {
        e.stack = record.item.stackOrder;
        m_stacks[e.stack].push_back(&record);
        e.inStack = true;
    }
    e.extent = m_extentOf(record);
    if (e.extent.castsShadow)
        ++m_shadows;
    // A record that draws nothing still counts toward shadows, but no query returns it.
    if (e.extent.box.empty() && !e.extent.everywhere)
        return;
    e.indexed = true;
    // A box from 0 to 10000 square spans cells 0 to 78, which is 79 per side and more than 64, so
    // it joins m_large.
    e.large = e.extent.everywhere || cellCount(e.extent.box) > kMostCells;
    if (e.large)
        m_large.push_back(&record);
    else
        forCells(e.extent.box, [&](std::uint64_t key) { m_cells[key].push_back(Slot{e.extent.box, &record, e.position}); });
}

// Numbers the class-0 records from 1 in list order again, so positions follow the list after a
// join in the middle.
void ItemIndex::rebuild()
{
    m_entries.clear();
    m_cells.clear();
    m_large.clear();
    m_dirty.clear();
    m_stacks.clear();
    m_shadows = 0;
    m_nextPosition = 1;
    m_rebuild = false;
    m_orderKnown = false;
    m_entries.reserve(m_design.size());
    for (itemRec_t& r : m_design) {
        if (!r.isClass0())
            continue;
        Entry& e = m_entries[&r];
        e.position = m_nextPosition++;
        measure(r, e);
    }
}

void ItemIndex::refresh()
{
    // Runs first: a rebuild clears m_dirty and measures everything, so the dirty pass below then
    // has nothing left to do.
    if (m_rebuild)
        rebuild();
    for (itemRec_t* r : m_dirty) {
        const auto it = m_entries.find(r);
        if (it != m_entries.end())
            measure(*r, it->second);
    }
    m_dirty.clear();
    // Only the copies of the latest step are ever edited in place (moved, restyled, typed into).
    for (itemRec_t* r : m_design.latestStep()) {
        const auto it = m_entries.find(r);
        // Comparing snapshots spares the extent function for latest-step records that did not
        // change.
        if (it != m_entries.end() && !(it->second.shape == shapeOf(*r)))
            measure(*r, it->second);
    }
    if (verify)
        check();
}

// Stops fatally unless every class-0 record is known, positions rise strictly in list order,
// hidden records are unindexed, each stored box covers the current one, and the shadow and stack
// slot match.
void ItemIndex::check()
{
    std::uint64_t last = 0;
    std::size_t items = 0;
    for (itemRec_t& r : m_design) {
        if (!r.isClass0())
            continue;
        ++items;
        const auto it = m_entries.find(&r);
        if (it == m_entries.end())
            qFatal("ItemIndex: a record joined the list unseen");
        const Entry& e = it->second;
        if (e.position <= last)
            qFatal("ItemIndex: records out of list order");
        last = e.position;
        if (r.item.hidden != 0) {
            if (e.indexed || e.inStack)
                qFatal("ItemIndex: a hidden record is still indexed");
            continue;
        }
        const ItemExtent now = m_extentOf(r);
        const bool drawn = now.everywhere || !now.box.empty();
        // Containment, not equality: an item that shrank can stay filed under its older, larger
        // box.
        if (drawn && (!e.indexed || (!e.extent.everywhere && (now.everywhere || !e.extent.box.contains(now.box)))))
            qFatal("ItemIndex: an item changed where it is drawn unseen");
        if (now.castsShadow != e.extent.castsShadow)
            qFatal("ItemIndex: an item's shadow changed unseen");
        if ((r.item.stackOrder >= 1) != e.inStack || (e.inStack && e.stack != r.item.stackOrder))
            qFatal("ItemIndex: an item moved in the stacking order unseen");
    }
    // Equal counts, together with each list record being found above, mean no entry outlives its
    // record.
    if (items != m_entries.size())
        qFatal("ItemIndex: a record left the list unseen");
}

template <class Take>
void ItemIndex::collect(const UnitBox& box, Take&& take)
{
    refresh();
    if (box.empty())
        return;
    // A record over several cells is taken in one of them only: the cell of the top left corner
    // of what its extent and the box have in common.
    const auto visit = [&](std::uint64_t key, const std::vector<Slot>& held) {
        for (const Slot& s : held) {
            const bool meets = (s.box.left <= box.right) & (s.box.right >= box.left) & (s.box.top <= box.bottom)
                & (s.box.bottom >= box.top);
            // A slot box from 100 to 300 across and a query from 200 to 400 share 200 to 300,
            // whose left edge is in cell 1; only cell 1's visit takes it, though the record sits
            // in cells 0 to 2.
            if (meets && cellKey(cellOf(std::max(s.box.left, box.left)), cellOf(std::max(s.box.top, box.top))) == key)
                take(s.record, s.position);
        }
    };
    // A box over more cells than there are filled ones reads the filled ones instead.
    const std::int64_t cells = (cellOf(box.right) - cellOf(box.left) + 1) * (cellOf(box.bottom) - cellOf(box.top) + 1);
    // A negative product, from spans too wide for int64, also takes the walk over the filled
    // cells.
    if (cells < 0 || std::uint64_t(cells) > m_cells.size()) {
        for (const auto& [key, held] : m_cells)
            visit(key, held);
    } else {
        forCells(box, [&](std::uint64_t key) {
            const auto cell = m_cells.find(key);
            if (cell != m_cells.end())
                visit(key, cell->second);
        });
    }
    // Large items are tested against the box directly, so each is taken at most once.
    for (itemRec_t* r : m_large) {
        const Entry& e = m_entries[r];
        if (e.extent.everywhere || e.extent.box.meets(box))
            take(r, e.position);
    }
}

std::vector<itemRec_t*> ItemIndex::near(const UnitBox& box)
{
    std::vector<std::pair<std::uint64_t, itemRec_t*>> placed;
    collect(box, [&](itemRec_t* r, std::uint64_t position) { placed.emplace_back(position, r); });
    // Positions are unique per entry, so pairs sort by list order alone.
    std::sort(placed.begin(), placed.end());
    std::vector<itemRec_t*> found;
    found.reserve(placed.size());
    for (const auto& [position, r] : placed)
        found.push_back(r);
    return found;
}

std::vector<itemRec_t*> ItemIndex::nearAnyOrder(const UnitBox& box)
{
    std::vector<itemRec_t*> found;
    collect(box, [&](itemRec_t* r, std::uint64_t) { found.push_back(r); });
    return found;
}

itemRec_t* ItemIndex::paintedOf(const std::vector<itemRec_t*>& at) const
{
    // m_stacks drops empty buckets, so the vector here always holds at least one record.
    if (at.size() == 1)
        return at.front();
    return *std::min_element(at.begin(), at.end(), [this](const itemRec_t* a, const itemRec_t* b) {
        return listPosition(*a) < listPosition(*b);
    });
}

bool ItemIndex::paintedAtItsPosition(const itemRec_t& item) const
{
    // Uses the item's current stackOrder, with no refresh first.
    const auto bucket = m_stacks.find(item.item.stackOrder);
    return bucket != m_stacks.end() && paintedOf(bucket->second) == &item;
}

const std::vector<itemRec_t*>& ItemIndex::paintOrder()
{
    refresh();
    // The order is rebuilt only after a join, leave, show, hide or stack move clears the flag.
    if (m_orderKnown)
        return m_order;
    std::vector<std::pair<std::int32_t, itemRec_t*>> painted;
    painted.reserve(m_stacks.size());
    for (const auto& [position, records] : m_stacks)
        painted.emplace_back(position, paintedOf(records));
    // Sorts by stack position, from 1 up.
    std::sort(painted.begin(), painted.end());
    m_order.clear();
    m_order.reserve(painted.size());
    for (const auto& [position, record] : painted)
        m_order.push_back(record);
    m_orderKnown = true;
    return m_order;
}

bool ItemIndex::anyShadow()
{
    refresh();
    return m_shadows > 0;
}

std::uint64_t ItemIndex::listPosition(const itemRec_t& item) const
{
    const auto it = m_entries.find(&item);
    // Zero for an unknown record, below every real position since positions start at 1.
    return it == m_entries.end() ? 0 : it->second.position;
}

} // namespace quillmark::render
