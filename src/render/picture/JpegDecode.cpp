#include "render/picture/JpegDecode.h"

#include "render/picture/PictureMemory.h"

#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace quillmark::render::picture {

namespace {

// A progressive file can hold any number of scans over the same coefficients; a crafted one
// with thousands of them takes minutes while every one is valid. No encoder writes more than a
// few dozen.
constexpr int kMaxScans = 500;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct ProgressMonitor
{
    jpeg_progress_mgr pub;
};

// libjpeg's default error handler prints and exits the process; this one unwinds to the
// setjmp in decodeRows() with the library's message.
[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (damaged data that libjpeg recovers from) are not printed.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
}

void outputMessage(j_common_ptr) {}

void progress(j_common_ptr cinfo)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
        auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(manager->message, sizeof manager->message, "more than %d scans in a progressive JPEG",
                      kMaxScans);
        std::longjmp(manager->jump, 1);
    }
}

void cmykRowToRgb32(const JSAMPLE* cmyk, QRgb* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        // Files with an Adobe marker store CMYK inverted, which is what almost every CMYK JPEG is.
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

struct Session
{
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    ProgressMonitor monitor{};
    bool created = false;
    ~Session()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// Everything that can longjmp lives here, and this frame owns no C++ object: after a longjmp
// nothing of it is used again. The image is the caller's.
bool decodeRows(Session& s, QByteArrayView bytes, int decodeScale, const PictureLimits& limits, QImage& image,
                QString& error)
{
    if (setjmp(s.error.jump))
        return false;
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.cinfo.progress = &s.monitor.pub;
    // libjpeg keeps the coefficients of a progressive picture for the whole image; bound what it
    // may take so that a picture within the limits decodes and nothing else can grow.
    s.cinfo.mem->max_memory_to_use = long(std::min<std::int64_t>(limits.maxPixels * 8 + (64 << 20), LONG_MAX));
    jpeg_mem_src(&s.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) {
        error = QStringLiteral("the JPEG file holds tables but no picture");
        return false;
    }
    error = checkPictureSize(s.cinfo.image_width, s.cinfo.image_height, limits);
    if (!error.isEmpty())
        return false;

    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 1u << decodeScale;
    jpeg_calc_output_dimensions(&s.cinfo);
    const JDIMENSION width = s.cinfo.output_width;
    const JDIMENSION height = s.cinfo.output_height;
    if (width == 0 || height == 0) {
        error = QStringLiteral("the JPEG picture is empty");
        return false;
    }
    image = newPicture(int(width), int(height));
    if (image.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height);
        return false;
    }

    jpeg_start_decompress(&s.cinfo);
    // JCS_EXT_BGRX writes B, G, R, 0xFF: exactly the bytes of an RGB32 pixel, so libjpeg writes
    // straight into the image. CMYK goes through one row of libjpeg's own memory.
    JSAMPARRAY cmykRow = cmyk ? (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo), JPOOL_IMAGE,
                                                             width * 4, 1)
                              : nullptr;
    const bool inverted = s.cinfo.saw_Adobe_marker;
    JSAMPROW rows[16];
    while (s.cinfo.output_scanline < height) {
        const JDIMENSION first = s.cinfo.output_scanline;
        JDIMENSION read;
        if (cmyk) {
            read = jpeg_read_scanlines(&s.cinfo, cmykRow, 1);
            if (read == 1)
                cmykRowToRgb32(cmykRow[0], reinterpret_cast<QRgb*>(image.scanLine(int(first))), width, inverted);
        } else {
            const JDIMENSION count = std::min<JDIMENSION>(16, height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = image.scanLine(int(first + i));
            read = jpeg_read_scanlines(&s.cinfo, rows, count);
        }
        if (read == 0) {
            // Only a suspending data source returns no rows; a memory source never suspends.
            error = QStringLiteral("the JPEG decoder stopped at row %1").arg(first);
            return false;
        }
    }
    // The remaining markers after the last row are not needed; jpeg_destroy releases everything.
    return true;
}

} // namespace

DecodedPicture decodeJpeg(QByteArrayView bytes, int decodeScale, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Jpeg;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) {
        result.error = QStringLiteral("not a JPEG file (it does not start with a JPEG marker)");
        return result;
    }
    if (decodeScale < 0 || decodeScale > 3) {
        result.error = QStringLiteral("JPEG decode scale %1 is not 0 to 3").arg(decodeScale);
        return result;
    }

    Session session;
    session.cinfo.err = jpeg_std_error(&session.error.pub);
    session.error.pub.error_exit = errorExit;
    session.error.pub.emit_message = emitMessage;
    session.error.pub.output_message = outputMessage;
    session.monitor.pub.progress_monitor = progress;

    QImage image;
    QString error;
    if (!decodeRows(session, bytes, decodeScale, limits, image, error)) {
        result.error = error.isEmpty() ? QStringLiteral("JPEG: %1").arg(QString::fromLatin1(session.error.message)) : error;
        return result;
    }
    result.image = std::move(image);
    return result;
}

} // namespace quillmark::render::picture
