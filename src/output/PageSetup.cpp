/*
 * Holds the table of design types and the page-setup logic that moves typed page values between
 * the setup form, the application settings and a design's header record. The typed values are
 * strings in a miry_t, one per unit. applyPageSetup parses them into the header's numeric slots,
 * keeps the raw strings joined in the header's text, derives the card size and rescales the origin
 * to the new unit. pageSetupFromHeader turns this back into form values. checkPageSetup and
 * checkCardsOnPaper check the form before it is applied, while layoutFromHeader, layoutFromValues
 * and cellRect give the cell geometry that the page sample draws from.
 */
#include "output/PageSetup.h"

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "output/SheetLayout.h"
#include "settings/NumberText.h"
#include "settings/TParams.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quillmark::output {

using namespace settings;
using document::headerBlock_t;
using document::itemRec_t;

namespace {

// One row per design type. The row's family decides which boxes are labelled, how the sample is
// drawn and how the card size is derived.
struct DesignTypeInfo
{
    std::int32_t code;
    const char16_t* name;
    int listPosition;            // 1.. in the design-type list, 0 not offered
    DesignFamily family;
    const char16_t* description;
};

// clang-format off
const DesignTypeInfo kDesignTypes[] = {
    {1, u"Illustrations", 1, DesignFamily::Sheet,
     u"'Illustrations' include posters, flyers, charts, photo books and other designs that are printed on the whole sheet of paper."},
    {2, u"Postcards", 3, DesignFamily::Card,
     u"'Postcards' include postcards, greeting cards, rotary cards, name badges, and other designs that are printed in rows and columns on a sheet of pre-cut paper."},
    {3, u"Greeting Cards", 4, DesignFamily::Card,
     u"'Greeting Cards' include any cards that have one or more folds, either horizontal or vertical, that are printed in rows and columns on a sheet of pre-cut paper."},
    {4, u"Business Cards", 5, DesignFamily::Card,
     u"'Business Cards' include business cards, either horizontal or vertical, simple or folding, that are printed in rows and columns on a sheet of pre-cut paper."},
    {5, u"Labels", 7, DesignFamily::Card,
     u"'Labels' include mailing and other labels that are printed in rows and columns on a sheet of paper."},
    {6, u"CD/DVD Labels", 0, DesignFamily::Sheet,
     u"'CD/DVD Labels' have circular shapes and are printed on a sheet of pre-cut paper or foil, and then applied on the surface of CDs or DVDs."},
    {7, u"Jewel Case Inserts", 0, DesignFamily::Sheet,
     u"'Jewel Case Inserts' include front and back case designs that are printed on a sheet of pre-cut paper, and then inserted into CD or DVD jewel cases."},
    {8, u"DVD Case Inserts", 0, DesignFamily::Sheet,
     u"'DVD Case Inserts' include front and back case designs that are printed on a sheet of pre-cut paper, and then inserted into DVD cases."},
    {9, u"Digital Images", 8, DesignFamily::Image,
     u"'Digital Images' include Web and email pictures that are published or sent over the Internet."},
    {10, u"Brochures", 2, DesignFamily::Brochure,
     u"'Brochures' include designs and publications that are printed on a sheet of paper and then folded."},
    {11, u"Tent Cards", 6, DesignFamily::Card,
     u"'Tent Cards' include any cards that fold in the middle to stand upright."},
};
// clang-format on

const DesignTypeInfo* info(std::int32_t t)
{
    // The lookup indexes the table by code − 1, which depends on the rows staying sorted by code
    // from 1 with no gaps, as they are now.
    return designType::isValid(t) ? &kDesignTypes[t - 1] : nullptr;
}

// Header numbers: values 0..7, then 10..13 (rows and columns are kept as integers).
int headerSlot(int valueIndex)
{
    // Index 10 goes to slot 8 and index 13 to slot 11, while 0 to 7 keep their place. Rows and
    // columns take no numeric slot.
    return valueIndex < pageValue::kRows ? valueIndex : valueIndex - 2;
}

// The indices parsed as lengths. Rows and columns are left out because they are parsed as
// integers.
constexpr int kNumericValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};

} // namespace

