#pragma once

#include "settings/CustomLists.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmark::settings {

struct TParams;

// The drop-down lists of the fine-tune panels: built-in entries, "Customize..." and the custom
// entries in use, in slot order.
enum class ListKind {
    LineWeight,       // millimetres
    OutlineWeight,    // millimetres; same custom weights as LineWeight
    LinePattern,      // built-in pattern index; custom entries carry their slot
    Shadow,           // elevation, fade, lightness
    LineDirection,    // degrees, -1 any
    TextAngle,        // degrees, -1 any
    FontSize,         // points
    Colour,           // COLORREF
    Fill,             // -2 solid, -1 clear, else COLORREF
    Level3D,          // 0 flat, 127 round
};

struct ListEntry
{
    QString caption;
    double value = 0;
    int slot = 0;                 // 1..12 for a custom entry, else 0
    bool customize = false;       // the "Customize..." entry
    std::int32_t elevation = 0;   // shadows
    std::int32_t fade = 0;
    std::int32_t lightness = 0;
};

struct DropDownList
{
    std::vector<ListEntry> entries;
    int selected = -1;            // -1: nothing selected
    int createdSlot = 0;          // the just-created slot that was selected, 0 none
    bool outOfRange = false;      // the stored index was past the end

    int size() const { return int(entries.size()); }
    int indexOfSlot(int slot) const;   // -1 when the slot is not in the list
};

// Builds a list. A custom slot marked justCreated is selected (and the mark cleared);
// otherwise the stored index is, when the list has that entry.
DropDownList fillList(ListKind kind, CustomLists& lists, int storedIndex);

// The value of an entry; -1 for "Customize..." (which opens the dialog instead) and for an index
// outside the list.
double valueOf(const DropDownList& list, int index);

// The shadow list entry of a shadow: a built-in one first, then the custom ones shown; -1 when
// none is equal.
int matchShadow(std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                const DropDownList& shadowList);

// The lists behind the tool settings, each with the setting that stores its selection.
enum class ToolList {
    LineWeight,       // lineWidthTab, lineWidth
    LineOutline,      // lineOutlineTab, lineOutline
    ShapeWeight,      // polytab, polywidth
    LinePattern,      // linePattern, linePatternTab
    LineDirection,    // lineDirectionTab, lineDirection
    TextAngle,        // tangletab, tangle, tdir
    FontSize,         // tsizetab, tsize
};

// fillList() for a tool setting: selects the stored entry; a just-created entry becomes the
// tool's setting; a stored index past the end of the direction, angle and size lists falls
// back to a fixed entry and resets the setting with it.
DropDownList fillToolList(ToolList list, TParams& params);

} // namespace quillmark::settings
