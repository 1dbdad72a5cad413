#include "render/picture/IconDecode.h"

#include "render/picture/BitmapDecode.h"
#include "render/picture/ByteReader.h"
#include "render/picture/PngDecode.h"

#include <algorithm>
#include <map>
#include <vector>

namespace quillmark::render::picture {

namespace {

struct Entry
{
    int index;
    std::int64_t width;
    std::int64_t height;
    int bitCount;
    std::uint64_t offset;
    std::uint64_t size;
};

// An icon bitmap is a DIB of twice the icon's height: the colour (XOR) rows, then a 1-bit AND
// mask in which set bits mark transparent pixels.
DecodedPicture decodeIconBitmap(QByteArrayView data, const PictureLimits& limits)
{
    DibHeader header;
    if (QString error = readDibHeader(data, header); !error.isEmpty())
        return DecodedPicture{{}, error, PictureFormat::Icon};
    if ((header.compression != 0 && header.compression != 3 && header.compression != 6) || header.topDown)
        return DecodedPicture{{}, QStringLiteral("an icon bitmap must be an uncompressed bottom-up DIB"), PictureFormat::Icon};
    if (header.height >= 2)
        header.height /= 2;
    const ByteReader in(data);
    const std::uint64_t start = std::min<std::uint64_t>(header.infoSize, in.size());
    DecodedPicture colours = decodeDibPixels(header, in.rest(start), limits, true);
    if (!colours.ok())
        return DecodedPicture{{}, colours.error, PictureFormat::Icon};
    QImage& image = colours.image;

    const std::uint64_t width = std::uint64_t(header.width);
    const std::uint64_t height = std::uint64_t(header.height);
    bool alphaUsed = false;
    if (header.bitCount == 32) {
        for (std::uint64_t y = 0; y < height && !alphaUsed; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
            for (std::uint64_t x = 0; x < width && !alphaUsed; ++x)
                alphaUsed = qAlpha(row[x]) != 0;
        }
    }
    if (!alphaUsed) {
        // Without alpha every pixel is opaque unless the mask says otherwise. Writers that cut the
        // mask short leave the remaining rows opaque.
        const std::uint64_t colourStride = ((width * header.bitCount + 31) / 32) * 4;
        const std::uint64_t maskStart = start + colourStride * height;
        const std::uint64_t maskStride = ((width + 31) / 32) * 4;
        for (std::uint64_t row = 0; row < height; ++row) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - row)));
            const std::uint64_t rowStart = maskStart + row * maskStride;
            const bool haveRow = in.has(rowStart, maskStride);
            for (std::uint64_t x = 0; x < width; ++x) {
                const bool transparent = haveRow && ((in.u8(rowStart + x / 8) >> (7 - x % 8)) & 1);
                out[x] = transparent ? qRgba(255, 255, 255, 0) : (out[x] | 0xFF000000u);
            }
        }
    }
    return DecodedPicture{flattenOnWhite(image), {}, PictureFormat::Icon};
}

} // namespace

DecodedPicture decodeIcon(QByteArrayView bytes, const PictureLimits& limits)
{
    const ByteReader in(bytes);
    if (!in.has(0, 6) || in.u16(0) != 0 || in.u16(2) != 1)
        return DecodedPicture{{}, QStringLiteral("not an icon file (it does not start with an icon directory)"), PictureFormat::Icon};
    const int count = in.u16(4);
    if (count == 0)
        return DecodedPicture{{}, QStringLiteral("the icon file holds no images"), PictureFormat::Icon};
    if (!in.has(6, std::uint64_t(count) * 16))
        return DecodedPicture{{}, QStringLiteral("the icon directory of %1 entries is cut short").arg(count), PictureFormat::Icon};

    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t at = 6 + std::uint64_t(i) * 16;
        const int w = in.u8(at), h = in.u8(at + 1);
        entries.push_back({i, w ? w : 256, h ? h : 256, in.u16(at + 6), in.u32(at + 12), in.u32(at + 8)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.width * a.height != b.width * b.height)
            return a.width * a.height > b.width * b.height;
        return a.bitCount > b.bitCount;
    });

    // A directory may name one image many times over (65,535 entries can point at one PNG that
    // fails on its last row). Entries that start at one place are one image, tried once with the
    // longest size any of them gives; and all tries together hand the decoders at most twice the
    // file's bytes, so the work follows the file's size and not its count of entries.
    std::map<std::uint64_t, std::uint64_t> untried;   // offset to size
    for (const Entry& entry : entries)
        untried[entry.offset] = std::max(untried[entry.offset], entry.size);
    QString firstError;
    std::uint64_t budget = 2 * in.size();
    for (const Entry& entry : entries) {
        const auto it = untried.find(entry.offset);
        if (it == untried.end())
            continue;
        const std::uint64_t size = it->second;
        untried.erase(it);
        DecodedPicture picture;
        if (entry.offset >= in.size() || size == 0) {
            picture.error = QStringLiteral("icon image %1 lies outside the file").arg(entry.index + 1);
        } else {
            // Entries whose size runs past the end are read as far as the file goes.
            const std::uint64_t bytes = std::min(size, in.size() - entry.offset);
            if (bytes > budget)
                break;
            budget -= bytes;
            const QByteArrayView data = in.view(entry.offset, bytes);
            if (data.startsWith("\x89PNG")) {
                picture = decodePng(data, limits);
                if (picture.ok())
                    picture.image = flattenOnWhite(picture.image);
            } else {
                picture = decodeIconBitmap(data, limits);
            }
            if (!picture.ok())
                picture.error = QStringLiteral("icon image %1: %2").arg(entry.index + 1).arg(picture.error);
        }
        if (picture.ok()) {
            picture.format = PictureFormat::Icon;
            return picture;
        }
        if (firstError.isEmpty())
            firstError = picture.error;
    }
    return DecodedPicture{{}, firstError, PictureFormat::Icon};
}

} // namespace quillmark::render::picture
