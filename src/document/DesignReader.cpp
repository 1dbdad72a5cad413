// Reading design files: a block per record, then the payloads its kind has.
#include "document/DesignFile.h"

#include "document/BackSide.h"
#include "document/BarcodeRecord.h"
#include "document/BlockSource.h"
#include "document/NewDesign.h"
#include "document/TextFit.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <utility>

namespace quillmark::document {

namespace {

// Texts and names of this size or more are neither read nor skipped: reading goes on right
// after the block.
constexpr std::int32_t kMaxTextPayload = 1024000;

constexpr std::int32_t kVerticalAxis = 1;
constexpr std::int32_t kHorizontalAxis = 2;

// One read in progress: where the bytes come from, and what has gone wrong so far.
struct Reading
{
    BlockSource& source;
    ReadResult& result;
    bool failed = false;   // the device failed: the read ends with its error

    // Notes a byte that does not make it into the design; the result keeps the first.
    void cutAt(qint64 offset)
    {
        if (!result.cutShort || offset < result.cutAt) {
            result.cutShort = true;
            result.cutAt = offset;
        }
    }

    // A payload of n bytes into place(n) (see BlockSource::readInto). False when the file ended
    // inside it or the device failed; either ends the read.
    template <class Place>
    bool payload(qint64 n, Place&& place)
    {
        const qint64 start = source.offset();
        return settle(start, source.readInto(n, std::forward<Place>(place)));
    }

    bool skip(qint64 n)
    {
        const qint64 start = source.offset();
        return settle(start, source.skip(n));
    }

    bool settle(qint64 start, BlockSource::Status status)
    {
        if (status == BlockSource::Status::Short)
            cutAt(start);
        failed = failed || status == BlockSource::Status::Failed;
        return status == BlockSource::Status::Complete;
    }

