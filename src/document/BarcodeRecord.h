#pragma once

#include "document/itemRec.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace quillmark::document {

class itemList_t;

// A barcode or 2-D code: a record of its own kind (class 0, an item like any other) placed by
// its box (x1, y1)-(x2, y2), turned in quarter turns, with the symbology, the options and the
// colours in its block and the data as its text.
//
// In the file the data follows the barcode's block in records of kind kBarcodeData, up to 296
// bytes of UTF-8 each, which the barcode finds by a key. Neither kind has a payload: a reader
// that knows neither steps over both and writes them back as they were, so a design with
// barcodes opens in it as everything but the barcodes, and comes back whole here. A design
// without barcodes is written as before.

// The most data a barcode holds, in UTF-8 bytes: more than any symbology encodes.
inline constexpr int kMaxBarcodeDataBytes = 16384;
// What one data record holds.
inline constexpr int kBarcodeChunkBytes = int(sizeof(barcodeDataBlock_t::bytesA) + sizeof(barcodeDataBlock_t::bytesB));

inline constexpr std::int32_t kQrCodeSymbology = 58;   // the barcode library's number for QR Code

// A barcode's encoding settings as its record holds them. Values are taken as they are stored:
// whether the library can draw them is the renderer's to say.
struct BarcodeOptions
{
    std::int32_t symbology = kQrCodeSymbology;
    std::int32_t variant = 0;
    std::int32_t showText = 1;
    std::int32_t quietZones = 1;
    std::int32_t errorCorrection = 0;
    std::int32_t foreground = 0;           // COLORREF, black
    std::int32_t background = kWhite;      // COLORREF; -1 none
    friend bool operator==(const BarcodeOptions&, const BarcodeOptions&) = default;
};

BarcodeOptions barcodeOptions(const itemRec_t& barcode);
// Values beyond what the block holds (a byte) are stored cut to it.
void setBarcodeOptions(itemRec_t& barcode, const BarcodeOptions& options);

// Quarter turns counter-clockwise on the screen, as stored (0..3 is all a barcode may have).
std::int32_t barcodeTurns(const itemRec_t& barcode);
void setBarcodeTurns(itemRec_t& barcode, std::int32_t quarterTurns);   // any number, taken modulo 4

QString barcodeData(const itemRec_t& barcode);
// False, with the record unchanged, when the data is longer than kMaxBarcodeDataBytes in UTF-8.
bool setBarcodeData(itemRec_t& barcode, const QString& data);
// The data could not be read from the file (its records missing, cut short or damaged).
bool barcodeDataLost(const itemRec_t& barcode);

// The defaults of a new barcode record: QR Code, text shown, quiet zones kept, black on white.
void setBarcodeDefaults(itemRec_t& barcode);

// --- the file --------------------------------------------------------------------------------

using BarcodeDataBlock = std::array<std::uint8_t, kBlockSize>;

// The data records the writer puts right after a barcode's block, under `key`. The data's size,
// key and CRC-32 are stored in the barcode's record first; a barcode whose data was lost keeps
// that mark and gets none.
std::vector<BarcodeDataBlock> barcodeDataRecords(itemRec_t& barcode, std::int32_t key);

// After a file was read: every barcode takes its data from the data records with its key, in the
// order of their index, when they hold exactly the bytes it names with its CRC-32, as UTF-8;
// otherwise its data is lost (an empty text). The data records then leave the list. Memory
// stays within what the records read hold.
void attachBarcodeData(itemList_t& design);

} // namespace quillmark::document
