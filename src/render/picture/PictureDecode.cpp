/*
 * Turns stored picture bytes into images and identifies pictures by their content or by a file
 * extension. decodePicture checks for empty input and sends the bytes to the decoder for the
 * numeric type. It then normalises the result: only a PNG or SVG with alpha, when transparency is
 * asked for, stays translucent (premultiplied), and every other non-RGB32 image is flattened on
 * white. The other functions map between magic bytes, the numeric types 1 to 7, display names and
 * extensions. checkPictureSize is the limit check each decoder calls before it allocates.
 */
#include "render/picture/PictureDecode.h"

#include "render/picture/BitmapDecode.h"
#include "render/picture/ByteReader.h"
#include "render/picture/GifDecode.h"
#include "render/picture/IconDecode.h"
#include "render/picture/JpegDecode.h"
#include "render/picture/MetafileDecode.h"
#include "render/picture/PngDecode.h"
#include "render/picture/SvgPicture.h"
#include "render/picture/SvgScan.h"

namespace quillmark::render::picture {

DecodedPicture decodePicture(std::int32_t pictureType, QByteArrayView bytes, const DecodeOptions& options)
{
    DecodedPicture result;
    // Empty input is refused here, so no decoder is ever handed zero bytes.
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("the picture is empty (0 bytes)");
        return result;
    }
    switch (PictureType(pictureType)) {
    case PictureType::Gif: result = decodeGif(bytes, options.limits); break;
    case PictureType::Bmp:
        result = decodeBmp(bytes, options.limits);
        // Only BMP and PNG results get their format set here; the other decoders' format fields
        // are kept as they return them.
        result.format = PictureFormat::Bmp;
        break;
    case PictureType::Icon: result = decodeIcon(bytes, options.limits); break;
    case PictureType::Jpeg: result = decodeJpeg(bytes, options.decodeScale, options.limits); break;
    case PictureType::Metafile: result = decodeMetafile(bytes, options.limits); break;
    case PictureType::Png:
        result = decodePng(bytes, options.limits);
        result.format = PictureFormat::Png;
        break;
    case PictureType::Svg: result = decodeSvg(bytes, options.limits); break;
    // An unknown type (0, 8 or more) returns at once, skipping the normalisation below.
    default: result.error = QStringLiteral("picture type %1 is not one of 1 to 7").arg(pictureType); return result;
    }
    const bool mayBeTransparent = pictureType == std::int32_t(PictureType::Png) || pictureType == std::int32_t(PictureType::Svg);
    // A PNG or SVG without an alpha channel, or any type when keepTransparency is off, falls
    // through to the flattening branch; images already in RGB32 are left as they are.
    if (result.ok() && options.keepTransparency && mayBeTransparent && result.image.hasAlphaChannel())
        result.image = result.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else if (result.ok() && result.image.format() != QImage::Format_RGB32)
        result.image = flattenOnWhite(result.image);
    return result;
}

PictureFormat detectPictureFormat(QByteArrayView bytes)
{
    const ByteReader in(bytes);
    // The checks run in order and the first match wins; the costly text scan for SVG comes last.
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureFormat::Gif;
    if (bytes.startsWith("BM") && in.has(0, 18))
        return PictureFormat::Bmp;
    // An icon directory starts with a reserved 0, then type 1, then a count greater than 0. An EMF
    // or a standard WMF starts with 1 or 2, so neither can match here.
    if (in.has(0, 6) && in.u16(0) == 0 && in.u16(2) == 1 && in.u16(4) > 0)
        return PictureFormat::Icon;
    // An EMF starts with header record type 1 and carries the " EMF" signature at byte 40.
    if (in.has(0, 44) && in.u32(0) == 1 && in.view(40, 4) == " EMF")
        return PictureFormat::Emf;
    // The key of the placeable WMF header.
    if (in.u32(0) == 0x9AC6CDD7u)
        return PictureFormat::Wmf;
    // A WMF without the placeable header starts with its own: type 1 (memory) or 2 (disk), a
    // header of 9 words, version 0x0100 or 0x0300.
    if (in.has(0, 18) && (in.u16(0) == 1 || in.u16(0) == 2) && in.u16(2) == 9 && (in.u16(4) == 0x0100 || in.u16(4) == 0x0300))
        return PictureFormat::Wmf;
    if (looksLikeSvg(bytes))
        return PictureFormat::Svg;
    return PictureFormat::Unknown;
}

std::int32_t pictureTypeOf(PictureFormat format)
{
    switch (format) {
    // The numbers match PictureType; EMF and WMF share 5 (Metafile), and Unknown gives 0.
    case PictureFormat::Gif: return 1;
    case PictureFormat::Bmp: return 2;
    case PictureFormat::Icon: return 3;
    case PictureFormat::Jpeg: return 4;
    case PictureFormat::Emf:
    case PictureFormat::Wmf: return 5;
    case PictureFormat::Png: return 6;
    case PictureFormat::Svg: return 7;
    case PictureFormat::Unknown: break;
    }
    return 0;
}

QString formatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Gif: return QStringLiteral("GIF");
    case PictureFormat::Bmp: return QStringLiteral("BMP");
    case PictureFormat::Icon: return QStringLiteral("ICO");
    case PictureFormat::Jpeg: return QStringLiteral("JPEG");
    case PictureFormat::Emf: return QStringLiteral("EMF");
    case PictureFormat::Wmf: return QStringLiteral("WMF");
    case PictureFormat::Png: return QStringLiteral("PNG");
    case PictureFormat::Svg: return QStringLiteral("SVG");
    case PictureFormat::Unknown: break;
    }
    return QStringLiteral("unknown");
}

std::int32_t pictureTypeForExtension(const QString& extension)
{
    // Every dot is removed, not just a leading one: " .jpeg" gives "JPEG" and so 4, while "tar.gz"
    // gives "TARGZ" and so 0.
    const QString e = extension.trimmed().remove(QLatin1Char('.')).toUpper();
    if (e == QLatin1String("JPG") || e == QLatin1String("JPEG"))
        return 4;
    if (e == QLatin1String("GIF"))
        return 1;
    if (e == QLatin1String("BMP"))
        return 2;
    if (e == QLatin1String("ICO"))
        return 3;
    if (e == QLatin1String("EMF") || e == QLatin1String("WMF"))
        return 5;
    if (e == QLatin1String("PNG"))
        return 6;
    if (e == QLatin1String("SVG") || e == QLatin1String("SVGZ"))
        return 7;
    return 0;
}

QString checkPictureSize(std::int64_t width, std::int64_t height, const PictureLimits& limits)
{
    if (width <= 0 || height <= 0)
        return QStringLiteral("the picture declares an empty size (%1 x %2)").arg(width).arg(height);
    // Checking each side before the product keeps width * height within int64. An A4 page at 1200
    // dpi, 14031 x 9921 = 139,201,551 pixels, stays under the default 2^28 = 268,435,456, which
    // the message reports as 268 megapixels through integer division.
    if (width > limits.maxSide || height > limits.maxSide)
        return QStringLiteral("the picture declares %1 x %2 pixels; a side may be at most %3").arg(width).arg(height).arg(limits.maxSide);
    if (width * height > limits.maxPixels)
        return QStringLiteral("the picture declares %1 x %2 pixels, more than the %3 megapixels allowed")
            .arg(width)
            .arg(height)
            .arg(limits.maxPixels / 1000000);
    return {};
}

} // namespace quillmark::render::picture