    // UTF-16 text of n bytes (an odd last byte is read and dropped).
    bool text(std::u16string& into, qint64 n)
    {
        std::u16string text;
        const bool complete = payload(n, [&text](qint64 size) {
            text.resize(static_cast<std::size_t>(size + 1) / 2);
            return reinterpret_cast<char*>(text.data());
        });
        if (complete) {
            text.resize(static_cast<std::size_t>(n) / 2);
            into = std::move(text);
        }
        return complete;
    }
};

bool isTextSize(std::int32_t n) { return n > 0 && n < kMaxTextPayload; }

// --- the payloads of each kind; each returns false when reading must end ----------------------

bool readHeaderText(Reading& in, itemRec_t& r)
{
    return !isTextSize(r.item.payloadSize) || in.text(r.wideText, r.item.payloadSize);
}

// Files of older versions may carry two more payloads after a text; they are skipped, and the
// record forgets them, as the writer never writes them.
bool readText(Reading& in, itemRec_t& r)
{
    itemBlock_t& b = r.item;
    bool more = !isTextSize(b.payloadSize) || in.text(r.wideText, b.payloadSize);
    for (const std::int32_t size : {b.oldPayloadA, b.oldPayloadB})
        if (more && isTextSize(size))
            more = in.skip(size);
    b.oldPayloadA = 0;
    b.oldPayloadB = 0;
    return more;
}

// Whole points only: the bytes of a partial last one are read and dropped.
bool readPoints(Reading& in, itemRec_t& r)
{
    const std::int32_t size = r.item.payloadSize;
    if (size <= 0)
        return true;
    const bool complete = in.payload(size, [&r](qint64 n) {
        r.points.resize((static_cast<std::size_t>(n) + kSavedPointSize - 1) / kSavedPointSize);
        return reinterpret_cast<char*>(r.points.data());
    });
    r.points.resize(complete ? static_cast<std::size_t>(size) / kSavedPointSize : 0);
    return complete;
}

// Entries of 8 bytes (axis, position), taken one by one from the source: no more memory than
// the gridlines kept, however many the file claims. Entries past the bound of an axis are
// ignored, and the design counts as cut short there.
bool readGridlines(Reading& in, itemRec_t& r)
{
    const std::int32_t size = r.item.payloadSize;
    if (size <= 0)
        return true;
    const qint64 start = in.source.offset();
    const std::int32_t entries = size / 8;
    for (std::int32_t i = 0; i < entries; ++i) {
        std::int32_t entry[2];
        if (!in.settle(start, in.source.read(entry, sizeof entry))) {
            r.gridlinesX.clear();
            r.gridlinesY.clear();
            return false;
        }
        if (entry[0] != kVerticalAxis && entry[0] != kHorizontalAxis)
            continue;
        auto& lines = entry[0] == kVerticalAxis ? r.gridlinesX : r.gridlinesY;
        if (lines.size() < kMaxGridlinesPerAxis)
            lines.push_back(gridline_t{entry[1]});
        else
            in.cutAt(in.source.offset() - qint64(sizeof entry));
    }
    if (in.settle(start, in.source.skip(size % 8)))
        return true;
    r.gridlinesX.clear();
    r.gridlinesY.clear();
    return false;
}

// The picture file's bytes as they are, then the name it was imported from.
bool readPictureData(Reading& in, itemRec_t& r)
{
    const std::int32_t size = r.item.payloadSize;
    if (size > 0) {
        const bool complete = in.payload(size, [&r](qint64 n) {
            r.pictureStream.resize(n);
            return r.pictureStream.data();
        });
        if (!complete) {
            r.pictureStream = QByteArray();
            return false;
        }
    }
    return !isTextSize(r.item.length) || in.text(r.wideText, r.item.length);
}

struct PayloadRule
{
    std::int32_t firstKind, lastKind;
    bool (*read)(Reading&, itemRec_t&);
};

constexpr PayloadRule kPayloadRules[] = {
    {kind::kHeader, kind::kHeader, readHeaderText},
    {kind::kText, kind::kText, readText},
    {kind::kPointKindFirst, kind::kPointKindLast, readPoints},
    {kind::kGrid, kind::kGrid, readGridlines},
    {kind::kPictureData, kind::kPictureData, readPictureData},
};

bool readPayloads(Reading& in, itemRec_t& r)
{
    const std::int32_t k = r.item.kind;
    for (const PayloadRule& rule : kPayloadRules)
        if (k >= rule.firstKind && k <= rule.lastKind)
            return rule.read(in, r);
    return true;   // every other kind has none
}

// What the reader does to a record once its payloads are in: the header's scales and card
// rectangle, every other record's canvas coordinates from its doubles, and (unless the file keeps
// its history) a fresh number from `historyCounter`.
void settleRecord(itemRec_t& r, const ReadOptions& options, bool keepHistory, std::int32_t& historyCounter)
{
    const std::int32_t k = r.item.kind;
    if (k == kind::kHeader) {
        double scaleX = r.header.scaleX;   // the block is packed: no references into it
        double scaleY = r.header.scaleY;
        unitScales(r.header.unitsMode, options.metrics, scaleX, scaleY);
        r.header.scaleX = scaleX;
        r.header.scaleY = scaleY;
        recomputeCardRect(r);
    } else if (k != kind::kPictureData && r.item.recordClass != recordClass::kBarcodeData) {
        deriveFromPageUnits(&r, options.metrics.dpiX, options.metrics.dpiY);
        // Files this program writes number their records afresh on every load.
        if (!keepHistory) {
            r.item.historyState = 0;
            r.item.replacesId = 0;
            r.item.recordId = ++historyCounter;
        }
    }
}

// The back's records from the bytes its data records held, into `back`. Only records of a side
// are taken (items, group records, pictures, a barcode's data): a back holding a header, a grid,
// another back or anything else, or one that ends inside a record, is refused whole. Its
// records are numbered on from the front's.
bool readBackSide(const QByteArray& bytes, itemList_t& back, const ReadOptions& options, bool keepHistory,
                  std::int32_t& historyCounter)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BlockSource source(buffer);
    ReadResult inner;
    Reading in{source, inner};
    itemList_t records;
    records.invalidateCaches();
    std::int32_t counter = historyCounter;
    for (;;) {
        itemRec_t* r = records.appendBlank();
        const BlockSource::Status status = source.read(r->block, kBlockSize);
        if (status != BlockSource::Status::Complete) {
            records.remove(r);
            if (source.offset() != bytes.size())
                return false;
            break;
        }
        const bool taken = r->item.signature == kSignature
                           && (belongsToSide(*r) || r->item.recordClass == recordClass::kBarcodeData
                               || isTextFitRecord(*r));
        if (!taken || !readPayloads(in, *r) || inner.cutShort)
            return false;
        settleRecord(*r, options, keepHistory, counter);
    }
    attachBarcodeData(records);
    attachTextFits(records);
    records.invalidateCaches();
    back.takeRecords(records);
    historyCounter = counter;
    return true;
}

ReadResult readFrom(BlockSource& source, itemList_t& target, const ReadOptions& options)
{
    clearUpperVectorState();   // the derivations below call atan2 and sqrt per record
    ReadResult result;
    Reading in{source, result};
    itemList_t design;
    // Blocks are read straight over the records, behind the setters: the list's caches and its
    // history index are rebuilt once when they are next asked, not kept up record by record (a
    // record dropped at a cut would leave the index with an id it never saw).
    design.invalidateCaches();
    bool checkSignatures = true;
    bool keepHistory = false;
    std::int32_t historyCounter = 0;
    // The back of the card being gathered, from the offset of its record; a design has one.
    std::optional<BackSideBytes> back;
    qint64 backAt = 0;
    bool backSeen = false;
    itemList_t backRecords;
    // A back that cannot be taken is left out, and the design counts as read in part from it.
    const auto settleBack = [&] {
        if (!back)
            return;
        const std::optional<QByteArray> bytes = back->finish();
        if (!bytes || !readBackSide(*bytes, backRecords, options, keepHistory, historyCounter))
            in.cutAt(backAt);
        back.reset();
    };

    for (;;) {
        const qint64 blockStart = source.offset();
        itemRec_t* r = design.appendBlank();
        const BlockSource::Status status = source.read(r->block, kBlockSize);
        if (status != BlockSource::Status::Complete) {
            design.remove(r);
            // The file ends here, or a few bytes on inside a block.
            if (status == BlockSource::Status::Short && source.offset() > blockStart)
                in.cutAt(blockStart);
            in.failed = status == BlockSource::Status::Failed;
            break;
        }
        if (checkSignatures && r->item.signature != kSignature) {
            if (!options.acceptInvalidFile || !options.acceptInvalidFile()) {
                result.error = FileError{FileError::Kind::Declined, {},
                                         QStringLiteral("The file is not a valid Quillmark file.")};
                return result;
            }
            checkSignatures = false;
            result.acceptedInvalid = true;
        }

        // The back's records are gathered as they come, never kept as records: a back of many
        // pictures costs its bytes, not a record per 296 of them.
        if (isBackSideData(*r)) {
            if (back && !back->take(*r)) {
                in.cutAt(backAt);
                back.reset();
            }
            design.remove(r);
            continue;
        }
        settleBack();
        if (isBackSideRecord(*r)) {
            backAt = blockStart;
            back.emplace();
            if (backSeen || !back->begin(*r)) {
                back.reset();
                in.cutAt(blockStart);
            }
            backSeen = true;
            design.remove(r);
            continue;
        }

        const std::int32_t k = r->item.kind;
        if (k == kind::kHeader) {
            result.fileVersion = r->header.formatVersion;
            keepHistory = r->header.keepHistory != 0;
        }
        const bool more = readPayloads(in, *r);
        settleRecord(*r, options, keepHistory, historyCounter);
        if (!more)
            break;
    }
    if (!in.failed)
        settleBack();

    if (in.failed) {
        result.error = FileError{FileError::Kind::CannotRead, {}, source.errorText()};
        return result;
    }
    // The data records go into their barcodes, cut short or not: what is missing is lost.
    attachBarcodeData(design);
    attachTextFits(design);
    design.invalidateCaches();
    // Records without their header are not a design: a window could not show them, and the
    // file is empty, cut short in its first block or something else altogether.
    if (!design.header()) {
        result.error = FileError{FileError::Kind::NoDesign, {},
                                 QStringLiteral("The file holds no Quillmark design.")};
        return result;
    }
    if (!backRecords.empty())
        design.makeOtherSide().takeRecords(backRecords);
    design.setModified(result.acceptedInvalid ? 1 : 0);
    target.takeRecords(design);
    return result;
}

} // namespace

