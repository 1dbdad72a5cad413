#include "document/DesignFile.h"

#include "document/NewDesign.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace quillmark::document {

namespace {

// Texts and names larger than this are neither read nor skipped.
constexpr std::int32_t kMaxTextPayload = 1024000;

constexpr qint64 kChunk = 1 << 17;   // small enough to stay in the core's own cache

// Reads a file's chunks on a second thread while the records of the chunks before are built.
// Copying the bytes out of the system's file cache is a third of reading a large design, and
// this way it runs beside the rest instead of before it.
class ReadAhead
{
public:
    explicit ReadAhead(QIODevice& device)
        : m_device(&device)
    {
        takeSpareSlots(m_slots);
        for (QByteArray& b : m_slots)
            b.resize(kChunk);
        m_thread = std::thread([this] { run(); });
    }

    ~ReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_roomFree.notify_one();
        m_thread.join();
        keepSpareSlots(m_slots);
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk: its bytes (valid until the next call), 0 at the end, -1 when the device
    // failed (errorText() says why). The chunk handed out before goes back to the reader.
    qint64 next(const char*& data)
    {
        std::unique_lock lock(m_mutex);
        if (m_holding) {
            ++m_taken;
            m_holding = false;
            // The reader is woken for half the ring at a time: a wake-up costs more than a chunk.
            if (m_readerWaiting && freeSlots() >= kSlots / 2)
                m_roomFree.notify_one();
        }
        if (m_produced == m_taken) {
            m_builderWaiting = true;
            m_chunkReady.wait(lock, [this] { return m_produced > m_taken || m_finished; });
            m_builderWaiting = false;
            if (m_produced == m_taken)
                return 0;   // asked again after the end
        }
        const std::size_t slot = m_taken % kSlots;
        m_holding = true;
        data = m_slots[slot].constData();
        return m_sizes[slot];
    }

    QString errorText() const
    {
        std::lock_guard lock(m_mutex);
        return m_errorText;
    }

private:
    std::size_t freeSlots() const { return kSlots - (m_produced - m_taken); }

    void run()
    {
        for (;;) {
            std::size_t slot;
            {
                std::unique_lock lock(m_mutex);
                if (freeSlots() == 0) {
                    m_readerWaiting = true;
                    m_roomFree.wait(lock, [this] { return m_stop || freeSlots() >= kSlots / 2; });
                    m_readerWaiting = false;
                }
                if (m_stop)
                    return;
                slot = m_produced % kSlots;
            }
            // The slot is this thread's own until it is counted as produced.
            const qint64 got = m_device->read(m_slots[slot].data(), kChunk);
            std::lock_guard lock(m_mutex);
            m_sizes[slot] = got;
            if (got < 0)
                m_errorText = m_device->errorString();
            ++m_produced;
            m_finished = got <= 0;
            if (m_builderWaiting)
                m_chunkReady.notify_one();
            if (m_finished)
                return;
        }
    }

    static constexpr std::size_t kSlots = 8;
    using Slots = std::array<QByteArray, kSlots>;

    // The ring's buffers are kept for the next read: fresh ones cost the system a page fault
    // every 4 KiB, a tenth of reading a design of a few megabytes.
    static std::mutex& spareMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static Slots& spareSlots()
    {
        static Slots* spare = new Slots;   // outlives every reader
        return *spare;
    }
    static void takeSpareSlots(Slots& ring)
    {
        std::lock_guard lock(spareMutex());
        std::swap(ring, spareSlots());
    }
    static void keepSpareSlots(Slots& ring)
    {
        std::lock_guard lock(spareMutex());
        if (spareSlots()[0].isEmpty())
            std::swap(ring, spareSlots());
    }

    QIODevice* m_device;
    std::array<QByteArray, kSlots> m_slots;
    std::array<qint64, kSlots> m_sizes{};
    std::size_t m_produced = 0;   // chunks read so far
    std::size_t m_taken = 0;      // chunks the builder is done with
    bool m_holding = false;       // the builder holds chunk m_taken
    bool m_readerWaiting = false;
    bool m_builderWaiting = false;
    bool m_stop = false;
    bool m_finished = false;      // the end or a failure was read
    QString m_errorText;
    mutable std::mutex m_mutex;
    std::condition_variable m_roomFree;
    std::condition_variable m_chunkReady;
    std::thread m_thread;
};

// Reads from a device through a buffer of its own (a call into the device per 448-byte block
// costs more than the copy) and keeps count of what is left, so that no payload is ever
// allocated beyond the bytes the file still holds.
class BlockSource
{
public:
    explicit BlockSource(QIODevice& device)
        : m_device(&device)
    {
        const qint64 size = device.size();
        m_remaining = size >= 0 && !device.isSequential() ? size - device.pos() : -1;
        // A thread is worth its start only for a file of many chunks. Streams (sockets,
        // processes) are left to their own thread: they may rely on its events.
        if (m_remaining > 4 * kChunk) {
            try {
                m_readAhead = std::make_unique<ReadAhead>(device);
            } catch (const std::exception&) {
                // No thread to be had: the file is read on this one.
            }
        }
    }

