/*
 * Decodes the first image of an in-memory GIF into a screen-sized picture with a white background.
 * giflib reads the bytes through readInput from one shared MemoryInput. decodeGif walks the
 * records, keeping the transparent index from the last graphic control extension it sees, until it
 * reaches the first image descriptor. If giflib stopped on a 9 to 11 bit code size, readWideLzw
 * carries on from the exact byte giflib left in that MemoryInput; otherwise DGifGetLine supplies
 * the rows. Both paths pass each row through rowAt, which handles interlace order, and plot, which
 * clips to the screen and looks up the palette.
 */
#include "render/picture/GifDecode.h"

#include "render/picture/PictureMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace quillmark::render::picture {

namespace {

// Shared cursor over the bytes; readInput and readWideLzw both advance position, and neither lets
// it pass size.
struct MemoryInput
{
    const GifByteType* data;
    std::size_t size;
    std::size_t position;
};

// Copies at most what is left, so near the end it returns a short count and at the end it returns
// 0. giflib then reports the read as failed.
int readInput(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (length <= 0)
        return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(length), input->size - input->position);
    std::memcpy(buffer, input->data + input->position, count);
    input->position += count;
    return int(count);
}

QString giflibReason(int code)
{
    const char* text = GifErrorString(code);
    // GifErrorString can give null for a code it does not know; the numeric fallback still names
    // that code.
    return text ? QString::fromLatin1(text) : QStringLiteral("giflib error %1").arg(code);
}

