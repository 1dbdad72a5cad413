#pragma once

#include "document/itemList.h"
#include "output/SheetLayout.h"
#include "output/SheetRenderer.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quillmark::output {

// Which sides of the cards a print puts on paper: "Front", "Back" or "Both" in the print-area
// selection, and the edge the sheets are turned over for their backs.
enum class PrintedSides { Front, Back, Both };
enum class TurnEdge { Long, Short };

struct SidesChoice
{
    PrintedSides sides = PrintedSides::Front;
    TurnEdge turn = TurnEdge::Long;
    friend bool operator==(const SidesChoice&, const SidesChoice&) = default;
};

// What a turned sheet mirrors: its columns when it is turned about an axis that runs down the
// sheet, its rows otherwise.
enum class MirrorAxis { Columns, Rows };
// Over its long edge a sheet higher than wide turns about the vertical axis; a wider one about
// the horizontal; the short edge the other way.
MirrorAxis mirrorAxis(TurnEdge turn, const SheetDevice& device);

// The design has a back with something on it to print.
bool hasBack(const document::itemList_t& design);

// The card of the front sheet behind card `index` (from 1, in print-selection order) of the back
// sheet, and the other way round: the grid's column (or row) mirrored; the cards of a stock's
// further grids keep their index. An index outside the sheet is returned as it is.
std::int64_t cardBehind(std::int64_t index, const SheetLayout& layout, MirrorAxis axis);

// One side of the sheets a print draws: the layout and selection of its cards, with the cards of
// the back where the fronts' backs land when the sheet is turned over.
struct SheetFace
{
    document::Side side = document::Side::Front;
    SheetLayout layout;
    QString selection;
    MirrorAxis axis = MirrorAxis::Columns;   // a back's

    // The cards of a series' sheet as this face shows them: the back's card shows the label of
    // the front card it lies behind.
    SheetCards cards(const SheetCards& front) const;
};

// The face a back is printed with. For cards, the grid goes where it lands behind the front's
// when the sheet is turned: its corner mirrored on the physical sheet, the further grids' cards
// with it, and a card left out of the print on the front is left out behind it. A sheet that is
// not a grid of cards prints its back where the front is.
SheetFace backFace(const SheetLayout& front, const SheetDevice& device, const QString& selection, TurnEdge turn);

// The faces drawn per sheet, in order: the front, the back, or the front and then the back.
std::vector<SheetFace> sheetFaces(const SheetLayout& front, const SheetDevice& device, const QString& selection,
                                  const SidesChoice& choice);

} // namespace quillmark::output
