#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <cstdint>

namespace quillmark::render::picture {

// The picture types stored in a picture data record (`pictureType`).
enum class PictureType : std::int32_t {
    Gif = 1,
    Bmp = 2,
    Icon = 3,
    Jpeg = 4,
    Metafile = 5, // EMF or WMF, told apart by their first bytes
    Png = 6,      // stored as the file's own bytes; transparent parts are drawn white
    Svg = 7,      // SVG or .svgz, stored as the file's own bytes, drawn from its vectors
};

// What a file's first bytes say it is. EMF and WMF share one picture type.
enum class PictureFormat { Unknown, Gif, Bmp, Icon, Jpeg, Emf, Wmf, Png, Svg };

// Every decoder refuses a picture beyond these before it allocates anything. A side of 65535 is
// the most that the formats' 16-bit fields can hold and 2^28 pixels (1 GiB as RGB32) is far
// above any photograph; it still lets an A4 metafile made for a 1200-dpi printer (14031 x 9921)
// be drawn at the size it reports.
struct PictureLimits
{
    std::int64_t maxPixels = std::int64_t(1) << 28;
    std::int32_t maxSide = 65535;
};

// How finely an SVG picture is drawn: within a time the screen can wait, or as fine as print and
// export ask (SvgPicture::renderWithin).
enum class SvgResolution { WithinTime, Full };

struct DecodeOptions
{
    // JPEG only: 0 full size, 1 half, 2 quarter, 3 eighth (the DCT scales).
    int decodeScale = 0;
    PictureLimits limits;
    // PNG and SVG pictures that are partly transparent come as Format_ARGB32_Premultiplied,
    // for a caller that lays them over what lies beneath; otherwise every picture is flattened
    // on white. The five older types are always opaque.
    bool keepTransparency = false;
};

struct DecodedPicture
{
    QImage image;        // QImage::Format_RGB32 (bytes B, G, R, 0xFF), or as DecodeOptions says; null when decoding failed
    QString error;       // why it failed, with the byte offset or record number where one helps
    PictureFormat format = PictureFormat::Unknown;

    bool ok() const { return !image.isNull(); }
};

// Decodes `bytes` as a picture of the given type (the codes of `pictureType`, 1 to 7). Never
// throws; every fault of the input comes back as `error`. A transparent part of a GIF, an icon, a
// PNG or an SVG and the background of a metafile are white. An SVG comes at its natural size;
// clips and the clip editor draw it from its vectors instead (render/picture/SvgPicture.h).
DecodedPicture decodePicture(std::int32_t pictureType, QByteArrayView bytes, const DecodeOptions& options = {});

// The format the content announces, from its magic bytes alone.
PictureFormat detectPictureFormat(QByteArrayView bytes);

// 1 to 7, or 0 for Unknown.
std::int32_t pictureTypeOf(PictureFormat format);

// "JPEG", "GIF", "BMP", "ICO", "EMF", "WMF", "PNG", "SVG", or "unknown".
QString formatName(PictureFormat format);

// The picture type chosen by a file's extension ("jpg", ".JPEG", "wmf", "png", "svgz", ...): trimmed, every
// "." removed, compared without case. 0 when the extension names no picture type.
std::int32_t pictureTypeForExtension(const QString& extension);

// An empty string when a width x height picture is within the limits, otherwise the reason.
QString checkPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits);

} // namespace quillmark::render::picture
