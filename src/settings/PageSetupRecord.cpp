/*
 * Builds the factory page setups and maps codes to array slots. pagesetArr_t::entry turns a design
 * type code into a slot of the per-type array, and pageset_t::forUnit turns a unit code into one
 * of the three per-unit value sets; both fall back to a fixed slot on an invalid code.
 * defaultPageSetup fills one type's setup from the kFactory rows that name it. defaultPageSetups
 * repeats that for every type from 1 to designType::kCount.
 */
#include "settings/PageSetupRecord.h"

#include <QtGlobal>

namespace quillmark::settings {

// Unit code c lives at perUnit[c - 1]. An invalid code reads and writes the inch set, so a bad
// code from a file lands in that slot rather than at an arbitrary index.
miry_t& pageset_t::forUnit(std::int32_t unitCode)
{
    return perUnit[units::isValid(unitCode) ? unitCode - 1 : units::kInches - 1];
}

const miry_t& pageset_t::forUnit(std::int32_t unitCode) const
{
    return perUnit[units::isValid(unitCode) ? unitCode - 1 : units::kInches - 1];
}

// Design type t lives at types[t - 1]. The assertion stops debug builds on a bad code, while
// release builds fall back to the kDefaultRememberedDesignType slot.
pageset_t& pagesetArr_t::entry(std::int32_t t)
{
    Q_ASSERT(designType::isValid(t));
    return types[designType::isValid(t) ? t - 1 : kDefaultRememberedDesignType - 1];
}

const pageset_t& pagesetArr_t::entry(std::int32_t t) const
{
    Q_ASSERT(designType::isValid(t));
    return types[designType::isValid(t) ? t - 1 : kDefaultRememberedDesignType - 1];
}

namespace {

// One row of the factory table: a design type's values in one unit, in page-value order
// (paper w, h, card w, h, margins l, t, r, b, rows, columns, row gap, column gap).
struct FactoryRow
{
    std::int32_t type;
    std::int32_t units;
    std::int32_t presetIndex;
    // Twelve texts in the order given above; an empty text leaves that value blank in the copied
    // set.
    const char16_t* values[12];
    std::uint8_t rowFold;
    std::uint8_t columnFold;
};

constexpr std::int32_t kMm = units::kMillimeters;
constexpr std::int32_t kIn = units::kInches;

// clang-format off
const FactoryRow kFactory[] = {
    {1,  kMm, 4, {u"210", u"297", u"", u"", u"7", u"7", u"7", u"7", u"", u"", u"", u""}, 0, 0},
    {1,  kIn, 0, {u"8 1/2", u"11", u"", u"", u"1/4", u"1/4", u"1/4", u"1/4", u"", u"", u"", u""}, 0, 0},
    {2,  kMm, 0, {u"210", u"297", u"210", u"148", u"0", u"0", u"0", u"0", u"2", u"1", u"0", u"0"}, 0, 0},
    {2,  kIn, 0, {u"8 1/2", u"11", u"6", u"4", u"1 1/4", u"1", u"1 1/4", u"1", u"2", u"1", u"1", u""}, 0, 0},
    {3,  kMm, 0, {u"210", u"297", u"105", u"148", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0"}, 0, 1},
    {3,  kIn, 0, {u"8 1/2", u"11", u"4 1/4", u"5 1/2", u"", u"", u"", u"", u"2", u"2", u"", u""}, 0, 1},
    {4,  kMm, 1, {u"210", u"297", u"74", u"52", u"31", u"18", u"0", u"0", u"5", u"2", u"0", u"0"}, 0, 0},
    {4,  kIn, 1, {u"8 1/2", u"11", u"3 1/2", u"2", u"3/4", u"1/2", u"3/4", u"3/4", u"5", u"2", u"", u""}, 0, 0},
    {5,  kMm, 1, {u"210", u"297", u"37", u"18", u"13", u"5", u"13", u"5", u"16", u"5", u"0", u"0"}, 0, 0},
    {5,  kIn, 6, {u"8 1/2", u"11", u"2", u"1", u"1/4", u"1/2", u"1/4", u"1/2", u"10", u"4", u"", u""}, 0, 0},
    {10, kMm, 1, {u"210", u"297", u"210", u"99", u"0", u"0", u"0", u"0", u"3", u"1", u"0", u"0"}, 1, 0},
    {10, kIn, 1, {u"8 1/2", u"11", u"8 1/2", u"3 2/3", u"", u"", u"", u"", u"3", u"1", u"", u""}, 1, 0},
    {11, kMm, 0, {u"210", u"297", u"190", u"69", u"10", u"10", u"10", u"10", u"4", u"1", u"0", u"0"}, 1, 0},
    {11, kIn, 0, {u"8 1/2", u"11", u"8 1/2", u"2 1/2", u"", u"1/2", u"", u"1/2", u"4", u"1", u"", u""}, 1, 0},
};
// clang-format on

} // namespace

pageset_t defaultPageSetup(std::int32_t t, std::int32_t settingsUnits)
{
    pageset_t p;
    p.orientation = orientation::kPortrait;
    // An invalid settingsUnits falls back to inches. Digital Images then overrides both
    // orientation and unit, whatever settingsUnits was.
    p.units = units::isValid(settingsUnits) ? settingsUnits : units::kInches;
    if (t == designType::kDigitalImages) {
        p.orientation = orientation::kLandscape;
        p.units = units::kPixels;
    }
    // Every type gets the same pixel set, 350 by 250 with preset 0; its other twelve values stay
    // empty.
    miry_t& px = p.forUnit(units::kPixels);
    px.presetIndex = 0;
    px.values[pageValue::kPaperWidth] = QStringLiteral("350");
    px.values[pageValue::kPaperHeight] = QStringLiteral("250");
    // Types without a row keep -1, the index that matches no preset, in millimetres and inches.
    for (const FactoryRow& row : kFactory) {
        if (row.type != t)
            continue;
        miry_t& m = p.forUnit(row.units);
        m.presetIndex = row.presetIndex;
        // Only the first twelve of the fourteen values come from the row; the two spare values
        // stay empty.
        for (int i = 0; i < 12; ++i)
            m.values[i] = QString::fromUtf16(row.values[i]);
        m.rowFold = row.rowFold;
        m.columnFold = row.columnFold;
    }
    return p;
}

pagesetArr_t defaultPageSetups(std::int32_t settingsUnits)
{
    pagesetArr_t all;
    // Every slot is rebuilt from scratch, so nothing carries over from an earlier array.
    for (std::int32_t t = 1; t <= designType::kCount; ++t)
        all.entry(t) = defaultPageSetup(t, settingsUnits);
    return all;
}

} // namespace quillmark::settings
