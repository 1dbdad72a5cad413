/*
 * Keeps a text's fit in spare bytes of its own block while in memory, and moves it into a record
 * of its own when the design is written. textFit and setTextFit read and write the packed FitBytes
 * at kFitAt. For the writer, textFitRecords gives a copy of the text's block whose fit bytes hold
 * only a key, plus a fit block carrying the values. After reading, attachTextFits matches each
 * text's key to its fit record, restores the fit into the text's bytes and drops the fit records
 * from the list. The laidOut byte marks the renderer's copies, which textFit reports as having no
 * fit.
 */
#include "document/TextFit.h"

#include "document/BlankBlock.h"
#include "document/itemList.h"

#include <cstring>
#include <map>

namespace quillmark::document {

namespace {

constexpr std::uint8_t kFitVersion = 1;
// Where a text keeps its fit in memory, and the key to its fit record in the file.
constexpr std::size_t kFitAt = offsetof(itemBlock_t, pictureFieldVersion);

#pragma pack(push, 1)
// Packed so the fields sit at fixed offsets with no padding; laidOut and fileKey are only ever
// meaningful in memory and in the file respectively.
struct FitBytes
{
    std::uint8_t version;
    std::uint8_t mode;
    std::uint8_t mostLines;
    std::uint8_t laidOut;            // in memory only: the renderer's laid-out copy
    std::int32_t widthUnits;
    std::int32_t smallestPt;
    std::int32_t fileKey;            // in the file only: the key of the fit record
};
#pragma pack(pop)
// Every memcpy at kFitAt must stay inside the block.
static_assert(kFitAt + sizeof(FitBytes) <= kBlockSize);

// Copies the bytes out instead of casting the pointer, so the unaligned fields at kFitAt are read
// without an alignment requirement.
FitBytes bytesOf(const std::uint8_t* block)
{
    FitBytes f;
    std::memcpy(&f, block + kFitAt, sizeof f);
    return f;
}

bool isText(const itemRec_t& r) { return r.isClass0() && r.item.kind == kind::kText; }

// mostLines 0 is allowed and means any number of lines; mode None fails here, so a stored None
// reads as no fit.
bool valid(const TextFit& f)
{
    return (f.mode == FitMode::Shrink || f.mode == FitMode::Wrap) && f.widthUnits > 0
           && f.widthUnits <= kMaxFitWidthUnits && f.smallestPt >= 1 && f.mostLines >= 0 && f.mostLines <= kMaxFitLines;
}

// The raw mode byte is cast first and only then checked by valid(), so an unknown mode value such
// as 7 yields empty.
std::optional<TextFit> fitOf(std::uint8_t version, std::uint8_t mode, std::int32_t width, std::int32_t smallest,
                             std::int32_t lines)
{
    if (version != kFitVersion)
        return std::nullopt;
    const TextFit f{static_cast<FitMode>(mode), width, smallest, lines};
    return valid(f) ? std::optional<TextFit>(f) : std::nullopt;
}

} // namespace

std::optional<TextFit> textFit(const itemRec_t& text)
{
    if (!isText(text))
        return std::nullopt;
    const FitBytes b = bytesOf(text.block);
    // A laid-out copy reports no fit, so it is not fitted a second time.
    if (b.laidOut)
        return std::nullopt;
    return fitOf(b.version, b.mode, b.widthUnits, b.smallestPt, b.mostLines);
}

bool isLaidOutCopy(const itemRec_t& text)
{
    const FitBytes b = bytesOf(text.block);
    return isText(text) && b.laidOut == 1 && b.version == kFitVersion;
}

// Only version and laidOut change; the rest of the fit bytes stay as they were.
void markLaidOutCopy(itemRec_t& text)
{
    FitBytes b = bytesOf(text.block);
    b.version = kFitVersion;
    b.laidOut = 1;
    std::memcpy(text.block + kFitAt, &b, sizeof b);
}

bool setTextFit(itemRec_t& text, const std::optional<TextFit>& fit)
{
    if (!isText(text))
        return false;
    // All-zero bytes have version 0, which textFit() reads as no fit, so this one write clears
    // both the fit and any stale fileKey.
    FitBytes b{};
    if (fit && fit->mode != FitMode::None) {
        if (!valid(*fit))
            return false;
        b.version = kFitVersion;
        b.mode = static_cast<std::uint8_t>(fit->mode);
        b.mostLines = static_cast<std::uint8_t>(fit->mostLines);
        b.widthUnits = fit->widthUnits;
        b.smallestPt = fit->smallestPt;
    }
    std::memcpy(text.block + kFitAt, &b, sizeof b);
    return true;
}

std::optional<WrittenFit> textFitRecords(const itemRec_t& text, std::int32_t key)
{
    const std::optional<TextFit> fit = textFit(text);
    if (!fit)
        return std::nullopt;
    WrittenFit w;
    std::memcpy(w.textBlock.data(), text.block, kBlockSize);
    // Only the key is set: version 0 in the written text block means a reader that ignores fit
    // records sees no fit there.
    FitBytes inText{};
    inText.fileKey = key;
    std::memcpy(w.textBlock.data() + kFitAt, &inText, sizeof inText);

    textFitBlock_t f = blankBlock<textFitBlock_t>(recordClass::kTextFit, kind::kTextFit);
    f.fitVersion = kFitVersion;
    f.fitKey = key;
    f.mode = static_cast<std::uint8_t>(fit->mode);
    f.mostLines = static_cast<std::uint8_t>(fit->mostLines);
    f.widthUnits = fit->widthUnits;
    f.smallestPt = fit->smallestPt;
    std::memcpy(w.fitBlock.data(), &f, kBlockSize);
    return w;
}

bool isTextFitRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kTextFit && r.item.kind == kind::kTextFit;
}

// Two passes over the list: first gather the fit records by key, then give each text its fit. The
// fit records are removed only at the end, so the list is not changed while it is being walked.
void attachTextFits(itemList_t& design)
{
    std::map<std::int32_t, std::optional<TextFit>> fits;
    std::vector<itemRec_t*> fitRecords;
    for (itemRec_t& r : design) {
        if (!isTextFitRecord(r))
            continue;
        fitRecords.push_back(&r);
        const textFitBlock_t& f = r.textFit;
        // A record older than kFitVersion adds no key, so a text naming that key ends up with no
        // fit.
        if (f.fitVersion < kFitVersion)
            continue;
        // Later versions keep these fields as they are.
        fits.emplace(f.fitKey, fitOf(kFitVersion, f.mode, f.widthUnits, f.smallestPt, f.mostLines));
    }
    for (itemRec_t& r : design) {
        if (!isText(r))
            continue;
        const FitBytes b = bytesOf(r.block);
        // Key 0 names no record; such a text keeps its bytes unless they happen to form a valid
        // fit.
        if (b.fileKey == 0) {
            // Bytes that another writer left are kept, unless they would read as a fit.
            if (textFit(r))
                setTextFit(r, std::nullopt);
            continue;
        }
        // A key without its record gives the text its own size.
        const auto found = fits.find(b.fileKey);
        // A key whose record held an invalid fit maps to empty and clears the text, just as a
        // missing key does; either way setTextFit also zeroes fileKey.
        setTextFit(r, found != fits.end() ? found->second : std::nullopt);
    }
    for (itemRec_t* r : fitRecords)
        design.remove(r);
}

} // namespace quillmark::document
