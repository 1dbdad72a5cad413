// Writing design files: the live records, each as its block followed by the payloads of its kind.
#include "document/DesignFile.h"

#include "document/BackSide.h"
#include "document/BarcodeRecord.h"
#include "document/TextFit.h"

#include <QBuffer>
#include <QSaveFile>

#include <cstring>
#include <optional>
#include <vector>

namespace quillmark::document {

namespace {

bool isWritten(const itemList_t& design, const itemRec_t& r)
{
    const itemBlock_t& b = r.item;
    if (b.recordClass == recordClass::kItem) {
        if (b.hidden != 0 || b.kind == kind::kDeadCopy)
            return false;
        return b.kind != kind::kText || !textView(&r).empty();   // a text of no lines is not
    }
    if (b.recordClass == recordClass::kPictureData)
        return design.pictureInUse(r.picture.pictureKey);
    // A barcode's data records and a text's fit record are made afresh whenever it is written.
    if (b.recordClass == recordClass::kBarcodeData || isTextFitRecord(r))
        return false;
    return true;
}

// Gathers blocks and payloads in a buffer of its own and hands them to the device a chunk at a
// time: a device call per block cost more than its bytes.
class BlockSink
{
    static constexpr std::size_t kChunk = 1 << 17;

public:
    BlockSink(QIODevice& device, QString* errorText)
        : m_device(&device)
        , m_errorText(errorText)
    {
        m_buffer.resize(kChunk);
    }

    bool put(const void* data, std::size_t n)
    {
        if (n == 0)
            return true;
        if (m_used + n > m_buffer.size() && !flush())
            return false;
        if (n >= m_buffer.size())
            return write(static_cast<const char*>(data), n);
        std::memcpy(m_buffer.data() + m_used, data, n);
        m_used += n;
        return true;
    }

    bool flush()
    {
        const bool ok = write(m_buffer.data(), m_used);
        m_used = 0;
        return ok;
    }

private:
    bool write(const char* data, std::size_t n)
    {
        if (n == 0 || m_device->write(data, qint64(n)) == qint64(n))
            return true;
        if (m_errorText)
            *m_errorText = m_device->errorString();
        return false;
    }

    QIODevice* m_device;
    QString* m_errorText;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};

// Bytes the record holds, seen without a copy: valid while the record is unchanged.
template <class T>
QByteArray rawBytes(const T* data, std::size_t count)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(count * sizeof(T)));
}

// Entries of 8 bytes (axis, position): the vertical gridlines, then the horizontal ones.
QByteArray gridPayload(const itemRec_t& r)
{
    QByteArray bytes;
    auto add = [&bytes](std::int32_t axis, const std::vector<gridline_t>& lines) {
        for (const gridline_t& g : lines) {
            if (g.deleted)
                continue;
            const std::int32_t entry[2] = {axis, g.position};
            bytes.append(reinterpret_cast<const char*>(entry), sizeof entry);
        }
    };
    add(1, r.gridlinesX);
    add(2, r.gridlinesY);
    return bytes;
}

// The first payload of a record as the file stores it; none for kinds that have none, whose
// payloadSize is written as the record holds it.
std::optional<QByteArray> firstPayload(const itemRec_t& r)
{
    const std::int32_t k = r.item.kind;
    if (k == kind::kHeader || k == kind::kText) {
        const std::u16string_view text = textView(&r);
        return rawBytes(text.data(), text.size());
    }
    if (kind::isPointDefined(k))
        return rawBytes(r.points.data(), r.points.size());
    if (k == kind::kGrid)
        return gridPayload(r);
    if (k == kind::kPictureData)
        return r.pictureStream;
    if (k == kind::kBarcode)
        return QByteArray();   // its data goes into records of its own, which readers step over
    return std::nullopt;
}

