#pragma once

#include "output/SheetRenderer.h"

#include <QString>

#include <cstdint>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::output {

// The sheets of a print whose cards differ from sheet to sheet (the labels of a merge): how many
// there are and what the cards of each show. Print, export and the preview ask for the sheets
// in order, so that a long run reads its data once, front to back; asking for an earlier sheet
// costs going back to it.
class SheetSeries
{
public:
    virtual ~SheetSeries() = default;
    virtual std::int64_t sheetCount() const = 0;
    // The cards of sheet `index` (from 0); false with `problem` set when they cannot be had (a
    // data file that can no longer be read).
    virtual bool sheetCards(std::int64_t index, SheetCards& cards, QString& problem) = 0;
    // From now on the cards stand in for the items of `design`, an unchanged copy of the design
    // the series was made for (document::liveCopy): a print that draws from its own copy on
    // another thread hands it here first, so that nothing the window does meanwhile reaches it.
    virtual void drawFrom(const document::itemList_t& design) = 0;
    // The same for the back of the card, after drawFrom: a copy of the design showing its back
    // (document::liveCopy), whose texts the cards then stand in for as well.
    virtual void drawBackFrom(const document::itemList_t& back) { (void)back; }
};

// The name of the picture of sheet `index` (from 0) of `count` written for `path`:
// "labels.png" gives "labels-001.png" and on, with more digits when there are more sheets.
QString sheetFileName(const QString& path, std::int64_t index, std::int64_t count);

} // namespace quillmark::output