    enum class Status { Complete, Short, Failed };

    // Reads exactly n bytes into out, or says why not. A short read consumes what was there.
    Status read(char* out, qint64 n)
    {
        qint64 done = 0;
        while (done < n) {
            if (m_at == m_filled && !refill())
                break;
            if (m_failed)
                return Status::Failed;
            const qint64 chunk = std::min(n - done, m_filled - m_at);
            std::memcpy(out + done, m_data + m_at, static_cast<std::size_t>(chunk));
            m_at += chunk;
            done += chunk;
        }
        if (m_failed)
            return Status::Failed;
        if (m_remaining >= 0)
            m_remaining -= done;
        return done == n ? Status::Complete : Status::Short;
    }

    // A payload read straight into its place: place(n) makes room for n bytes and returns it.
    // When the file cannot hold it, the rest of the file is consumed, nothing is placed and it
    // is short; the caller drops what a short read left in the place.
    template <class Place>
    Status readPayload(qint64 n, Place&& place)
    {
        if (m_remaining >= 0 && n > m_remaining) {
            m_remaining = 0;
            m_at = m_filled;
            m_atEnd = true;
            return Status::Short;
        }
        if (m_remaining < 0 && n > (qint64(1) << 30))
            return Status::Short;   // a stream of unknown length gets no gigabyte buffers
        return read(place(n), n);
    }

    // The next n bytes where they lie in the buffer, when they lie there whole; nothing is
    // consumed, and they stay valid through the read() of them.
    const std::uint8_t* peek(qint64 n)
    {
        if (m_at == m_filled && (m_failed || !refill()))
            return nullptr;
        return m_filled - m_at >= n ? reinterpret_cast<const std::uint8_t*>(m_data + m_at) : nullptr;
    }

    const QString& errorText() const { return m_errorText; }

private:
    bool refill()
    {
        if (m_atEnd)
            return false;
        qint64 got;
        if (m_readAhead) {
            got = m_readAhead->next(m_data);
        } else {
            if (m_buffer.isEmpty())
                m_buffer.resize(kChunk);
            got = m_device->read(m_buffer.data(), kChunk);
            m_data = m_buffer.constData();
        }
        m_at = 0;
        m_filled = std::max<qint64>(got, 0);
        if (got < 0) {
            m_errorText = m_readAhead ? m_readAhead->errorText() : m_device->errorString();
            m_failed = true;
            return false;
        }
        if (got == 0) {
            m_atEnd = true;
            return false;
        }
        return true;
    }

    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
    std::unique_ptr<ReadAhead> m_readAhead;
    const char* m_data = nullptr;
    qint64 m_at = 0;
    qint64 m_filled = 0;
    qint64 m_remaining;
    bool m_atEnd = false;
    bool m_failed = false;
    QString m_errorText;
};

ReadResult readFrom(BlockSource& source, itemList_t& target, const ReadOptions& options);

// The fields that steer reading, taken from a block's bytes.
struct blockControl_t
{
    std::int32_t signature, kind, payloadSize, length, oldPayloadA, oldPayloadB;
};

blockControl_t controlOf(const std::uint8_t* block)
{
    blockControl_t c;
    auto get = [block](std::size_t offset) {
        std::int32_t v;
        std::memcpy(&v, block + offset, sizeof v);
        return v;
    };
    c.signature = get(offsetof(itemBlock_t, signature));
    c.kind = get(offsetof(itemBlock_t, kind));
    c.payloadSize = get(offsetof(itemBlock_t, payloadSize));
    c.length = get(offsetof(itemBlock_t, length));
    c.oldPayloadA = get(offsetof(itemBlock_t, oldPayloadA));
    c.oldPayloadB = get(offsetof(itemBlock_t, oldPayloadB));
    return c;
}

void resetHistory(itemRec_t& r, std::int32_t& counter)
{
    r.item.historyState = 0;
    r.item.replacesId = 0;
    r.item.recordId = ++counter;
}

} // namespace

