#pragma once

#include "document/StockRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace quillmark::stock {

// Lengths of the label-template format are kept in points, the format's own unit: every other
// unit it allows (in, mm, cm, pc) converts to points exactly enough, and nothing is rounded
// until a page setup is written in the user's unit.
inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kPointsPerMm = 72.0 / 25.4;

// A file and the line in it: where a template was defined, or where a file went wrong.
struct SourcePlace
{
    QString file;
    qint64 line = 0;
    friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

// Something the catalogue could not take as it stood: a file it could not read, a template it
// skipped, or a value it read as its default. The rest of the catalogue loads all the same.
struct StockProblem
{
    SourcePlace place;
    QString message;
    // False for a note: the value was read as its default and nothing was lost.
    bool skipped = true;
    // "file:line: message", or "file: message" when no line applies.
    QString text() const;
};

struct StockPaper
{
    QString id;                         // as templates name it: "A4", "US-Letter", "Other"
    QString name;                       // as people read it: "A4", "US Letter", "100 × 148 mm"
    double widthPt = 0;
    double heightPt = 0;
    std::int32_t units = 0;             // settings::units it was defined in, 0 in points
};

// One grid of labels on the sheet: the first label's corner, the step to the next label across
// and down, and how many there are.
struct StockGrid
{
    std::int32_t across = 1;
    std::int32_t down = 1;
    double x0Pt = 0;
    double y0Pt = 0;
    double stepXPt = 0;
    double stepYPt = 0;
    friend bool operator==(const StockGrid&, const StockGrid&) = default;
};

// A sheet of labels or cards as a maker sells it, with every reference resolved: the paper by
// name, an equivalent part as a full copy of the sheet it names.
struct StockTemplate
{
    QString brand;
    QString part;
    QString description;
    QString equivalentOf;               // the part this one is sold as the same sheet as
    StockPaper paper;
    document::LabelShape shape = document::LabelShape::Rectangle;
    double widthPt = 0;                 // the bounding rectangle, which is the design's card
    double heightPt = 0;
    double cornerRadiusPt = 0;          // rectangle
    double radiusPt = 0;                // round and disc
    double holeRadiusPt = 0;            // disc
    double safeMarginPt = 0;
    double wasteXPt = 0;
    double wasteYPt = 0;
    std::vector<StockGrid> grids;       // at least one; the first is the design's page grid
    // A continuous roll: one label a page, as wide as the roll, as long as the design asks
    // between these (heightPt is the length it starts with; the paper is the label).
    bool continuous = false;
    double minLengthPt = 0;
    double maxLengthPt = 0;
    QStringList categories;             // ids, as in the template
    QStringList categoryNames;          // the same, as people read them
    QString vendorUrl;
    QString productUrl;
    // The unit its lengths were mostly written in (settings::units): what a page setup made
    // from it shows first.
    std::int32_t units = 0;
    SourcePlace place;

    std::int32_t labelsPerSheet() const;
};

// The label size as a line of the stock list shows it: "63.5 × 38.1 mm", "⌀ 40 mm",
// "3.5 × 2 in", in the template's own unit.
QString labelSizeText(const StockTemplate& t);
QString labelSizeText(const StockTemplate& t, std::int32_t units);

// One line of a stock list: brand, part, description, label size, labels per sheet, paper.
struct StockSummary
{
    QString brand;
    QString part;
    QString description;
    QString labelSize;
    std::int32_t labelsPerSheet = 0;
    QString paper;
};
StockSummary summarize(const StockTemplate& t);

} // namespace quillmark::stock
