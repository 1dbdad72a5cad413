/*
 * Turns a template read from a file into what a design takes. designTypeFor picks the design type
 * from the sheet's categories, then its description. toPageSetup fills the page setup's millimetre
 * and inch values from the first grid, and stockRecord copies every grid into a record in
 * millimetres. applyStock then writes both into a design. Lengths arrive in points: mm() converts
 * them for the record, and pageValueText converts them for the page setup's text values. A record
 * that stockRecordProblem objects to is refused before applyPageSetup is called.
 */
#include "stock/StockPageSetup.h"

#include "document/itemList.h"
#include "output/Presets.h"
#include "settings/Codes.h"
#include "stock/StockTemplate.h"
#include "stock/StockText.h"

namespace quillmark::stock {

using namespace settings;

namespace {

// Types a card sheet can be for, told apart by its description.
std::int32_t cardTypeByDescription(const QString& description, std::int32_t otherwise)
{
    // The order of the tests decides ties. A description holding both "tent" and "business" gives
    // tent cards, and one holding "business" and "fold" gives business cards. Case folding lets
    // "Tent" or "FOLD" match.
    const QString d = description.toCaseFolded();
    if (d.contains(u"tent"))
        return designType::kTentCards;
    if (d.contains(u"business"))
        return designType::kBusinessCards;
    if (d.contains(u"greeting") || d.contains(u"fold"))
        return designType::kGreetingCards;
    // "post card" with a blank also counts. A description matching none of the words gives the
    // caller's `otherwise`, which is the postcard type at every call in this file.
    if (d.contains(u"postcard") || d.contains(u"post card") || d.contains(u"badge"))
        return designType::kPostcards;
    return otherwise;
}

// Example: 72 points become 25.4 mm, because kPointsPerMm is 72 / 25.4.
double mm(double points) { return points / kPointsPerMm; }

// Fills the values of one unit from the first grid only; further grids reach the design through
// the stock record. `inches` decides both the divisor and the precision of pageValueText: 5
// decimals of an inch, 3 of a millimetre.
void fillValues(miry_t& m, const StockTemplate& t, bool inches)
{
    const StockGrid& g = t.grids.front();
    const auto text = [inches](double points) { return pageValueText(points, inches); };
    using namespace pageValue;
    m.values[kPaperWidth] = text(t.paper.widthPt);
    m.values[kPaperHeight] = text(t.paper.heightPt);
    m.values[kCellWidth] = text(t.widthPt);
    m.values[kCellHeight] = text(t.heightPt);
    m.values[kMarginLeft] = text(g.x0Pt);
    m.values[kMarginTop] = text(g.y0Pt);
    // The step of a single column or row means nothing; its gap is none.
    m.values[kMarginRight] = text(t.paper.widthPt - g.x0Pt - t.widthPt - (g.across - 1) * g.stepXPt);
    m.values[kMarginBottom] = text(t.paper.heightPt - g.y0Pt - t.heightPt - (g.down - 1) * g.stepYPt);
    m.values[kRows] = QString::number(g.down);
    m.values[kColumns] = QString::number(g.across);
    // Example: a step of 80 pt with a label 72 pt high gives a gap of 8 pt. A negative result is
    // written as it stands, which happens when labels overlap.
    m.values[kRowGap] = text(g.down > 1 ? g.stepYPt - t.heightPt : 0);
    m.values[kColumnGap] = text(g.across > 1 ? g.stepXPt - t.widthPt : 0);
    m.values[kSpare12].clear();
    m.values[kSpare13].clear();
    m.rowFold = 0;
    m.columnFold = 0;
}

// Identity and shape are copied as they are, and every length is divided into millimetres. The
// first grid becomes firstLayout, and the others follow in order, so grid i ends up in
// extraLayouts[i − 1].
document::StockRecord stockRecord(const StockTemplate& t)
{
    document::StockRecord r;
    r.brand = t.brand;
    r.part = t.part;
    r.shape = t.shape;
    r.widthMm = mm(t.widthPt);
    r.heightMm = mm(t.heightPt);
    r.cornerRadiusMm = mm(t.cornerRadiusPt);
    r.radiusMm = mm(t.radiusPt);
    r.holeRadiusMm = mm(t.holeRadiusPt);
    r.safeMarginMm = mm(t.safeMarginPt);
    r.wasteXMm = mm(t.wasteXPt);
    r.wasteYMm = mm(t.wasteYPt);
    const auto layout = [](const StockGrid& g) {
        return document::StockLayout{g.across, g.down, mm(g.x0Pt), mm(g.y0Pt), mm(g.stepXPt), mm(g.stepYPt)};
    };
    r.firstLayout = layout(t.grids.front());
    for (std::size_t i = 1; i < t.grids.size(); ++i)
        r.extraLayouts.push_back(layout(t.grids[i]));
    return r;
}

} // namespace

// Category ids are compared whole and without regard to case, and the first match wins.
// "business-card" is tested before "foldable", which is tested before "card", so a sheet listing
// all three is business cards. A sheet whose categories match none of these is Labels, even when
// its description speaks of cards.
std::int32_t designTypeFor(const StockTemplate& t)
{
    const auto has = [&t](const char16_t* id) { return t.categories.contains(QString::fromUtf16(id), Qt::CaseInsensitive); };
    if (has(u"business-card"))
        return designType::kBusinessCards;
    if (has(u"foldable"))
        return designType::kGreetingCards;
    if (has(u"card"))
        return cardTypeByDescription(t.description, designType::kPostcards);
    if (has(u"name-badge") || has(u"photo"))
        return designType::kPostcards;
    // Older files name no category; only a description that says so makes a sheet a card.
    if (t.categories.isEmpty()) {
        const QString d = t.description.toCaseFolded();
        if (d.contains(u"card") || d.contains(u"badge"))
            return cardTypeByDescription(t.description, designType::kPostcards);
    }
    return designType::kLabels;
}

StockPageSetup toPageSetup(const StockTemplate& t, std::int32_t units)
{
    // fillValues and stockRecord both read grids.front(), so an empty grid list is outside this
    // function's rules. The reader refuses such templates.
    Q_ASSERT(!t.grids.empty());
    // Any other value, 0 included, takes the template's own unit. A template unit other than
    // inches shows millimetres.
    if (units != units::kMillimeters && units != units::kInches)
        units = t.units == units::kInches ? units::kInches : units::kMillimeters;
    StockPageSetup s;
    s.designType = designTypeFor(t);
    s.setup = defaultPageSetup(s.designType, units);
    // Square paper counts as portrait.
    s.setup.orientation = t.paper.widthPt > t.paper.heightPt ? orientation::kLandscape : orientation::kPortrait;
    // Each unit's values are written first, and the setup is then switched to that unit, so
    // updatePresetIndex sees the values of the unit it is matching. The requested unit is set back
    // afterwards.
    for (const std::int32_t u : {units::kMillimeters, units::kInches}) {
        fillValues(s.setup.forUnit(u), t, u == units::kInches);
        s.setup.units = u;
        output::updatePresetIndex(s.setup, s.designType);
    }
    s.setup.units = units;
    s.record = stockRecord(t);
    if (t.continuous)
        s.roll = document::RollLength{false, mm(t.minLengthPt), mm(t.maxLengthPt)};
    return s;
}

bool applyStock(document::itemList_t& design, const StockPageSetup& stock, bool quiet,
                const output::PageSetupContext& context)
{
    // Both refusals happen before applyPageSetup is reached, so in these cases the design is left
    // as it was.
    if (!design.header() || !document::stockRecordProblem(stock.record).isEmpty())
        return false;
    if (!output::applyPageSetup(design, stock.setup, stock.designType, quiet, context))
        return false;
    // The record is written only after the page setup took, so a refused page setup never leaves a
    // stock record on the design.
    if (!document::setDesignStock(design, stock.record))
        return false;
    // A roll's lengths go with it; a sheet has none.
    if (stock.roll)
        document::setDesignRollLength(design, *stock.roll);
    else
        document::removeDesignRollLength(design);
    return true;
}

} // namespace quillmark::stock
