#pragma once

#include "document/itemRec.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {

class itemList_t;

// The outline of the labels of a sheet: a (rounded) rectangle, a circle, an ellipse, or a disc
// with a hole in the middle. The card of the design is always the bounding rectangle.
enum class LabelShape : std::int32_t { Rectangle = 0, Round = 1, Ellipse = 2, Disc = 3 };

// A grid of labels on the paper: the first label's corner and the step to the next label
// across and down.
struct StockLayout
{
    std::int32_t across = 1;
    std::int32_t down = 1;
    double x0Mm = 0;
    double y0Mm = 0;
    double stepXMm = 0;
    double stepYMm = 0;
    friend bool operator==(const StockLayout&, const StockLayout&) = default;
};

// The sheet of labels or cards a design was made for, kept in a record of its own (kind 6000000,
// class 7) beside the header: which stock it is, the label's real outline and safe margin for
// the guides, the first grid as the header had it, and the grids after it that the header's
// single grid cannot hold. Only a design made for a stock has the record, so every other design
// is written as before; a reader that does not know the kind keeps the block as it is and prints
// the header's grid.
struct StockRecord
{
    QString brand;
    QString part;
    LabelShape shape = LabelShape::Rectangle;
    double widthMm = 0;                  // the card: the label's bounding rectangle
    double heightMm = 0;
    double cornerRadiusMm = 0;           // rectangle
    double radiusMm = 0;                 // round and disc
    double holeRadiusMm = 0;             // disc
    double safeMarginMm = 0;             // keep text and pictures this far inside the outline
    double wasteXMm = 0;                 // printing may run this far past the label's edge
    double wasteYMm = 0;
    StockLayout firstLayout;             // what the header's grid was made from
    std::vector<StockLayout> extraLayouts;
    friend bool operator==(const StockRecord&, const StockRecord&) = default;
};

// What the record can hold; the stock catalogue refuses templates beyond these.
inline constexpr int kMaxStockNameBytes = 63;              // brand and part, in UTF-8
inline constexpr std::size_t kMaxStockLayouts = 6;         // the header's grid and 5 more
inline constexpr std::int32_t kMaxStockLabels = 10000;     // per sheet, every grid together
inline constexpr double kMaxStockLengthMm = 2000;          // any length, from 0

// Why a stock cannot be stored, or empty when it can.
QString stockRecordProblem(const StockRecord& stock);

// The first stock record of a design in list order, or null.
const itemRec_t* findStockRecord(const itemList_t& design);
// The same, for callers handed only the header: the records of a design are linked in its list,
// and the header finds the stock record through those links.
const itemRec_t* stockRecordBeside(const itemRec_t& header);

// A stock record's contents; empty when the record is not one, or holds names, lengths or grids
// beyond the bounds above (a damaged or hostile file): such a record is kept and written back,
// but neither drawn nor printed from.
std::optional<StockRecord> readStockRecord(const itemRec_t& record);
std::optional<StockRecord> designStock(const itemList_t& design);

// Stores the stock of a design in its record, making one when there is none. False, with
// nothing changed, when stockRecordProblem() names a problem.
bool setDesignStock(itemList_t& design, const StockRecord& stock);
// Removes every stock record: the design is no longer made for a stock.
void removeDesignStock(itemList_t& design);

} // namespace quillmark::document
