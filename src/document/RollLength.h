#pragma once

#include <optional>

namespace quillmark::document {

class itemList_t;
struct itemRec_t;

// How long the labels of a continuous roll are. The length the user types is the header's paper
// and card height; with `fitContent` each label (each record of a merge) is instead as long as
// what is drawn on it, between the least and the most length. A design on a roll keeps this in a
// record of its own (kind 6200000, class 13); every other design is written as before, and a
// reader that does not know the kind keeps the block and prints the typed length.
struct RollLength
{
    bool fitContent = false;
    double minMm = 0;
    double maxMm = 0;
    friend bool operator==(const RollLength&, const RollLength&) = default;
};

// The longest label a roll may ask for.
inline constexpr double kMaxRollLengthMm = 2000;

// The design's roll length, or of the design the header belongs to; none without a record or for
// a damaged one (lengths outside 0 < min <= max <= kMaxRollLengthMm, an unknown version), which
// is kept as it is but not used.
std::optional<RollLength> designRollLength(const itemList_t& design);
std::optional<RollLength> rollLengthBeside(const itemRec_t& header);

// Stores it, lengths to a micrometre; false, with nothing changed, when its lengths are not
// 0 < min <= max <= kMaxRollLengthMm.
bool setDesignRollLength(itemList_t& design, const RollLength& roll);
void removeDesignRollLength(itemList_t& design);

} // namespace quillmark::document
