#pragma once

#include "document/itemRec.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {

// The back of the card in a design file. The back's records are written as a file holds records
// (each block followed by its payloads), and those bytes go into records of kind kBackSideData,
// 296 bytes in each block, after one record of kind kBackSide that names their size and CRC-32.
// Neither kind has a payload, and the bytes avoid what every reader rewrites in a block it loads
// (16..111, 229..252): a reader that knows neither steps over both, shows and prints the front as
// it always did, and writes the back back as it was. A design without a back is written as before.

inline constexpr int kBackSideChunkBytes =
    int(sizeof(backSideDataBlock_t::bytesA) + sizeof(backSideDataBlock_t::bytesB));
// A back larger than this is refused before its bytes are gathered: 256 MiB of pictures.
inline constexpr std::int64_t kMaxBackSideBytes = std::int64_t(1) << 28;

using BackSideBlock = std::array<std::uint8_t, kBlockSize>;

// The back side's record and its data records for the back's bytes (none for no bytes).
std::vector<BackSideBlock> backSideRecords(const QByteArray& bytes);

bool isBackSideRecord(const itemRec_t& record);
bool isBackSideData(const itemRec_t& record);

// Gathers the bytes of one back while a file is read: the back side's record first, then its
// data records as they come. The bytes are kept only as far as the record's size allows.
class BackSideBytes
{
public:
    // False when the record itself is out of bounds (a size beyond kMaxBackSideBytes, a count
    // that does not match it): the back is refused before anything is gathered.
    bool begin(const itemRec_t& backSide);
    // False once the data records no longer fit the back's record (an index out of order, more
    // bytes than it names).
    bool take(const itemRec_t& data);
    // The bytes, when every data record came and they match the record's size and CRC-32.
    std::optional<QByteArray> finish() const;

private:
    std::int32_t m_expectedBytes = 0;
    std::int32_t m_expectedChunks = 0;
    std::uint32_t m_crc = 0;
    std::int32_t m_nextChunk = 0;
    bool m_broken = false;
    QByteArray m_bytes;
};

} // namespace quillmark::document
