#pragma once

#include "settings/Codes.h"

#include <QString>

#include <array>
#include <cstdint>

namespace quillmark::settings {

// The fourteen page values of a page setup, by index.
namespace pageValue {
inline constexpr int kPaperWidth = 0;
inline constexpr int kPaperHeight = 1;
inline constexpr int kCellWidth = 2;
inline constexpr int kCellHeight = 3;
inline constexpr int kMarginLeft = 4;
inline constexpr int kMarginTop = 5;
inline constexpr int kMarginRight = 6;
inline constexpr int kMarginBottom = 7;
inline constexpr int kRows = 8;
inline constexpr int kColumns = 9;
inline constexpr int kRowGap = 10;
inline constexpr int kColumnGap = 11;
inline constexpr int kSpare12 = 12;
inline constexpr int kSpare13 = 13;
inline constexpr int kCount = 14;
} // namespace pageValue

// The page values of one design type in one unit. The values stay text exactly as typed, so that
// inch values keep their fractions and a value that does not parse is still shown as typed.
struct miry_t
{
    std::int32_t presetIndex = -1;           // quick-select entry the values match, -1 none
    std::array<QString, pageValue::kCount> values;
    std::uint8_t rowFold = 0;                // each card is two cells stacked, folded between
    std::uint8_t columnFold = 0;             // each card is two cells side by side

    friend bool operator==(const miry_t&, const miry_t&) = default;
};

// The page setup of one design type: one complete set of values per unit, so that switching
// units never converts numbers and each unit remembers its own.
struct pageset_t
{
    std::int32_t orientation = orientation::kPortrait;
    std::int32_t units = units::kInches;
    std::array<miry_t, 3> perUnit;           // by unit code 1..3: use forUnit()

    // The values of a unit; an invalid code (from a file or a setting) reads the inch set.
    miry_t& forUnit(std::int32_t unitCode);
    const miry_t& forUnit(std::int32_t unitCode) const;
    miry_t& current() { return forUnit(units); }
    const miry_t& current() const { return forUnit(units); }

    friend bool operator==(const pageset_t&, const pageset_t&) = default;
};

// One page setup per design type 1..11: use entry().
struct pagesetArr_t
{
    std::array<pageset_t, designType::kCount> types;

    pageset_t& entry(std::int32_t designTypeCode);
    const pageset_t& entry(std::int32_t designTypeCode) const;

    friend bool operator==(const pagesetArr_t&, const pagesetArr_t&) = default;
};

// The factory page setup of a design type: portrait in `settingsUnits`, except Digital Images,
// which starts landscape in pixels. Types without factory values get empty strings.
pageset_t defaultPageSetup(std::int32_t designTypeCode, std::int32_t settingsUnits);

// The factory page setups of all eleven design types.
pagesetArr_t defaultPageSetups(std::int32_t settingsUnits);

// The design type that new designs use before the user has chosen one.
inline constexpr std::int32_t kDefaultRememberedDesignType = designType::kGreetingCards;

} // namespace quillmark::settings
