#pragma once

#include "render/barcode/BarcodeSymbol.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmark::render::barcode {

// The barcode library (libzint), wrapped here and nowhere else: what it knows, and one encoding
// into a symbol of modules. Its error and warning codes become a sentence without the number.

bool libraryKnows(std::int32_t number);
std::int32_t libraryLastNumber();
// The library's own name of a symbology without its prefix ("QRCODE"); empty when unknown.
QString libraryName(std::int32_t number);

struct LibraryCapabilities
{
    bool humanReadableText = false;
    bool fixedRatio = false;
    bool composite = false;
    bool gs1 = false;
    bool eci = false;                 // takes an Extended Channel Interpretation marker
};
LibraryCapabilities libraryCapabilities(std::int32_t number);

struct LibraryInput
{
    std::int32_t number = 0;
    QByteArray data;                  // UTF-8, or GS1 element strings
    QByteArray primary;               // the linear part of a composite
    bool gs1 = false;                 // the data is GS1 element strings...
    bool gs1Parentheses = false;      // ... with the identifiers in parentheses
    bool showText = true;
    bool quietZones = true;
    // The data's bytes are UTF-8 marked as such (ECI 26), for symbologies whose readers would
    // otherwise take them for another character set.
    bool utf8Eci = false;
    std::optional<int> option1;       // the error-correction option, where it is one
};

struct LibraryResult
{
    std::optional<BarcodeSymbol> symbol;   // none: refused
    QString message;                       // the reason, or a warning given with a symbol
    QString humanText;                     // what the library prints under the bars
};

// Never more than the library's own bounds: the data is cut to none, and an input it would not
// take comes back refused with its reason.
LibraryResult encodeWithLibrary(const LibraryInput& input);

} // namespace quillmark::render::barcode
