#pragma once

#include "editing/EditCodes.h"
#include "render/PaintPipeline.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmark::editing {

// One drawn handle: where it went and the canvas pixels it covered.
struct HandlePatch
{
    HandleRole role = HandleRole::Placeholder;
    QRect area;                       // the handle's rectangle; it may reach off the canvas
    render::SaveUnderPatch saved;     // what of `area` lay on the canvas, as it was before
    std::uint64_t order = 0;          // drawing order over all items
};

// The save-unders of the selection handles on one canvas, per record id, in drawing order.
// Handles are taken away by copying these back, newest first, so that overlapping handles (a
// rotation line passing under a centre point, the handles of two touching items) leave nothing
// behind; no item is painted again for them.
class HandlePatches
{
public:
    void add(std::int32_t recordId, HandlePatch patch);
    // A kept entry that erasing leaves in place.
    void addPlaceholder(std::int32_t recordId);

    // The item's patches in drawing order, or none.
    const std::vector<HandlePatch>* patchesOf(std::int32_t recordId) const;
    bool empty() const { return m_byRecord.empty(); }
    bool hasHandles(std::int32_t recordId) const;

    // Puts one item's handles back on the canvas, newest first, and drops them (placeholders
    // stay).
    void restore(QImage& canvas, std::int32_t recordId);
    // Puts every item's handles back, newest first over all items.
    void restoreAll(QImage& canvas);
    // Drops every handle without putting anything back: the canvas was painted anew.
    void discardAll();
    // Drops everything kept for a record, placeholders too.
    void forget(std::int32_t recordId);

    // The handles whose rectangle holds the point with its edges (the pixel just beyond the
    // drawn handle still grabs it), with their record ids, in no particular order.
    std::vector<std::pair<std::int32_t, const HandlePatch*>> at(QPoint imagePoint) const;

private:
    void dropHandles(std::int32_t recordId);
    void unplace(std::int32_t recordId, const HandlePatch& patch);

    std::unordered_map<std::int32_t, std::vector<HandlePatch>> m_byRecord;
    // Where the handles lie: cells of 64 pixels holding (record id, drawing order), so that the
    // hover test looks only at the handles under the pointer. Handles over very many cells
    // (a long rotation line) are looked at always.
    std::unordered_map<std::uint64_t, std::vector<std::pair<std::int32_t, std::uint64_t>>> m_cells;
    std::vector<std::pair<std::int32_t, std::uint64_t>> m_large;
    std::uint64_t m_nextOrder = 1;
};

} // namespace quillmark::editing