DesignFamily designFamily(std::int32_t t)
{
    const DesignTypeInfo* i = info(t);
    // An unknown code is treated as a whole sheet, so callers always get a family.
    return i ? i->family : DesignFamily::Sheet;
}

QString designTypeName(std::int32_t t)
{
    const DesignTypeInfo* i = info(t);
    // An unknown code gives an empty name rather than a placeholder.
    return i ? QString::fromUtf16(i->name) : QString();
}

QString designTypeDescription(std::int32_t t)
{
    const DesignTypeInfo* i = info(t);
    return i ? QString::fromUtf16(i->description) : QString();
}

std::vector<std::int32_t> offeredDesignTypes()
{
    std::vector<std::int32_t> list;
    // The list is built in listPosition order, not code order: Brochures (code 10, position 2)
    // follows Illustrations. Types with position 0 never match and are left out.
    for (int position = 1; position <= designType::kCount; ++position) {
        for (const DesignTypeInfo& i : kDesignTypes) {
            if (i.listPosition == position)
                list.push_back(i.code);
        }
    }
    return list;
}

QString pageValueLabel(std::int32_t t, std::int32_t unitCode, int index)
{
    // Only the first twelve indices have labels, matching the twelve entries of kCommon.
    if (index < 0 || index >= pageValue::kSpare12)
        return {};
    // A pixel design shows only the image size. Every other box gets an empty label and is hidden.
    if (unitCode == units::kPixels) {
        if (index == pageValue::kPaperWidth)
            return QStringLiteral("Image width");
        if (index == pageValue::kPaperHeight)
            return QStringLiteral("Image height");
        return {};
    }
    static const char16_t* const kCommon[] = {
        u"Paper width", u"Paper height", u"Card width", u"Card height", u"Left margin",
        u"Top margin", u"Right margin", u"Bottom margin", u"Rows", u"Columns", u"Row gap",
        u"Column gap",
    };
    const DesignFamily family = designFamily(t);
    switch (family) {
    case DesignFamily::Card:
        // Cards are placed from the left and top margins, the sizes, the gaps and the counts, so
        // the right and bottom margins are hidden.
        if (index == pageValue::kMarginRight || index == pageValue::kMarginBottom)
            return {};
        if (t == designType::kLabels && index == pageValue::kCellWidth)
            return QStringLiteral("Label width");
        if (t == designType::kLabels && index == pageValue::kCellHeight)
            return QStringLiteral("Label height");
        break;
    case DesignFamily::Brochure:
        // A brochure has no gaps between panels, and its cell size is shown as the brochure's
        // size.
        if (index == pageValue::kRowGap || index == pageValue::kColumnGap)
            return {};
        if (index == pageValue::kCellWidth)
            return QStringLiteral("Brochure width");
        if (index == pageValue::kCellHeight)
            return QStringLiteral("Brochure height");
        break;
    case DesignFamily::Sheet:
    case DesignFamily::Image:
        // Sheets and images have no cell. Illustrations also drop every box from Rows on: rows,
        // columns and both gaps.
        if (index == pageValue::kCellWidth || index == pageValue::kCellHeight)
            return {};
        if (t == designType::kIllustrations && index >= pageValue::kRows)
            return {};
        break;
    }
    // An empty label hides the box. checkPageSetup also skips unlabelled boxes, so they are never
    // checked.
    return QString::fromUtf16(kCommon[index]);
}

bool showsFoldSwitches(std::int32_t t, std::int32_t unitCode)
{
    return unitCode != units::kPixels && t != designType::kIllustrations;
}