// giflib refuses LZW code sizes above 8, which a colour table of at most 256 entries never
// needs; some writers still start at 9 to 11 bits. Their data is read here, from the sub-blocks
// after the code size byte. Calls `put` with each pixel's colour index in file order; false when
// the data ends or breaks before `pixels` were given.
template <typename Put>
bool readWideLzw(MemoryInput& input, int minimumCodeSize, std::int64_t pixels, Put&& put)
{
    // 4096 entries is the table size that 12-bit codes can address, the widest LZW allows.
    constexpr int kMaxCodes = 4096;
    std::vector<std::uint16_t> prefix(kMaxCodes), suffix(kMaxCodes), stack;
    stack.reserve(kMaxCodes);
    // For example, a minimum code size of 9 gives clear 512, end 513, first free code 514 and a
    // starting width of 10 bits.
    const int clear = 1 << minimumCodeSize, end = clear + 1;
    int codeSize = minimumCodeSize + 1, next = clear + 2, previous = -1;
    std::uint32_t bitBuffer = 0;
    int bits = 0, blockLeft = 0;
    std::uint16_t first = 0;
    // Reads through the data sub-blocks, each preceded by its length byte. A zero length (the
    // block terminator) or running out of bytes both count as the end of data.
    auto byte = [&]() -> int {
        if (blockLeft == 0) {
            if (input.position >= input.size)
                return -1;
            blockLeft = input.data[input.position++];
            if (blockLeft == 0)
                return -1;
        }
        if (input.position >= input.size)
            return -1;
        --blockLeft;
        return input.data[input.position++];
    };
    while (pixels > 0) {
        while (bits < codeSize) {
            const int b = byte();
            if (b < 0)
                return false;
            // Codes are packed least significant bit first, so each new byte goes above the bits
            // already buffered.
            bitBuffer |= std::uint32_t(b) << bits;
            bits += 8;
        }
        const int code = int(bitBuffer & ((1u << codeSize) - 1));
        bitBuffer >>= codeSize;
        bits -= codeSize;
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return false;
        // The first code after a clear has no string to extend, so only a literal index is
        // accepted.
        if (previous < 0) {
            if (code >= clear)
                return false;
            put(std::uint16_t(code));
            --pixels;
            previous = code;
            first = std::uint16_t(code);
            continue;
        }
        int walk = code;
        // A code equal to next names a string not yet in the table: the previous string plus its
        // own first index. Any higher code cannot be valid.
        if (code >= next) {
            if (code > next)
                return false;
            stack.push_back(first);
            walk = previous;
        }
        // The string is collected in reverse by following prefixes down to a literal. The size
        // check bounds the stack at kMaxCodes.
        while (walk >= clear) {
            if (stack.size() >= std::size_t(kMaxCodes))
                return false;
            stack.push_back(suffix[std::size_t(walk)]);
            walk = prefix[std::size_t(walk)];
        }
        first = std::uint16_t(walk);
        stack.push_back(first);
        // Once the table is full, codes are still decoded but not added. The width grows when next
        // reaches the current limit: at width 10, next reaching 1024 switches to 11 bits, and it
        // never goes past 12.
        if (next < kMaxCodes) {
            prefix[std::size_t(next)] = std::uint16_t(previous);
            suffix[std::size_t(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        previous = code;
        // Popping restores file order; pixels past the image's count are dropped.
        while (!stack.empty() && pixels > 0) {
            put(stack.back());
            stack.pop_back();
            --pixels;
        }
        stack.clear();
    }
    // Stops as soon as every pixel has been given, leaving any trailing data unread.
    return true;
}

// Used as the unique_ptr deleter, so every return from decodeGif closes the giflib handle; any
// error from closing is ignored.
struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

} // namespace

DecodedPicture decodeGif(QByteArrayView bytes, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Gif;
    MemoryInput input{reinterpret_cast<const GifByteType*>(bytes.data()), std::size_t(bytes.size()), 0};
    int openError = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readInput, &openError));
    if (!gif) {
        result.error = QStringLiteral("GIF: %1").arg(giflibReason(openError));
        return result;
    }
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    // The screen is checked first because the output picture always has the screen's size.
    result.error = checkPictureSize(screenWidth, screenHeight, limits);
    if (!result.error.isEmpty())
        return result;

    // -1 means no index is transparent.
    int transparent = -1;
    // Every pass of this loop consumes input, so it ends with the bytes at the latest.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            result.error = QStringLiteral("GIF, at byte %1: %2").arg(input.position).arg(giflibReason(gif->Error));
            return result;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            result.error = QStringLiteral("the GIF file ends before its first image");
            return result;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                result.error = QStringLiteral("GIF, at byte %1: %2").arg(input.position).arg(giflibReason(gif->Error));
                return result;
            }
            // The graphic control block before the image says which colour index is transparent.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 0x01) ? block[4] : -1;
            // Drains the remaining sub-blocks, so the next record type is read just past this
            // extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    result.error = QStringLiteral("GIF, at byte %1: %2").arg(input.position).arg(giflibReason(gif->Error));
                    return result;
                }
            }
            continue;
        }
        // Any other record kind is passed over.
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;

        const std::size_t descriptorStart = input.position;
        const bool described = DGifGetImageDesc(gif.get()) != GIF_ERROR;
        // A code size over 8 makes giflib stop after the descriptor and that byte.
        const int codeSize = input.position > descriptorStart ? input.data[input.position - 1] : 0;
        // The upper bound matters: a code size of 12 would make the clear code 4096, beyond the
        // table readWideLzw keeps. In the accepted case the input sits just after the code size
        // byte, where the first sub-block begins.
        const bool wideCodes = !described && gif->Error == D_GIF_ERR_READ_FAILED && codeSize > 8 && codeSize < 12;
        if (!described && !wideCodes) {
            result.error = QStringLiteral("GIF, at byte %1: %2").arg(input.position).arg(giflibReason(gif->Error));
            return result;
        }
        const GifImageDesc& frame = gif->Image;
        if (frame.Width <= 0 || frame.Height <= 0) {
            result.error = QStringLiteral("the first GIF image is empty (%1 x %2)").arg(frame.Width).arg(frame.Height);
            return result;
        }
        // The image is decoded row by row even where it lies off the screen, so its own size
        // bounds the work.
        result.error = checkPictureSize(frame.Width, frame.Height, limits);
        if (!result.error.isEmpty())
            return result;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours || colours->ColorCount <= 0 || !colours->Colors) {
            result.error = QStringLiteral("the first GIF image has no colour table");
            return result;
        }
        // Indices beyond the colour table come out black.
        QRgb palette[256];
        for (int i = 0; i < 256; ++i) {
            if (i < colours->ColorCount)
                palette[i] = qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
            else
                palette[i] = qRgb(0, 0, 0);
        }

        // Screen parts the image does not cover keep this white fill.
        QImage image = newPicture(screenWidth, screenHeight);
        if (image.isNull()) {
            result.error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(screenWidth).arg(screenHeight);
            return result;
        }
        image.fill(Qt::white);
        // Interlaced images come in four passes: every 8th row from 0, every 8th from 4, every
        // 4th from 2, every 2nd from 1. rowAt() gives the image row of the n-th row in the file.
        static constexpr int kPassStart[] = {0, 4, 2, 1};
        static constexpr int kPassStep[] = {8, 8, 4, 2};
        // With Height 10, the file's rows map to 0,8 | 4 | 2,6 | 1,3,5,7,9. So n = 3 gives row 2.
        auto rowAt = [&frame](int n) {
            if (!frame.Interlace)
                return n;
            for (int pass = 0; pass < 4; ++pass) {
                const int rows = frame.Height > kPassStart[pass] ? (frame.Height - kPassStart[pass] + kPassStep[pass] - 1) / kPassStep[pass] : 0;
                if (n < rows)
                    return kPassStart[pass] + n * kPassStep[pass];
                n -= rows;
            }
            return frame.Height;
        };
        // Columns are clipped to the screen. With Left -3, Width 10 and a screen 5 wide, firstX is
        // 3 and endX is min(10, 8) = 8, which writes screen columns 0 to 4.
        const int firstX = std::max(0, -frame.Left);
        const int endX = int(std::min<std::int64_t>(frame.Width, std::int64_t(screenWidth) - frame.Left));
        auto plot = [&](int y, auto* indices) {
            const std::int64_t screenY = std::int64_t(frame.Top) + y;
            if (screenY < 0 || screenY >= screenHeight)
                return;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(screenY)));
            for (int x = firstX; x < endX; ++x) {
                const int index = indices[x];
                // Transparent pixels leave the white fill showing. An index of 256 or more can
                // only come from the wide path, because its indices are 16-bit.
                if (index != transparent)
                    out[frame.Left + x] = index < 256 ? palette[index] : qRgb(0, 0, 0);
            }
        };
        if (wideCodes) {
            std::vector<std::uint16_t> row(std::size_t(frame.Width));
            int n = 0, x = 0;
            // The callback fills one row at a time and plots it once full; n counts the rows
            // completed so far.
            const bool whole = readWideLzw(input, codeSize, std::int64_t(frame.Width) * frame.Height, [&](std::uint16_t index) {
                row[std::size_t(x)] = index;
                if (++x == frame.Width) {
                    plot(rowAt(n++), row.data());
                    x = 0;
                }
            });
            if (!whole) {
                result.error = QStringLiteral("GIF image data broken at row %1").arg(n);
                return result;
            }
        } else {
            std::vector<GifByteType> row(std::size_t(frame.Width));
            for (int n = 0; n < frame.Height; ++n) {
                // Rows are read in file order; rowAt turns that order into image rows.
                if (DGifGetLine(gif.get(), row.data(), frame.Width) == GIF_ERROR) {
                    result.error = QStringLiteral("GIF image data broken at row %1: %2").arg(rowAt(n)).arg(giflibReason(gif->Error));
                    return result;
                }
                plot(rowAt(n), row.data());
            }
        }
        result.image = std::move(image);
        return result;
    }
}

} // namespace quillmark::render::picture