// The records of `records` that a file keeps, each as its block and payloads. A barcode's data
// records are numbered by the barcode's place among them, and follow its block.
bool writeRecords(itemList_t& records, const itemRec_t* header, BlockSink& sink)
{
    std::int32_t barcodeKey = 0;
    std::int32_t fitKey = 0;
    for (itemRec_t& r : records) {
        r.item.signature = kSignature;
        if (&r == header)
            r.header.formatVersion = kFormatVersion;
        if (!isWritten(records, r))
            continue;
        // The sizes are stored in the record before its block is written.
        const std::optional<QByteArray> first = firstPayload(r);
        if (first)
            r.item.payloadSize = static_cast<std::int32_t>(first->size());
        QByteArray name;   // picture data: the name of the picture's file
        if (r.item.kind == kind::kPictureData) {
            const std::u16string_view text = textView(&r);
            name = rawBytes(text.data(), text.size());
            r.item.length = static_cast<std::int32_t>(name.size());
        }
        std::vector<BarcodeDataBlock> data;
        if (r.item.kind == kind::kBarcode)
            data = barcodeDataRecords(r, ++barcodeKey);
        // A text's fit goes into a record of its own after the text's payloads.
        const std::optional<WrittenFit> fit =
            r.item.kind == kind::kText ? textFitRecords(r, fitKey + 1) : std::nullopt;
        if (fit)
            ++fitKey;
        if (!sink.put(fit ? fit->textBlock.data() : r.block, kBlockSize) || (first && !sink.put(first->constData(), std::size_t(first->size())))
            || !sink.put(name.constData(), std::size_t(name.size())))
            return false;
        for (const BarcodeDataBlock& block : data)
            if (!sink.put(block.data(), kBlockSize))
                return false;
        if (fit && !sink.put(fit->fitBlock.data(), kBlockSize))
            return false;
    }
    return true;
}

// The back's records as the file holds them, or nothing when it has none worth keeping.
std::optional<QByteArray> backSideBytes(itemList_t& back, QString* errorText)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BlockSink sink(buffer, errorText);
    if (!writeRecords(back, nullptr, sink) || !sink.flush())
        return std::nullopt;
    if (bytes.size() > kMaxBackSideBytes) {
        if (errorText)
            *errorText = QStringLiteral("The back of the card holds more than %1 MiB.").arg(kMaxBackSideBytes >> 20);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

bool writeDesign(itemList_t& design, QIODevice& device, QString* errorText)
{
    // The file holds the front where every reader looks for the design: a design showing its
    // back is written from a copy that shows the front.
    if (design.shownSide() != Side::Front) {
        itemList_t front = liveCopy(design);
        return writeDesign(front, device, errorText);
    }
    itemRec_t* header = design.header();
    if (!header)
        return false;
    header->header.keepHistory = 0;
    BlockSink sink(device, errorText);
    if (!writeRecords(design, header, sink))
        return false;
    // The back follows the front, so that a reader that does not know it has read the whole
    // design when it reaches it.
    if (itemList_t* back = design.otherSide()) {
        const std::optional<QByteArray> bytes = backSideBytes(*back, errorText);
        if (!bytes)
            return false;
        for (const BackSideBlock& block : backSideRecords(*bytes))
            if (!sink.put(block.data(), kBlockSize))
                return false;
    }
    return sink.flush();
}

std::optional<FileError> writeDesign(itemList_t& design, const QString& path)
{
    if (!design.header())
        return FileError{FileError::Kind::NoHeader, path,
                         QStringLiteral("The design has no header record.")};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileError{FileError::Kind::CannotWrite, path, file.errorString()};
    QString errorText;
    if (!writeDesign(design, file, &errorText)) {
        file.cancelWriting();
        return FileError{FileError::Kind::CannotWrite, path, errorText};
    }
    // Until commit() the old file stays as it was; a full disk costs this save, not the last one.
    if (!file.commit())
        return FileError{FileError::Kind::CannotWrite, path, file.errorString()};
    design.setModified(0);
    return std::nullopt;
}

} // namespace quillmark::document
