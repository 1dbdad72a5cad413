/*
 * Tests the PNG path through the picture decoder, the editor and the clip renderer. Helpers build
 * PNGs with Qt's encoder, with libpng for Adam7 interlacing, and by hand from chunks with a
 * computed CRC-32. decodePicture is expected to detect the format as type 6 and refuse oversized
 * or truncated headers. Every PNG colour type must match Qt's own reader drawn over white, and
 * damaged files must report the failing chunk in the result while writing nothing to standard
 * error, which is captured by redirecting file descriptor 2. Inserted PNGs keep their exact bytes,
 * and the clip renderer keeps their alpha.
 */
#include "document/itemList.h"
#include "document/itemRec.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <png.h>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::render::picture;

namespace {

// Left half opaque red, right half fully transparent.
QByteArray halfTransparentPng(int w, int h)
{
    // Starts fully transparent and paints only x below w / 2, so with w = 8 columns 0 to 3 are red
    // and 4 to 7 clear.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Colours in every corner and a run of half-transparent pixels, so that a channel or row mixed
// up, an alpha dropped or an interlace pass put in the wrong place all show.
QImage sampleImage()
{
    // Red grows with x, green with y and blue falls with x, so every pixel differs. Row 2 has
    // alpha 128, exercising alpha blending on white.
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 60, 255 - x * 30, y == 2 ? 128 : 255));
    return image;
}

QByteArray encoded(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Qt does not write interlaced PNGs; libpng does.
QByteArray interlacedPng(const QImage& argb)
{
    QByteArray bytes;
    // Uses libpng's default error handling, with the output collected in bytes through the write
    // callback below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            // Appends each block libpng writes to the QByteArray handed over as the io pointer.
            static_cast<QByteArray*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    // 8 bits per channel, RGBA and Adam7 interlacing; the rows come from an RGBA8888 copy because
    // libpng expects the bytes in R, G, B, A order.
    png_set_IHDR(png, info, png_uint_32(argb.width()), png_uint_32(argb.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const QImage rgba = argb.convertToFormat(QImage::Format_RGBA8888);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgba.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgba.constScanLine(y)));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::uint32_t crc32(QByteArrayView bytes)
{
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320, as PNG chunks use.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A chunk with its length and CRC, or with a CRC that does not match when `badCrc`.
QByteArray chunk(const char* type, const QByteArray& data, bool badCrc = false)
{
    // The length field counts only the data bytes and is written big-endian, as PNG requires.
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    // The CRC covers the type and data but not the length, hence sliced(4). With badCrc its lowest
    // bit is flipped, so it no longer matches.
    qToBigEndian<quint32>(crc32(QByteArrayView(out).sliced(4)) ^ (badCrc ? 1u : 0u), crc.data());
    return out + crc;
}

// Everything written to the process's standard error while `run` runs.
template <typename Run>
QByteArray standardErrorOf(Run run)
{
    // Flushes first so that output buffered before run is written to the real standard error, not
    // the capture.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    // Saves descriptor 2 so it can be restored, then points it at a temporary file; writes at the
    // descriptor level, such as libpng's, are captured too.
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    run();
    // Flushes again before restoring so that anything run left in stdio's buffer lands in the
    // capture.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QByteArray text;
    // The capture was written from the start, so it is rewound and read back in 512-byte blocks.
    std::rewind(capture);
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
        text.append(buffer, qsizetype(n));
    std::fclose(capture);
    return text;
}

} // namespace

TEST(ClipPng, DecodesWithTransparencyOnWhite)
{
    const QByteArray bytes = halfTransparentPng(8, 4);
    EXPECT_EQ(detectPictureFormat(bytes), PictureFormat::Png);
    EXPECT_EQ(pictureTypeOf(PictureFormat::Png), 6);
    EXPECT_EQ(pictureTypeForExtension(QStringLiteral(".PNG")), 6);
    EXPECT_EQ(formatName(PictureFormat::Png), QStringLiteral("PNG"));

    // Alpha is flattened onto white: pixel (0, 0) is in the red half and (7, 3) in the clear half,
    // giving white.
    const DecodedPicture picture = decodePicture(6, bytes);
    ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
    EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.image.pixel(7, 3), qRgb(255, 255, 255));

    // No decoder for a type beyond the known ones: the clip draws nothing.
    EXPECT_FALSE(decodePicture(8, bytes).ok());
}

TEST(ClipPng, HostileHeadersAreRefusedBeforeAllocating)
{
    QByteArray bytes = halfTransparentPng(8, 4);
    QByteArray huge = bytes;
    // Offset 16 is the IHDR width, after the 8-byte signature and the chunk's length and type.
    qToBigEndian<quint32>(70000, huge.data() + 16);   // IHDR width beyond any side allowed
    EXPECT_FALSE(decodePicture(6, huge).ok());
    QByteArray lying = bytes;
    // Offset 33 is the length field of the chunk after IHDR: 8 signature + 8 length and type + 13
    // data + 4 CRC.
    qToBigEndian<quint32>(0x10000000, lying.data() + 33);   // the chunk after IHDR claims 256 MiB
    EXPECT_FALSE(decodePicture(6, lying).ok());
    // 30 bytes end inside IHDR's CRC, which begins at offset 29.
    EXPECT_FALSE(decodePicture(6, bytes.left(30)).ok());
}

TEST(ClipPng, EveryKindOfPngComesOutAsQtReadsIt)
{
    const QImage sample = sampleImage();
    // Converting the ARGB sample to Indexed8 keeps the half-transparent row as palette entries
    // with alpha.
    QImage palette = sample.convertToFormat(QImage::Format_Indexed8);
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"RGB", encoded(sample.convertToFormat(QImage::Format_RGB888))},
        {"RGBA", encoded(sample)},
        {"16-bit RGBA", encoded(sample.convertToFormat(QImage::Format_RGBA64))},
        {"grey", encoded(sample.convertToFormat(QImage::Format_Grayscale8))},
        {"16-bit grey", encoded(sample.convertToFormat(QImage::Format_Grayscale16))},
        {"palette with transparency", encoded(palette)},
        {"one bit", encoded(sample.convertToFormat(QImage::Format_Mono))},
        {"interlaced", interlacedPng(sample)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture picture = decodePicture(6, c.bytes);
        ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
        // Qt's own reader, over white, is the reference.
        QImage expected(sample.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, QImage::fromData(c.bytes, "PNG"));
        ASSERT_EQ(picture.image.size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = picture.image.pixel(x, y), b = expected.pixel(x, y);
                // Allows a summed difference of 3 across the three channels, for rounding in the
                // two decoders.
                EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 3)
                    << x << ',' << y;
            }
    }
}

