/*
 * Keeps a barcode's options, rotation and data on its item record, and carries the data through
 * files. On writing, barcodeDataRecords stores the data's UTF-8 length and CRC-32 on the barcode
 * and splits the bytes into data records tagged with a key and chunk index. On reading,
 * attachBarcodeData groups data records by key and rebuilds each barcode's text from its key's
 * chunks, marking it lost when they do not add up. It then removes every data record from the
 * design. The text lives in wideText; a dataBytes of -1 marks lost data.
 */
#include "document/BarcodeRecord.h"

#include "document/BlankBlock.h"
#include "document/itemList.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include <zlib.h>

namespace quillmark::document {

namespace {

constexpr std::uint8_t kBarcodeVersion = 1;
constexpr std::size_t kBytesA = sizeof(barcodeDataBlock_t::bytesA);
// A key's records beyond this many cannot belong to data of the largest size.
constexpr int kMaxChunks = (kMaxBarcodeDataBytes + kBarcodeChunkBytes - 1) / kBarcodeChunkBytes;

// Values are clamped before the cast: 300 is stored as 255 and -4 as 0, never wrapped.
std::uint8_t byteOf(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

std::uint32_t crcOf(const QByteArray& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

bool isBarcode(const itemRec_t& r) { return r.item.kind == kind::kBarcode; }
bool isDataRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kBarcodeData && r.item.kind == kind::kBarcodeData;
}

QByteArray chunkOf(const barcodeDataBlock_t& b)
{
    const int n = b.chunkBytes;
    QByteArray bytes;
    bytes.append(reinterpret_cast<const char*>(b.bytesA), qsizetype(std::min<std::size_t>(std::size_t(n), kBytesA)));
    if (std::size_t(n) > kBytesA)
        bytes.append(reinterpret_cast<const char*>(b.bytesB), qsizetype(std::size_t(n) - kBytesA));
    return bytes;
}

// The data a barcode names, from the chunks of its key; none when they do not make it up exactly.
std::optional<QString> assembled(const barcodeBlock_t& b, const std::vector<std::pair<std::int32_t, QByteArray>>* chunks)
{
    // Empty data needs no chunks, so a barcode with no text comes back even when no data records
    // exist for its key.
    if (b.dataBytes == 0)
        return QString();
    if (b.dataBytes < 0 || b.dataBytes > kMaxBarcodeDataBytes || !chunks)
        return std::nullopt;
    std::vector<std::pair<std::int32_t, QByteArray>> ordered = *chunks;
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& c) { return a.first < c.first; });
    QByteArray bytes;
    // Sorted indices must run 0, 1, 2, … with no gap or repeat: {0, 2} and {0, 0} both fail at i =
    // 1.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i].first != std::int32_t(i))
            return std::nullopt;   // a chunk missing or twice
        bytes += ordered[i].second;
    }
    if (bytes.size() != b.dataBytes || crcOf(bytes) != b.dataCrc)
        return std::nullopt;
    // Invalid UTF-8 would come out with replacement characters: another code than was stored.
    const QString text = QString::fromUtf8(bytes);
    // A round trip catches any byte sequence that fromUtf8 could only replace.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

} // namespace

BarcodeOptions barcodeOptions(const itemRec_t& r)
{
    const barcodeBlock_t& b = r.barcode;
    BarcodeOptions o;
    o.symbology = b.symbology;
    o.variant = b.variant;
    o.showText = b.showText;
    o.quietZones = b.quietZones;
    o.errorCorrection = b.errorCorrection;
    o.foreground = b.foreground;
    o.background = b.background;
    return o;
}

void setBarcodeOptions(itemRec_t& r, const BarcodeOptions& o)
{
    barcodeBlock_t& b = r.barcode;
    b.symbology = o.symbology;
    b.variant = byteOf(o.variant);
    b.showText = byteOf(o.showText);
    b.quietZones = byteOf(o.quietZones);
    b.errorCorrection = byteOf(o.errorCorrection);
    b.foreground = o.foreground;
    b.background = o.background;
}

std::int32_t barcodeTurns(const itemRec_t& r) { return r.barcode.quarterTurns; }

void setBarcodeTurns(itemRec_t& r, std::int32_t quarterTurns)
{
    // Any count is reduced to 0..3, negatives included: -1 gives ((-1 % 4) + 4) % 4 = 3, and 5
    // gives 1.
    r.barcode.quarterTurns = static_cast<std::uint8_t>(((quarterTurns % 4) + 4) % 4);
}

