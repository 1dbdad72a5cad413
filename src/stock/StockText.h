#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace quillmark::stock {

// A length of the label-template format in points: a number, then optionally one of the units
// pt, in, mm, cm or pc (blanks between are allowed); a bare number is in points. Empty when the
// text is anything else, or not a finite number.
std::optional<double> parseLength(QStringView text);

// The unit a length was written in: "pt", "in", "mm", "cm", "pc", or "" for a bare number (and
// for text that is no length).
QStringView lengthUnit(QStringView text);

// A length in points as a page-setup value in millimetres or inches: to a micrometre (3 decimals
// of a millimetre, 5 of an inch), without trailing zeros, so that "63.5" stays "63.5".
QString pageValueText(double points, bool inches);

// The same for reading in a list: to a hundredth of a millimetre or a thousandth of an inch.
QString displayLength(double points, bool inches);

} // namespace quillmark::stock
