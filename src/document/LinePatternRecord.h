#pragma once

#include <cstdint>
#include <span>

namespace quillmark::document {

class itemList_t;

// A line with a custom pattern keeps its own copy of the pattern in the design, so that the
// design draws the same on a machine without the user's lists. The copy is a record of class 3
// whose (negative) kind is what the line stores in linePattern.

// Appends a copy of the pattern (segment lengths in millimetres: drawn, skipped, drawn, ...; at
// most 12 are kept) and returns its kind. A length that is not a finite non-negative number is
// stored as 0. Returns 0 (solid) and adds nothing when the pattern has no dash and gap.
std::int32_t addLinePatternRecord(itemList_t& design, std::span<const double> segmentsMm);

} // namespace quillmark::document
