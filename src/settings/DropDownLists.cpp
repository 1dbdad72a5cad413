/*
 * Builds the fine-tune drop-down lists from fixed built-in tables, a "Customize..." entry and the
 * custom slots in use, then picks the selection. fillList clears the justCreated marks it meets,
 * so filling a list changes the CustomLists passed in. fillToolList wraps fillList and writes a
 * just-created or fallback selection back into TParams. valueOf turns an index back into the
 * entry's value, and matchShadow finds the entry with given shadow values.
 */
#include "settings/DropDownLists.h"

#include "settings/TParams.h"

namespace quillmark::settings {

using document::roundToInt;

namespace {

struct BuiltIn
{
    const char16_t* caption;
    double value;
};

// Built-in entries come first in every list, and stored indexes count from them. Inserting or
// reordering entries in these tables therefore changes what saved indexes select.
const BuiltIn kLineWeights[] = {
    {u"Thin", 0}, {u"Medium", 0.5}, {u"Thick", 1}, {u"Heavy", 2}, {u"Wide", 3}, {u"Broad", 5},
};
const BuiltIn kOutlineWeights[] = {
    {u"None", 0}, {u"Thin", 0.1}, {u"Medium", 0.5}, {u"Thick", 1}, {u"Heavy", 2}, {u"Wide", 3}, {u"Broad", 5},
};
const BuiltIn kPatterns[] = {
    {u"Solid", 0}, {u"Dot", 1}, {u"Dash", 2}, {u"Center", 3}, {u"Phantom", 4},
};
const BuiltIn kDirections[] = {
    {u"Any angle", -1}, {u"Horizontal", 0}, {u"Vertical (right)", 90}, {u"Vertical (left)", 270},
    {u"Upside down", 180},
};
const BuiltIn kSizes[] = {
    {u"8", 8}, {u"9", 9}, {u"10", 10}, {u"11", 11}, {u"12", 12}, {u"14", 14}, {u"16", 16}, {u"18", 18},
    {u"20", 20}, {u"22", 22}, {u"24", 24}, {u"26", 26}, {u"28", 28}, {u"36", 36}, {u"48", 48}, {u"72", 72},
};
// Values are COLORREF, which keeps red in the low byte: Red is 255 (0x0000FF) and Blue is 16711680
// (0xFF0000).
const BuiltIn kColours[] = {
    {u"Black", 0}, {u"Maroon", 128}, {u"Green", 32768}, {u"Olive", 32896}, {u"Navy", 8388608},
    {u"Purple", 8388736}, {u"Teal", 8421376}, {u"Gray", 8421504}, {u"Silver", 12632256},
    {u"Red", 255}, {u"Lime", 65280}, {u"Yellow", 65535}, {u"Blue", 16711680},
    {u"Fuchsia", 16711935}, {u"Aqua", 16776960}, {u"White", 16777215},
};
// Fill puts these two ahead of the colours. Their negative values cannot equal any of the colour
// values here, which are all non-negative.
const BuiltIn kFills[] = {{u"Solid", -2}, {u"Clear", -1}};
const BuiltIn kLevels[] = {{u"Flat", 0}, {u"Round", 127}};

struct BuiltInShadow
{
    const char16_t* caption;
    std::int32_t elevation, fade, lightness;
};
// Shadow entries carry their data in elevation, fade and lightness; their value stays 0.
const BuiltInShadow kShadows[] = {
    {u"None", 0, 0, 0}, {u"Slight", 30, 10, 100}, {u"Medium", 50, 20, 110}, {u"Broad", 70, 30, 120},
};

template<std::size_t N>
void addBuiltIn(DropDownList& list, const BuiltIn (&entries)[N])
{
    for (const BuiltIn& b : entries)
        list.entries.push_back({QString::fromUtf16(b.caption), b.value});
}

// The entry's value of -1 is not what marks it; valueOf and matchShadow test the customize flag.
// The entry sits right after the built-ins, so custom entries follow it.
void addCustomize(DropDownList& list)
{
    ListEntry e;
    e.caption = QStringLiteral("Customize...");
    e.value = -1;
    e.customize = true;
    list.entries.push_back(e);
}

// Adds the slots in use; returns the slot marked just created (clearing the mark), or 0.
template<typename Record, typename Value>
int addCustom(DropDownList& list, std::array<Record, kSlotCount>& records, Value value)
{
    // Only the first marked slot in slot order is returned. The mark is cleared on every slot in
    // use, so a second fill selects nothing new. A slot that is not in use keeps its mark.
    int created = 0;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        Record& r = records[slot - 1];
        if (!r.inUse)
            continue;
        ListEntry e;
        e.caption = r.name;
        // The callback lets pattern entries store their slot number where the other lists store a
        // measurement.
        e.value = value(r, slot);
        e.slot = slot;
        list.entries.push_back(e);
        if (r.justCreated && !created)
            created = slot;
        r.justCreated = 0;
    }
    return created;
}

} // namespace

