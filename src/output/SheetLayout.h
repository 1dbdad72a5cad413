#pragma once

#include "document/Geometry.h"
#include "output/PageSetup.h"

#include <QPageLayout>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {
struct itemRec_t;
struct PrintMarks;
struct headerBlock_t;
} // namespace quillmark::document

namespace quillmark::output {

// What a sheet is drawn for: the printer, the preview picture or the export picture.
enum class SheetTarget { Printer = 0, Preview = 1, Export = 2 };

// A device as the printer (or a picture) reports it, in device pixels.
struct SheetDevice
{
    double dpiX = 96.0;
    double dpiY = 96.0;
    std::int32_t offsetX = 0;           // printable area from the physical paper corner
    std::int32_t offsetY = 0;
    std::int32_t sheetWidth = 0;        // the physical page
    std::int32_t sheetHeight = 0;
    QSize printable;                    // the picture that is drawn: the printable area

    // A picture: no unprintable margin, the whole sheet is drawn.
    static SheetDevice picture(double dpiX, double dpiY, std::int32_t width, std::int32_t height);
    // A paged device (a printer, a PDF writer) with this page layout at `dpi`.
    static SheetDevice page(const QPageLayout& layout, std::int32_t dpi);
};

// A sheet side beyond this is refused before anything is allocated. At 1200 dpi it is still 27
// inches, and a band of 512 rows of it stays near 64 MiB.
inline constexpr std::int32_t kMaxSheetSide = 32767;

struct DeviceSize
{
    double dpiX = 200.0;
    double dpiY = 200.0;
    std::int32_t width = 1600;
    std::int32_t height = 1600;
    friend bool operator==(const DeviceSize&, const DeviceSize&) = default;
};

// The device of the print preview: 200 dpi for paper, the screen for pixel designs; each side
// 10..32000. Without a header, 200 dpi and 1600 x 1600.
DeviceSize previewDeviceSize(const document::itemRec_t* header,
                             const document::ScreenMetrics& metrics = document::screenMetrics());

// The preview picture's device: previewDeviceSize, doubled in every value for pixel designs.
SheetDevice previewDevice(const document::itemRec_t& header,
                          const document::ScreenMetrics& metrics = document::screenMetrics());

// The export picture's device at `dpi` (the screen's when unset): the paper at that resolution.
// A design in pixels is as many device pixels as it has pixels at the screen's resolution.
SheetDevice exportDevice(const document::itemRec_t& header, std::optional<double> dpi = std::nullopt,
                         const document::ScreenMetrics& metrics = document::screenMetrics());

// The paper of a design, in inches; empty when its size is not a positive number.
std::optional<QSizeF> paperSizeInches(const document::itemRec_t& header,
                                      const document::ScreenMetrics& metrics = document::screenMetrics());

// The largest paper a page may have, on either side: beyond it PDF readers do not open the page.
inline constexpr double kMaxPaperInches = 200.0;

// A page of the design's paper without margins (a standard size when the paper is one, within
// a point), turned to landscape when the paper is wider than high; empty as paperSizeInches.
std::optional<QPageLayout> paperPageLayout(const document::itemRec_t& header,
                                           const document::ScreenMetrics& metrics = document::screenMetrics());

// Where everything goes on one sheet picture, in device pixels.
struct SheetLayout
{
    DesignFamily family = DesignFamily::Sheet;
    QSize picture;                      // the printable area
    double deviceScaleX = 1.0;          // device resolution over screen resolution
    double deviceScaleY = 1.0;
    std::int32_t originX = 0;           // where the card area's top-left corner lands
    std::int32_t originY = 0;
    std::int32_t cardPxW = 0;           // a card keeps its size in whole pixels wherever it lands
    std::int32_t cardPxH = 0;
    std::int32_t gapPxX = 0;
    std::int32_t gapPxY = 0;
    // Where the cards of the grid start, unrounded, in device pixels from the paper's corner:
    // card (row, column) at startX + (column - 1) * stepX, startY + (row - 1) * stepY, the step
    // being the page's card plus gap. Each card's place is rounded on its own, once, so that no
    // row adds the rounding of the rows before it. A page in pixels has whole steps already.
    double startX = 0;
    double startY = 0;
    double stepX = 0;
    double stepY = 0;
    double exactCardW = 0;              // the card's size, unrounded
    double exactCardH = 0;
    std::int32_t offsetX = 0;           // the printable area's corner from the paper's
    std::int32_t offsetY = 0;
    std::int32_t bleedX = 0;            // band around the first card copied with it
    std::int32_t bleedY = 0;
    // With a bleed chosen, how far it reaches on each side: before the first card and after the
    // last as far as the paper allows, between cards half the gap (the neighbour has the other
    // half). Without one, each is the band above.
    std::int32_t bleedLeft = 0;
    std::int32_t bleedRight = 0;
    std::int32_t bleedTop = 0;
    std::int32_t bleedBottom = 0;
    std::int32_t bleedBetweenX = 0;
    std::int32_t bleedBetweenY = 0;
    double bleedMm = 0;                 // the bleed chosen; 0 for none
    double dpiX = 96.0;                 // the device's resolution
    double dpiY = 96.0;
    // The design's print marks (document/PrintMarks.h), for cards only. With a bleed chosen, the
    // band is that bleed as far as gaps and margins allow, and where the design draws nothing in
    // it the card's edge is continued: whatever reaches the edge runs on past it.
    bool cropMarks = false;
    bool extendsBleed = false;
    std::int32_t cardsAcross = 1;
    std::int32_t cardsDown = 1;
    QString problem;                    // why this sheet cannot be drawn; empty when it can

