#pragma once

#include <cstdint>
#include <optional>

namespace quillmark::document {

class itemList_t;
struct itemRec_t;

// How the cards of a sheet are printed when they are cut from plain paper: crop marks outside the
// cards' corners, and a bleed, the band past each card's edge that the design is drawn on into.
// A design keeps its choice in a record of its own (kind 6100000, class 8), only when it made one:
// every other design is written as before, and a reader that does not know the kind keeps the
// block and prints plain cards.
struct PrintMarks
{
    bool cropMarks = false;
    double bleedMm = 0;
    bool isNone() const { return !cropMarks && bleedMm <= 0; }
    friend bool operator==(const PrintMarks&, const PrintMarks&) = default;
};

// The widest bleed kept: a quarter of an inch, past what any print shop asks for. On a sheet a
// bleed goes no further than half the gap between cards.
inline constexpr double kMaxBleedMm = 6.35;

// The choice of a design, or of the design the header belongs to (through the list's links);
// none without a record, or for a damaged one (a bleed outside 0..kMaxBleedMm, an unknown
// version), which is kept as it is but not used.
std::optional<PrintMarks> designPrintMarks(const itemList_t& design);
std::optional<PrintMarks> printMarksBeside(const itemRec_t& header);

// Stores the choice, the bleed to a micrometre and within 0..kMaxBleedMm; no marks and no bleed
// remove the record, so the design is written as before. True when the design changed.
bool setDesignPrintMarks(itemList_t& design, const PrintMarks& marks);

} // namespace quillmark::document
