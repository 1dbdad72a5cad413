#include "render/picture/GifDecode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace quillmark::render::picture {

namespace {

struct MemoryInput
{
    const GifByteType* data;
    std::size_t size;
    std::size_t position;
};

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
    return text ? QString::fromLatin1(text) : QStringLiteral("giflib error %1").arg(code);
}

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
    result.error = checkPictureSize(screenWidth, screenHeight, limits);
    if (!result.error.isEmpty())
        return result;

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
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    result.error = QStringLiteral("GIF, at byte %1: %2").arg(input.position).arg(giflibReason(gif->Error));
                    return result;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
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
        QRgb palette[256];
        for (int i = 0; i < 256; ++i) {
            if (i < colours->ColorCount)
                palette[i] = qRgb(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);
            else
                palette[i] = qRgb(0, 0, 0);
        }

        QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
        if (image.isNull()) {
            result.error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(screenWidth).arg(screenHeight);
            return result;
        }
        image.fill(Qt::white);
        std::vector<GifByteType> row(std::size_t(frame.Width));
        // Interlaced images come in four passes: every 8th row from 0, every 8th from 4, every
        // 4th from 2, every 2nd from 1.
        static constexpr int kPassStart[] = {0, 4, 2, 1};
        static constexpr int kPassStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kPassStart[pass] : 0;
            const int step = frame.Interlace ? kPassStep[pass] : 1;
            for (int y = start; y < frame.Height; y += step) {
                if (DGifGetLine(gif.get(), row.data(), frame.Width) == GIF_ERROR) {
                    result.error = QStringLiteral("GIF image data broken at row %1: %2").arg(y).arg(giflibReason(gif->Error));
                    return result;
                }
                const std::int64_t screenY = std::int64_t(frame.Top) + y;
                if (screenY < 0 || screenY >= screenHeight)
                    continue;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(screenY)));
                const int firstX = std::max(0, -frame.Left);
                const int endX = int(std::min<std::int64_t>(frame.Width, std::int64_t(screenWidth) - frame.Left));
                for (int x = firstX; x < endX; ++x) {
                    const int index = row[std::size_t(x)];
                    if (index != transparent)
                        out[frame.Left + x] = palette[index];
                }
            }
        }
        result.image = std::move(image);
        return result;
    }
}

} // namespace quillmark::render::picture