int DropDownList::indexOfSlot(int slot) const
{
    for (int i = 0; i < size(); ++i) {
        // The slot > 0 test keeps built-in and "Customize..." entries, whose slot is 0, from
        // matching a slot of 0.
        if (slot > 0 && entries[i].slot == slot)
            return i;
    }
    return -1;
}

DropDownList fillList(ListKind kind, CustomLists& lists, int storedIndex)
{
    DropDownList list;
    // The same `angle` accessor serves directions, text angles and font sizes, because all three
    // use custDirectionRec_t::value.
    auto weight = [](const custThicknessRec_t& w, int) { return w.weightMm; };
    auto angle = [](const custDirectionRec_t& d, int) { return d.value; };
    switch (kind) {
    case ListKind::LineWeight:
        addBuiltIn(list, kLineWeights);
        addCustomize(list);
        list.createdSlot = addCustom(list, lists.weights, weight);
        break;
    case ListKind::OutlineWeight:
        addBuiltIn(list, kOutlineWeights);
        addCustomize(list);
        // LineWeight and OutlineWeight share lists.weights. Whichever list is filled first takes
        // the justCreated mark, and the other one no longer sees it.
        list.createdSlot = addCustom(list, lists.weights, weight);
        break;
    case ListKind::LinePattern:
        addBuiltIn(list, kPatterns);
        addCustomize(list);
        list.createdSlot = addCustom(list, lists.patterns, [](const custPatternRec_t&, int slot) { return slot; });
        break;
    // Shadows are filtered by showInMenu and have no justCreated mark. createdSlot therefore stays
    // 0, and only the stored index decides the selection.
    case ListKind::Shadow:
        for (const BuiltInShadow& s : kShadows) {
            ListEntry e;
            e.caption = QString::fromUtf16(s.caption);
            e.elevation = s.elevation;
            e.fade = s.fade;
            e.lightness = s.lightness;
            list.entries.push_back(e);
        }
        addCustomize(list);
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const custShadowRec_t& s = lists.shadows[slot - 1];
            if (!s.showInMenu)
                continue;
            ListEntry e;
            e.caption = s.name;
            e.slot = slot;
            e.elevation = s.elevation;
            e.fade = s.fade;
            e.lightness = s.lightness;
            list.entries.push_back(e);
        }
        break;
    case ListKind::LineDirection:
        addBuiltIn(list, kDirections);
        addCustomize(list);
        list.createdSlot = addCustom(list, lists.directions, angle);
        break;
    case ListKind::TextAngle:
        addBuiltIn(list, kDirections);
        addCustomize(list);
        list.createdSlot = addCustom(list, lists.angles, angle);
        break;
    case ListKind::FontSize:
        addBuiltIn(list, kSizes);
        addCustomize(list);
        list.createdSlot = addCustom(list, lists.sizes, angle);
        break;
    // Colour, Fill and Level3D offer no custom slots, and Level3D has no "Customize..." entry.
    case ListKind::Colour:
        addBuiltIn(list, kColours);
        addCustomize(list);
        break;
    case ListKind::Fill:
        addBuiltIn(list, kFills);
        addBuiltIn(list, kColours);
        addCustomize(list);
        break;
    case ListKind::Level3D:
        addBuiltIn(list, kLevels);
        break;
    }
    // A created slot takes priority over the stored index. Otherwise an index at or past the end
    // only sets outOfRange and leaves selected at -1, and a negative index also leaves -1. For
    // example, the font-size list with two custom sizes has 16 + 1 + 2 = 19 entries, so a stored
    // index of 20 is out of range.
    if (list.createdSlot)
        list.selected = list.indexOfSlot(list.createdSlot);
    else if (storedIndex >= list.size())
        list.outOfRange = true;
    else if (storedIndex >= 0)
        list.selected = storedIndex;
    return list;
}

