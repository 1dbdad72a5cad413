#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>

class QIODevice;

namespace quillmark::document {

// The design reader's view of a device: exact reads through a buffer of its own (a call into the
// device per 448-byte block costs more than the copy), the count of bytes taken so far, and for
// files the count of bytes left, so that no payload is allocated beyond what the file still holds.
class BlockSource
{
public:
    explicit BlockSource(QIODevice& device);

    enum class Status { Complete, Short, Failed };

    // Exactly n bytes into out, or why not. A short read takes what was left.
    Status read(void* out, qint64 n);
    Status skip(qint64 n);

    // A payload of n bytes read straight into its place: place(k) makes room for k bytes, keeps
    // what it held, and returns where they go. From a file, room is made once, and only when the
    // file still holds the payload (otherwise the rest of the file is taken and nothing is
    // placed); from a stream of unknown length, room grows with the bytes that arrive, so that a
    // stream ending early costs what it sent, not what it claimed. A short read leaves the place
    // in any state: the caller drops it.
    template <class Place>
    Status readInto(qint64 n, Place&& place)
    {
        if (m_remaining >= 0) {
            if (n > m_remaining)
                return passTheEnd();
            return read(place(n), n);
        }
        qint64 done = 0;
        while (done < n) {
            const qint64 step = std::min(n - done, std::max(kChunk, done));
            char* room = place(done + step);
            if (const Status s = read(room + done, step); s != Status::Complete)
                return s;
            done += step;
        }
        return Status::Complete;
    }

    qint64 offset() const { return m_offset; }   // bytes taken since reading began
    const QString& errorText() const { return m_errorText; }

private:
    static constexpr qint64 kChunk = 1 << 17;   // small enough to stay in the core's own cache

    Status take(char* out, qint64 n);   // out null: skipped
    Status passTheEnd();                 // the rest of the file counts as taken, unread
    bool refill();

    QIODevice* m_device;
    QByteArray m_buffer;
    qint64 m_at = 0;          // next unread byte of the buffer
    qint64 m_filled = 0;      // bytes in the buffer
    qint64 m_offset = 0;
    qint64 m_remaining = -1;  // bytes the file still holds; -1 for a stream
    bool m_atEnd = false;
    bool m_failed = false;
    QString m_errorText;
};

} // namespace quillmark::document
