/*
 * Reads and holds pictures named by merge fields, shared by the window and a print thread. One
 * process-wide shelf maps each file version (path, size, modification time) and each negative key
 * to a weak pointer, so an entry finds its picture only while a label or the cache holds it. The
 * cache is a list of strong pointers, most recently used first, trimmed by bytes. fieldPicture()
 * looks a file up under the lock, reads and decodes without it, then looks again before adding;
 * heldFieldPicture() resolves keys, and clearFieldPictures() drops only the cache's own
 * references.
 */
#include "render/clip/FieldPictures.h"

#include "render/Resample.h"
#include "render/clip/ClipBitmap.h"
#include "render/picture/PictureDecode.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

namespace quillmark::render::clip {

namespace {

// A file as it was read: a file changed since is read again.
struct FileKey
{
    QString path;
    std::int64_t size = 0;
    std::int64_t modifiedMs = 0;
    // A file rewritten with another size or time compares unequal, so its old entry is not found
    // and it is read again.
    friend bool operator<(const FileKey& a, const FileKey& b)
    {
        return std::tie(a.path, a.size, a.modifiedMs) < std::tie(b.path, b.size, b.modifiedMs);
    }
};

// Shared by the window and a print drawing on its own thread.
struct Shelf
{
    std::mutex mutex;
    // Weak pointers: the maps never keep a picture alive themselves; dead entries stay until
    // forgetExpired() sweeps them.
    std::map<FileKey, std::weak_ptr<const FieldPicture>> byFile;
    std::map<std::int32_t, std::weak_ptr<const FieldPicture>> byKey;
    using Kept = std::list<std::shared_ptr<const FieldPicture>>;
    Kept kept;                                             // most recently used first
    // The list position of each kept picture, so keep() moves or drops it without searching the
    // list.
    std::map<const FieldPicture*, Kept::iterator> keptAt;
    std::int64_t keptBytes = 0;
    // The last key handed out; keys count down from -1.
    std::int32_t lastKey = 0;

    void keep(const std::shared_ptr<const FieldPicture>& picture)
    {
        if (const auto at = keptAt.find(picture.get()); at != keptAt.end()) {
            // splice moves the node without invalidating its iterator, so keptAt stays right.
            kept.splice(kept.begin(), kept, at->second);
            return;
        }
        kept.push_front(picture);
        keptAt[picture.get()] = kept.begin();
        keptBytes += picture->image().sizeInBytes();
        // The least recently used go first, but the newest picture is always kept even if it alone
        // exceeds the budget; a dropped picture still lives while a label holds it.
        while (keptBytes > kKeptFieldPictureBytes && kept.size() > 1) {
            keptBytes -= kept.back()->image().sizeInBytes();
            keptAt.erase(kept.back().get());
            kept.pop_back();
        }
    }

