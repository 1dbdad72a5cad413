/*
 * Keeps a clip's prepared bitmap inside the clip record itself, as a kClipOutline sub-record whose
 * pictureStream holds a 32-byte header and then the RGB32 rows. storeClipCache replaces every
 * sub-record with one new record, and discardClipCache removes them all. loadClipCache reads back
 * the first outline sub-record that has a stream, and only when its magic, fingerprint and exact
 * size all match. The record's x1, y1 carry the offset and x2, y2 the box.
 */
#include "render/clip/ClipCache.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace quillmark::render::clip {

using document::itemRec_t;

namespace {

// The stream: a header, then the rows of the bitmap as Format_RGB32 without padding. The header
// is 32 bytes so that the rows keep the alignment QImage wants.
constexpr char kMagic[4] = {'Q', 'M', 'C', '1'};
// Must equal sizeof(Header); the static_assert below enforces this.
constexpr qsizetype kHeaderSize = 32;

struct Header
{
    // Written and read with memcpy, so the bytes follow the host's layout; store zeroes both
    // reserved fields through Header h{}.
    char magic[4];
    std::int32_t width;
    std::int32_t height;
    std::int32_t reserved;
    std::uint64_t fingerprint;
    std::uint64_t reserved2;
};
static_assert(sizeof(Header) == kHeaderSize);

} // namespace

std::optional<CachedClip> loadClipCache(const itemRec_t& clip, std::uint64_t fingerprint)
{
    for (const auto& sub : clip.subRecords) {
        if (!sub || sub->item.kind != document::kind::kClipOutline || sub->pictureStream.isEmpty())
            continue;
        const QByteArray& stream = sub->pictureStream;
        // A stream too short for a header ends the search at once; later sub-records are not
        // tried.
        if (stream.size() < kHeaderSize)
            return std::nullopt;
        Header h;
        std::memcpy(&h, stream.constData(), sizeof h);
        // The size must match exactly: a 3 x 2 bitmap needs 32 + 3·2·4 = 56 bytes.
        if (std::memcmp(h.magic, kMagic, 4) != 0 || h.fingerprint != fingerprint || h.width <= 0 || h.height <= 0 ||
            stream.size() != kHeaderSize + qsizetype(h.width) * h.height * 4)
            return std::nullopt;
        CachedClip cached;
        // The QImage uses the stream's bytes without copying, so it stays valid only while
        // pictureStream is unchanged.
        cached.bitmap = QImage(reinterpret_cast<const uchar*>(stream.constData() + kHeaderSize), h.width, h.height,
                               qsizetype(h.width) * 4, QImage::Format_RGB32);
        cached.offset = QPoint(sub->item.x1, sub->item.y1);
        cached.box = QSize(sub->item.x2, sub->item.y2);
        return cached;
    }
    return std::nullopt;
}

void storeClipCache(const itemRec_t& clip, std::uint64_t fingerprint, const CachedClip& cached)
{
    // The cache sits outside the document's content, so it is written even through a const record.
    auto& subRecords = const_cast<itemRec_t&>(clip).subRecords;
    // Clearing comes first, so a null bitmap or a stream of the wrong size leaves no cache at all.
    subRecords.clear();
    const QImage bitmap = cached.bitmap.convertToFormat(QImage::Format_RGB32);
    if (bitmap.isNull())
        return;
    const qsizetype rowBytes = qsizetype(bitmap.width()) * 4;
    QByteArray stream(kHeaderSize + rowBytes * bitmap.height(), Qt::Uninitialized);
    if (stream.size() != kHeaderSize + rowBytes * bitmap.height())
        return;
    Header h{};
    std::memcpy(h.magic, kMagic, 4);
    h.width = bitmap.width();
    h.height = bitmap.height();
    h.fingerprint = fingerprint;
    std::memcpy(stream.data(), &h, sizeof h);
    // Rows are copied one at a time, so the stream stays free of padding whatever the image's
    // bytesPerLine is.
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(stream.data() + kHeaderSize + rowBytes * y, bitmap.constScanLine(y), std::size_t(rowBytes));

    auto record = std::make_unique<itemRec_t>();
    // The kClipOutline kind is what loadClipCache looks for.
    document::setRecordDefaults(*record, document::kind::kClipOutline);
    record->item.x1 = cached.offset.x();
    record->item.y1 = cached.offset.y();
    record->item.x2 = cached.box.width();
    record->item.y2 = cached.box.height();
    record->pictureStream = std::move(stream);
    subRecords.push_back(std::move(record));
}

void discardClipCache(itemRec_t& clip)
{
    clip.subRecords.clear();
}

} // namespace quillmark::render::clip