ReadResult readDesign(QIODevice& device, itemList_t& target, const ReadOptions& options)
{
    BlockSource source(device);
    return readFrom(source, target, options);
}

std::optional<FileError> missingFile(const QString& rawPath)
{
    const QString path = rawPath.trimmed();
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile())
        return std::nullopt;
    const QString why = path.isEmpty() ? QStringLiteral("No file name was given.")
                        : info.isDir() ? QStringLiteral("This is a folder, not a design file.")
                                       : QStringLiteral("The file does not exist.");
    return FileError{FileError::Kind::NotFound, path, why};
}

ReadResult readDesign(const QString& rawPath, itemList_t& target, const ReadOptions& options)
{
    ReadResult result;
    const QString path = rawPath.trimmed();
    if (auto missing = missingFile(path)) {
        result.error = std::move(missing);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = FileError{FileError::Kind::CannotRead, path, file.errorString()};
        return result;
    }
    result = readDesign(file, target, options);
    if (result.error)
        result.error->path = path;
    return result;
}

bool holdsDesign(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kSignatureAt = offsetof(itemBlock_t, signature);
    std::uint32_t signature = 0;
    return file.seek(kSignatureAt) && file.read(reinterpret_cast<char*>(&signature), sizeof signature) == sizeof signature
           && signature == kSignature;
}

} // namespace quillmark::document
