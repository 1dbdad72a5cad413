#pragma once

#include "document/itemList.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace quillmark::test {

// Writes a small greeting card (a framed sky with a sun, hills, trees, a star, a greeting in two
// lines of text) as a design file: what the screenshots show.
void writeSampleCard(const QString& path);

// Items of the card and of other test designs. Points are canvas pixels at 100 %; the Letter card
// of a new design spans 19..835 × 19..1075. Colours have red in the low byte.
document::itemRec_t* shape(document::itemList_t& design, std::int32_t kind,
                           std::initializer_list<std::pair<int, int>> points, std::int32_t outline,
                           std::int32_t fill, double weightMm = 0.5);
document::itemRec_t* line(document::itemList_t& design, int x1, int y1, int x2, int y2, std::int32_t color,
                          double weightMm);
// A line of bold serif text from (x, y) along its baseline, casting a soft shadow.
document::itemRec_t* text(document::itemList_t& design, int x, int y, int width, std::u16string_view words,
                          int sizePt, std::int32_t color);

} // namespace quillmark::test
