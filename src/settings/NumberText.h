#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmark::settings {

// Numbers that users type: page-setup values, grid densities, custom weights and angles. They are
// kept as typed (so inch values keep "8 1/2") and read with these rules when a number is needed.

// A page-setup value in a unit. Blanks around it are ignored and an empty text is 0. Commas are
// decimal points. In inches one trailing inch mark is dropped and mixed fractions are accepted
// ("8 1/2", "8-1/2", "-1/4"); a fraction needs a non-zero numerator and denominator.
// nullopt when the text is not a number in that unit.
std::optional<double> parseDimension(const QString& text, std::int32_t units);

// The same syntax without a unit: a trailing inch mark, commas and fractions are always allowed.
// Grid densities, default canvas values and custom list entries are read this way.
std::optional<double> parseFractionNumber(const QString& text);

// A whole number, optionally signed, blanks around it ignored; nullopt when it is anything else
// or does not fit 32 bits.
std::optional<std::int32_t> parseInteger(const QString& text);

// A fractional number stored as text in the settings: blanks anywhere are ignored and commas
// are decimal points; an empty or unreadable text is 0.
double parseSettingFloat(const QString& text);

// The text a fractional setting is stored as: up to 15 significant digits, with the given
// decimal separator (the user's, so that the stored text reads naturally).
QString formatSettingFloat(double value, const QString& decimalSeparator);

} // namespace quillmark::settings
