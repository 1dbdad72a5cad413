/*
 * Reads a device through a buffer of its own: read and skip both go through take, which copies or
 * drops buffered bytes and refills the buffer when it runs dry. refill marks the end on a
 * zero-byte read and failure on a negative one, and after either it reads no more. take advances
 * the offset and the remaining count by what it actually got, even on a short read.
 */
#include "document/BlockSource.h"

#include <QIODevice>

#include <cstring>

namespace quillmark::document {

BlockSource::BlockSource(QIODevice& device)
    : m_device(&device)
{
    // Only a sized, random-access device gets a count, e.g. size 1000 at position 200 leaves 800;
    // a sequential device keeps -1, so readInto grows its room as bytes arrive.
    const qint64 size = device.size();
    if (size >= 0 && !device.isSequential())
        m_remaining = std::max<qint64>(size - device.pos(), 0);
}

BlockSource::Status BlockSource::read(void* out, qint64 n)
{
    return take(static_cast<char*>(out), n);
}

BlockSource::Status BlockSource::skip(qint64 n)
{
    return take(nullptr, n);
}

BlockSource::Status BlockSource::take(char* out, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        if (m_at == m_filled && !refill())
            break;
        const qint64 piece = std::min(n - done, m_filled - m_at);
        if (out)
            std::memcpy(out + done, m_buffer.constData() + m_at, static_cast<std::size_t>(piece));
        m_at += piece;
        done += piece;
    }
    m_offset += done;
    if (m_remaining >= 0)
        m_remaining = std::max<qint64>(m_remaining - done, 0);
    // Failure outranks shortness, though bytes taken before the error still count in the offset.
    if (m_failed)
        return Status::Failed;
    return done == n ? Status::Complete : Status::Short;
}

BlockSource::Status BlockSource::passTheEnd()
{
    m_offset += m_remaining;
    m_remaining = 0;
    // Emptying the buffer and setting the end flag make every later read return Short without
    // touching the device.
    m_at = m_filled;
    m_atEnd = true;
    return Status::Short;
}

bool BlockSource::refill()
{
    if (m_atEnd || m_failed)
        return false;
    if (m_buffer.isEmpty())
        m_buffer.resize(kChunk);
    const qint64 got = m_device->read(m_buffer.data(), kChunk);
    m_at = 0;
    m_filled = std::max<qint64>(got, 0);
    if (got < 0) {
        m_errorText = m_device->errorString();
        m_failed = true;
        return false;
    }
    if (got == 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

} // namespace quillmark::document
