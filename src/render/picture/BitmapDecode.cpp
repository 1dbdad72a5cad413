/*
 * Decodes Windows bitmap (DIB/BMP) data into 32-bit QImages, with every failure reported as a
 * message string. readDibHeader parses the header (12-byte core, OS/2 sizes or Windows info
 * headers), colour masks and palette into a DibHeader. decodeDibPixels then turns the pixel bytes
 * into an image: it passes embedded JPEG/PNG to their decoders, walks RLE codes twice, or unpacks
 * rows directly. decodeDib, decodePackedDib and decodeBmp are the entry points; they differ only
 * in where the header ends and the pixel bytes begin. flattenOnWhite removes alpha by painting the
 * picture over white.
 */
#include "render/picture/BitmapDecode.h"

#include "render/picture/ByteReader.h"
#include "render/picture/JpegDecode.h"
#include "render/picture/PictureMemory.h"
#include "render/picture/PngDecode.h"

#include <QPainter>

#include <algorithm>
#include <bit>

namespace quillmark::render::picture {

namespace {

// Values of the header's compression field; kJpeg and kPng mean the pixel bytes are a whole
// embedded JPEG or PNG file.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// One colour channel of a 16- or 32-bit pixel given by a bit mask, scaled to 0..255.
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0; // the largest value the masked bits can hold

    // shift is the position of the mask's lowest set bit and top is the mask moved down to bit 0;
    // for 0x7C00, shift is 10 and top is 31.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            top = mask >> shift;
        }
    }
    // A channel with an empty mask yields `absent`. Otherwise the value is scaled with rounding:
    // 31 of 31 gives (7905+15)/31 = 255, and 16 of 31 gives 4095/31 = 132.
    std::uint32_t operator()(std::uint32_t pixel, std::uint32_t absent) const
    {
        if (!top)
            return absent;
        // 64-bit so that value * 255 cannot overflow for a mask as wide as 32 bits.
        const std::uint64_t value = (pixel & mask) >> shift;
        return std::uint32_t((value * 255 + top / 2) / top);
    }
};

// Runs through RLE8 or RLE4 codes, handing every pixel that lands inside the picture to `put`.
// Returns an empty string when the codes are whole (they end with an end-of-bitmap code or
// after the last row), otherwise where they break.
template <typename Put>
QString walkRle(const ByteReader& in, bool rle4, std::int64_t width, std::int64_t height, Put&& put)
{
    std::int64_t x = 0;
    std::int64_t row = 0; // counted from the bottom, as the rows are stored
    std::uint64_t pos = 0;
    for (;;) {
        // Reaching the row count, including by a move code that jumps past the top, counts as
        // whole codes.
        if (row >= height)
            return {};
        if (!in.has(pos, 2))
            return QStringLiteral("the RLE data ends without an end-of-bitmap code (at byte %1)").arg(pos);
        const int count = in.u8(pos);
        const int code = in.u8(pos + 1);
        pos += 2;
        // Encoded run: `count` pixels of one index, or in RLE4 alternating high and low nibbles;
        // count 5 with code 0x12 gives 1,2,1,2,1.
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x) {
                const int index = !rle4 ? code : ((i & 1) ? code & 0x0F : code >> 4);
                // Pixels beyond the width are dropped, but x still advances so later pixels on the
                // row stay in place.
                if (x < width)
                    put(x, row, index);
            }
            continue;
        }
        switch (code) {
        case 0: // end of line
            x = 0;
            ++row;
            break;
        case 1: // end of bitmap
            return {};
        case 2: // move right and up
            if (!in.has(pos, 2))
                return QStringLiteral("the RLE data ends inside a move code (at byte %1)").arg(pos);
            // The offsets are unsigned bytes, so a move only goes right and up; pixels it skips
            // are never passed to `put`.
            x += in.u8(pos);
            row += in.u8(pos + 1);
            pos += 2;
            break;
        default: { // `code` pixels stored as they are, padded to a 16-bit boundary
            // Absolute run: RLE4 packs two pixels per byte, so 5 pixels take 3 bytes and pos then
            // advances 4 to keep the 16-bit alignment.
            const std::uint64_t bytes = rle4 ? (std::uint64_t(code) + 1) / 2 : std::uint64_t(code);
            if (!in.has(pos, bytes))
                return QStringLiteral("an RLE run of %1 pixels runs past the end of the data (at byte %2)").arg(code).arg(pos);
            for (int i = 0; i < code; ++i, ++x) {
                const std::uint8_t byte = in.u8(pos + (rle4 ? std::uint64_t(i / 2) : std::uint64_t(i)));
                const int index = !rle4 ? byte : ((i & 1) ? byte & 0x0F : byte >> 4);
                if (x < width)
                    put(x, row, index);
            }
            pos += bytes + (bytes & 1);
            break;
        }
        }
    }
}

