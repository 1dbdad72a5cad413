#pragma once

#include "document/itemList.h"
#include "document/itemRec.h"

#include <QPoint>

#include <optional>
#include <span>
#include <vector>

namespace quillmark::editing {

// Lining items up: align, distribute and centre on the card. Everything here measures what the
// user sees, the items' drawn extents in canvas units: a turned shape or clip by its turned
// outline, a curve or an ellipse by the curve as drawn (not its control points), a text by its
// box. The stroke is left out: outlines line up, whatever their pens.

struct Extent
{
    double left = 0, top = 0, right = 0, bottom = 0;

    double centreX() const { return (left + right) / 2; }
    double centreY() const { return (top + bottom) / 2; }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    Extent united(const Extent& other) const;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The extent of one item as drawn; none for records that draw nothing (group records, dead
// copies, an outline without points).
std::optional<Extent> drawnExtent(const document::itemRec_t& item);

// The card in canvas units: its corner is canvas position 0. None when the header's size is not
// a usable number (a damaged file).
std::optional<Extent> cardExtent(const document::headerBlock_t& header);

// What moves together: an ungrouped item, or a group with its members and group record.
struct ArrangeUnit
{
    std::vector<document::itemRec_t*> records;
    Extent extent;
};
// The selected units in list order of their first record. A group whose members draw nothing
// is left out: it has nothing to line up.
std::vector<ArrangeUnit> selectedUnits(document::itemList_t& design);

enum class ArrangeCommand {
    AlignLeft, AlignCentre, AlignRight,          // to the selection's bounds, or one unit to the card
    AlignTop, AlignMiddle, AlignBottom,
    DistributeHorizontally,                      // equal gaps between three or more units
    DistributeVertically,
    CentreOnCardHorizontally,                    // the selection as a whole, its layout kept
    CentreOnCardVertically,
    CentreOnCard,                                // both
};

// Whether the command acts on a selection of `units` units (distributing needs three).
bool arrangeApplies(ArrangeCommand command, int units);

// How far each unit moves (whole canvas units, in the order given); none when the command does
// not apply: too few units, or no card for a command that needs it.
std::optional<std::vector<QPoint>> arrangeMoves(std::span<const Extent> units, ArrangeCommand command,
                                                const std::optional<Extent>& card);

} // namespace quillmark::editing