QString barcodeData(const itemRec_t& r)
{
    // The data is read from the record's UTF-16 text, not from the file's bytes.
    const std::u16string_view text = textView(&r);
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

bool setBarcodeData(itemRec_t& r, const QString& data)
{
    const QByteArray utf8 = data.toUtf8();
    // The limit is measured in UTF-8 bytes, the form written to a file. Data that is too large
    // leaves the record unchanged and returns false.
    if (utf8.size() > kMaxBarcodeDataBytes)
        return false;
    r.wideText.assign(reinterpret_cast<const char16_t*>(data.utf16()), std::size_t(data.size()));
    // Setting a non-negative size clears the lost state that barcodeDataLost reports.
    r.barcode.dataBytes = std::int32_t(utf8.size());
    return true;
}

// Lost means a negative size with no text; text set since then counts as present.
bool barcodeDataLost(const itemRec_t& r) { return r.barcode.dataBytes < 0 && r.wideText.empty(); }

void setBarcodeDefaults(itemRec_t& r)
{
    setBarcodeOptions(r, BarcodeOptions{});
    r.barcode.quarterTurns = 0;
    r.barcode.barcodeVersion = kBarcodeVersion;
    r.barcode.dataBytes = 0;
}

std::vector<BarcodeDataBlock> barcodeDataRecords(itemRec_t& r, std::int32_t key)
{
    barcodeBlock_t& b = r.barcode;
    // The barcode record itself gets the version, key, size and CRC here, so its block is complete
    // only after this call.
    b.barcodeVersion = kBarcodeVersion;
    b.dataKey = key;
    const QByteArray utf8 = barcodeData(r).toUtf8();
    // Lost data stays lost, and so does data no reader would take back: the record says so
    // rather than naming bytes that are not there.
    if (barcodeDataLost(r) || utf8.size() > kMaxBarcodeDataBytes) {
        b.dataBytes = -1;
        b.dataCrc = 0;
        return {};
    }
    b.dataBytes = std::int32_t(utf8.size());
    b.dataCrc = crcOf(utf8);
    std::vector<BarcodeDataBlock> blocks;
    for (qsizetype at = 0; at < utf8.size(); at += kBarcodeChunkBytes) {
        BarcodeDataBlock block{};
        barcodeDataBlock_t d = blankBlock<barcodeDataBlock_t>(recordClass::kBarcodeData, kind::kBarcodeData);
        d.dataKey = key;
        d.chunkIndex = std::int32_t(blocks.size());
        const qsizetype n = std::min<qsizetype>(kBarcodeChunkBytes, utf8.size() - at);
        d.chunkBytes = std::int32_t(n);
        const std::size_t inA = std::min<std::size_t>(std::size_t(n), kBytesA);
        std::memcpy(d.bytesA, utf8.constData() + at, inA);
        std::memcpy(d.bytesB, utf8.constData() + at + qsizetype(inA), std::size_t(n) - inA);
        std::memcpy(block.data(), &d, kBlockSize);
        blocks.push_back(block);
    }
    return blocks;
}

void attachBarcodeData(itemList_t& design)
{
    // Chunks by key. A key with more chunks than the largest data has, or a chunk that says it
    // holds more than a record can, is damaged: it gives no data at all.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, QByteArray>>> chunks;
    std::map<std::int32_t, bool> damaged;
    std::vector<itemRec_t*> dataRecords;
    for (itemRec_t& r : design) {
        if (!isDataRecord(r))
            continue;
        dataRecords.push_back(&r);
        const barcodeDataBlock_t& d = r.barcodeData;
        // operator[] creates entries, so every key seen has a place in both maps, even a damaged
        // one.
        bool& bad = damaged[d.dataKey];
        auto& list = chunks[d.dataKey];
        if (bad)
            continue;
        // One bad chunk empties the list for its key, and later chunks with that key are skipped
        // by the check above.
        if (d.chunkBytes < 0 || d.chunkBytes > kBarcodeChunkBytes || d.chunkIndex < 0 || d.chunkIndex >= kMaxChunks
            || list.size() >= std::size_t(kMaxChunks)) {
            bad = true;
            list.clear();
            continue;
        }
        list.emplace_back(d.chunkIndex, chunkOf(d));
    }
    for (itemRec_t& r : design) {
        // Only barcode records for which isClass0 holds are given data.
        if (!isBarcode(r) || !r.isClass0())
            continue;
        const std::int32_t key = r.barcode.dataKey;
        const auto found = chunks.find(key);
        // Without usable chunks, assembled gets null; that still gives empty text when dataBytes
        // is 0.
        const bool usable = found != chunks.end() && !damaged[key];
        const std::optional<QString> data = assembled(r.barcode, usable ? &found->second : nullptr);
        if (data) {
            setBarcodeData(r, *data);
        } else {
            // A failed assembly clears the text and sets the size to -1, so barcodeDataLost holds
            // and the next write keeps the data marked lost.
            r.wideText.clear();
            r.barcode.dataBytes = -1;
        }
    }
    // Data records are removed only after both passes, so neither loop walks a list that is being
    // shortened.
    for (itemRec_t* r : dataRecords)
        design.remove(r);
}

} // namespace quillmark::document