// Allocates through newPicture and, when that fails, leaves a message in `error` for the caller to
// return.
QImage newImage(std::int32_t width, std::int32_t height, QImage::Format format, QString& error)
{
    QImage image = newPicture(width, height, format);
    if (image.isNull())
        error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height);
    return image;
}

} // namespace

// Resets `header` before filling it and returns an empty string on success. `colours` decides
// whether table entries are colours or 16-bit indices.
QString readDibHeader(QByteArrayView info, DibHeader& header, DibColours colours)
{
    const ByteReader in(info);
    if (!in.has(0, 4))
        return QStringLiteral("the bitmap header is cut short");
    header = DibHeader{};
    const std::uint32_t size = in.u32(0);
    header.headerSize = size;
    const bool core = size == 12;
    // The sizes 40, 52 and 56 are read as Windows info headers; the other sizes from 16 to 64 are
    // OS/2 2.x headers, whose fields may stop early.
    const bool os2 = size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
    if (!core && !os2 && (size < 40 || size > 4096))
        return QStringLiteral("unknown bitmap header size %1").arg(size);
    if (!in.has(0, size))
        return QStringLiteral("the bitmap header (%1 bytes) is cut short").arg(size);

    std::int64_t height;
    std::uint32_t coloursUsed = 0;
    if (core) {
        // The core header holds unsigned 16-bit dimensions, so it cannot be top-down.
        header.width = in.u16(4);
        height = in.u16(6);
        header.bitCount = in.u16(10);
    } else {
        header.width = in.i32(4);
        height = in.i32(8);
        header.bitCount = in.u16(14);
        // Short OS/2 headers that stop before these fields mean no compression and a full colour
        // table.
        header.compression = size >= 20 ? in.u32(16) : kRgb;
        coloursUsed = size >= 36 ? in.u32(32) : 0;
    }
    if (header.width <= 0)
        return QStringLiteral("the bitmap's width %1 is not positive").arg(header.width);
    if (height == 0)
        return QStringLiteral("the bitmap's height is 0");
    // A negative height means the rows are stored top first.
    header.topDown = height < 0;
    height = height < 0 ? -height : height;
    // Negating INT32_MIN gives 2^31, which is caught here because height is 64-bit.
    if (height > 0x7FFFFFFF)
        return QStringLiteral("the bitmap's height %1 is out of range").arg(height);
    header.height = std::int32_t(height);

    const std::uint16_t bits = header.bitCount;
    const std::uint32_t compression = header.compression;
    if (os2 && (compression == 3 || compression == 4))
        return QStringLiteral("OS/2 bitmap compression %1 is not supported").arg(compression);
    // For embedded JPEG/PNG the bit count is not checked, since the embedded decoder reads the
    // pixels.
    const bool embedded = compression == kJpeg || compression == kPng;
    if (!embedded && bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return QStringLiteral("a bitmap of %1 bits per pixel is not supported").arg(bits);
    const bool fits = compression == kRgb || embedded || (compression == kRle8 && bits == 8)
                      || (compression == kRle4 && bits == 4)
                      || ((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32));
    if (!fits)
        return QStringLiteral("bitmap compression %1 with %2 bits per pixel is not supported").arg(compression).arg(bits);
    // Only uncompressed and bit-field data may be top-down.
    if (header.topDown && compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return QStringLiteral("a compressed bitmap cannot be stored top-down");

    std::uint64_t tableOffset = size;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        // A 40-byte header keeps its masks after the header, 3 or 4 of them, so the colour table
        // starts after the masks.
        if (size == 40) {
            const std::uint64_t maskBytes = compression == kAlphaBitFields ? 16 : 12;
            if (!in.has(size, maskBytes))
                return QStringLiteral("the bitmap's colour masks are cut short");
            for (std::uint64_t i = 0; i < maskBytes / 4; ++i)
                header.masks[i] = in.u32(size + 4 * i);
            tableOffset += maskBytes;
        } else {
            // Longer headers hold the masks inside the header at byte 40; the alpha mask at 52
            // exists only from 56 bytes up.
            for (int i = 0; i < 3; ++i)
                header.masks[i] = in.u32(40 + 4 * std::uint64_t(i));
            header.masks[3] = size >= 56 ? in.u32(52) : 0;
        }
    } else if (bits == 16) {
        // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels are B,G,R,A bytes.
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else if (bits == 32) {
        header.masks[0] = 0x00FF0000;
        header.masks[1] = 0x0000FF00;
        header.masks[2] = 0x000000FF;
        header.masks[3] = 0xFF000000;
    }

    // Core entries are 3 bytes (B,G,R), PaletteIndices entries 2-byte indices, and all others 4
    // bytes (B,G,R and a spare byte).
    const std::uint64_t entryBytes = core ? 3 : (colours == DibColours::PaletteIndices ? 2 : 4);
    // Only indexed formats read a table; 16-, 24- and 32-bit and embedded pictures get 0 entries.
    const std::uint64_t maxEntries = bits <= 8 && !embedded ? (std::uint64_t(1) << bits) : 0;
    std::uint64_t entries;
    if (core) {
        // OS/2 1.x tables have no count: as many entries as fit before the pixels, at most 2^bits.
        entries = std::min(maxEntries, (in.size() - std::min(in.size(), tableOffset)) / entryBytes);
        header.infoSize = tableOffset + entries * entryBytes;
    } else {
        // A colour count of 0 means the full 2^bits table. infoSize covers every declared entry,
        // even unread ones, so a packed DIB's pixels are found after the whole table.
        const std::uint64_t declared = coloursUsed ? coloursUsed : maxEntries;
        header.infoSize = tableOffset + declared * entryBytes;
        // An oversized count is refused only when its bytes are missing too; an 8-bit header
        // declaring 300 entries with all bytes present is accepted, and 256 are read.
        if (maxEntries && declared > maxEntries && !in.has(tableOffset, declared * entryBytes))
            return QStringLiteral("the bitmap declares %1 colours, more than %2 bits can index and more than the file holds")
                .arg(declared)
                .arg(bits);
        // A table cut short by the pixel offset keeps the entries that are there; indices past
        // them are black.
        const std::uint64_t available = (in.size() - std::min(in.size(), tableOffset)) / entryBytes;
        entries = std::min({declared, maxEntries, available});
    }
    header.palette.reserve(std::size_t(entries));
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = tableOffset + i * entryBytes;
        if (entryBytes == 2) {
            // Only the low byte of each 16-bit index is kept, used as a grey level.
            const int grey = in.u16(at) & 0xFF;
            header.palette.push_back(qRgb(grey, grey, grey));
        } else {
            header.palette.push_back(qRgb(in.u8(at + 2), in.u8(at + 1), in.u8(at)));
        }
    }
    return {};
}

// The result keeps PictureFormat::Bmp even when the pixels come from the embedded decoders.
DecodedPicture decodeDibPixels(const DibHeader& header, QByteArrayView bits, const PictureLimits& limits, bool keepAlpha)
{
    DecodedPicture result;
    result.format = PictureFormat::Bmp;
    if (header.compression == kJpeg || header.compression == kPng) {
        result = header.compression == kJpeg ? decodeJpeg(bits, 0, limits) : decodePng(bits, limits);
        if (result.ok() && !keepAlpha)
            result.image = flattenOnWhite(result.image);
        result.format = PictureFormat::Bmp;
        return result;
    }
    // The size limit is checked before anything is allocated.
    result.error = checkPictureSize(header.width, header.height, limits);
    if (!result.error.isEmpty())
        return result;

    const std::int64_t width = header.width;
    const std::int64_t height = header.height;
    const ByteReader in(bits);
    const QImage::Format format = keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const std::vector<QRgb>& palette = header.palette;
    // Indices beyond the palette are black.
    auto colour = [&palette](int index) { return std::size_t(index) < palette.size() ? palette[std::size_t(index)] : qRgb(0, 0, 0); };

    if (header.compression == kRle8 || header.compression == kRle4) {
        const bool rle4 = header.compression == kRle4;
        // A first pass without a picture: broken codes are found before anything is allocated.
        result.error = walkRle(in, rle4, width, height, [](std::int64_t, std::int64_t, int) {});
        if (!result.error.isEmpty())
            return result;
        QImage image = newImage(header.width, header.height, format, result.error);
        if (image.isNull())
            return result;
        // Pixels that the codes skip keep the first colour of the table.
        image.fill(palette.empty() ? qRgb(0, 0, 0) : palette.front());
        walkRle(in, rle4, width, height, [&](std::int64_t x, std::int64_t row, int index) {
            // RLE rows count from the bottom, so row 0 lands on the image's last scan line.
            reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - row)))[x] = colour(index);
        });
        result.image = std::move(image);
        return result;
    }

    // Rows are padded to 4 bytes: width 5 at 24 bits gives (120+31)/32*4 = 16 bytes, of which 15
    // are used.
    const std::uint64_t stride = ((std::uint64_t(width) * header.bitCount + 31) / 32) * 4;
    const std::uint64_t needed = stride * std::uint64_t(height);
    // The whole pixel block is checked once, so the row reads below stay inside `in`.
    if (in.size() < needed)
        return DecodedPicture{{}, QStringLiteral("the bitmap's pixel data is cut short: %1 of %2 bytes").arg(in.size()).arg(needed), PictureFormat::Bmp};
    QImage image = newImage(header.width, header.height, format, result.error);
    if (image.isNull())
        return result;

    const Channel red(header.masks[0]), green(header.masks[1]), blue(header.masks[2]), alpha(header.masks[3]);
    const std::uint8_t* data = in.data();
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint8_t* src = data + std::uint64_t(row) * stride;
        // Rows are stored bottom first unless the header marked them top-down.
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(header.topDown ? row : height - 1 - row)));
        switch (header.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int bitsPerPixel = header.bitCount;
            const int perByte = 8 / bitsPerPixel;
            const int mask = (1 << bitsPerPixel) - 1;
            for (std::int64_t x = 0; x < width; ++x) {
                const int byte = src[x / perByte];
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 (high
                // nibble) and x = 1 by 0 (low nibble).
                const int shift = 8 - bitsPerPixel * int(x % perByte + 1);
                out[x] = colour((byte >> shift) & mask);
            }
            break;
        }
        case 16:
            for (std::int64_t x = 0; x < width; ++x) {
                // Pixels are little-endian 16-bit words.
                const std::uint32_t pixel = std::uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                // Without keepAlpha the alpha mask is ignored. With it, a picture without an alpha
                // mask is opaque, because an empty channel returns 255.
                out[x] = qRgba(int(red(pixel, 0)), int(green(pixel, 0)), int(blue(pixel, 0)),
                               keepAlpha ? int(alpha(pixel, 255)) : 255);
            }
            break;
        case 24:
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            for (std::int64_t x = 0; x < width; ++x) {
                const std::uint8_t* p = src + 4 * x;
                const std::uint32_t pixel = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
                                            | (std::uint32_t(p[3]) << 24);
                out[x] = qRgba(int(red(pixel, 0)), int(green(pixel, 0)), int(blue(pixel, 0)),
                               keepAlpha ? int(alpha(pixel, 255)) : 255);
            }
            break;
        }
    }
    result.image = std::move(image);
    return result;
}

