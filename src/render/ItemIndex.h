#pragma once

#include "document/itemList.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quillmark::render {

// A box in canvas units, edges included, wide enough that no design can overflow it.
struct UnitBox
{
    std::int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
    bool meets(const UnitBox& o) const { return left <= o.right && right >= o.left && top <= o.bottom && bottom >= o.top; }
    bool contains(const UnitBox& o) const
    {
        return o.empty() || (left <= o.left && right >= o.right && top <= o.top && bottom >= o.bottom);
    }
    UnitBox grown(std::int64_t by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// Where an item may draw, in canvas units at any zoom (the caller adds what rounding to pixels
// adds at its zoom), and how it may be found.
struct ItemExtent
{
    UnitBox box;                  // empty: the item draws nothing and is never picked
    bool everywhere = false;      // its shadow may fall anywhere (texts and clips cast them so)
    bool castsShadow = false;     // paintable, with a shadow
};

// The items of one list by where they are drawn, so that a repaint, a pick or an area selection
// looks only at the items near a place instead of at the whole design. It holds the live class-0
// records on a grid of square cells; an item too large for a few cells, or whose shadow may fall
// anywhere, is looked at by every query.
//
// It keeps in step with the list on its own: the list tells it of every record that joins,
// leaves, shows, hides or moves in the stacking order (itemListWatcher), and before every answer
// it measures again what was reported and the records of the latest step, the only ones an edit
// changes in place. Answers are never short: an item whose drawing meets a box is among the
// items found for it (some more may be).
class ItemIndex : private document::itemListWatcher
{
public:
    using ExtentOf = std::function<ItemExtent(const document::itemRec_t&)>;

    // The list must outlive the index; the index watches it until destroyed.
    ItemIndex(document::itemList_t& design, ExtentOf extentOf);
    ~ItemIndex();
    ItemIndex(const ItemIndex&) = delete;
    ItemIndex& operator=(const ItemIndex&) = delete;

    // The live items whose extent meets `box`, with every item drawn everywhere, in list order.
    std::vector<document::itemRec_t*> near(const UnitBox& box);
    // The same in no particular order, for a caller that keeps only a few of them.
    std::vector<document::itemRec_t*> nearAnyOrder(const UnitBox& box);
    // Whether any paintable item casts a shadow.
    bool anyShadow();
    // Brings the index up to date with the list. Every question above does this first; the two
    // below answer from the index as it stands, right after one of those.
    void refresh();
    // Whether the item is the one painted at its stacking position: the first live class-0
    // record in list order there.
    bool paintedAtItsPosition(const document::itemRec_t& item) const;
    // The items painted, in paint order: at each stacking position from 1 up, the one painted
    // there. Kept while no item joins, leaves, shows, hides or changes its position, so that a
    // full repaint need not walk the list.
    const std::vector<document::itemRec_t*>& paintOrder();
    // A key of the record's place in list order, for ordering a few records found.
    std::uint64_t listPosition(const document::itemRec_t& item) const;
    // The extent of a record may have changed outside the latest step (a stand-in shown, the
    // text being typed shown as itself): it is measured again before the next answer.
    void remeasure(const document::itemRec_t& item);
    // Everything is measured again before the next answer (a zoom, stand-ins, fonts).
    void remeasureAll() { m_rebuild = true; }

    // When on, every answer first checks the index against a full measure of the list (tests
    // turn it on).
    static inline bool verify = false;

private:
    // What an item's extent is made from, to tell cheaply whether it may have changed.
    struct Shape
    {
        std::int32_t kind, stackOrder, minX, minY, maxX, maxY, x1, y1, x2, y2, lineWidthPx;
        double lineWeight, clipRotation;
        std::uint8_t hidden, extending, frameOn, shadowElevation, shadowFade, shadowLightness;
        bool operator==(const Shape&) const = default;
    };
    static Shape shapeOf(const document::itemRec_t& record);

    struct Entry
    {
        std::uint64_t position = 0;
        bool indexed = false;       // live, in the cells or among the large ones
        bool large = false;
        bool inStack = false;
        bool dirty = false;
        ItemExtent extent;
        std::int32_t stack = 0;
        Shape shape{};
    };

    // itemListWatcher
    void recordChanged(document::itemRec_t& record) override;
    void recordLeaving(document::itemRec_t& record) override;
    void everythingChanged() override { m_rebuild = true; }

    void rebuild();
    void measure(document::itemRec_t& record, Entry& entry);
    // Of the records at one stacking position, the one painted: the first in list order.
    document::itemRec_t* paintedOf(const std::vector<document::itemRec_t*>& at) const;
    void measureAfresh(document::itemRec_t& record, Entry& entry);
    void unindex(document::itemRec_t& record, Entry& entry);
    void check();
    template <class Visit>
    void forCells(const UnitBox& box, Visit&& visit);
    // Calls take(record, position) once for every live item whose extent meets the box.
    template <class Take>
    void collect(const UnitBox& box, Take&& take);

    document::itemList_t& m_design;
    ExtentOf m_extentOf;
    std::unordered_map<const document::itemRec_t*, Entry> m_entries;
    // A record in a cell with what a query asks of it, so that a query reads the cells it
    // visits straight through instead of looking up every record they hold.
    struct Slot
    {
        UnitBox box;
        document::itemRec_t* record = nullptr;
        std::uint64_t position = 0;
    };
    std::unordered_map<std::uint64_t, std::vector<Slot>> m_cells;
    std::vector<document::itemRec_t*> m_large;
    std::vector<document::itemRec_t*> m_dirty;
    // The live class-0 records at each stacking position from 1 (nearly always one).
    std::unordered_map<std::int32_t, std::vector<document::itemRec_t*>> m_stacks;
    std::int64_t m_shadows = 0;
    std::uint64_t m_nextPosition = 1;
    bool m_rebuild = true;
    std::vector<document::itemRec_t*> m_order;
    bool m_orderKnown = false;
};

} // namespace quillmark::render
