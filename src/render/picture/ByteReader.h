#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace quillmark::render::picture {

// Little-endian reads from untrusted bytes. Every read is checked: one that would leave the
// bytes returns 0, so a caller that has checked `has()` for its fixed part can read it plainly
// and a caller that has not still never reads out of bounds.
class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(QByteArrayView bytes) : m_data(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_size(std::uint64_t(bytes.size())) {}

    std::uint64_t size() const { return m_size; }
    bool has(std::uint64_t offset, std::uint64_t count) const { return offset <= m_size && count <= m_size - offset; }

    std::uint8_t u8(std::uint64_t offset) const { return has(offset, 1) ? m_data[offset] : 0; }
    std::uint16_t u16(std::uint64_t offset) const
    {
        return has(offset, 2) ? std::uint16_t(m_data[offset] | (m_data[offset + 1] << 8)) : 0;
    }
    std::int16_t i16(std::uint64_t offset) const { return std::int16_t(u16(offset)); }
    std::uint32_t u32(std::uint64_t offset) const
    {
        if (!has(offset, 4))
            return 0;
        return std::uint32_t(m_data[offset]) | (std::uint32_t(m_data[offset + 1]) << 8)
               | (std::uint32_t(m_data[offset + 2]) << 16) | (std::uint32_t(m_data[offset + 3]) << 24);
    }
    std::int32_t i32(std::uint64_t offset) const { return std::int32_t(u32(offset)); }
    float f32(std::uint64_t offset) const
    {
        const std::uint32_t bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The bytes [offset, offset + count), or an empty view when they are not all there.
    QByteArrayView view(std::uint64_t offset, std::uint64_t count) const
    {
        if (!has(offset, count))
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(m_data + offset), qsizetype(count));
    }
    // Everything from `offset` on (empty past the end).
    QByteArrayView rest(std::uint64_t offset) const { return offset <= m_size ? view(offset, m_size - offset) : QByteArrayView(); }
    const std::uint8_t* data() const { return m_data; }

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace quillmark::render::picture