// Header and pixels come from separate buffers; the pixel bytes start at the beginning of `bits`.
DecodedPicture decodeDib(QByteArrayView info, QByteArrayView bits, const PictureLimits& limits, DibColours colours)
{
    DibHeader header;
    if (QString error = readDibHeader(info, header, colours); !error.isEmpty())
        return DecodedPicture{{}, error, PictureFormat::Bmp};
    return decodeDibPixels(header, bits, limits);
}

// The pixels follow the header and colour table in the same buffer, at infoSize.
DecodedPicture decodePackedDib(QByteArrayView dib, const PictureLimits& limits, DibColours colours)
{
    DibHeader header;
    if (QString error = readDibHeader(dib, header, colours); !error.isEmpty())
        return DecodedPicture{{}, error, PictureFormat::Bmp};
    if (header.infoSize > std::uint64_t(dib.size()))
        return DecodedPicture{{}, QStringLiteral("the bitmap's colour table runs past its data"), PictureFormat::Bmp};
    return decodeDibPixels(header, dib.sliced(qsizetype(header.infoSize)), limits);
}

DecodedPicture decodeBmp(QByteArrayView bytes, const PictureLimits& limits)
{
    const ByteReader in(bytes);
    // The 14-byte file header starts with "BM" and holds the pixel offset at byte 10; the 4 bytes
    // after it are the info header's size field.
    if (!in.has(0, 18) || in.u8(0) != 'B' || in.u8(1) != 'M')
        return DecodedPicture{{}, QStringLiteral("not a BMP file (it does not start with \"BM\")"), PictureFormat::Bmp};
    const std::uint64_t bitsOffset = in.u32(10);
    const std::uint64_t headerSize = in.u32(14);
    if (bitsOffset > in.size())
        return DecodedPicture{{}, QStringLiteral("the pixel data offset %1 lies beyond the end of the file (%2 bytes)").arg(bitsOffset).arg(in.size()), PictureFormat::Bmp};
    // The colour table ends where the pixels start. Some writers get the offset wrong (inside the
    // header); their pixels follow the colour table directly.
    const bool offsetUsable = bitsOffset >= 14 + headerSize;
    DibHeader header;
    const QByteArrayView info = offsetUsable ? in.view(14, bitsOffset - 14) : in.rest(14);
    if (QString error = readDibHeader(info, header); !error.isEmpty())
        return DecodedPicture{{}, error, PictureFormat::Bmp};
    // With an unusable offset, the pixels are taken to start right after the table, which
    // readDibHeader measured as infoSize.
    const std::uint64_t start = offsetUsable ? bitsOffset : 14 + header.infoSize;
    if (start > in.size())
        return DecodedPicture{{}, QStringLiteral("the bitmap's colour table runs past the end of the file"), PictureFormat::Bmp};
    return decodeDibPixels(header, in.rest(start), limits);
}

// RGB32 pictures are returned unchanged and pictures without alpha are only converted. The rest
// are painted over white, and a null image is returned if the new picture cannot be allocated.
QImage flattenOnWhite(const QImage& image)
{
    if (image.format() == QImage::Format_RGB32)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

} // namespace quillmark::render::picture
