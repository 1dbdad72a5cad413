/*
 * Holds the table of quick-select page setups and does three things with it: it lists the entries
 * for a design type and unit as captions, writes one entry into a page setup, and finds which
 * entry a setup already matches. presetList filters the table in its own order. The index each
 * function takes or returns is a position in that filtered list, so captions, applyPreset and
 * matchPreset agree only while they are given the same type and unit. Matching is looser than
 * writing. Depending on the design type, it compares pixel sizes, the paper size either way round,
 * or the layout values turned with the page.
 */
#include "output/Presets.h"

#include "output/PageSetup.h"
#include "settings/NumberText.h"

#include <optional>
#include <span>
#include <vector>

namespace quillmark::output {

using namespace settings;

namespace {

// How an entry's caption is made from its name part and values.
enum class CaptionStyle : std::uint8_t {
    Literal,      // the name as it stands
    Pixel,        // "<name> <w> x <h>"
    PixelPhoto,   // "<name> Photo <w> x <h>"
    Labels,       // "<w> x <h> labels, <name>"
};

// The orientation an entry writes.
enum class PresetOrientation : std::uint8_t {
    Keep,         // leaves it as it is
    Portrait,
    Landscape,
    Photo,        // keeps it, and writes the width and height in its order
};

// The pixel entries carry this type and join every type's list, though only for pixel units, since
// all of them are in pixels.
constexpr std::int32_t kAnyType = 0;   // the pixel list belongs to every design type
constexpr std::int32_t kPx = units::kPixels;
constexpr std::int32_t kMm = units::kMillimeters;
constexpr std::int32_t kIn = units::kInches;
constexpr std::int32_t kIllustrations = designType::kIllustrations;
constexpr std::int32_t kPostcards = designType::kPostcards;
constexpr std::int32_t kGreetingCards = designType::kGreetingCards;
constexpr std::int32_t kBusinessCards = designType::kBusinessCards;
constexpr std::int32_t kLabels = designType::kLabels;
constexpr std::int32_t kBrochures = designType::kBrochures;
constexpr std::int32_t kTentCards = designType::kTentCards;
// applyPreset leaves the setup's value alone for N and overwrites it for u"". The photo paper
// entries use u"" to empty the values that the paper entries above them set to 7 or 1/4.
constexpr const char16_t* N = nullptr;   // value not written by the entry; u"" writes an empty one

// One table row. type and units decide which lists it appears in; name and some values make its
// caption.
struct Preset
{
    std::int32_t type;
    std::int32_t units;
    CaptionStyle captionStyle;
    const char16_t* name;
    PresetOrientation orientation;
    // The page values in pageValue order, which the code treats as width and height pairs:
    // written() swaps each even index with the next. Every entry leaves the last pair as N.
    const char16_t* values[pageValue::kCount];
    // -1 leaves the setup's fold alone, and 0 or 1 is written. Pixel and paper entries use -1 and
    // the layout entries 0 or 1. For example, a greeting card folded at the side has rowFold 0 and
    // columnFold 1.
    std::int8_t rowFold;                 // -1: not written
    std::int8_t columnFold;
};

// Every quick-select entry. A list is the rows of one design type and unit, in this order.
// clang-format off
const Preset kPresets[] = {
    {kAnyType, kPx, CaptionStyle::PixelPhoto, u"Small", PresetOrientation::Photo, {u"250", u"350", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::PixelPhoto, u"Medium", PresetOrientation::Photo, {u"350", u"500", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::PixelPhoto, u"Large", PresetOrientation::Photo, {u"500", u"700", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Leaderboard", PresetOrientation::Landscape, {u"728", u"90", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Banner", PresetOrientation::Landscape, {u"468", u"60", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Half Banner", PresetOrientation::Landscape, {u"234", u"60", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Skyscraper", PresetOrientation::Portrait, {u"120", u"600", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Wide Skyscraper", PresetOrientation::Portrait, {u"160", u"600", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Vertical Banner", PresetOrientation::Portrait, {u"120", u"240", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Button", PresetOrientation::Keep, {u"125", u"125", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Medium Rectangle", PresetOrientation::Landscape, {u"300", u"250", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Square", PresetOrientation::Keep, {u"250", u"250", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Large Rectangle", PresetOrientation::Landscape, {u"336", u"280", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kAnyType, kPx, CaptionStyle::Pixel, u"Small Rectangle", PresetOrientation::Landscape, {u"180", u"150", N, N, N, N, N, N, N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A0 - drawings, posters", PresetOrientation::Keep, {u"841", u"1189", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A1 - drawings, posters, flip charts", PresetOrientation::Keep, {u"594", u"841", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A2 - flip charts, diagrams", PresetOrientation::Keep, {u"420", u"594", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A3 - newspapers, large tables", PresetOrientation::Keep, {u"297", u"420", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A4 - letters, magazines, forms, catalogs", PresetOrientation::Keep, {u"210", u"297", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A5 - note pads, books", PresetOrientation::Keep, {u"148", u"210", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A6 - books, postcards", PresetOrientation::Keep, {u"105", u"148", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"A7 - index cards", PresetOrientation::Keep, {u"74", u"105", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"C4 - envelopes for A4 letters unfolded", PresetOrientation::Keep, {u"229", u"324", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"C5 - envelopes for A5 letters unfolded", PresetOrientation::Keep, {u"162", u"229", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"C6 - envelopes for A6 postcards", PresetOrientation::Keep, {u"114", u"162", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"C6/C5 - envelopes for A4 letters folded twice", PresetOrientation::Keep, {u"114", u"229", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"DL - envelopes for A4 letters folded twice", PresetOrientation::Keep, {u"110", u"220", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"B4 - newspapers, envelopes for C4", PresetOrientation::Keep, {u"250", u"353", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"B5 - books, envelopes for C5", PresetOrientation::Keep, {u"176", u"250", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"B6 - books, envelopes for C6", PresetOrientation::Keep, {u"125", u"176", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"B7 - passports", PresetOrientation::Keep, {u"88", u"125", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"B8 - playing cards", PresetOrientation::Keep, {u"62", u"88", N, N, u"7", u"7", u"7", u"7", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"Photo - 90 x 130", PresetOrientation::Keep, {u"90", u"130", N, N, u"", u"", u"", u"", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kMm, CaptionStyle::Literal, u"Photo - 130 x 180", PresetOrientation::Keep, {u"130", u"180", N, N, u"", u"", u"", u"", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Letter 8 1/2 x 11", PresetOrientation::Keep, {u"8 1/2", u"11", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Legal 8 1/2 x 14", PresetOrientation::Keep, {u"8 1/2", u"14", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Executive 7 1/4 x 10 1/2", PresetOrientation::Keep, {u"7 1/4", u"10 1/2", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Ledger/Tabloid 11 x 17", PresetOrientation::Keep, {u"11", u"17", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Envelope #10 4 1/8 x 9 1/2", PresetOrientation::Keep, {u"4 1/8", u"9 1/2", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Envelope Monarch 3 7/8 x 7 1/2", PresetOrientation::Keep, {u"3 7/8", u"7 1/2", N, N, u"1/4", u"1/4", u"1/4", u"1/4", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Photo 4 x 6", PresetOrientation::Keep, {u"4", u"6", N, N, u"", u"", u"", u"", N, N, N, N, N, N}, -1, -1},
    {kIllustrations, kIn, CaptionStyle::Literal, u"Photo 5 x 7", PresetOrientation::Keep, {u"5", u"7", N, N, u"", u"", u"", u"", N, N, N, N, N, N}, -1, -1},
    {kPostcards, kMm, CaptionStyle::Literal, u"A5 postcards, 2 per A4 page", PresetOrientation::Portrait, {u"210", u"297", u"210", u"148", u"0", u"0", u"0", u"0", u"2", u"1", u"0", u"0", N, N}, 0, 0},
    {kPostcards, kMm, CaptionStyle::Literal, u"A6 postcards, 4 per A4 page", PresetOrientation::Portrait, {u"210", u"297", u"105", u"148", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0", N, N}, 0, 0},
    {kPostcards, kMm, CaptionStyle::Literal, u"210 x 99 postcards, 3 per A4 page", PresetOrientation::Portrait, {u"210", u"297", u"210", u"99", u"0", u"0", u"0", u"0", u"3", u"1", u"0", u"0", N, N}, 0, 0},
    {kPostcards, kIn, CaptionStyle::Literal, u"4 x 6 postcards, 2 per page", PresetOrientation::Portrait, {u"8 1/2", u"11", u"6", u"4", u"1 1/4", u"1", u"1 1/4", u"1", u"2", u"1", u"1", u"", N, N}, 0, 0},
    {kPostcards, kIn, CaptionStyle::Literal, u"5 1/2 x 4 1/4 postcards, 4 per page", PresetOrientation::Landscape, {u"11", u"8 1/2", u"5 1/2", u"4 1/4", u"", u"", u"", u"", u"2", u"2", u"", u"", N, N}, 0, 0},
    {kGreetingCards, kMm, CaptionStyle::Literal, u"A6 greeting cards, 2 per A4 page, vertical, folded at the side", PresetOrientation::Portrait, {u"210", u"297", u"105", u"148", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0", N, N}, 0, 1},
    {kGreetingCards, kMm, CaptionStyle::Literal, u"A6 greeting cards, 2 per A4 page, horizontal, folded at the top", PresetOrientation::Landscape, {u"297", u"210", u"148", u"105", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0", N, N}, 1, 0},
    {kGreetingCards, kMm, CaptionStyle::Literal, u"A6 greeting cards, 2 per A4 page, vertical, folded at the top", PresetOrientation::Portrait, {u"210", u"297", u"105", u"148", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0", N, N}, 1, 0},
    {kGreetingCards, kMm, CaptionStyle::Literal, u"A6 greeting cards, 2 per A4 page, horizontal, folded at the side", PresetOrientation::Landscape, {u"297", u"210", u"148", u"105", u"0", u"0", u"0", u"0", u"2", u"2", u"0", u"0", N, N}, 0, 1},
    {kGreetingCards, kIn, CaptionStyle::Literal, u"4 1/4 x 5 1/2 greeting cards, 2 per page, vertical, folded at the side", PresetOrientation::Portrait, {u"8 1/2", u"11", u"4 1/4", u"5 1/2", u"", u"", u"", u"", u"2", u"2", u"", u"", N, N}, 0, 1},
    {kGreetingCards, kIn, CaptionStyle::Literal, u"5 1/2 x 4 1/4 greeting cards, 2 per page, horizontal, folded at the top", PresetOrientation::Landscape, {u"11", u"8 1/2", u"5 1/2", u"4 1/4", u"", u"", u"", u"", u"2", u"2", u"", u"", N, N}, 1, 0},
    {kGreetingCards, kIn, CaptionStyle::Literal, u"4 1/4 x 5 1/2 greeting cards, 2 per page, vertical, folded at the top", PresetOrientation::Portrait, {u"8 1/2", u"11", u"4 1/4", u"5 1/2", u"", u"", u"", u"", u"2", u"2", u"", u"", N, N}, 1, 0},
    {kGreetingCards, kIn, CaptionStyle::Literal, u"5 1/2 x 4 1/4 greeting cards, 2 per page, horizontal, folded at the side", PresetOrientation::Landscape, {u"11", u"8 1/2", u"5 1/2", u"4 1/4", u"", u"", u"", u"", u"2", u"2", u"", u"", N, N}, 0, 1},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 business cards, 8 per page", PresetOrientation::Portrait, {u"210", u"297", u"74", u"52", u"26", u"25", u"0", u"0", u"4", u"2", u"10", u"10", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 business cards, 10 per page", PresetOrientation::Portrait, {u"210", u"297", u"74", u"52", u"31", u"18", u"0", u"0", u"5", u"2", u"0", u"0", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 fold business cards, 5 per page", PresetOrientation::Portrait, {u"210", u"297", u"74", u"52", u"31", u"18", u"0", u"0", u"5", u"2", u"0", u"0", N, N}, 0, 1},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 vertical cards, 8 per page", PresetOrientation::Landscape, {u"297", u"210", u"52", u"74", u"25", u"26", u"0", u"0", u"2", u"4", u"10", u"10", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 vertical cards, 10 per page", PresetOrientation::Landscape, {u"297", u"210", u"52", u"74", u"18", u"31", u"0", u"0", u"2", u"5", u"0", u"0", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"A8 fold vertical cards, 5 per page", PresetOrientation::Landscape, {u"297", u"210", u"52", u"74", u"18", u"31", u"0", u"0", u"2", u"5", u"0", u"0", N, N}, 1, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 business cards, 8 per page", PresetOrientation::Portrait, {u"210", u"297", u"85", u"54", u"15", u"25", u"0", u"0", u"4", u"2", u"10", u"10", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 business cards, 10 per page", PresetOrientation::Portrait, {u"210", u"297", u"85", u"54", u"20", u"14", u"0", u"0", u"5", u"2", u"0", u"0", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 fold business cards, 5 per page", PresetOrientation::Portrait, {u"210", u"297", u"85", u"54", u"20", u"14", u"0", u"0", u"5", u"2", u"0", u"0", N, N}, 0, 1},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 vertical cards, 8 per page", PresetOrientation::Landscape, {u"297", u"210", u"54", u"85", u"25", u"15", u"0", u"0", u"2", u"4", u"10", u"10", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 vertical cards, 10 per page", PresetOrientation::Landscape, {u"297", u"210", u"54", u"85", u"14", u"20", u"0", u"0", u"2", u"5", u"0", u"0", N, N}, 0, 0},
    {kBusinessCards, kMm, CaptionStyle::Literal, u"85 \u00d7 54 fold vertical cards, 5 per page", PresetOrientation::Landscape, {u"297", u"210", u"54", u"85", u"14", u"20", u"0", u"0", u"2", u"5", u"0", u"0", N, N}, 1, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Business Cards, 8 per page", PresetOrientation::Portrait, {u"8 1/2", u"11", u"3 1/2", u"2", u"1/2", u"3/4", u"1/2", u"3/4", u"4", u"2", u"1/2", u"1/2", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Business Cards, 10 per page", PresetOrientation::Portrait, {u"8 1/2", u"11", u"3 1/2", u"2", u"3/4", u"1/2", u"3/4", u"3/4", u"5", u"2", u"", u"", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Business Cards, 12 per page", PresetOrientation::Landscape, {u"11", u"8 1/2", u"3 1/2", u"2", u"1/4", u"1/4", u"1/4", u"1/4", u"4", u"3", u"", u"", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Vertical business cards, 8 per page", PresetOrientation::Landscape, {u"11", u"8 1/2", u"2", u"3 1/2", u"3/4", u"1/2", u"3/4", u"1/2", u"2", u"4", u"1/2", u"1/2", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Vertical business cards, 10 per page", PresetOrientation::Landscape, {u"11", u"8 1/2", u"2", u"3 1/2", u"1/2", u"3/4", u"3/4", u"3/4", u"2", u"5", u"", u"", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Vertical business cards, 12 per page", PresetOrientation::Portrait, {u"8 1/2", u"11", u"2", u"3 1/2", u"1/4", u"1/4", u"1/4", u"1/4", u"3", u"4", u"", u"", N, N}, 0, 0},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Fold business cards, 5 per page", PresetOrientation::Portrait, {u"8 1/2", u"11", u"3 1/2", u"2", u"3/4", u"1/2", u"3/4", u"3/4", u"5", u"2", u"", u"", N, N}, 0, 1},
    {kBusinessCards, kIn, CaptionStyle::Literal, u"Fold vertical business cards, 5 per page", PresetOrientation::Landscape, {u"11", u"8 1/2", u"2", u"3 1/2", u"1/2", u"3/4", u"3/4", u"3/4", u"2", u"5", u"", u"", N, N}, 1, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"20", u"10", u"5", u"9", u"5", u"9", u"28", u"10", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"37", u"18", u"13", u"5", u"13", u"5", u"16", u"5", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"40", u"20", u"5", u"9", u"5", u"9", u"14", u"5", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"50", u"30", u"5", u"14", u"5", u"14", u"9", u"4", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"60", u"40", u"15", u"9", u"15", u"9", u"7", u"3", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"80", u"50", u"25", u"24", u"25", u"24", u"5", u"2", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"100", u"60", u"5", u"29", u"5", u"29", u"4", u"2", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"100", u"70", u"5", u"9", u"5", u"9", u"4", u"2", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"100", u"80", u"5", u"29", u"5", u"29", u"3", u"2", u"0", u"0", N, N}, 0, 0},
    {kLabels, kMm, CaptionStyle::Labels, u"A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"100", u"90", u"5", u"14", u"5", u"14", u"3", u"2", u"0", u"0", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"1/2", u"1/4", u"1/4", u"1/4", u"1/4", u"1/4", u"42", u"16", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"3/4", u"1/4", u"1/2", u"1/4", u"1/2", u"1/4", u"42", u"10", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"1", u"1/2", u"1/4", u"1/4", u"1/4", u"1/4", u"21", u"8", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"1 1/4", u"3/4", u"1/2", u"1/4", u"1/2", u"1/4", u"14", u"6", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"1 1/2", u"3/4", u"1/2", u"1/4", u"1/2", u"1/4", u"14", u"5", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"1 3/4", u"3/4", u"3/4", u"1/4", u"3/4", u"1/4", u"14", u"4", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"2", u"1", u"1/4", u"1/2", u"1/4", u"1/2", u"10", u"4", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"2 1/2", u"1 1/4", u"1/2", u"1/2", u"1/2", u"1/2", u"8", u"3", u"", u"", N, N}, 0, 0},
    {kLabels, kIn, CaptionStyle::Labels, u"letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"3", u"1 1/2", u"1 1/4", u"1/4", u"1 1/4", u"1/4", u"7", u"2", u"", u"", N, N}, 0, 0},
    {kBrochures, kMm, CaptionStyle::Literal, u"Half-fold brochures, A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"210", u"148", u"0", u"0", u"0", u"0", u"3", u"1", u"0", u"0", N, N}, 1, 0},
    {kBrochures, kMm, CaptionStyle::Literal, u"Tri-fold brochures, A4 paper", PresetOrientation::Portrait, {u"210", u"297", u"210", u"99", u"0", u"0", u"0", u"0", u"3", u"1", u"0", u"0", N, N}, 1, 0},
    {kBrochures, kIn, CaptionStyle::Literal, u"Half-fold brochures, letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"8 1/2", u"5 1/2", u"", u"", u"", u"", u"2", u"1", u"", u"", N, N}, 1, 0},
    {kBrochures, kIn, CaptionStyle::Literal, u"Tri-fold brochures, letter-size paper", PresetOrientation::Portrait, {u"8 1/2", u"11", u"8 1/2", u"3 2/3", u"", u"", u"", u"", u"3", u"1", u"", u"", N, N}, 1, 0},
    {kTentCards, kMm, CaptionStyle::Literal, u"Tent Cards, 2 per A4 page", PresetOrientation::Portrait, {u"210", u"297", u"190", u"69", u"10", u"10", u"10", u"10", u"4", u"1", u"0", u"0", N, N}, 1, 0},
    {kTentCards, kMm, CaptionStyle::Literal, u"Tent Cards, 3 per A4 page", PresetOrientation::Portrait, {u"210", u"297", u"190", u"46", u"10", u"10", u"10", u"10", u"6", u"1", u"0", u"0", N, N}, 1, 0},
    {kTentCards, kIn, CaptionStyle::Literal, u"Tent Cards 8 1/2 x 2 1/2", PresetOrientation::Portrait, {u"8 1/2", u"11", u"8 1/2", u"2 1/2", u"", u"1/2", u"", u"1/2", u"4", u"1", u"", u"", N, N}, 1, 0},
    {kTentCards, kIn, CaptionStyle::Literal, u"Tent Cards 11 x 3 1/2", PresetOrientation::Landscape, {u"11", u"8 1/2", u"11", u"3 1/2", u"", u"3/4", u"", u"3/4", u"2", u"1", u"", u"", N, N}, 1, 0},
};
// clang-format on

std::vector<const Preset*> presetList(std::int32_t type, std::int32_t unitCode)
{
    // An invalid type or unit gives an empty list. Otherwise the list holds the entries of that
    // unit whose type matches or is kAnyType, in table order, as pointers into the static table.
    // Example: postcards in millimetres give 3 entries, and any valid type in pixels gives the 14
    // pixel entries.
    std::vector<const Preset*> list;
    if (!designType::isValid(type) || !units::isValid(unitCode))
        return list;
    for (const Preset& p : kPresets) {
        if (p.units == unitCode && (p.type == type || p.type == kAnyType))
            list.push_back(&p);
    }
    return list;
}

QString text(const char16_t* value)
{
    // N becomes a null QString and u"" an empty one; both read as empty text.
    return value ? QString::fromUtf16(value) : QString();
}

QString caption(const Preset& p)
{
    // Built for every style, though only the two pixel styles use it.
    const QString size = text(p.values[pageValue::kPaperWidth]) + QStringLiteral(" x ")
                         + text(p.values[pageValue::kPaperHeight]);
    switch (p.captionStyle) {
    case CaptionStyle::Pixel:
        // For example, "Leaderboard 728 x 90".
        return text(p.name) + u' ' + size;
    case CaptionStyle::PixelPhoto:
        // For example, "Small Photo 250 x 350".
        return text(p.name) + QStringLiteral(" Photo ") + size;
    case CaptionStyle::Labels:
        // The cell size leads. The first millimetre label entry reads "20 x 10 ", then the
        // lower-cased name of the labels design type, then ", A4 paper".
        return text(p.values[pageValue::kCellWidth]) + QStringLiteral(" x ")
               + text(p.values[pageValue::kCellHeight]) + u' '
               + designTypeName(designType::kLabels).toLower() + QStringLiteral(", ") + text(p.name);
    case CaptionStyle::Literal:
        break;
    }
    // Literal entries, and any style not handled above, show the name alone.
    return text(p.name);
}

// The values and folds an entry stands for, seen in the orientation `turned` away from the one
// it writes.
struct Written
{
    // Every value as text, N as empty.
    std::array<QString, pageValue::kCount> values;
    std::uint8_t rowFold = 0;
    std::uint8_t columnFold = 0;
};

Written written(const Preset& p, bool turned)
{
    Written w;
    for (int i = 0; i < pageValue::kCount; ++i)
        w.values[i] = text(p.values[i]);
    // Folds are reduced to 0 or 1, so an entry's -1 ("not written") compares as 0.
    w.rowFold = p.rowFold > 0 ? 1 : 0;
    w.columnFold = p.columnFold > 0 ? 1 : 0;
    // Turning swaps each width and height pair and the two folds. Example: "A5 postcards, 2 per A4
    // page" turned reads 297, 210, 148, 210, 0, 0, 0, 0, 1, 2, 0, 0 instead of 210, 297, 210, 148,
    // 0, 0, 0, 0, 2, 1, 0, 0.
    if (turned) {
        for (int i = 0; i < pageValue::kCount; i += 2)
            std::swap(w.values[i], w.values[i + 1]);
        std::swap(w.rowFold, w.columnFold);
    }
    return w;
}

// Millimetres compare as whole numbers, an empty text counting as 0; inches as numbers of the
// dimension syntax, so 4.25 matches "4 1/4".
std::optional<double> comparable(const QString& value, std::int32_t unitCode)
{
    // A value that neither parse accepts gives no number, and sameValue then counts it as
    // different.
    if (unitCode == units::kInches)
        return parseDimension(value, unitCode);
    if (value.trimmed().isEmpty())
        return 0.0;
    if (const auto n = parseInteger(value))
        return double(*n);
    return std::nullopt;
}

bool sameValue(const QString& current, const QString& preset, std::int32_t unitCode)
{
    const auto a = comparable(current, unitCode);
    const auto b = comparable(preset, unitCode);
    // Both sides must give a number, and the numbers must be exactly equal, with no tolerance.
    return a && b && *a == *b;
}

// Pixel sizes and illustration papers in millimetres: a text that is not a whole number
// counts as 0.
double wholeOrZero(const QString& value)
{
    return parseInteger(value).value_or(0);
}

bool matchesPixels(const miry_t& m, const Preset& p, std::int32_t orient)
{
    // Photo entries store portrait order. When the setup is landscape the expected sizes swap,
    // matching what applyPreset writes: Small, 250 x 350, is matched by 350 x 250 in landscape.
    // Other entries compare as written, whatever the orientation.
    double w = wholeOrZero(text(p.values[pageValue::kPaperWidth]));
    double h = wholeOrZero(text(p.values[pageValue::kPaperHeight]));
    if (p.orientation == PresetOrientation::Photo && orient == orientation::kLandscape)
        std::swap(w, h);
    return wholeOrZero(m.values[pageValue::kPaperWidth]) == w
           && wholeOrZero(m.values[pageValue::kPaperHeight]) == h;
}

// Illustrations: the paper size only, either way round.
bool matchesPaper(const miry_t& m, const Preset& p, std::int32_t unitCode)
{
    std::optional<double> w, h, pw, ph;
    const QString& cw = m.values[pageValue::kPaperWidth];
    const QString& ch = m.values[pageValue::kPaperHeight];
    // Inches go through the dimension syntax, and the match fails when any of the four values does
    // not parse. Millimetres use whole numbers, with 0 for anything else.
    if (unitCode == units::kInches) {
        w = parseDimension(cw, unitCode);
        h = parseDimension(ch, unitCode);
        pw = parseDimension(text(p.values[pageValue::kPaperWidth]), unitCode);
        ph = parseDimension(text(p.values[pageValue::kPaperHeight]), unitCode);
        if (!w || !h || !pw || !ph)
            return false;
    } else {
        w = wholeOrZero(cw);
        h = wholeOrZero(ch);
        pw = wholeOrZero(text(p.values[pageValue::kPaperWidth]));
        ph = wholeOrZero(text(p.values[pageValue::kPaperHeight]));
    }
    // Either way round: a 297 x 210 setup matches the A4 entry of 210 x 297. The orientation
    // itself is not compared.
    return (*w == *pw && *h == *ph) || (*w == *ph && *h == *pw);
}

// Which page values a card-like entry is compared on. Brochures leave out the right and bottom
// margins and the gaps, which they do not use.
constexpr int kCardCompared[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11};
// Indices into the page values. Both lists leave out 6 and 7, and brochures also leave out 10 and
// 11. Indices 12 and 13, N in every entry, are never compared.
constexpr int kBrochureCompared[] = {0, 1, 2, 3, 4, 5, 8, 9};

bool matchesLayout(const miry_t& m, const Written& w, std::int32_t unitCode, std::span<const int> compared)
{
    // Folds are compared before any value, so a setup folded differently never matches, whatever
    // its sizes.
    if (m.rowFold != w.rowFold || m.columnFold != w.columnFold)
        return false;
    for (int i : compared) {
        // Example: "A8 business cards, 10 per page" and "A8 fold business cards, 5 per page" write
        // the same values, so only the column fold tells them apart.
        if (!sameValue(m.values[i], w.values[i], unitCode))
            return false;
    }
    return true;
}

// Postcards, labels and brochures can be turned over and still be the same layout; greeting,
// business and tent cards only count in the orientation they are made in.
bool matchesTurned(std::int32_t type)
{
    // Only these three types may match an entry while the setup is in the other orientation.
    return type == designType::kPostcards || type == designType::kLabels || type == designType::kBrochures;
}

bool matches(const pageset_t& setup, std::int32_t type, const Preset& p)
{
    // The setup's own unit picks both the list and the value record, whereas applyPreset is given
    // its unit.
    const std::int32_t unitCode = setup.units;
    const miry_t& m = setup.forUnit(unitCode);
    // Pixel sizes match alike for every design type, before the type is looked at.
    if (unitCode == units::kPixels)
        return matchesPixels(m, p, setup.orientation);
    if (type == designType::kIllustrations)
        return matchesPaper(m, p, unitCode);
    // Keep and Photo count as portrait here; only Landscape entries are landscape.
    const std::int32_t presetOrientation =
        p.orientation == PresetOrientation::Landscape ? orientation::kLandscape : orientation::kPortrait;
    // Example: "Tent Cards, 2 per A4 page" is portrait, so a landscape setup never matches it. A
    // landscape postcard setup, by contrast, is compared against the turned values.
    const bool turned = setup.orientation != presetOrientation;
    if (turned && !matchesTurned(type))
        return false;
    // Brochures compare fewer values, so the two values that only the cards compare do not affect
    // a brochure match.
    const std::span<const int> compared = type == designType::kBrochures
                                              ? std::span<const int>(kBrochureCompared)
                                              : std::span<const int>(kCardCompared);
    return matchesLayout(m, written(p, turned), unitCode, compared);
}

} // namespace

QStringList presetCaptions(std::int32_t type, std::int32_t unitCode)
{
    QStringList captions;
    // Captions come in list order, so a caption's position is the index applyPreset takes.
    for (const Preset* p : presetList(type, unitCode))
        captions << caption(*p);
    return captions;
}

bool applyPreset(pageset_t& setup, std::int32_t type, std::int32_t unitCode, int index)
{
    const std::vector<const Preset*> list = presetList(type, unitCode);
    // An index out of range leaves the setup as it was and returns false.
    if (index < 0 || index >= int(list.size()))
        return false;
    const Preset& p = *list[index];
    // Writes into the record for unitCode, which may differ from setup.units; setup.units itself
    // is not changed.
    miry_t& m = setup.forUnit(unitCode);
    for (int i = 0; i < pageValue::kCount; ++i) {
        // An N value leaves the setup's text as it is; every other value, u"" included, replaces
        // it.
        if (p.values[i])
            m.values[i] = text(p.values[i]);
    }
    switch (p.orientation) {
    case PresetOrientation::Portrait:
        setup.orientation = orientation::kPortrait;
        break;
    case PresetOrientation::Landscape:
        setup.orientation = orientation::kLandscape;
        break;
    case PresetOrientation::Photo:
        // This runs after the values are written, so a landscape setup given Medium (350 x 500)
        // ends with width 500 and height 350. A Photo entry leaves the orientation unchanged.
        if (setup.orientation == orientation::kLandscape)
            std::swap(m.values[pageValue::kPaperWidth], m.values[pageValue::kPaperHeight]);
        break;
    case PresetOrientation::Keep:
        break;
    }
    // -1 leaves the fold as it is; 0 and 1 are written as they are.
    if (p.rowFold >= 0)
        m.rowFold = std::uint8_t(p.rowFold);
    if (p.columnFold >= 0)
        m.columnFold = std::uint8_t(p.columnFold);
    // The index is stored on the record of the unit written, as a position in this type's list for
    // that unit.
    m.presetIndex = index;
    return true;
}

std::int32_t matchPreset(const pageset_t& setup, std::int32_t type)
{
    const std::vector<const Preset*> list = presetList(type, setup.units);
    // Walks from the end, so when several entries match, the later one wins. An empty list gives
    // -1.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        if (matches(setup, type, *list[i]))
            return i;
    }
    return -1;
}

std::int32_t updatePresetIndex(pageset_t& setup, std::int32_t type)
{
    const std::int32_t index = matchPreset(setup, type);
    // Stores the result on the record that setup.current() returns, -1 included when nothing
    // matches.
    setup.current().presetIndex = index;
    return index;
}

} // namespace quillmark::output
