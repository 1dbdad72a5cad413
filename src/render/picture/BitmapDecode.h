#pragma once

#include "render/picture/PictureDecode.h"

#include <QRgb>

#include <cstdint>
#include <vector>

namespace quillmark::render::picture {

// The header, masks and colour table of a device-independent bitmap, as found in BMP files,
// icons and metafile records.
struct DibHeader
{
    std::uint32_t headerSize = 0;   // 12 (OS/2 1.x core), 16 or 64 (OS/2 2.x), 40 and later (Windows)
    std::int32_t width = 0;
    std::int32_t height = 0;        // always positive; topDown says which way the rows run
    bool topDown = false;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields, 4 JPEG, 5 PNG, 6 bit fields with alpha
    std::uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha of 16- and 32-bit pixels
    std::vector<QRgb> palette;      // at most 2^bitCount entries
    std::uint64_t infoSize = 0;     // header + masks + colour table: where packed bits start
};

// How a metafile's bitmap gives its colour table: RGB quads, or 16-bit indices into the
// logical palette (which this program does not keep; they come out as a grey ramp).
enum class DibColours { Rgb, PaletteIndices };

// Reads the header at the start of `info`; the colour table must lie within `info`. Returns an
// empty string, or what is wrong.
QString readDibHeader(QByteArrayView info, DibHeader& header, DibColours colours = DibColours::Rgb);

// Decodes the pixels of a bitmap whose header was read by readDibHeader. With keepAlpha the
// result is ARGB32 carrying the fourth byte of 32-bit pixels (icons); otherwise RGB32.
DecodedPicture decodeDibPixels(const DibHeader& header, QByteArrayView bits, const PictureLimits& limits,
                               bool keepAlpha = false);

// A bitmap given as its BITMAPINFO and its bits apart (EMF records).
DecodedPicture decodeDib(QByteArrayView info, QByteArrayView bits, const PictureLimits& limits,
                         DibColours colours = DibColours::Rgb);

// A packed bitmap: the bits follow the colour table (WMF records, pattern brushes).
DecodedPicture decodePackedDib(QByteArrayView dib, const PictureLimits& limits, DibColours colours = DibColours::Rgb);

// A BMP file: "BM", the file header, then a DIB.
DecodedPicture decodeBmp(QByteArrayView bytes, const PictureLimits& limits);

// Alpha-composites an ARGB32 image over white and returns it as RGB32.
QImage flattenOnWhite(const QImage& image);

} // namespace quillmark::render::picture
