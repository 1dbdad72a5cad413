/*
 * Opens a workbook's ZIP archive with libzip and hands out its entries, checking each one against
 * the bounds in ZipArchive before any byte is inflated. open refuses a file libzip cannot open and
 * one that lists too many entries. entry finds a name, checks its stat (both sizes known, not
 * encrypted, stored or deflated, declared size and ratio within bounds) and wraps the libzip file
 * in a ZipEntryDevice. small reads such a device whole. The device keeps counting what really
 * arrives, so a header that understates its size is caught while reading.
 */
#include "merge/ZipArchive.h"

#include <QFile>

#include <cstring>

#include <zip.h>

namespace quillmark::merge {

namespace {

// Whole mebibytes from 1 MiB up, rounded down (3,500,000 bytes shows as "3 MiB"); anything smaller
// shows its exact byte count.
QString sizeText(std::int64_t bytes)
{
    return bytes >= (std::int64_t(1) << 20) ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                                            : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

ZipArchive::~ZipArchive()
{
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // read-only.
    if (m_zip)
        zip_discard(m_zip);
}

std::unique_ptr<ZipArchive> ZipArchive::open(const QString& path, QString& problem)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening; on failure its
    // error code is left in `code`.
    zip* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        zip_error_t error;
        // The bare error code is turned into text through a zip_error_t, which must be finalised
        // afterwards.
        zip_error_init_with_code(&error, code);
        problem = QStringLiteral("It is not a ZIP archive a workbook comes in (%1).")
                      .arg(QString::fromLocal8Bit(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return nullptr;
    }
    auto archive = std::unique_ptr<ZipArchive>(new ZipArchive);
    // From here the archive owns `z`, so the early return below still discards it through the
    // destructor.
    archive->m_zip = z;
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    if (entries > kMaxEntries) {
        problem = QStringLiteral("The archive lists %1 entries; a workbook has a few dozen, at most %2 are read.")
                      .arg(entries)
                      .arg(kMaxEntries);
        return nullptr;
    }
    return archive;
}

bool ZipArchive::contains(const QString& name) const
{
    // Flags 0 match the whole stored name, case-sensitively, as libzip does by default.
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

std::unique_ptr<ZipEntryDevice> ZipArchive::entry(const QString& name, QString& problem) const
{
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), 0);
    if (index < 0) {
        problem = QStringLiteral("The archive has no %1.").arg(name);
        return nullptr;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Both the inflated and the compressed size must be known, because the size and ratio bounds
    // below rest on them.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
        problem = QStringLiteral("The entry %1 cannot be read: %2.").arg(name, QString::fromLocal8Bit(zip_strerror(m_zip)));
        return nullptr;
    }
    // Encryption is refused only when libzip reports a method for it.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        problem = QStringLiteral("The entry %1 is encrypted; save the workbook without a password.").arg(name);
        return nullptr;
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
        problem = QStringLiteral("The entry %1 is packed in a way a workbook is not (method %2).")
                      .arg(name)
                      .arg(stat.comp_method);
        return nullptr;
    }
    const auto declared = std::int64_t(stat.size);
    if (declared > kMaxEntryBytes || declared < 0) {
        problem = QStringLiteral("The entry %1 declares %2 of data; at most %3 are read.")
                      .arg(name, sizeText(declared), sizeText(kMaxEntryBytes));
        return nullptr;
    }
    // Only entries above 1 MiB are checked. For example, 10 MiB declared from 20 KiB packed is 512
    // times and is refused. A compressed size of 0 counts as 1 so the division stays defined.
    if (declared > kRatioFreeBytes && declared / std::max<std::int64_t>(1, std::int64_t(stat.comp_size)) > kMaxRatio) {
        problem = QStringLiteral("The entry %1 expands %2 bytes into %3 (more than %4 times): it is refused as a ZIP "
                                 "bomb.")
                      .arg(name)
                      .arg(std::int64_t(stat.comp_size))
                      .arg(sizeText(declared))
                      .arg(kMaxRatio);
        return nullptr;
    }
    zip_file* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        problem = QStringLiteral("The entry %1 cannot be read: %2.").arg(name, QString::fromLocal8Bit(zip_strerror(m_zip)));
        return nullptr;
    }
    auto device = std::make_unique<ZipEntryDevice>(file, name, declared);
    // Opened before it is returned, so the caller can read from it at once.
    device->open(QIODevice::ReadOnly);
    return device;
}

std::optional<QByteArray> ZipArchive::small(const QString& name, std::int64_t maxBytes, QString& problem) const
{
    std::unique_ptr<ZipEntryDevice> device = entry(name, problem);
    if (!device)
        return std::nullopt;
    QByteArray bytes;
    char chunk[65536];
    qint64 n = 0;
    // Reading stops once more than maxBytes are gathered, so an oversized entry costs at most
    // maxBytes plus one 64 KiB chunk.
    while (bytes.size() <= maxBytes && (n = device->read(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, n);
    // The device's own refusal (damage, bomb, overlong run) takes precedence over the size
    // message.
    if (!device->problem().isEmpty()) {
        problem = device->problem();
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        problem = QStringLiteral("The entry %1 holds more than the %2 it may.").arg(name, sizeText(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

// --- an entry as a device --------------------------------------------------------------------------

ZipEntryDevice::ZipEntryDevice(zip_file* file, QString name, std::int64_t declaredBytes)
    : m_file(file), m_name(std::move(name)), m_declared(declaredBytes)
{
}

ZipEntryDevice::~ZipEntryDevice()
{
    zip_fclose(m_file);
}

qint64 ZipEntryDevice::readData(char* data, qint64 maxSize)
{
    // Once a problem is set, every later read fails, so a reader cannot carry on past a refusal.
    if (!m_problem.isEmpty())
        return -1;
    // One byte more than declared shows a header that lies.
    const std::int64_t room = std::min(m_declared, ZipArchive::kMaxEntryBytes) + 1 - m_read;
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min<std::int64_t>(maxSize, room)));
    if (n < 0) {
        m_problem = QStringLiteral("The entry %1 is damaged: %2.")
                        .arg(m_name, QString::fromLocal8Bit(zip_file_strerror(m_file)));
        setErrorString(m_problem);
        return -1;
    }
    m_read += n;
    if (m_read > m_declared) {
        m_problem = QStringLiteral("The entry %1 holds more than the %2 bytes it declares: it is refused as a ZIP "
                                   "bomb.")
                        .arg(m_name)
                        .arg(m_declared);
        setErrorString(m_problem);
        return -1;
    }
    const void* lastTag = memrchr(data, '<', std::size_t(n));
    // m_run counts the bytes since the last '<'. In a 100-byte chunk whose last '<' is at offset
    // 90 it becomes 9; a chunk with no '<' adds all of its bytes to the run carried over.
    m_run = lastTag ? n - 1 - (static_cast<const char*>(lastTag) - data) : m_run + n;
    // Reads come in chunks of kilobytes, so a run this long spans many of them.
    if (m_run > kMaxRunBytes) {
        m_runTooLong = true;
        m_problem = QStringLiteral("The entry %1 holds a text or tag of more than %2.").arg(m_name, sizeText(kMaxRunBytes));
        setErrorString(m_problem);
        return -1;
    }
    return n;
}

} // namespace quillmark::merge