// libpng's own messages would go to standard error for every damaged picture a design holds,
// at every repaint; they belong in the decoder's result.
TEST(ClipPng, DamagedPicturesSayWhyInTheResultAndNothingOnStandardError)
{
    const QByteArray good = halfTransparentPng(8, 4);
    // Steps back 4 bytes from the IDAT type to the start of that chunk's length field; head is
    // everything before it.
    const qsizetype idat = good.indexOf("IDAT") - 4;
    ASSERT_GT(idat, 8);
    const QByteArray head = good.left(idat);
    const QByteArray tail = good.mid(idat);
    const quint32 idatLength = qFromBigEndian<quint32>(tail.constData());
    // The IDAT data starts after its 8-byte length and type. Bytes 2 and 3 follow the two-byte
    // zlib header, so the deflate stream is hit.
    QByteArray garbled = tail.mid(8, qsizetype(idatLength));
    garbled[2] = char(garbled[2] ^ 0x5A);   // the compressed pixels no longer inflate
    garbled[3] = char(garbled[3] ^ 0xA5);

    QByteArray badHeaderCrc = good;
    // Byte 29 is the first byte of IHDR's CRC, so the header chunk fails its check.
    badHeaderCrc[29] = char(badHeaderCrc[29] ^ 0xFF);
    // The reason names the chunk where libpng gave up.
    const struct { const char* name; QByteArray bytes; const char* reason; } cases[] = {
        {"header CRC", badHeaderCrc, "IHDR"},
        {"pixels", head + chunk("IDAT", garbled) + tail.mid(12 + qsizetype(idatLength)), "IDAT"},
        {"no pixels", head + chunk("IEND", {}), "IEND"},
        // A damaged comment is only worth a warning: the picture still decodes.
        {"comment CRC", head + chunk("tEXt", "Comment\0damaged", true) + tail, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture picture;
        // The decode runs inside the capture; any message libpng printed would fail the
        // empty-string expectation.
        const QByteArray printed = standardErrorOf([&] { picture = decodePicture(6, c.bytes); });
        EXPECT_EQ(printed.toStdString(), "");
        if (c.reason)
            EXPECT_TRUE(!picture.ok() && picture.error.contains(QLatin1String(c.reason))) << picture.error.toStdString();
        else
            EXPECT_EQ(picture.image.size(), QSize(8, 4)) << picture.error.toStdString();
    }
}

TEST(ClipPng, InsertedAsItIsAndDrawnFromTheDesign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = halfTransparentPng(40, 20);
    file.write(bytes);
    file.close();

    editing::ClipEditor editor(path);
    ASSERT_TRUE(editor.openFirstDisplay({800, 600}, 17, 17).ok());
    EXPECT_EQ(editor.pictureType(), 6);
    EXPECT_EQ(editor.zoom(), 1.0);
    // The editor shows the usual checks through the clear half.
    const QImage shown = editor.pictureImage(QRect(0, 0, 40, 20));
    EXPECT_EQ(shown.pixel(5, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(35, 10), qRgb(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(shown.pixel(35, 2), qRgb(255, 255, 255));
    document::itemList_t design;
    const editing::ClipInsertResult result = editing::insertFromEditor(editor, design, {});
    ASSERT_TRUE(result.ok());
    const document::itemRec_t* data = design.findPictureData(result.pictureKey);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->picture.pictureType, 6);
    // The design stores the file's bytes unchanged and as type 6, not a re-encoded picture.
    EXPECT_EQ(data->pictureStream, bytes);

    // Unlike decodePicture, which flattens onto white, decodeClipPicture keeps the alpha channel,
    // so the clear corner pixel (39, 0) has alpha 0.
    const render::clip::ClipPicture picture = render::clip::decodeClipPicture(*result.appended.front(), design);
    ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
    EXPECT_EQ(picture.image.size(), QSize(40, 20));
    // Kept transparent, to be laid over what lies beneath the clip.
    EXPECT_EQ(qAlpha(picture.image.pixel(39, 0)), 0);
}
