#pragma once

#include "output/SheetRenderer.h"

#include <QString>
#include <QStringList>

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
    // A print of `copies` copies asks first whether the series makes them sheets of its own
    // (labels numbered on rather than repeated); true: it did, and the print is one copy.
    virtual bool takeCopies(std::int32_t copies) { (void)copies; return false; }
};

// The name of the picture of sheet `index` (from 0) of `count` written for `path`:
// "labels.png" gives "labels-001.png" and on, with more digits when there are more sheets.
QString sheetFileName(const QString& path, std::int64_t index, std::int64_t count);

// After the `count` pictures of a series were written for `path`: the pictures an earlier, longer
// run wrote beside them (the same name with another sheet number) are removed, so that none of
// them passes for a sheet of this run. Only files that hold a picture of the format of `path` go;
// their names come back.
QStringList removeStaleSheetFiles(const QString& path, std::int64_t count);

} // namespace quillmark::output
