/*
 * Writes a QImage to a QIODevice as BMP, ICO, JPEG or PNG; each writer returns false on failure
 * and puts the reason in the optional error string. Every writer first rejects a null image
 * through usable(), and all but PNG convert to RGB32 so rows can be read as QRgb words. BMP and
 * small icons build their little-endian headers by hand with append16, append32 and
 * bitmapInfoHeader and store rows bottom-up. JPEG streams through libjpeg with a device-backed
 * destination, where errors leave by longjmp. PNG and large icons go through QImageWriter, and
 * icons make white pixels transparent.
 */
#include "output/PictureFiles.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace quillmark::output {

namespace {

// Opaque 32-bit rows: each pixel is one QRgb whose alpha byte can be ignored.
constexpr QImage::Format kRowFormat = QImage::Format_RGB32;

// Writes the message only when the caller gave somewhere to put it; returning false lets callers
// write return fail(...).
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool put(QIODevice& device, const QByteArray& bytes, QString* error)
{
    // A short write counts as failure; the fallback text covers devices that leave errorString
    // empty.
    if (device.write(bytes) != bytes.size())
        return fail(error, device.errorString().isEmpty() ? QStringLiteral("write failed") : device.errorString());
    return true;
}

void append16(QByteArray& b, quint16 v)
{
    // BMP and ICO fields are little-endian on any host, so the value is swapped in place and its
    // raw bytes copied.
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}

void append32(QByteArray& b, quint32 v)
{
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// The 40-byte info header: its own size, width, height, one plane, bits per pixel, no compression,
// pixel data size, resolution, then zero for colours used and important. A positive height means
// rows are stored bottom-up.
QByteArray bitmapInfoHeader(int width, int height, int bitCount, quint32 imageSize)
{
    QByteArray b;
    append32(b, 40);
    append32(b, static_cast<quint32>(width));
    append32(b, static_cast<quint32>(height));
    append16(b, 1);                     // planes
    append16(b, static_cast<quint16>(bitCount));
    append32(b, 0);                     // uncompressed
    append32(b, imageSize);
    append32(b, 3780);                  // 96 dpi in pixels per metre
    append32(b, 3780);
    append32(b, 0);
    append32(b, 0);
    return b;
}

// 24-bit rows are padded to a multiple of 4 bytes.
int stride24(int width)
{
    // Example: width 5 gives 15 bytes, plus 3 is 18, and masking the low two bits gives 16.
    return (width * 3 + 3) & ~3;
}

QByteArray bgrRow(const QImage& rgb32, int y)
{
    // The zero fill supplies the padding bytes after the last pixel.
    QByteArray row(stride24(rgb32.width()), '\0');
    const auto* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
    auto* out = reinterpret_cast<uchar*>(row.data());
    for (int x = 0; x < rgb32.width(); ++x) {
        out[3 * x] = static_cast<uchar>(qBlue(in[x]));
        out[3 * x + 1] = static_cast<uchar>(qGreen(in[x]));
        out[3 * x + 2] = static_cast<uchar>(qRed(in[x]));
    }
    return row;
}

bool usable(const QImage& image, QString* error)
{
    if (image.isNull())
        return fail(error, QStringLiteral("there is no picture to write"));
    return true;
}

// --- JPEG --------------------------------------------------------------------------------------

struct JpegErrors
{
    // Must stay the first member so the jpeg_error_mgr pointer libjpeg holds can be cast back to
    // JpegErrors.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    // Formats libjpeg's message into the buffer, then jumps back to the setjmp in compressJpeg
    // instead of returning.
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Drops libjpeg's warnings and trace messages.
void jpegSilent(j_common_ptr) {}

// A destination that hands libjpeg's output to a QIODevice a buffer at a time.
struct JpegDevice
{
    // First member for the same cast back from cinfo->dest.
    jpeg_destination_mgr pub;
    QIODevice* device;
    JOCTET buffer[64 * 1024];
    bool failed;
};

void jpegInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDevice*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

// libjpeg calls this when the buffer is full, and the whole buffer is written. A failed write
// jumps out through the error jump with the device's text, so compression stops at once.
boolean jpegEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDevice*>(cinfo->dest);
    if (d->device->write(reinterpret_cast<const char*>(d->buffer), sizeof d->buffer) != qint64(sizeof d->buffer)) {
        d->failed = true;
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        std::snprintf(errors->message, sizeof errors->message, "%s",
                      qPrintable(d->device->errorString().isEmpty() ? QStringLiteral("write failed")
                                                                    : d->device->errorString()));
        std::longjmp(errors->jump, 1);
    }
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void jpegTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDevice*>(cinfo->dest);
    // Only the used part of the buffer is left to write at the end.
    const qint64 n = qint64(sizeof d->buffer - d->pub.free_in_buffer);
    // A failure here only sets the flag; compressJpeg checks it after jpeg_finish_compress
    // returns.
    if (n > 0 && d->device->write(reinterpret_cast<const char*>(d->buffer), n) != n)
        d->failed = true;
}

// Kept apart from writeJpeg so that nothing with a destructor lives between setjmp and longjmp.
bool compressJpeg(const QImage& rgb32, QIODevice& device, JSAMPLE* row, char* message)
{
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    // Value-initialised, so failed starts false; it is deleted by hand on both the error and the
    // normal path.
    auto* destination = new JpegDevice{};
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.output_message = jpegSilent;
    errors.message[0] = '\0';
    // setjmp returns 0 on the first pass; a nonzero return means jpegErrorExit or jpegEmpty jumped
    // here, so the compressor is torn down and the message copied out.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", errors.message);
        delete destination;
        return false;
    }
    jpeg_create_compress(&cinfo);
    destination->pub.init_destination = jpegInit;
    destination->pub.empty_output_buffer = jpegEmpty;
    destination->pub.term_destination = jpegTerm;
    destination->device = &device;
    cinfo.dest = &destination->pub;
    cinfo.image_width = static_cast<JDIMENSION>(rgb32.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb32.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // next_scanline grows by one for each row written; each row is repacked from QRgb into R, G, B
    // bytes in the caller's buffer.
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(static_cast<int>(cinfo.next_scanline)));
        for (int x = 0; x < rgb32.width(); ++x) {
            row[3 * x] = static_cast<JSAMPLE>(qRed(in[x]));
            row[3 * x + 1] = static_cast<JSAMPLE>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<JSAMPLE>(qBlue(in[x]));
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    const bool ok = !destination->failed;
    if (!ok)
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", "write failed");
    jpeg_destroy_compress(&cinfo);
    delete destination;
    return ok;
}

} // namespace

bool writeBmp(const QImage& image, QIODevice& device, QString* error)
{
    if (!usable(image, error))
        return false;
    // From here on rows are read as 32-bit words.
    const QImage rgb = image.convertToFormat(kRowFormat);
    const quint64 imageSize = quint64(stride24(rgb.width())) * quint64(rgb.height());
    // BMP size fields are 32-bit, and the file is a 54-byte header (14 for the file, 40 for the
    // info) plus the pixel data.
    if (imageSize + 54 > 0xFFFFFFFFull)
        return fail(error, QStringLiteral("the picture is too large for a bitmap file"));
    QByteArray head;
    // File header: signature, total size, a reserved zero, and the offset 54 where pixels begin.
    head.append("BM", 2);
    append32(head, static_cast<quint32>(54 + imageSize));
    append32(head, 0);
    append32(head, 54);
    head += bitmapInfoHeader(rgb.width(), rgb.height(), 24, static_cast<quint32>(imageSize));
    if (!put(device, head, error))
        return false;
    // Bottom-up to match the positive height in the info header.
    for (int y = rgb.height() - 1; y >= 0; --y)
        if (!put(device, bgrRow(rgb, y), error))
            return false;
    return true;
}

bool writeIcon(const QImage& image, QIODevice& device, QString* error)
{
    if (!usable(image, error))
        return false;
    const QImage rgb = image.convertToFormat(kRowFormat);
    const int w = rgb.width();
    const int h = rgb.height();
    const auto isWhite = [](QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; };

    QByteArray entry;
    // Sizes under 256 on both sides get a bitmap entry; anything larger gets a PNG entry.
    if (w < 256 && h < 256) {
        // 32-bit colour with alpha and the mask as well: readers that know alpha take it, older
        // ones take the mask over black colour bits. Either way white is transparent.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray pixels;
        QByteArray mask;
        pixels.reserve(4 * w * h);
        for (int y = h - 1; y >= 0; --y) {
            QByteArray bits(maskStride, '\0');
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (isWhite(in[x])) {
                    append32(pixels, 0);
                    // A set bit marks a transparent pixel, most significant bit first: x = 9 sets
                    // 0x40 in byte 1.
                    bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
                } else {
                    append32(pixels, 0xFF000000u | (in[x] & 0xFFFFFF));   // bytes B, G, R, A
                }
            }
            mask += bits;
        }
        // An icon's header height counts the colour rows and the mask rows together, hence twice
        // h.
        entry = bitmapInfoHeader(w, 2 * h, 32, static_cast<quint32>(pixels.size() + mask.size()));
        entry += pixels;
        entry += mask;
    } else {
        // White pixels get alpha 0; all others keep the opaque alpha from RGB32.
        QImage alpha = rgb.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(alpha.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (isWhite(line[x]))
                    line[x] = 0x00FFFFFF;
        }
        // The PNG bytes land in entry, which the directory below then describes.
        QBuffer buffer(&entry);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(alpha))
            return fail(error, writer.errorString());
    }
    QByteArray head;
    // Directory: a reserved zero, type 1, and a count of one entry.
    append16(head, 0);
    append16(head, 1);                  // an icon
    append16(head, 1);                  // one image
    head.append(static_cast<char>(w < 256 ? w : 0));   // 0 stands for 256 or more
    head.append(static_cast<char>(h < 256 ? h : 0));
    head.append('\0');                  // no palette
    head.append('\0');
    // One plane and 32 bits per pixel, followed by the entry's size in bytes.
    append16(head, 1);
    append16(head, 32);
    append32(head, static_cast<quint32>(entry.size()));
    // The image starts after the 6-byte directory and its single 16-byte entry.
    append32(head, 6 + 16);
    return put(device, head, error) && put(device, entry, error);
}

bool writeJpeg(const QImage& image, QIODevice& device, QString* error)
{
    if (!usable(image, error))
        return false;
    // libjpeg's own size limit, checked before any byte is written.
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        return fail(error, QStringLiteral("the picture is too large for a JPEG file (at most %1 pixels on a side)")
                               .arg(JPEG_MAX_DIMENSION));
    const QImage rgb = image.convertToFormat(kRowFormat);
    // One row of 3 bytes per pixel; it is owned here so that compressJpeg holds nothing with a
    // destructor.
    std::vector<JSAMPLE> row(static_cast<size_t>(rgb.width()) * 3);
    char message[JMSG_LENGTH_MAX] = {};
    if (!compressJpeg(rgb, device, row.data(), message))
        return fail(error, QString::fromLocal8Bit(message));
    return true;
}

bool writePng(const QImage& image, QIODevice& device, QString* error)
{
    if (!usable(image, error))
        return false;
    QImageWriter writer(&device, "png");
    // PNG is written as 24-bit RGB, so any alpha in the image is dropped.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return fail(error, writer.errorString());
    return true;
}

} // namespace quillmark::output