    // The cards of the stock's further grids (a sheet that mixes grids of labels), as shifts
    // from the first card: after the grid's cards in the print selection, in grid order and row
    // by row within a grid. Each rounded once from its exact place, which extraCardsExact keeps.
    std::vector<QPoint> extraCards;
    std::vector<QPointF> extraCardsExact;

    bool copiesCards() const { return family == DesignFamily::Card; }
    // Cards on the sheet, the further grids' included: the length of a whole print selection.
    std::int64_t cardCount() const { return std::int64_t(cardsAcross) * cardsDown + std::int64_t(extraCards.size()); }
    // The cards drawn on the sheet, by their index in the print selection (from 1), ascending:
    // those of the grid that start on the picture, and those of the further grids that reach it.
    // One card, 1, for a design that is not a grid of cards. A layout with a problem has none.
    std::vector<std::int64_t> cardsOnSheet() const;
    // The first card with its bleed band (not clipped to the picture).
    QRect cardSource() const;
    // The part of cardSource() that card (row, column) of the grid takes to its place: the card
    // and the bleed its own sides have room for.
    QRect cardPart(std::int32_t row, std::int32_t column) const;
    // The first card in the design's canvas units, and a chosen bleed in them.
    QRectF cardOnCanvas() const;
    QSizeF bleedOnCanvas(const document::ScreenMetrics& metrics) const;
    // How far card (row, column), both from 1, lies from the first card: its own exact place,
    // rounded to the device's pixels.
    QPoint cardShift(std::int32_t row, std::int32_t column) const;
    // The same unrounded, for a page that keeps fractions of a pixel (the vector PDF). For card
    // (1, 1) it is what rounding moved the first card by.
    QPointF exactCardShift(std::int32_t row, std::int32_t column) const;
    // Card (row, column) as it is to be cut: each edge rounded from its own exact place, so
    // that cards that touch on the sheet share an edge. A card's pixels (cardShift, cardPxW)
    // may reach one pixel past it.
    QRect cardEdges(std::int32_t row, std::int32_t column) const;
    // The same for card `k` (from 0) of the further grids.
    QRect extraCardEdges(std::size_t k) const;
    // How many columns (rows) of the grid start on the picture, the first always counted: where
    // the walk over the cards ends.
    std::int64_t columnsStartingOnPicture() const;
    std::int64_t rowsStartingOnPicture() const;
};

// The printed card counts and card size of a design in its own unit: a fold makes one card of
// two cells and halves the count along it.
struct CardGrid
{
    std::int32_t cardsAcross = 1;
    std::int32_t cardsDown = 1;
    double cardWidth = 0;               // in the design's unit
    double cardHeight = 0;
};
CardGrid cardGrid(const document::headerBlock_t& header);

// The family of a header's design type, read as its absolute value as layout and printing read it.
DesignFamily headerFamily(const document::headerBlock_t& header);

// Page value `index` (settings::pageValue) of a header, in the design's unit.
double headerPageValue(const document::headerBlock_t& header, int index);

// The top-left corners, in millimetres from the paper's corner, of the labels of the further
// grids of the stock a card design was made for (stockRecordBeside), row by row within each
// grid. None when the design has no such stock, or when its page setup no longer shows the
// stock's sheet (a fold, another card size, margin, gap or count): the further grids belong to
// that sheet only.
std::vector<QPointF> stockCardCornersMm(const document::itemRec_t& header,
                                        const document::ScreenMetrics& metrics = document::screenMetrics());

SheetLayout layoutSheet(const document::itemRec_t& header, const SheetDevice& device,
                        const document::ScreenMetrics& metrics = document::screenMetrics());

// Sets a card layout's crop marks and bleed (layoutSheet takes the design's own).
void applyPrintMarks(SheetLayout& layout, const document::PrintMarks& marks);

// The design's page is one label: a card design of one card as large as the paper (a die-cut
// label, a label of a roll). Such a page is printed edge to edge: the driver, not the program,
// leaves out what the printer cannot print.
bool isOneLabelPage(const document::itemRec_t& header,
                    const document::ScreenMetrics& metrics = document::screenMetrics());

// The Print command asks for a print selection first when this is true: a card design with more
// than one card on the sheet, the cards of a stock's further grids counted.
bool isMultiCardLayout(const document::itemRec_t* header);

// Card (row, column), both from 1, is printed unless its character of the selection is "x";
// a selection too short to reach it prints it.
bool isCardSelected(std::int32_t row, std::int32_t column, const QString& selection, std::int32_t cardsAcross);
// The same for the card at `index` (from 1) of the print selection.
bool isCardSelected(std::int64_t index, const QString& selection);

// The tiles a picture goes to the printer in: columns from the left in the outer loop, rows from
// the top in the inner one, the last column and row cut to the picture.
std::vector<QRect> sheetTiles(QSize picture, std::int32_t tileSize = 512);

} // namespace quillmark::output
