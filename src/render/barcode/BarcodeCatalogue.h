#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render::barcode {

// The symbologies a barcode can have, as the panel lists them: the twelve that labels and cards
// use most first, then every other one the barcode library offers, by its number.
//
// A symbology is the library's number and a variant: EAN-13 and EAN-8 are one symbology of the
// library, which takes any length up to 13 digits and picks EAN-8 or EAN-13 by it; as entries of
// their own they take their own lengths only (variants 1 and 2), and variant 0 is the library's
// own EAN with its add-ons.
struct Symbology
{
    std::int32_t number = 0;
    std::int32_t variant = 0;
    QString name;
    friend bool operator==(const Symbology& a, const Symbology& b)
    {
        return a.number == b.number && a.variant == b.variant;
    }
};

inline constexpr std::int32_t kEanNumber = 13;
inline constexpr std::int32_t kEan13Variant = 1;
inline constexpr std::int32_t kEan8Variant = 2;
inline constexpr int kCommonSymbologies = 12;

// Every entry, the common ones first. Built once from what the library says it can encode.
const std::vector<Symbology>& symbologies();
// The entry of a number and variant; none when the library does not know the number or the
// variant is not one of its.
std::optional<Symbology> findSymbology(std::int32_t number, std::int32_t variant);

// The error-correction levels a symbology offers, by the value a barcode stores (0 is the
// library's choice): empty when it has none to choose. Data Matrix has one level, fixed by its
// size: its list is that one entry.
QStringList errorCorrectionLevels(std::int32_t number);
// The library's option for a stored level; none when the level is not one the symbology offers
// or leaves it to the library.
std::optional<int> errorCorrectionOption(std::int32_t number, std::int32_t level);

// Whether the symbology prints its data as text under the bars (the text option applies).
bool showsText(std::int32_t number);
// Whether its modules must stay square: 2-D codes and others of a fixed shape are scaled the
// same way across and down, linear codes fill the box.
bool keepsAspect(std::int32_t number);
// Composite symbologies take a linear part and a 2-D part: the data gives them as "linear|2-D".
bool isComposite(std::int32_t number);

} // namespace quillmark::render::barcode
