#pragma once

#include "document/Geometry.h"
#include "document/StockRecord.h"
#include "settings/PageSetupRecord.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
struct headerBlock_t;
} // namespace quillmark::document

namespace quillmark::settings {
struct TParams;
}

namespace quillmark::output {

// How a design type relates the canvas to the sheet: the whole sheet (illustrations and the
// hidden types 6, 7, 8), one card repeated over rows and columns, a picture in pixels, or a
// sheet folded into panels.
enum class DesignFamily { Sheet, Card, Image, Brochure };

// The family of a design type code; anything outside 1..11 behaves as a sheet.
DesignFamily designFamily(std::int32_t designType);
QString designTypeName(std::int32_t designType);           // empty outside 1..11
QString designTypeDescription(std::int32_t designType);
// The types the design-type list offers, in its order (6, 7 and 8 are not offered).
std::vector<std::int32_t> offeredDesignTypes();

// The label of page value `index` in the page-setup form, or empty when the form does not show
// it for this design type and unit.
QString pageValueLabel(std::int32_t designType, std::int32_t units, int index);
// Whether the form shows the two fold switches.
bool showsFoldSwitches(std::int32_t designType, std::int32_t units);

// Turns the page to the other orientation: in the current unit only, swaps every value with
// its partner (width and height, left and top margin, rows and columns, ...) and the two folds.
// Choosing the orientation it already has changes nothing.
void setOrientation(settings::pageset_t& setup, bool portrait);
// Only chooses which unit's values are shown and edited; nothing is converted.
void setUnits(settings::pageset_t& setup, std::int32_t units);

// What applying a page setup needs from the application: the screen, and the grid densities
// that a design takes in each unit.
struct PageSetupContext
{
    document::ScreenMetrics metrics;
    std::array<double, 3> gridStepX{};   // by unit code 1..3
    std::array<double, 3> gridStepY{};
};
PageSetupContext pageSetupContext(const settings::TParams& params);

// Stores a page setup in a design's header: orientation, design type and preset; the values
// that parse (a value that does not keeps the header's number); the fourteen texts as the
// header's text; the card area; and the unit, converting the origin to it and taking the
// unit's grid densities. Unless quiet, the header is marked modified and its card rectangle
// recomputed (the window then redraws). False, with nothing changed, without a header or with
// an invalid unit or design type.
bool applyPageSetup(document::itemList_t& design, const settings::pageset_t& setup,
                    std::int32_t designType, bool quiet, const PageSetupContext& context);
bool applyPageSetup(document::itemRec_t& header, const settings::pageset_t& setup,
                    std::int32_t designType, bool quiet, const PageSetupContext& context);

// Apply as the page-setup window does it: the page setup, then the stock the design is made
// for. A card design keeps `stock`; without one, or for a design that prints the whole sheet,
// the design is made for no stock any more. False, with nothing changed, as applyPageSetup, or
// when the stock cannot be stored.
bool applyPageSetup(document::itemList_t& design, const settings::pageset_t& setup, std::int32_t designType,
                    const std::optional<document::StockRecord>& stock, bool quiet, const PageSetupContext& context);

// A value of the page-setup form that cannot be applied: the box (settings::pageValue), its label,
// and a message that names the box and says what it takes.
struct PageValueProblem
{
    int index = 0;
    QString label;
    QString message;
};

// Checks the values the form shows for a design type in the setup's unit before they are applied,
// so that a layout printing cannot make (a card of no width, no rows, more cards than a sheet
// holds) is refused with the box to correct instead of leaving an empty canvas: paper and card
// sizes above 0, margins and gaps from 0, each at most the largest paper a page may have
// (kMaxPaperInches; in pixels the largest sheet side); rows and columns whole numbers from 1 to
// kMaxCellsPerAxis (the sheet families, which do not use them, may leave them empty). A text
// that does not read as a number in the unit is refused as well. Boxes the form does not show
// are not checked.
std::optional<PageValueProblem> checkPageSetup(const settings::pageset_t& setup, std::int32_t designType);

// Checks that the cards of a card design's page lie on its paper (after checkPageSetup found
// every value readable), to a tenth of a millimetre: a card larger than the paper, a margin that
// leaves no room for the first card, or more columns or rows than fit is refused with the box to
// change and what fits. A sheet of `stock` whose card is still the stock's label may reach as
// far past the paper as the stock's own labels do: some makers' sheets overhang an edge. Pixels
// say nothing of paper and are not checked.
std::optional<PageValueProblem> checkCardsOnPaper(const settings::pageset_t& setup, std::int32_t designType,
                                                  const std::optional<document::StockRecord>& stock = std::nullopt);

// The most rows, or columns, of cells a sheet may have.
inline constexpr std::int32_t kMaxCellsPerAxis = 100;

// The reverse, for editing a design's page setup: the header's unit, orientation, preset,
// folds and fourteen texts replace those of `setup`. Returns the header's design type, or 0
// when it holds none (then `setup` is unchanged).
std::int32_t pageSetupFromHeader(const document::itemRec_t& header, settings::pageset_t& setup);

// Confirming the page-setup window without a design: the edited page setups become the
// application's, the design type becomes the one new designs use, and when the chosen entry's
// paper size parses, its unit becomes the application unit and the paper size that unit's
// default canvas size.
void confirmApplicationPageSetup(settings::TParams& params, const settings::pagesetArr_t& edited,
                                 std::int32_t designType);

// The numbers that place cells on the sheet, in the design's unit.
struct PageLayout
{
    double marginLeft = 0;
    double marginTop = 0;
    double cellWidth = 0;
    double cellHeight = 0;
    double rowGap = 0;
    double columnGap = 0;
    std::int32_t rows = 1;
    std::int32_t columns = 1;
    bool rowFold = false;
    bool columnFold = false;
};

// From a design's header, as stored.
PageLayout layoutFromHeader(const document::headerBlock_t& header);
// From typed values, the way the layout sample reads them: a value that does not parse counts
// as 0, rows or columns that do not parse or are 0 as 1, a negative count as its size.
PageLayout layoutFromValues(const settings::miry_t& values, std::int32_t units);

struct CellRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The cell at `row`, `column` (from 1). With a fold the two cells of a card touch and the gap
// falls between cards only.
CellRect cellRect(const PageLayout& layout, int row, int column);

} // namespace quillmark::output
