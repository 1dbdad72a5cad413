#pragma once

#include "document/itemRec.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace quillmark::render::clip {

// A picture that a merge shows in a clip on a label, read from the file that a field of the
// label's record names (document/ClipField.h). A clip standing in for the design's clip names it
// by its key, which is negative so that it is never a design's own: pictureRecordOf() and the
// decoding of ClipPicture.h find it here while anything holds it.
//
// Each file is read and decoded once and shared by every label that shows it; the pictures no
// label holds any longer stay in a cache of at most kKeptFieldPictureBytes for the labels to
// come, the least recently used going first. A picture is kept at most kMaxFieldPicturePixels
// large (a JPEG decodes at a reduced scale, others are resampled), which covers a photo on a
// badge printed at 600 dpi many times over.
class FieldPicture
{
public:
    FieldPicture(std::int32_t key, std::int32_t pictureType, QImage image);
    FieldPicture(const FieldPicture&) = delete;
    FieldPicture& operator=(const FieldPicture&) = delete;

    std::int32_t key() const { return m_record.picture.pictureKey; }
    // A picture data record of the picture's type and key, without a stream.
    const document::itemRec_t& record() const { return m_record; }
    // Format_RGB32.
    const QImage& image() const { return m_image; }

private:
    document::itemRec_t m_record;
    QImage m_image;
};

inline constexpr std::int64_t kMaxFieldPicturePixels = 16'000'000;
inline constexpr std::int64_t kKeptFieldPictureBytes = std::int64_t(256) << 20;
// Files beyond this are not read: no photograph is that large.
inline constexpr std::int64_t kMaxFieldPictureFileBytes = std::int64_t(256) << 20;

// The picture in the file at `absolutePath`: from the cache while the file is the one read
// (same size and time), else read and decoded. Null with `error` set when the file is missing or
// cannot be read, or holds no picture of the raster types (JPEG, PNG, GIF, BMP, icon).
std::shared_ptr<const FieldPicture> fieldPicture(const QString& absolutePath, QString* error = nullptr);

// The picture of a key while it is held (by a label's stand-ins or the cache), or null.
std::shared_ptr<const FieldPicture> heldFieldPicture(std::int32_t key);

// Forgets what the cache keeps (the pictures still held by labels stay where they are).
void clearFieldPictures();
// Bytes of the pictures the cache keeps.
std::int64_t keptFieldPictureBytes();

} // namespace quillmark::render::clip