void setOrientation(pageset_t& setup, bool portrait)
{
    const std::int32_t wanted = portrait ? orientation::kPortrait : orientation::kLandscape;
    // Returning early keeps a repeated call from swapping the values back.
    if (setup.orientation == wanted)
        return;
    setup.orientation = wanted;
    miry_t& m = setup.current();
    // Each value sits next to its crosswise partner (width and height, left and top, rows and
    // columns, row gap and column gap), so swapping each pair turns the sheet. Only the current
    // unit's set is swapped.
    for (int i = 0; i < pageValue::kCount; i += 2)
        std::swap(m.values[i], m.values[i + 1]);
    // A horizontal fold becomes a vertical one when the sheet turns.
    std::swap(m.rowFold, m.columnFold);
}

void setUnits(pageset_t& setup, std::int32_t unitCode)
{
    // An invalid unit code is ignored, and the previous unit stays.
    if (units::isValid(unitCode))
        setup.units = unitCode;
}

PageSetupContext pageSetupContext(const TParams& params)
{
    PageSetupContext c;
    c.metrics = params.metrics;
    // Unit codes 1 to 3 fill slots 0 to 2. applyPageSetup reads the grid steps back by unitCode −
    // 1.
    for (std::int32_t u = 1; u <= 3; ++u) {
        c.gridStepX[u - 1] = params.defaults.forUnit(u).gridX;
        c.gridStepY[u - 1] = params.defaults.forUnit(u).gridY;
    }
    return c;
}

bool applyPageSetup(document::itemList_t& design, const pageset_t& setup, std::int32_t t,
                    bool quiet, const PageSetupContext& context)
{
    // A design without a header gives false, and nothing is changed.
    itemRec_t* header = design.header();
    return header && applyPageSetup(*header, setup, t, quiet, context);
}

bool applyPageSetup(document::itemList_t& design, const pageset_t& setup, std::int32_t t,
                    const std::optional<document::StockRecord>& stock, bool quiet, const PageSetupContext& context)
{
    // Stock is kept only for card designs. Any other type has its stock removed once the setup
    // applies.
    const bool keepsStock = stock && designFamily(t) == DesignFamily::Card;
    // The stock is checked before anything is written, so a bad stock leaves the design as it was.
    if (keepsStock && !document::stockRecordProblem(*stock).isEmpty())
        return false;
    if (!applyPageSetup(design, setup, t, quiet, context))
        return false;
    if (keepsStock)
        document::setDesignStock(design, *stock);
    else
        document::removeDesignStock(design);
    return true;
}