double valueOf(const DropDownList& list, int index)
{
    // An index of -1 returns -1 here. "Any angle" also has the value -1, so a caller cannot tell a
    // real value from a rejected index by the result alone.
    if (index < 0 || index >= list.size() || list.entries[index].customize)
        return -1.0;
    return list.entries[index].value;
}

// Returns the first equal entry, so a built-in shadow is found before a custom one with the same
// three values. Skipping "Customize..." keeps its all-zero values from matching.
int matchShadow(std::int32_t elevation, std::int32_t fade, std::int32_t lightness, const DropDownList& list)
{
    for (int i = 0; i < list.size(); ++i) {
        const ListEntry& e = list.entries[i];
        if (!e.customize && e.elevation == elevation && e.fade == fade && e.lightness == lightness)
            return i;
    }
    return -1;
}

DropDownList fillToolList(ToolList which, TParams& p)
{
    switch (which) {
    case ToolList::LineWeight:
    case ToolList::LineOutline:
    case ToolList::ShapeWeight: {
        // The references bind to the setting pair that belongs to the chosen list, so one path
        // updates lineWidth, lineOutline or polywidth.
        std::int32_t& tab = which == ToolList::LineWeight    ? p.lineWidthTab
                            : which == ToolList::LineOutline ? p.lineOutlineTab
                                                             : p.polytab;
        double& weight = which == ToolList::LineWeight    ? p.lineWidth
                         : which == ToolList::LineOutline ? p.lineOutline
                                                          : p.polywidth;
        // The outline list starts with "None", so its indexes are one higher than the same weights
        // in the line-weight list.
        DropDownList list = fillList(which == ToolList::LineOutline ? ListKind::OutlineWeight : ListKind::LineWeight,
                                     p.custom, tab);
        // The weight lists have no fallback: an out-of-range stored index leaves the list
        // unselected and the setting unchanged.
        if (list.createdSlot) {
            tab = list.selected;
            weight = valueOf(list, list.selected);
        }
        return list;
    }
    case ToolList::LinePattern: {
        DropDownList list = fillList(ListKind::LinePattern, p.custom, p.linePattern);
        if (list.createdSlot) {
            // linePattern keeps the list index itself, while linePatternTab receives the slot
            // number of the new custom pattern.
            p.linePattern = list.selected;
            p.linePatternTab = list.createdSlot;
        }
        return list;
    }
    case ToolList::LineDirection: {
        DropDownList list = fillList(ListKind::LineDirection, p.custom, p.lineDirectionTab);
        if (list.createdSlot) {
            p.lineDirectionTab = list.selected;
            p.lineDirection = valueOf(list, list.selected);
        } else if (list.outOfRange) {
            // Index 0 is "Any angle", so the stored direction is reset to its value, -1.
            list.selected = 0;
            p.lineDirectionTab = 0;
            p.lineDirection = -1;
        }
        return list;
    }
    case ToolList::TextAngle: {
        DropDownList list = fillList(ListKind::TextAngle, p.custom, p.tangletab);
        if (list.createdSlot) {
            const double degrees = valueOf(list, list.selected);
            p.tangletab = list.selected;
            // tangle is kept in tenths of a degree, so 37.5 degrees becomes 375.
            p.tangle = roundToInt(10 * degrees);
            p.tdir = roundToInt(degrees);
        } else if (list.outOfRange) {
            // "Horizontal": a fixed angle of 0. The text direction is a setting of its own and
            // stays as it was.
            list.selected = 1;
            p.tangletab = 1;
            p.tangle = 0;
        }
        return list;
    }
    case ToolList::FontSize: {
        DropDownList list = fillList(ListKind::FontSize, p.custom, p.tsizetab);
        if (list.createdSlot) {
            p.tsizetab = list.selected;
            p.tsize = roundToInt(valueOf(list, list.selected));
        } else if (list.outOfRange) {
            // Index 4 of kSizes is "12" (8, 9, 10, 11, 12), which matches the tsize of 12 set
            // below.
            list.selected = 4;
            p.tsizetab = 4;
            p.tsize = 12;
        }
        return list;
    }
    }
    // Reached only for a value outside ToolList; the caller then gets an empty list with selected
    // = -1.
    return {};
}

} // namespace quillmark::settings
