#pragma once

#include "settings/CustomLists.h"

#include <cstdint>
#include <vector>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document

namespace quillmark::settings {

// A line with a custom pattern keeps its own copy of the pattern in the design, so that the
// design draws the same on a machine without the user's lists. The copy is a record of class 3
// whose (negative) kind is what the line stores in linePattern.

// Appends a copy of `pattern` to the design and returns its kind. Returns 0 (solid) and adds
// nothing when the pattern has no dash and gap.
std::int32_t addLinePatternRecord(document::itemList_t& design, const custPatternRec_t& pattern);

// The pattern record that a linePattern value names, or nullptr for built-in patterns and for
// a value no record of the design has.
const document::itemRec_t* findLinePatternRecord(const document::itemList_t& design, std::int32_t linePattern);

// The segment lengths of a pattern record in millimetres, as many as it says it uses (1..12).
// Records come from files: a count out of range is clamped, and a length that is not a finite
// non-negative number reads as 0.
std::vector<double> linePatternSegmentsMm(const document::itemRec_t& record);

} // namespace quillmark::settings