bool applyPageSetup(itemRec_t& record, const pageset_t& setup, std::int32_t t, bool quiet,
                    const PageSetupContext& context)
{
    const std::int32_t unitCode = setup.units;
    // Anything but a header record, an invalid unit or an unknown type is refused before any field
    // changes.
    if (record.header.kind != document::kind::kHeader || !units::isValid(unitCode)
        || !designType::isValid(t))
        return false;
    headerBlock_t& h = record.header;
    const miry_t& m = setup.forUnit(unitCode);

    h.orientation = setup.orientation;
    h.pageSetupType = t;
    h.presetIndex = m.presetIndex;

    // A value that does not parse leaves the header's earlier number in its slot, but its typed
    // text is still stored below.
    for (int i : kNumericValues) {
        if (const auto v = parseDimension(m.values[i], unitCode))
            h.pageSetupValues[headerSlot(i)] = *v;
    }
    if (const auto rows = parseInteger(m.values[pageValue::kRows]))
        h.rows = *rows;
    if (const auto columns = parseInteger(m.values[pageValue::kColumns]))
        h.columns = *columns;
    h.rowFold = m.rowFold;
    h.columnFold = m.columnFold;

    // All kCount strings are joined, empty ones included, so that pageSetupFromHeader can split
    // them back by position.
    std::u16string joined;
    for (int i = 0; i < pageValue::kCount; ++i) {
        if (i > 0)
            joined += document::kTextSeparator;
        joined += m.values[i].toStdU16String();
    }
    document::setText(&record, joined);

    const double* values = h.pageSetupValues;
    // A folded card spans two cells: a cell 4.25 wide with a column fold gives a card 8.5 wide.
    // Every other family's card is the whole paper.
    if (designFamily(t) == DesignFamily::Card) {
        const double cellWidth = values[headerSlot(pageValue::kCellWidth)];
        const double cellHeight = values[headerSlot(pageValue::kCellHeight)];
        h.cardWidth = m.columnFold ? cellWidth * 2 : cellWidth;
        h.cardHeight = m.rowFold ? cellHeight * 2 : cellHeight;
    } else {
        h.cardWidth = values[headerSlot(pageValue::kPaperWidth)];
        h.cardHeight = values[headerSlot(pageValue::kPaperHeight)];
    }

    // The old scales are kept to move the origin into the new unit.
    const double oldScaleX = h.scaleX;
    const double oldScaleY = h.scaleY;
    double scaleX = oldScaleX;
    double scaleY = oldScaleY;
    document::unitScales(unitCode, context.metrics, scaleX, scaleY);
    h.unitsMode = unitCode;
    h.scaleX = scaleX;
    h.scaleY = scaleY;
    // The origin stays where it was on the screen. A scale that is no scale (a damaged file)
    // gives no ratio to convert by, so the origin is kept as a number instead.
    if (std::isfinite(oldScaleX) && oldScaleX > 0)
        h.originX *= oldScaleX / scaleX;
    if (std::isfinite(oldScaleY) && oldScaleY > 0)
        h.originY *= oldScaleY / scaleY;
    // The grid steps are always replaced by the defaults for the new unit.
    h.gridStepX = context.gridStepX[unitCode - 1];
    h.gridStepY = context.gridStepY[unitCode - 1];

    // A quiet apply, used while a new design is being built, leaves the modified flag and the card
    // rectangle alone.
    if (!quiet) {
        h.modified = 1;
        document::recomputeCardRect(record);
    }
    return true;
}

namespace {

// What a box of the form holds: a size (above 0), an offset from an edge (0 or more), or a count.
enum class ValueKind { Size, Offset, Count };

// Paper and cell sizes must be above 0, rows and columns are counts, and every other value is an
// offset that may be 0.
ValueKind valueKind(int index)
{
    switch (index) {
    case pageValue::kPaperWidth:
    case pageValue::kPaperHeight:
    case pageValue::kCellWidth:
    case pageValue::kCellHeight: return ValueKind::Size;
    case pageValue::kRows:
    case pageValue::kColumns: return ValueKind::Count;
    default: return ValueKind::Offset;
    }
}

// The largest length a box takes, in the unit, with the unit's name.
std::pair<double, QString> largestLength(std::int32_t unitCode)
{
    switch (unitCode) {
    // Millimetres are the inch limit times 25.4. Any other valid code falls back to inches.
    case units::kPixels: return {double(kMaxSheetSide), QStringLiteral("pixels")};
    case units::kMillimeters: return {kMaxPaperInches * 25.4, QStringLiteral("millimeters")};
    default: return {kMaxPaperInches, QStringLiteral("inches")};
    }
}

} // namespace

