/*
 * Packs the back of a card into fixed-size records and rebuilds it on reading. backSideRecords
 * writes one header record with the size, chunk count and CRC-32, then data records holding up to
 * kBackSideChunkBytes each, split over two byte areas. BackSideBytes is fed in the same order:
 * begin with the header, take for each data record, then finish, which returns the bytes only if
 * every check passed. Any failure sets m_broken, and it stays set, so later records are refused.
 */
#include "document/BackSide.h"

#include "document/BlankBlock.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace quillmark::document {

namespace {

constexpr std::int32_t kBackVersion = 1;
constexpr std::size_t kBytesA = sizeof(backSideDataBlock_t::bytesA);

std::uint32_t crcOf(const char* data, qsizetype n)
{
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), uInt(n)));
}

// Ceiling division: with 296 bytes per chunk, 600 bytes need 3 chunks (296 + 296 + 8).
std::int32_t chunksFor(std::int64_t bytes)
{
    return std::int32_t((bytes + kBackSideChunkBytes - 1) / kBackSideChunkBytes);
}

template <class Block>
BackSideBlock asBlock(const Block& b)
{
    BackSideBlock block{};
    std::memcpy(block.data(), &b, kBlockSize);
    return block;
}

} // namespace

bool isBackSideRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kBackSide && r.item.kind == kind::kBackSide;
}

bool isBackSideData(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kBackSideData && r.item.kind == kind::kBackSideData;
}

std::vector<BackSideBlock> backSideRecords(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    std::vector<BackSideBlock> blocks;
    backSideBlock_t head = blankBlock<backSideBlock_t>(recordClass::kBackSide, kind::kBackSide);
    head.backVersion = kBackVersion;
    head.streamBytes = std::int32_t(bytes.size());
    head.chunkCount = chunksFor(bytes.size());
    head.streamCrc = crcOf(bytes.constData(), bytes.size());
    blocks.push_back(asBlock(head));
    for (qsizetype at = 0; at < bytes.size(); at += kBackSideChunkBytes) {
        backSideDataBlock_t d = blankBlock<backSideDataBlock_t>(recordClass::kBackSideData, kind::kBackSideData);
        // blocks already holds the header, so the first data record gets index 0.
        d.chunkIndex = std::int32_t(blocks.size() - 1);
        const qsizetype n = std::min<qsizetype>(kBackSideChunkBytes, bytes.size() - at);
        d.chunkBytes = std::int32_t(n);
        // bytesA fills first and bytesB takes the rest; a chunk no longer than bytesA leaves
        // bytesB as blankBlock made it.
        const std::size_t inA = std::min<std::size_t>(std::size_t(n), kBytesA);
        std::memcpy(d.bytesA, bytes.constData() + at, inA);
        std::memcpy(d.bytesB, bytes.constData() + at + qsizetype(inA), std::size_t(n) - inA);
        blocks.push_back(asBlock(d));
    }
    return blocks;
}

bool BackSideBytes::begin(const itemRec_t& r)
{
    const backSideBlock_t& b = r.backSide;
    *this = BackSideBytes();
    m_expectedBytes = b.streamBytes;
    m_expectedChunks = b.chunkCount;
    m_crc = b.streamCrc;
    m_broken = b.streamBytes <= 0 || b.streamBytes > kMaxBackSideBytes || b.chunkCount != chunksFor(b.streamBytes);
    return !m_broken;
}

bool BackSideBytes::take(const itemRec_t& r)
{
    const backSideDataBlock_t& d = r.backSideData;
    // The sum is taken in 64 bits, so a huge chunkBytes cannot overflow before it is compared with
    // the expected size.
    const std::int64_t after = std::int64_t(m_bytes.size()) + d.chunkBytes;
    // Every record but the last is full, so the bytes grow only as far as the back's size.
    m_broken = m_broken || d.chunkIndex != m_nextChunk || d.chunkBytes <= 0 || d.chunkBytes > kBackSideChunkBytes
               || after > m_expectedBytes || (after < m_expectedBytes && d.chunkBytes != kBackSideChunkBytes);
    if (m_broken)
        return false;
    const std::size_t inA = std::min<std::size_t>(std::size_t(d.chunkBytes), kBytesA);
    m_bytes.append(reinterpret_cast<const char*>(d.bytesA), qsizetype(inA));
    m_bytes.append(reinterpret_cast<const char*>(d.bytesB), qsizetype(std::size_t(d.chunkBytes) - inA));
    ++m_nextChunk;
    return true;
}

std::optional<QByteArray> BackSideBytes::finish() const
{
    // Every take may succeed and the back still fail here: trailing records may be missing, or the
    // length or CRC of the gathered bytes may not match the header.
    if (m_broken || m_nextChunk != m_expectedChunks || m_bytes.size() != m_expectedBytes
        || crcOf(m_bytes.constData(), m_bytes.size()) != m_crc)
        return std::nullopt;
    return m_bytes;
}

} // namespace quillmark::document
