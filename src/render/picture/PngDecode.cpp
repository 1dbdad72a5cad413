#include "render/picture/PngDecode.h"

#include "render/picture/ByteReader.h"
#include "render/picture/PictureMemory.h"

#include <QtGlobal>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace quillmark::render::picture {

namespace {

struct Session
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    QByteArrayView bytes;
    qsizetype position = 0;
    char message[256] = {};
    ~Session()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng's default handlers print on standard error (and the default error handler then
// jumps); these keep the reason for the result instead and print nothing.
[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto* session = static_cast<Session*>(png_get_error_ptr(png));
    std::snprintf(session->message, sizeof session->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Damage that libpng recovers from (a bad CRC on a comment, a chunk out of place): the picture
// is fine, and there is nobody to tell at the moment a design is painted.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* session = static_cast<Session*>(png_get_io_ptr(png));
    if (length > png_size_t(session->bytes.size() - session->position))
        png_error(png, "the stream ends early");
    std::memcpy(out, session->bytes.data() + session->position, length);
    session->position += qsizetype(length);
}

std::uint32_t bigEndian32(const ByteReader& in, std::uint64_t at)
{
    return (std::uint32_t(in.u8(at)) << 24) | (std::uint32_t(in.u8(at + 1)) << 16) | (std::uint32_t(in.u8(at + 2)) << 8)
           | in.u8(at + 3);
}

// Everything that can longjmp lives here, and this frame owns no C++ object: after a longjmp
// nothing of it is used again. The image and the row table are the caller's.
bool decodeRows(Session& s, const PictureLimits& limits, QImage& image, std::vector<png_bytep>& rows, QString& error)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_user_limits(s.png, png_uint_32(limits.maxSide), png_uint_32(limits.maxSide));
    png_set_read_fn(s.png, &s, readBytes);
    png_read_info(s.png, s.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    error = checkPictureSize(width, height, limits);
    if (!error.isEmpty())
        return false;
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.png, s.info, PNG_INFO_tRNS);

    // Every kind of PNG comes out as 8-bit RGB with alpha or a filler of 0xFF, in the byte order
    // of a QImage pixel, so that libpng writes straight into the image's rows.
    png_set_expand(s.png);
    png_set_scale_16(s.png);
    png_set_gray_to_rgb(s.png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
#endif
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != png_size_t(width) * 4) {
        error = QStringLiteral("PNG: a row of %1 pixels does not come out as 4 bytes a pixel").arg(width);
        return false;
    }

    image = newPicture(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height);
        return false;
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    png_read_image(s.png, rows.data());
    // What follows the pixels (comments, the end marker) is not needed.
    return true;
}

} // namespace

DecodedPicture decodePng(QByteArrayView bytes, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Png;
    const ByteReader in(bytes);
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (!in.has(0, 24) || QByteArrayView(bytes.data(), 8) != QByteArrayView(kSignature, 8) || in.view(12, 4) != "IHDR") {
        result.error = QStringLiteral("not a PNG stream");
        return result;
    }
    result.error = checkPictureSize(bigEndian32(in, 16), bigEndian32(in, 20), limits);
    if (!result.error.isEmpty())
        return result;
    // libpng allocates a chunk's declared length before reading it; a chunk that claims more
    // bytes than the stream holds is refused here, so that nothing beyond the stream's own size
    // is ever asked for.
    for (std::uint64_t at = 8; in.has(at, 8);) {
        const std::uint64_t length = bigEndian32(in, at);
        if (length > 0x7FFFFFFF || !in.has(at + 8, length + 4)) {
            result.error = QStringLiteral("PNG chunk at byte %1 claims %2 bytes, more than the stream holds").arg(at).arg(length);
            return result;
        }
        if (in.view(at + 4, 4) == "IEND")
            break;
        at += 12 + length;
    }

    Session session;
    session.bytes = bytes;
    session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, onError, onWarning);
    if (session.png)
        session.info = png_create_info_struct(session.png);
    if (!session.png || !session.info) {
        result.error = QStringLiteral("PNG: not enough memory to start the decoder");
        return result;
    }
    QImage image;
    std::vector<png_bytep> rows;
    QString error;
    if (!decodeRows(session, limits, image, rows, error)) {
        result.error = error.isEmpty() ? QStringLiteral("PNG: %1").arg(QString::fromLatin1(session.message)) : error;
        return result;
    }
    result.image = std::move(image);
    return result;
}

} // namespace quillmark::render::picture