std::optional<PageValueProblem> checkPageSetup(const pageset_t& setup, std::int32_t t)
{
    const std::int32_t unitCode = setup.units;
    if (!units::isValid(unitCode) || !designType::isValid(t))
        return std::nullopt;
    const miry_t& m = setup.forUnit(unitCode);
    const auto [largest, unitName] = largestLength(unitCode);
    // Boxes are checked in index order, and only the first problem found is returned.
    for (int i = 0; i < pageValue::kSpare12; ++i) {
        const QString label = pageValueLabel(t, unitCode, i);
        if (label.isEmpty())
            continue;
        const QString& text = m.values[i];
        // The message quotes the trimmed text that was typed, or says the box is empty.
        const auto refuse = [&](const QString& accepts) {
            const QString typed = text.trimmed();
            return PageValueProblem{i, label,
                                    typed.isEmpty()
                                        ? QStringLiteral("\"%1\" must be %2; the box is empty.").arg(label, accepts)
                                        : QStringLiteral("\"%1\" must be %2, not \"%3\".").arg(label, accepts, typed)};
        };
        switch (valueKind(i)) {
        case ValueKind::Count: {
            // Only cards are laid out by rows and columns; other sheets may leave them empty.
            if (text.trimmed().isEmpty() && designFamily(t) != DesignFamily::Card)
                break;
            const auto n = parseInteger(text);
            // A count must parse as an integer from 1 to kMaxCellsPerAxis.
            if (!n || *n < 1 || *n > kMaxCellsPerAxis)
                return refuse(QStringLiteral("a whole number from 1 to %1").arg(kMaxCellsPerAxis));
            break;
        }
        case ValueKind::Size: {
            const auto v = parseDimension(text, unitCode);
            // The negated comparison also refuses NaN.
            if (!v || !(*v > 0) || *v > largest)
                return refuse(QStringLiteral("a number above 0 and at most %1 %2").arg(largest, 0, 'g', 6).arg(unitName));
            break;
        }
        case ValueKind::Offset: {
            const auto v = parseDimension(text, unitCode);
            // An offset of exactly 0 is accepted, unlike a size.
            if (!v || !(*v >= 0) || *v > largest)
                return refuse(QStringLiteral("a number from 0 to %1 %2").arg(largest, 0, 'g', 6).arg(unitName));
            break;
        }
        }
    }
    return std::nullopt;
}

