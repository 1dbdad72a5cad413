/*
 * Reads and writes the name of a picture field kept in spare bytes of a picture clip's block: a
 * version, a fill flag, a length and the UTF-8 name, zero-padded. Reading checks every part and
 * yields none when any is off. Writing either clears all four parts or refuses bad names before
 * touching the block.
 */
#include "document/ClipField.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstring>

namespace quillmark::document {

namespace {

constexpr std::uint8_t kFieldVersion = 1;

} // namespace

std::optional<ClipPictureField> clipPictureField(const itemRec_t& clip)
{
    const itemBlock_t& b = clip.item;
    // A fill byte other than 0 or 1, a zero length or an overlong one all read as no field.
    if (b.kind != kind::kPictureClip || b.pictureFieldVersion != kFieldVersion || b.pictureFieldFill > 1
        || b.pictureFieldLength == 0 || b.pictureFieldLength > kMaxPictureFieldBytes)
        return std::nullopt;
    // hasError then reports any byte sequence that is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8(QByteArrayView(b.pictureField, b.pictureFieldLength));
    if (utf8.hasError() || name.trimmed().isEmpty())
        return std::nullopt;
    return ClipPictureField{name, b.pictureFieldFill == 1};
}

bool setClipPictureField(itemRec_t& clip, const std::optional<ClipPictureField>& field)
{
    itemBlock_t& b = clip.item;
    if (!field) {
        b.pictureFieldVersion = 0;
        b.pictureFieldFill = 0;
        b.pictureFieldLength = 0;
        // Version 0 makes clipPictureField report no field.
        std::memset(b.pictureField, 0, sizeof b.pictureField);
        return true;
    }
    const QByteArray name = field->name.toUtf8();
    // A name no token could hold is no field of any data file.
    if (field->name.trimmed().isEmpty() || name.size() > kMaxPictureFieldBytes || name.contains('}')
        || name.contains('\n'))
        return false;
    b.pictureFieldVersion = kFieldVersion;
    b.pictureFieldFill = field->fill ? 1 : 0;
    b.pictureFieldLength = std::uint8_t(name.size());
    // Zeroing first leaves no bytes of a longer earlier name behind the new one.
    std::memset(b.pictureField, 0, sizeof b.pictureField);
    std::memcpy(b.pictureField, name.constData(), std::size_t(name.size()));
    return true;
}

} // namespace quillmark::document