    void forgetExpired()
    {
        std::erase_if(byFile, [](const auto& entry) { return entry.second.expired(); });
        std::erase_if(byKey, [](const auto& entry) { return entry.second.expired(); });
    }
};

Shelf& shelf()
{
    // A function-local static is constructed once, on first use, even with several threads.
    static Shelf s;
    return s;
}

// The picture of the bytes, at most kMaxFieldPicturePixels.
picture::DecodedPicture decodeBounded(std::int32_t type, const QByteArray& bytes)
{
    picture::DecodeOptions options;
    if (type == std::int32_t(picture::PictureType::Jpeg)) {
        // The DCT scales cost nothing: the smallest decode that stays within the bound.
        options.limits.maxPixels = kMaxFieldPicturePixels;
        picture::DecodedPicture decoded;
        // Tries each decodeScale from 0 upward with the pixel limit set and returns the first
        // decode that succeeds; if none does, the last failure comes back with its error.
        for (options.decodeScale = 0; options.decodeScale <= 3; ++options.decodeScale) {
            decoded = picture::decodePicture(type, bytes, options);
            if (decoded.ok())
                return decoded;
        }
        return decoded;
    }
    picture::DecodedPicture decoded = picture::decodePicture(type, bytes, options);
    const std::int64_t pixels = std::int64_t(decoded.image.width()) * decoded.image.height();
    // Other types decode whole and are shrunk in proportion: 8000 × 6000 (48,000,000) gives k ≈
    // 0.577 and 4618 × 3464, truncated so that the product stays within the bound, with at least 2
    // pixels a side.
    if (decoded.ok() && pixels > kMaxFieldPicturePixels) {
        const double k = std::sqrt(double(kMaxFieldPicturePixels) / double(pixels));
        const QSize size(std::max(2, int(decoded.image.width() * k)), std::max(2, int(decoded.image.height() * k)));
        decoded.image = resampled(decoded.image, size, ResampleFilter::Triangle);
    }
    return decoded;
}

} // namespace

// The record carries the key and type but no stream, so lookups of picture data records by key can
// find this picture.
FieldPicture::FieldPicture(std::int32_t key, std::int32_t pictureType, QImage image) : m_image(std::move(image))
{
    document::setRecordDefaults(m_record, document::kind::kPictureData);
    m_record.item.recordClass = document::recordClass::kPictureData;
    m_record.picture.pictureKey = key;
    m_record.picture.pictureType = pictureType;
}

std::shared_ptr<const FieldPicture> fieldPicture(const QString& absolutePath, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        // The lambda returns null after setting `error` only when the caller gave one.
        return nullptr;
    };
    const QFileInfo info(absolutePath);
    if (!info.exists())
        return fail(QStringLiteral("there is no such file"));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a file"));
    // The size is checked before anything is read.
    if (info.size() > kMaxFieldPictureFileBytes)
        return fail(QStringLiteral("the file is larger than %1 MiB").arg(kMaxFieldPictureFileBytes >> 20));
    const FileKey fileKey{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
    Shelf& s = shelf();
    {
        const std::lock_guard lock(s.mutex);
        // A known file whose picture is still alive is moved to the front of the cache and
        // returned; an expired entry falls through to a fresh read.
        if (const auto known = s.byFile.find(fileKey); known != s.byFile.end())
            if (std::shared_ptr<const FieldPicture> picture = known->second.lock()) {
                s.keep(picture);
                return picture;
            }
    }
    // Read and decoded outside the lock: a print drawing meanwhile waits for no file.
    QFile file(fileKey.path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Reads at most the limit, however large the file has grown since the size check.
    const QByteArray bytes = file.read(kMaxFieldPictureFileBytes);
    const picture::PictureFormat format = picture::detectPictureFormat(bytes);
    const std::int32_t type = picture::pictureTypeOf(format);
    using picture::PictureType;
    // Only the raster types listed are accepted; a recognised other format is named in the
    // message.
    if (type != std::int32_t(PictureType::Jpeg) && type != std::int32_t(PictureType::Png)
        && type != std::int32_t(PictureType::Gif) && type != std::int32_t(PictureType::Bmp)
        && type != std::int32_t(PictureType::Icon))
        return fail(format == picture::PictureFormat::Unknown
                        ? QStringLiteral("it is not a picture")
                        : QStringLiteral("a %1 picture cannot come from a data file (JPEG, PNG, GIF, BMP and ICO can)")
                              .arg(picture::formatName(format)));
    picture::DecodedPicture decoded = decodeBounded(type, bytes);
    if (!decoded.ok())
        return fail(decoded.error);
    if (decoded.image.width() <= 1 || decoded.image.height() <= 1)
        return fail(QStringLiteral("the picture is too small to show"));
    // Converted here so that every FieldPicture holds Format_RGB32.
    toRgb32(decoded.image);

    const std::lock_guard lock(s.mutex);
    // Another thread may have read it meanwhile: one picture per file.
    if (const auto known = s.byFile.find(fileKey); known != s.byFile.end())
        if (std::shared_ptr<const FieldPicture> picture = known->second.lock())
            return picture;
    // Dead entries are swept only when a picture is added or the cache is cleared.
    s.forgetExpired();
    // Keys run -1, -2, … and after -2147483647 start again at -1, so they stay negative and never
    // reach INT32_MIN.
    s.lastKey = s.lastKey <= -2147483647 ? -1 : s.lastKey - 1;
    auto picture = std::make_shared<const FieldPicture>(s.lastKey, type, std::move(decoded.image));
    s.byFile[fileKey] = picture;
    s.byKey[picture->key()] = picture;
    s.keep(picture);
    return picture;
}

std::shared_ptr<const FieldPicture> heldFieldPicture(std::int32_t key)
{
    Shelf& s = shelf();
    const std::lock_guard lock(s.mutex);
    const auto known = s.byKey.find(key);
    // lock() gives null once no label or cache holds the picture.
    return known == s.byKey.end() ? nullptr : known->second.lock();
}

void clearFieldPictures()
{
    Shelf& s = shelf();
    const std::lock_guard lock(s.mutex);
    s.kept.clear();
    s.keptAt.clear();
    s.keptBytes = 0;
    // Pictures still held by labels keep their entries and are found again by file and key.
    s.forgetExpired();
}

std::int64_t keptFieldPictureBytes()
{
    Shelf& s = shelf();
    const std::lock_guard lock(s.mutex);
    return s.keptBytes;
}

} // namespace quillmark::render::clip