std::optional<PageValueProblem> checkCardsOnPaper(const pageset_t& setup, std::int32_t t,
                                                  const std::optional<document::StockRecord>& stock)
{
    const std::int32_t unitCode = setup.units;
    // Only card designs in millimetres or inches are checked against the paper. Pixel units and
    // other families always pass.
    if ((unitCode != units::kMillimeters && unitCode != units::kInches) || designFamily(t) != DesignFamily::Card)
        return std::nullopt;
    const miry_t& m = setup.forUnit(unitCode);
    // perMm turns millimetres into the form's unit. The tolerance is 0.1 mm, about 0.0039 in
    // inches.
    const double perMm = unitCode == units::kInches ? 1 / 25.4 : 1.0;
    const double tolerance = 0.1 * perMm;
    const auto value = [&](int index) { return parseDimension(m.values[index], unitCode).value_or(0.0); };
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    const QString unitName = largestLength(unitCode).second;
    // The stock's own sheet, in the unit, while the card is still its label.
    const bool stockCard = stock && !m.rowFold && !m.columnFold
                           && std::abs(value(pageValue::kCellWidth) - stock->widthMm * perMm) <= 0.01 * perMm
                           && std::abs(value(pageValue::kCellHeight) - stock->heightMm * perMm) <= 0.01 * perMm;

    struct Axis
    {
        int paper, cell, margin, gap, count;
        bool fold;
        const char* wide;                   // "wide" or "high"
        const char* cards;                  // "columns" or "rows"
        double stockReach;                  // where the stock's own labels end, in mm
    };
    const document::StockLayout* grid = stock ? &stock->firstLayout : nullptr;
    // stockReach is the far edge of the stock's last label: with x0 5, three across, step 70 and
    // width 63.5, it is 5 + 140 + 63.5 = 208.5 mm.
    const Axis axes[] = {
        {pageValue::kPaperWidth, pageValue::kCellWidth, pageValue::kMarginLeft, pageValue::kColumnGap,
         pageValue::kColumns, m.columnFold != 0, "wide", "columns",
         grid ? grid->x0Mm + (grid->across - 1) * grid->stepXMm + stock->widthMm : 0},
        {pageValue::kPaperHeight, pageValue::kCellHeight, pageValue::kMarginTop, pageValue::kRowGap,
         pageValue::kRows, m.rowFold != 0, "high", "rows",
         grid ? grid->y0Mm + (grid->down - 1) * grid->stepYMm + stock->heightMm : 0},
    };
    for (const Axis& a : axes) {
        const double paper = value(a.paper);
        // When the card is the stock's own label, the labels may reach past the typed paper, and
        // the farther edge counts.
        const double reach = std::max(paper, stockCard ? a.stockReach * perMm : 0.0) + tolerance;
        const double card = a.fold ? 2 * value(a.cell) : value(a.cell);
        const double margin = value(a.margin), gap = value(a.gap);
        // An unparsed count counts as one cell. With a fold, the cells pair into cards: 4 cells
        // make 2 cards, but a single cell stays one card.
        const std::int32_t cells = parseInteger(m.values[a.count]).value_or(1);
        const std::int32_t cards = a.fold && cells > 1 ? cells / 2 : cells;
        const QString paperIs = QStringLiteral("The cards do not fit on the paper, which is %1 %2 %3: ")
                                    .arg(number(paper), unitName, QString::fromLatin1(a.wide));
        const auto refuse = [&](int index, const QString& why) {
            const QString label = pageValueLabel(t, unitCode, index);
            return PageValueProblem{index, label, paperIs + why + QStringLiteral(" Change the \"%1\".").arg(label)};
        };
        // The checks go from narrowest to widest: the card alone, then the margin plus one card,
        // then the whole run. Each names the box to change.
        if (card > reach)
            return refuse(a.cell, QStringLiteral("a card is %1 %2 %3%4.")
                                      .arg(number(card), unitName, QString::fromLatin1(a.wide),
                                           a.fold ? QStringLiteral(", two cells folded") : QString()));
        if (margin + card > reach)
            return refuse(a.margin, QStringLiteral("a card %1 %2 %3 does not fit after the \"%4\" of %5 %2.")
                                        .arg(number(card), unitName, QString::fromLatin1(a.wide),
                                             pageValueLabel(t, unitCode, a.margin), number(margin)));
        if (margin + cards * card + (cards - 1) * gap > reach) {
            // As many as fit, counted in cells as the box counts them.
            const std::int32_t fit = std::max(1, int(std::floor((reach - margin + gap) / (card + gap))));
            return refuse(a.count, QStringLiteral("%1 %2 need %3 %4; %5 fit.")
                                       .arg(cells)
                                       .arg(QString::fromLatin1(a.cards))
                                       .arg(number(margin + cards * card + (cards - 1) * gap), unitName)
                                       .arg(a.fold ? 2 * fit : fit));
        }
    }
    return std::nullopt;
}

std::int32_t pageSetupFromHeader(const itemRec_t& record, pageset_t& setup)
{
    const headerBlock_t& h = record.header;
    // A header with no valid type gives kNone and leaves the setup untouched.
    if (!designType::isValid(h.pageSetupType))
        return designType::kNone;
    if (units::isValid(h.unitsMode))
        setup.units = h.unitsMode;
    if (h.orientation == orientation::kPortrait || h.orientation == orientation::kLandscape)
        setup.orientation = h.orientation;
    miry_t& m = setup.current();
    m.presetIndex = h.presetIndex;
    m.rowFold = h.rowFold ? 1 : 0;
    m.columnFold = h.columnFold ? 1 : 0;
    // Without a text (a file from elsewhere) the typed values are not known; keep the ones there.
    if (!record.wideText.empty()) {
        const QStringList parts = QString::fromStdU16String(document::getText(&record))
                                      .split(QChar(document::kTextSeparator));
        for (int i = 0; i < pageValue::kCount; ++i)
            m.values[i] = i < parts.size() ? parts[i] : QString();
    }
    return h.pageSetupType;
}