ReadResult readDesign(const QString& rawPath, itemList_t& target, const ReadOptions& options)
{
    ReadResult result;
    const QString path = rawPath.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        result.error = FileError{FileError::Kind::NotFound, path,
                                 path.isEmpty() ? QStringLiteral("No file name was given.")
                                                : QStringLiteral("The file does not exist.")};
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

namespace {

ReadResult readFrom(BlockSource& source, itemList_t& target, const ReadOptions& options)
{
    clearUpperVectorState();   // the derivations below call atan2 and sqrt per record
    ReadResult result;
    itemList_t design;
    bool checkSignatures = true;
    bool declined = false;
    bool failed = false;
    std::int32_t keepHistory = 0;
    std::int32_t historyCounter = 0;
    const double dpiX = options.metrics.dpiX;
    const double dpiY = options.metrics.dpiY;
    QByteArray payload;

    // Reads a payload of n bytes into place(n); false ends the whole read (short file or I/O
    // error).
    auto readInto = [&](qint64 n, auto&& place) {
        switch (source.readPayload(n, place)) {
        case BlockSource::Status::Complete: return true;
        case BlockSource::Status::Short: return false;
        case BlockSource::Status::Failed: failed = true; return false;
        }
        return false;
    };
    auto readPayload = [&](qint64 n) {
        return readInto(n, [&](qint64 size) {
            payload.resize(size);
            return payload.data();
        });
    };
    // A text payload is UTF-16 (an odd last byte is dropped).
    auto readText = [&](itemRec_t* r, qint64 n) {
        std::u16string text;
        const bool complete = readInto(n, [&](qint64 size) {
            text.resize(static_cast<std::size_t>(size + 1) / 2);
            return reinterpret_cast<char*>(text.data());
        });
        if (complete) {
            text.resize(static_cast<std::size_t>(n) / 2);
            r->wideText = std::move(text);
        }
        return complete;
    };

    for (;;) {
        // The block is read straight into a new record; a short one is taken off again. The
        // fields that steer reading come from the buffer where they can: loading them from the
        // record right after the copy stalled on every block.
        const std::uint8_t* inBuffer = source.peek(kBlockSize);
        itemRec_t* r = design.appendBlank();
        const auto status = source.read(reinterpret_cast<char*>(r->block), kBlockSize);
        if (status != BlockSource::Status::Complete) {
            failed = status == BlockSource::Status::Failed;
            design.remove(r);
            break;
        }
        itemBlock_t& b = r->item;
        const blockControl_t c = controlOf(inBuffer ? inBuffer : r->block);

        if (checkSignatures && c.signature != kSignature) {
            if (!options.acceptInvalidFile || !options.acceptInvalidFile()) {
                declined = true;
                break;
            }
            checkSignatures = false;
            result.acceptedInvalid = true;
        }

        // A payload that runs past the end of the file is dropped, and so is the rest.
        bool more = true;
        const std::int32_t kindCode = c.kind;
        if (kindCode == kind::kHeader) {
            result.fileVersion = r->header.formatVersion;
            keepHistory = r->header.keepHistory;
            if (c.payloadSize > 0 && c.payloadSize < kMaxTextPayload)
                more = readText(r, c.payloadSize);
            double scaleX = r->header.scaleX;
            double scaleY = r->header.scaleY;
            unitScales(r->header.unitsMode, options.metrics, scaleX, scaleY);
            r->header.scaleX = scaleX;
            r->header.scaleY = scaleY;
            recomputeCardRect(*r);
        } else if (kindCode == kind::kText) {
            deriveFromPageUnits(r, dpiX, dpiY);
            if (c.payloadSize > 0 && c.payloadSize < kMaxTextPayload)
                more = readText(r, c.payloadSize);
            for (const std::int32_t size : {c.oldPayloadA, c.oldPayloadB})
                if (more && size > 0 && size < kMaxTextPayload)
                    more = readPayload(size);
            b.oldPayloadA = 0;
            b.oldPayloadB = 0;
            if (!keepHistory)
                resetHistory(*r, historyCounter);
        } else if (kind::isPointDefined(kindCode)) {
            deriveFromPageUnits(r, dpiX, dpiY);
            if (c.payloadSize > 0) {
                // Whole points only; the room for a partial one is given back.
                const std::size_t n = static_cast<std::size_t>(c.payloadSize) / kSavedPointSize;
                more = readInto(c.payloadSize, [&](qint64 size) {
                    r->points.resize((static_cast<std::size_t>(size) + kSavedPointSize - 1)
                                     / kSavedPointSize);
                    return reinterpret_cast<char*>(r->points.data());
                });
                r->points.resize(more ? n : 0);
            }
            if (!keepHistory)
                resetHistory(*r, historyCounter);
        } else if (kindCode == kind::kGrid) {
            deriveFromPageUnits(r, dpiX, dpiY);
            if (c.payloadSize > 0 && (more = readPayload(c.payloadSize)) && c.payloadSize >= 8) {
                const std::size_t n = static_cast<std::size_t>(c.payloadSize) / 8;
                for (std::size_t i = 0; i < n; ++i) {
                    std::int32_t entry[2];
                    std::memcpy(entry, payload.constData() + i * 8, 8);
                    if (entry[0] == 1)
                        r->gridlinesX.push_back(verticalGridline(entry[1]));
                    else if (entry[0] == 2)
                        r->gridlinesY.push_back(horizontalGridline(entry[1]));
                }
            }
            if (!keepHistory)
                resetHistory(*r, historyCounter);
        } else if (kindCode == kind::kPictureData) {
            if (c.payloadSize > 0 && (more = readPayload(c.payloadSize)))
                r->pictureStream = payload;
            if (more && c.length > 0 && c.length < kMaxTextPayload)
                more = readText(r, c.length);
        } else {
            deriveFromPageUnits(r, dpiX, dpiY);
            if (!keepHistory)
                resetHistory(*r, historyCounter);
        }
        payload = QByteArray();
        if (!more)
            break;
    }

    if (failed) {
        result.error = FileError{FileError::Kind::CannotRead, {}, source.errorText()};
        return result;
    }
    if (declined) {
        result.error = FileError{FileError::Kind::Declined, {},
                                 QStringLiteral("The file is not a valid Quillmark file.")};
        return result;
    }
    design.invalidateCaches();
    // Records without their header are not a design: a window could not show them, and the
    // file is empty, cut short in its first block or something else altogether.
    if (!design.header()) {
        result.error = FileError{FileError::Kind::NoDesign, {},
                                 QStringLiteral("The file holds no Quillmark design.")};
        return result;
    }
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
    return true;
}

// Gathers blocks and payloads in a buffer of its own and hands them to the device a chunk at a
// time: a device call per block cost more than its bytes.
class BlockSink
{
public:
    BlockSink(QIODevice& device, QString* errorText)
        : m_device(&device)
        , m_errorText(errorText)
    {
        m_buffer.resize(kChunk);
    }

    bool put(const void* data, std::size_t n)
    {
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

QByteArray gridPayload(const itemRec_t& r)
{
    QByteArray bytes;
    auto add = [&bytes](std::int32_t axis, std::int32_t position) {
        const std::int32_t entry[2] = {axis, position};
        bytes.append(reinterpret_cast<const char*>(entry), 8);
    };
    for (const gridNode_t& g : r.gridlinesX)
        if (!g.deleted)
            add(1, verticalPosition(g));
    for (const gridNode_t& g : r.gridlinesY)
        if (!g.deleted)
            add(2, horizontalPosition(g));
    return bytes;
}

} // namespace

bool writeDesign(itemList_t& design, QIODevice& device, QString* errorText)
{
    itemRec_t* header = design.header();
    if (!header)
        return false;
    header->header.keepHistory = 0;
    BlockSink sink(device, errorText);
    for (itemRec_t& r : design) {
        r.item.signature = kSignature;
        if (&r == header)
            r.header.formatVersion = kFormatVersion;
        if (!isWritten(design, r))
            continue;
        // The first payload as the file stores it, and for picture data the file's name.
        const std::int32_t k = r.item.kind;
        const void* first = nullptr;
        std::size_t firstSize = 0;
        QByteArray grid;
        std::u16string_view name;
        const bool hasPayload = k == kind::kHeader || k == kind::kText || k == kind::kGrid
                                || k == kind::kPictureData || kind::isPointDefined(k);
        if (k == kind::kHeader || k == kind::kText) {
            const std::u16string_view text = textView(&r);
            first = text.data();
            firstSize = text.size() * 2;
        } else if (kind::isPointDefined(k)) {
            first = r.points.data();
            firstSize = r.points.size() * kSavedPointSize;
        } else if (k == kind::kGrid) {
            grid = gridPayload(r);
            first = grid.constData();
            firstSize = std::size_t(grid.size());
        } else if (k == kind::kPictureData) {
            first = r.pictureStream.constData();
            firstSize = std::size_t(r.pictureStream.size());
        }
        if (hasPayload)
            r.item.payloadSize = static_cast<std::int32_t>(firstSize);
        if (k == kind::kPictureData) {
            name = textView(&r);
            r.item.length = static_cast<std::int32_t>(name.size() * 2);
        }
        if (!sink.put(r.block, kBlockSize) || (firstSize > 0 && !sink.put(first, firstSize))
            || (!name.empty() && !sink.put(name.data(), name.size() * 2)))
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
