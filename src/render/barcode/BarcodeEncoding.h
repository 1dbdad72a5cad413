#pragma once

#include "document/BarcodeRecord.h"
#include "render/barcode/BarcodeSymbol.h"

#include <QString>

#include <memory>

namespace quillmark::render::barcode {

// What encoding a barcode's data gave: the symbol, or none when the data or the options were
// refused, and the sentence the panel shows for it (the library's reason, a warning, "Check
// digit added"; empty when there is nothing to say).
struct BarcodeEncoding
{
    std::shared_ptr<const BarcodeSymbol> symbol;
    QString message;
    bool refused() const { return !symbol; }
};

// Checks the options a record holds (a file may hold anything), the lengths of the common
// symbologies that take digits, then has the library encode the data. Never throws, never takes
// more than the bounds of the data and the library.
BarcodeEncoding encodeBarcode(const document::BarcodeOptions& options, const QString& data);

// Why a record's options cannot be drawn, or empty when they can: a symbology or variant the
// library does not know, a switch that is neither on nor off, an error-correction level the
// symbology does not offer, a colour that is none.
QString barcodeOptionsProblem(const document::BarcodeOptions& options);

} // namespace quillmark::render::barcode