void confirmApplicationPageSetup(TParams& params, const pagesetArr_t& edited, std::int32_t t)
{
    if (!designType::isValid(t))
        return;
    // The whole edited array and the type are kept even when the paper size does not parse.
    params.pageSetups = edited;
    params.pspage = t;
    const pageset_t& entry = edited.entry(t);
    const miry_t& m = entry.current();
    const auto width = parseDimension(m.values[pageValue::kPaperWidth], entry.units);
    const auto height = parseDimension(m.values[pageValue::kPaperHeight], entry.units);
    // The new-design defaults change only when both paper sides parse and the unit is valid.
    if (!width || !height || !units::isValid(entry.units))
        return;
    params.defaults.units = entry.units;
    useUnitInUnusedSlots(params.custom, entry.units);
    document::unitScales(entry.units, params.metrics, params.defaults.scaleX, params.defaults.scaleY);
    // Slots 2 and 3 are the card width and height that newDesignSettings reads, so the next new
    // design starts at this paper size.
    strRect_t& canvas = params.defaults.forUnit(entry.units).canvas;
    canvas.text[2] = m.values[pageValue::kPaperWidth];
    canvas.text[3] = m.values[pageValue::kPaperHeight];
    canvas.value[2] = *width;
    canvas.value[3] = *height;
}

PageLayout layoutFromHeader(const headerBlock_t& h)
{
    PageLayout l;
    // The values are read through headerSlot, since the header has no slots for rows and columns.
    const double* v = h.pageSetupValues;
    l.marginLeft = v[headerSlot(pageValue::kMarginLeft)];
    l.marginTop = v[headerSlot(pageValue::kMarginTop)];
    l.cellWidth = v[headerSlot(pageValue::kCellWidth)];
    l.cellHeight = v[headerSlot(pageValue::kCellHeight)];
    l.rowGap = v[headerSlot(pageValue::kRowGap)];
    l.columnGap = v[headerSlot(pageValue::kColumnGap)];
    l.rows = h.rows;
    l.columns = h.columns;
    l.rowFold = h.rowFold != 0;
    l.columnFold = h.columnFold != 0;
    return l;
}

PageLayout layoutFromValues(const miry_t& m, std::int32_t unitCode)
{
    auto number = [&](int i) { return parseDimension(m.values[i], unitCode).value_or(0.0); };
    // An unparsed or zero count gives 1, and a negative one its magnitude. The lowest int32 has no
    // positive counterpart, so it gives the highest instead.
    auto count = [&](int i) {
        const std::int32_t n = parseInteger(m.values[i]).value_or(0);
        if (n == 0)
            return 1;
        return n == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                              : std::abs(n);
    };
    PageLayout l;
    l.marginLeft = number(pageValue::kMarginLeft);
    l.marginTop = number(pageValue::kMarginTop);
    l.cellWidth = number(pageValue::kCellWidth);
    l.cellHeight = number(pageValue::kCellHeight);
    l.rowGap = number(pageValue::kRowGap);
    l.columnGap = number(pageValue::kColumnGap);
    l.rows = count(pageValue::kRows);
    l.columns = count(pageValue::kColumns);
    l.rowFold = m.rowFold != 0;
    l.columnFold = m.columnFold != 0;
    return l;
}

namespace {

// The index is 1-based. When folded, the cells pair up with no gap inside a pair: with margin 10,
// size 50 and gap 5, cell 2 starts at 60 and cell 3 at 115. Unfolded, cell 3 starts at 10 + 2 × 55
// = 120.
double cellStart(double margin, double size, double gap, bool fold, int index)
{
    const int k = index - 1;
    if (fold)
        return margin + k * size + std::floor(k / 2.0) * gap;
    return margin + k * (size + gap);
}

} // namespace

CellRect cellRect(const PageLayout& l, int row, int column)
{
    // Columns run along x and rows along y. The rectangle is one cell, so a folded card covers two
    // of them.
    return {cellStart(l.marginLeft, l.cellWidth, l.columnGap, l.columnFold, column),
            cellStart(l.marginTop, l.cellHeight, l.rowGap, l.rowFold, row), l.cellWidth, l.cellHeight};
}

} // namespace quillmark::output
