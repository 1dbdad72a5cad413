/*
 * Tests the picture decoders behind decodePicture, which takes a numeric type (1 GIF, 2 BMP, 3
 * icon, 4 JPEG, 5 metafile) and the file's bytes, and returns a DecodedPicture holding either an
 * image or an error string. One parameterised test walks a shared corpus listed in manifest.tsv.
 * The other tests build tiny files in memory with libjpeg, giflib, zlib or hand-written
 * little-endian headers, then check sizes, single pixel colours and the wording of errors. Helpers
 * such as bmp, iconFile, emf and wmf lay headers out byte by byte, so a test can then change one
 * field to make hostile input. The last tests cover detectPictureFormat, formatName and
 * pictureTypeForExtension.
 */
#include "render/picture/MetafileDecode.h"
#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <gif_lib.h>
#include <zlib.h>
#include <jpeglib.h>
}

using namespace quillmark::render::picture;

namespace {

// ---- the public picture corpus

struct CorpusEntry
{
    // The manifest columns are the path relative to the corpus folder, the format name and the
    // expected outcome. expect is compared with "valid" and "invalid"; any other value is decoded
    // and checked for crashes and reasons but not judged.
    QString file, format, expect;
    // Zero when the manifest column is empty or not a number, because QByteArray::toInt returns 0
    // on failure; the corpus test then skips its size check.
    int width = 0, height = 0;
};

QString corpusFolder()
{
    // QUILLMARK_SHARED_TESTDATA must be a string literal supplied by the build, since it is joined
    // to the subfolder by literal concatenation.
    return QStringLiteral(QUILLMARK_SHARED_TESTDATA "/pictures");
}

// Reads manifest.tsv and keeps the rows of one format. A missing or unreadable manifest yields an
// empty list, which the corpus test turns into a skip.
std::vector<CorpusEntry> corpusEntries(const QString& format)
{
    std::vector<CorpusEntry> entries;
    QFile manifest(corpusFolder() + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    // Starts at 1 to pass over the header row.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        // Rows with fewer than five tab-separated fields are dropped, including the empty piece
        // left after a trailing newline.
        if (fields.size() < 5 || QString::fromUtf8(fields[1]) != format)
            continue;
        entries.push_back({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                           fields[3].toInt(), fields[4].toInt()});
    }
    return entries;
}

// Maps a corpus format name to the numeric type decodePicture takes. Anything unrecognised falls
// through to 5, so EMF and WMF both go in as type 5.
std::int32_t typeOfFormat(const QString& format)
{
    if (format == QLatin1String("gif"))
        return 1;
    if (format == QLatin1String("bmp"))
        return 2;
    if (format == QLatin1String("ico"))
        return 3;
    if (format == QLatin1String("jpeg"))
        return 4;
    return 5; // emf, wmf
}

// Parameterised over the format names listed in INSTANTIATE_TEST_SUITE_P below.
class PictureCorpus : public ::testing::TestWithParam<const char*>
{};

// Every valid file decodes at the size the manifest lists (EMF: its header bounds; WMF lists
// none), every invalid one fails with a reason, and the questionable ones do either without
// crashing; the sanitizer build runs the same loop.
TEST_P(PictureCorpus, DecodesValidFilesAtTheirSizeAndRefusesInvalidOnes)
{
    const QString format = QString::fromLatin1(GetParam());
    const std::vector<CorpusEntry> entries = corpusEntries(format);
    // With no manifest rows for this format the test is skipped rather than failed, so a checkout
    // without the shared test data still passes.
    if (entries.empty())
        GTEST_SKIP() << "the picture corpus is not at " << qPrintable(corpusFolder()) << " (manifest.tsv missing)";
    int valid = 0, invalid = 0;
    for (const CorpusEntry& entry : entries) {
        SCOPED_TRACE(qPrintable(entry.file + QLatin1Char(' ') + entry.expect));
        QFile file(corpusFolder() + QLatin1Char('/') + entry.file);
        // ASSERT ends the loop if a listed file cannot be opened, because the manifest and the
        // folder are expected to agree.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QElapsedTimer timer;
        timer.start();
        // The type comes from the manifest's format, not from sniffing the bytes, so a mislabelled
        // file is still handed to that format's decoder.
        const DecodedPicture picture = decodePicture(typeOfFormat(format), bytes);
        // Each decode must finish within 20 seconds, which catches inputs that make a decoder loop
        // or crawl.
        EXPECT_LT(timer.elapsed(), 20000) << "decoding took too long";
        if (picture.ok()) {
            // QUILLMARK_PICTURE_DUMP=folder keeps what was decoded, to look at.
            if (const QString dump = qEnvironmentVariable("QUILLMARK_PICTURE_DUMP"); !dump.isEmpty()) {
                QDir().mkpath(dump);
                // The dump is shrunk to fit a 1200 x 1200 box while keeping the aspect ratio; for
                // example, a 4800 x 2400 decode is saved at 1200 x 600.
                const QImage shown = picture.image.width() > 1200 || picture.image.height() > 1200
                                         ? picture.image.scaled(1200, 1200, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                         : picture.image;
                // Slashes in the corpus path become underscores, so every dump lands flat in the
                // one folder.
                shown.save(dump + QLatin1Char('/') + QString(entry.file).replace(QLatin1Char('/'), QLatin1Char('_')) + QStringLiteral(".png"));
            }
            // Every successful decode, whatever its format, must be RGB32 and carry no error text.
            EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
            EXPECT_TRUE(picture.error.isEmpty());
        } else {
            EXPECT_FALSE(picture.error.isEmpty()) << "a failure without a reason";
        }
        if (entry.expect == QLatin1String("valid")) {
            ++valid;
            EXPECT_TRUE(picture.ok()) << qPrintable(picture.error);
            // A width of 0 means the manifest gives no size, as for WMF, so only the outcome is
            // checked.
            if (entry.width > 0) {
                EXPECT_EQ(picture.image.width(), entry.width);
                EXPECT_EQ(picture.image.height(), entry.height);
            }
            // The content sniffer must agree with the manifest's format for every valid file.
            EXPECT_EQ(formatName(detectPictureFormat(bytes)).toLower(), format == QLatin1String("ico") ? "ico" : format);
            if (format == QLatin1String("jpeg") && picture.ok()) {
                // libjpeg's scaled sizes round up.
                for (int scale = 1; scale <= 3; ++scale) {
                    DecodeOptions options;
                    options.decodeScale = scale;
                    const DecodedPicture scaled = decodePicture(4, bytes, options);
                    ASSERT_TRUE(scaled.ok()) << "scale " << scale << ": " << qPrintable(scaled.error);
                    EXPECT_EQ(scaled.image.width(), (entry.width + (1 << scale) - 1) >> scale);
                    EXPECT_EQ(scaled.image.height(), (entry.height + (1 << scale) - 1) >> scale);
                }
            }
        } else if (entry.expect == QLatin1String("invalid")) {
            ++invalid;
            EXPECT_FALSE(picture.ok()) << "decoded at " << picture.image.width() << " x " << picture.image.height();
        }
    }
    // Records how many valid and invalid files were checked as properties in gtest's report
    // output.
    RecordProperty("valid", valid);
    RecordProperty("invalid", invalid);
}

// The name generator gives readable instance names ending in the format, such as ".../jpeg".
INSTANTIATE_TEST_SUITE_P(Formats, PictureCorpus, ::testing::Values("jpeg", "gif", "bmp", "ico", "emf", "wmf"),
                         [](const auto& info) { return std::string(info.param); });

// ---- small pictures made here

QByteArray jpegOf(const QImage& image, int quality = 95)
{
    // Encodes image as JPEG in memory through Qt's writer. A write failure is recorded as a test
    // failure, but whatever bytes were written are still returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return bytes;
}

// A CMYK JPEG as print workflows write it: inverted values behind an Adobe marker.
QByteArray cmykJpeg(int width, int height, const std::uint8_t cmyk[4])
{
    // Builds a uniform width x height CMYK JPEG with libjpeg, written to a memory buffer.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows out itself, and sets size to the encoded length once
    // compression finishes.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    // in_color_space must be set before jpeg_set_defaults, because the defaults for the stored
    // colour space are picked from it.
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
            row[std::size_t(x) * 4 + std::size_t(c)] = std::uint8_t(255 - cmyk[c]);
    // The one prepared row is written for every scanline, so the picture is a single flat colour.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before out is released. The memory-destination buffer outlives
    // jpeg_destroy_compress and is the caller's to free.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// Compares only red, green and blue, each within tolerance; alpha is ignored.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(JpegDecode, ColoursComeOutInTheCanvasByteOrderAtEveryScale)
{
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(qRgb(220, 30, 40));
    // Left half red and right half green; the probes at the first and last columns would catch red
    // and blue being swapped.
    QPainter(&source).fillRect(32, 0, 32, 48, qRgb(20, 200, 60));
    const QByteArray bytes = jpegOf(source);
    for (int scale = 0; scale <= 3; ++scale) {
        SCOPED_TRACE(scale);
        DecodeOptions options;
        options.decodeScale = scale;
        const DecodedPicture picture = decodePicture(4, bytes, options);
        ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
        // 64 x 48 divides evenly by 8, so every scale gives an exact size; scale 3 gives 8 x 6.
        EXPECT_EQ(picture.image.size(), QSize(64 >> scale, 48 >> scale));
        const QImage& image = picture.image;
        // A tolerance of 12 absorbs JPEG colour error. Even at 8 pixels wide, column 6 still lies
        // in the green half.
        EXPECT_TRUE(near(image.pixel(1, 1), qRgb(220, 30, 40), 12)) << std::hex << image.pixel(1, 1);
        EXPECT_TRUE(near(image.pixel(image.width() - 2, 1), qRgb(20, 200, 60), 12)) << std::hex << image.pixel(image.width() - 2, 1);
        // RGB32 keeps 0xFF in the unused byte; QPainter relies on it.
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
    }
}

TEST(JpegDecode, GreyAndCmykPicturesComeOutAsColour)
{
    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(100);
    // A single-channel JPEG must still come out with equal red, green and blue.
    const DecodedPicture g = decodePicture(4, jpegOf(grey));
    ASSERT_TRUE(g.ok()) << qPrintable(g.error);
    EXPECT_TRUE(near(g.image.pixel(8, 8), qRgb(100, 100, 100), 3));

    const std::uint8_t cyan[4] = {255, 0, 0, 0}; // full cyan, no black: (0, 255, 255)
    const DecodedPicture c = decodePicture(4, cmykJpeg(16, 16, cyan));
    ASSERT_TRUE(c.ok()) << qPrintable(c.error);
    EXPECT_TRUE(near(c.image.pixel(8, 8), qRgb(0, 255, 255), 4)) << std::hex << c.image.pixel(8, 8);
    const std::uint8_t halfBlack[4] = {0, 0, 0, 128};
    const DecodedPicture k = decodePicture(4, cmykJpeg(16, 16, halfBlack));
    ASSERT_TRUE(k.ok());
    // Half black, stored as 127, should read back as 255 - 128 = 127 on every channel.
    EXPECT_TRUE(near(k.image.pixel(8, 8), qRgb(127, 127, 127), 4)) << std::hex << k.image.pixel(8, 8);
}

TEST(JpegDecode, BrokenFilesFailWithLibjpegsReasonInsteadOfEndingTheProcess)
{
    QImage source(32, 32, QImage::Format_RGB32);
    source.fill(Qt::blue);
    const QByteArray good = jpegOf(source);

    // SOI followed by garbage: libjpeg's error handler would exit(); ours returns.
    const DecodedPicture garbage = decodePicture(4, QByteArray("\xFF\xD8\xFF\x00garbage garbage", 20));
    EXPECT_FALSE(garbage.ok());
    EXPECT_TRUE(garbage.error.startsWith(QLatin1String("JPEG: "))) << qPrintable(garbage.error);

    QByteArray huge = good;
    // Finds the baseline frame header in the JPEG made above. The assert guards against the writer
    // emitting some other frame type.
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // A frame header claiming 60000 x 60000 is refused before anything that size is allocated.
    huge[sof + 5] = char(0xEA), huge[sof + 6] = char(0x60), huge[sof + 7] = char(0xEA), huge[sof + 8] = char(0x60);
    const DecodedPicture refused = decodePicture(4, huge);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.contains(QLatin1String("megapixels"))) << qPrintable(refused.error);

    DecodeOptions small;
    // One pixel below the 32 x 32 = 1024 pixels of good, so this limit must refuse the file.
    small.limits.maxPixels = 32 * 32 - 1;
    EXPECT_FALSE(decodePicture(4, good, small).ok());

    // Cut in the middle of the scan: libjpeg warns and fills in grey, which is a picture.
    const qsizetype scan = good.indexOf("\xFF\xDA");
    // Keeps everything up to the start-of-scan marker, plus half of what follows it.
    const DecodedPicture cut = decodePicture(4, good.left(scan + (good.size() - scan) / 2));
    EXPECT_TRUE(cut.ok()) << qPrintable(cut.error);
    EXPECT_FALSE(decodePicture(4, good.left(scan)).ok()); // no scan at all
}

// ---- GIF

int writeToByteArray(GifFileType* gif, const GifByteType* data, int length)
{
    // giflib's output callback. UserData is the QByteArray passed to EGifOpen, and returning
    // length tells giflib that every byte was taken.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A 4 x 3 screen with a 2 x 2 image at (1, 1) whose colour 0 is transparent.
QByteArray smallGif(bool interlaced)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, writeToByteArray, &error);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Asks for a GIF89a header, which the graphics control extension written below belongs to.
    EGifSetGifVersion(gif, true);
    // A 4 x 3 screen with colour resolution 2, background index 0 and the four-colour global map.
    EGifPutScreenDesc(gif, 4, 3, 2, 0, map);
    const GifByteType control[4] = {0x01, 0, 0, 0}; // transparent colour index 0
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, 1, 1, 2, 2, interlaced, nullptr);
    // Indices: the top row is red then transparent 0, the bottom row blue then green. The image
    // descriptor places them at (1,1) to (2,2) on the screen.
    GifPixelType rows[2][2] = {{1, 0}, {2, 3}};
    for (auto& row : rows)
        EGifPutLine(gif, row, 2);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

TEST(GifDecode, FirstImageLandsOnAWhiteScreenWithItsTransparentPixelsLeftWhite)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const QByteArray bytes = smallGif(interlaced);
        const DecodedPicture picture = decodePicture(1, bytes);
        ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
        const QImage& image = picture.image;
        EXPECT_EQ(image.size(), QSize(4, 3));
        // Pixels outside the 2 x 2 image show white, not the black of background index 0.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(2, 1), qRgb(255, 255, 255)); // transparent
        EXPECT_EQ(image.pixel(1, 2), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(2, 2), qRgb(0, 255, 0));
        EXPECT_EQ(image.pixel(3, 2), qRgb(255, 255, 255));

        // Dropping the last 8 bytes removes the trailer and the end of the image data, so the
        // decode must fail and give a reason.
        const DecodedPicture cut = decodePicture(1, bytes.left(bytes.size() - 8));
        EXPECT_FALSE(cut.ok());
        EXPECT_FALSE(cut.error.isEmpty());
    }
}

// ---- BMP

void put16(QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
// Like put16, writes v little-endian, here as four bytes. Taking int64 lets values above INT_MAX,
// such as 0x80000008, be passed without a cast.
void put32(QByteArray& b, std::int64_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// "BM", the file header and a 40-byte info header, then `extra` (masks, palette) and `bits`.
QByteArray bmp(int width, int height, int bitCount, int compression, const QByteArray& extra, const QByteArray& bits,
               int coloursUsed = 0)
{
    // The 14-byte file header plus the 40-byte info header make the 54 used in the file size and
    // the data offset.
    QByteArray b("BM");
    put32(b, 54 + extra.size() + bits.size());
    put32(b, 0);
    // Pixel data starts right after whatever masks or palette were passed in extra.
    put32(b, 54 + extra.size());
    put32(b, 40);
    put32(b, width);
    // A negative height, as in the 1-bit case, stores the rows top row first.
    put32(b, height);
    put16(b, 1);
    put16(b, bitCount);
    // The cases below use 0 for uncompressed, 1 for RLE8, 2 for RLE4 and 3 for bit fields.
    put32(b, compression);
    put32(b, bits.size());
    put32(b, 2835);
    put32(b, 2835);
    // Colours used: 0 leaves the palette length to the bit count, while the hostile case sets
    // 1000000.
    put32(b, coloursUsed);
    put32(b, 0);
    return b + extra + bits;
}

// Builds palette entries in BMP order: blue, green, red, then a zero byte.
QByteArray palette(std::initializer_list<QRgb> colours)
{
    QByteArray p;
    for (QRgb c : colours)
        p.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return p;
}

TEST(BmpDecode, RowOrderPaddingPalettesMasksAndRle)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // 24-bit rows are padded to 4 bytes and stored bottom row first.
    const QByteArray rgb24 = QByteArray("\x00\x00\xFF\x00\xFF\x00\x00\x00\xFF\x00\x00\xFF\xFF\x00\x00\x00", 16);
    // 16-bit 5-6-5 with masks after the header.
    QByteArray masks;
    put32(masks, 0xF800);
    put32(masks, 0x07E0);
    put32(masks, 0x001F);
    const QByteArray rgb565("\x00\xF8\x1F\x00", 4); // one row: red, blue
    // 4-bit RLE: a run of 3 red, end of line, a move right by 1 then one blue, end of bitmap.
    const QByteArray rle4("\x03\x11\x00\x00\x00\x02\x01\x00\x01\x22\x00\x01", 12);

    const struct
    {
        const char* name;
        QByteArray file;
        QSize size;
        std::vector<std::pair<QPoint, QRgb>> pixels;
    } cases[] = {
        {"24-bit bottom-up", bmp(2, 2, 24, 0, {}, rgb24), {2, 2}, {{{0, 1}, red}, {{1, 1}, green}, {{0, 0}, blue}, {{1, 0}, qRgb(0, 255, 255)}}},
        {"1-bit top-down", bmp(3, -2, 1, 0, palette({white, blue}), QByteArray("\xA0\x00\x00\x00\x40\x00\x00\x00", 8)), {3, 2},
         {{{0, 0}, blue}, {{1, 0}, white}, {{2, 0}, blue}, {{1, 1}, blue}}},
        {"16-bit bit fields", bmp(2, 1, 16, 3, masks, rgb565), {2, 1}, {{{0, 0}, red}, {{1, 0}, blue}}},
        {"4-bit RLE", bmp(4, 2, 4, 2, palette({white, red, blue}), rle4), {4, 2},
         {{{0, 1}, red}, {{2, 1}, red}, {{3, 1}, white}, {{0, 0}, white}, {{1, 0}, blue}, {{2, 0}, white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture picture = decodePicture(2, c.file);
        ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
        EXPECT_EQ(picture.image.size(), c.size);
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(picture.image.pixel(at), colour) << at.x() << "," << at.y() << " " << std::hex << picture.image.pixel(at);
    }
}

TEST(BmpDecode, HostileHeadersFailBeforeAllocating)
{
    // Each case pairs a malformed file with a word its error must contain. For example, 16000 x
    // 16000 x 3 is 768,000,000 bytes of pixels promised by only 16 bytes of data, which must be
    // refused as cut short.
    const struct
    {
        const char* name;
        QByteArray file;
        const char* reason;
    } cases[] = {
        {"huge and tiny", bmp(16000, 16000, 24, 0, {}, QByteArray(16, '\0')), "cut short"},
        {"side over the limit", bmp(70000, 1, 24, 0, {}, QByteArray(16, '\0')), "65535"},
        {"negative width", bmp(-4, 4, 24, 0, {}, QByteArray(64, '\0')), "width"},
        {"palette beyond the file", bmp(4, 4, 8, 0, palette({0}), QByteArray(16, '\0'), 1000000), "colours"},
        {"RLE without an end", bmp(4000, 4000, 8, 1, palette({0, 0}), QByteArray("\x02\x01", 2)), "end-of-bitmap"},
        {"bit count 30000", bmp(4, 4, 30000, 0, {}, QByteArray(64, '\0')), "bits per pixel"},
        {"not a BMP", QByteArray("GIF89a not a bitmap at all"), "BM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture picture = decodePicture(2, c.file);
        EXPECT_FALSE(picture.ok());
        EXPECT_TRUE(picture.error.contains(QLatin1String(c.reason))) << qPrintable(picture.error);
    }
}

// ---- icons

// An icon directory entry followed by its bitmap: a 40-byte header of twice the height, the
// colour rows, then the AND mask.
QByteArray iconFile(const std::vector<std::pair<int, QByteArray>>& images)
{
    // The icon directory: reserved 0, type 1, then the entry count.
    QByteArray file;
    put16(file, 0);
    put16(file, 1);
    put16(file, int(images.size()));
    // Image data starts after the 6-byte directory header and one 16-byte entry per image; with
    // two images, the first starts at 38.
    qsizetype offset = 6 + 16 * qsizetype(images.size());
    for (const auto& [size, data] : images) {
        // Width and height bytes, then colour count and reserved. A side of 256 would wrap to 0
        // here.
        file.append(char(size)).append(char(size)).append('\0').append('\0');
        // Every entry claims 1 plane and 32 bits, whatever the bitmap holds, then gives its byte
        // size and offset.
        put16(file, 1);
        put16(file, 32);
        put32(file, data.size());
        put32(file, offset);
        offset += data.size();
    }
    for (const auto& image : images)
        file += image.second;
    return file;
}

// Builds one icon image: size x size pixels of a single colour in 24 or 32 bits, with alpha only
// at 32 bits. A 1-bit AND mask follows, in which transparentColumn, unless negative, is set in
// every row.
QByteArray iconBitmap(int size, int bitCount, QRgb colour, int alpha, int transparentColumn)
{
    QByteArray b;
    put32(b, 40);
    put32(b, size);
    // The stored height is doubled because it covers both the colour rows and the mask.
    put32(b, size * 2);
    put16(b, 1);
    put16(b, bitCount);
    // Six zero fields complete the 40-byte header: 4 + 4 + 4 + 2 + 2 + 24.
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    const int bytesPerPixel = bitCount / 8;
    // Rows are padded to 4 bytes: 16 pixels x 3 = 48 stays 48, while 3 pixels x 3 = 9 would become
    // 12.
    const int stride = (size * bytesPerPixel + 3) / 4 * 4;
    for (int y = 0; y < size; ++y) {
        QByteArray row;
        for (int x = 0; x < size; ++x) {
            row.append(char(qBlue(colour))).append(char(qGreen(colour))).append(char(qRed(colour)));
            if (bytesPerPixel == 4)
                row.append(char(alpha));
        }
        b += row + QByteArray(stride - row.size(), '\0');
    }
    // One bit per pixel, padded to 32 bits, so both 16 and 32 pixels take 4 bytes.
    const int maskStride = (size + 31) / 32 * 4;
    for (int y = 0; y < size; ++y) {
        QByteArray mask(maskStride, '\0');
        if (transparentColumn >= 0)
            mask[transparentColumn / 8] = char(0x80 >> (transparentColumn % 8));
        b += mask;
    }
    return b;
}

TEST(IconDecode, LargestImageIsDrawnOverWhiteThroughItsMaskOrAlpha)
{
    // The 32 x 32 entry is the larger, so it is the one decoded. Its alpha of 128 puts half blue
    // over white.
    const QByteArray file = iconFile({{16, iconBitmap(16, 24, qRgb(255, 0, 0), 0, 3)}, {32, iconBitmap(32, 32, qRgb(0, 0, 255), 128, -1)}});
    const DecodedPicture big = decodePicture(3, file);
    ASSERT_TRUE(big.ok()) << qPrintable(big.error);
    EXPECT_EQ(big.image.size(), QSize(32, 32));
    EXPECT_TRUE(near(big.image.pixel(5, 5), qRgb(127, 127, 255), 2)) << std::hex << big.image.pixel(5, 5); // half blue over white

    const DecodedPicture small = decodePicture(3, iconFile({{16, iconBitmap(16, 24, qRgb(255, 0, 0), 0, 3)}}));
    ASSERT_TRUE(small.ok()) << qPrintable(small.error);
    EXPECT_EQ(small.image.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(small.image.pixel(3, 0), qRgb(255, 255, 255)); // masked out

    // A broken largest image falls back to the next one.
    QByteArray broken = iconBitmap(32, 32, 0, 0, -1);
    // Byte 14 is the bit count, after the size, width, height and planes; it is set to 30.
    broken[14] = char(30); // bit count 30
    const DecodedPicture fallback = decodePicture(3, iconFile({{16, iconBitmap(16, 24, qRgb(255, 0, 0), 0, -1)}, {32, broken}}));
    ASSERT_TRUE(fallback.ok()) << qPrintable(fallback.error);
    EXPECT_EQ(fallback.image.size(), QSize(16, 16));

    // Two entries of one image, the first with a size cut short: the image is tried once, whole.
    QByteArray twice = iconFile({{32, iconBitmap(32, 32, qRgb(0, 0, 255), 255, -1)}, {16, QByteArray()}});
    for (int i = 0; i < 4; ++i) {
        twice[6 + 16 + 12 + i] = twice[6 + 12 + i];     // the second entry starts where the first does
        twice[6 + 16 + 8 + i] = twice[6 + 8 + i];
    }
    // The low two size bytes become 40 and 0. The upper two are already zero for this 4264-byte
    // image (40 + 4096 + 128), so the first entry now covers only the header.
    twice[6 + 8] = char(40);                            // and the first is 40 bytes long
    twice[6 + 9] = 0;
    const DecodedPicture whole = decodePicture(3, twice);
    ASSERT_TRUE(whole.ok()) << qPrintable(whole.error);
    // A 32 x 32 result shows the shared offset was decoded from the full-length entry rather than
    // from the 40-byte one.
    EXPECT_EQ(whole.image.size(), QSize(32, 32));
}

// A PNG of 2048 x 2048 whose compressed rows stop short of the last ones: it is decoded to the
// end before it fails.
QByteArray pngFailingOnItsLastRow()
{
    // Each row is filter byte 0 followed by 2048 x 3 bytes of 0x80; the 2048 rows make 12,584,960
    // bytes before compression.
    constexpr int kSide = 2048;
    QByteArray rows;
    for (int y = 0; y < kSide; ++y)
        rows += '\0' + QByteArray(kSide * 3, '\x80');
    // compressBound gives the worst-case output size, and compress2 lowers packedSize to the
    // length it actually used.
    QByteArray packed(qsizetype(compressBound(uLong(rows.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.constData()),
              uLong(rows.size()), 9);
    // Dropping 12 bytes removes zlib's 4-byte Adler-32 trailer and the tail of the deflate data,
    // so the last rows cannot be inflated.
    packed.resize(qsizetype(packedSize) - 12);
    // Builds a PNG chunk: the big-endian length of the data, the type and data, then the CRC-32 of
    // type plus data.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray c;
        for (int shift = 24; shift >= 0; shift -= 8)
            c += char((data.size() >> shift) & 0xFF);
        const QByteArray body = QByteArray(type) + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
        c += body;
        for (int shift = 24; shift >= 0; shift -= 8)
            c += char((crc >> shift) & 0xFF);
        return c;
    };
    const QByteArray header("\0\0\x08\0\0\0\x08\0\x08\x02\0\0\0", 13);   // 2048 x 2048, 8-bit RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

TEST(IconDecode, AnImageNamedByEveryEntryIsTriedOnce)
{
    // 65,535 entries over one PNG: every entry once decoded it to its last row again (minutes).
    const QByteArray png = pngFailingOnItsLastRow();
    // 65,535 is the largest count the 16-bit entry count can hold. Every entry but the first
    // starts with an empty image.
    std::vector<std::pair<int, QByteArray>> entries(65535, {0, QByteArray()});
    entries[0].second = png;
    QByteArray file = iconFile(entries);
    // Bytes 8-15 of each entry are its size and offset, copied from entry 0, so every entry names
    // the same PNG.
    for (int i = 1; i < 65535; ++i)
        for (int k = 8; k < 16; ++k)
            file[6 + 16 * i + k] = file[6 + k];       // size and offset of the first entry
    const DecodedPicture picture = decodePicture(3, file);
    EXPECT_FALSE(picture.ok());
    // The error must name image 1, the first entry, as the one that failed.
    EXPECT_TRUE(picture.error.startsWith(QLatin1String("icon image 1: "))) << qPrintable(picture.error);
}

// ---- metafiles

QByteArray emfRecord(std::uint32_t type, std::initializer_list<std::int64_t> values)
{
    // An EMF record: its type, its byte length (8 for these two fields plus 4 per value), then the
    // values. A rectangle with four values is 24 bytes.
    QByteArray r;
    put32(r, type);
    put32(r, 8 + 4 * std::int64_t(values.size()));
    for (std::int64_t v : values)
        put32(r, v);
    return r;
}

// A 10 x 10 EMF (bounds 0..9) of the records given.
QByteArray emf(const QByteArray& records, std::int64_t right = 9, std::int64_t bottom = 9)
{
    QByteArray h;
    // The header record: type 1, length 88, then bounds that the decode test reads as inclusive,
    // so 0..9 gives 10 pixels.
    put32(h, 1);
    put32(h, 88);
    for (std::int64_t v : {std::int64_t(0), std::int64_t(0), right, bottom}) // bounds
        put32(h, v);
    for (int v : {0, 0, 264, 264}) // frame, 0.01 mm
        put32(h, v);
    h += " EMF";
    put32(h, 0x10000);
    put32(h, 0); // total size, filled in below
    put32(h, 0);
    put16(h, 4);
    put16(h, 0);
    put32(h, 0); // no description
    put32(h, 0);
    put32(h, 0);
    for (int v : {1024, 768, 271, 203}) // device pixels and millimetres
        put32(h, v);
    // Every file ends with a type-14 record after the given records.
    QByteArray file = h + records + emfRecord(14, {0, 16, 20});
    const std::int64_t size = file.size();
    // Patches the final length into byte 48, which follows the type and length (8), bounds (16),
    // frame (16), signature (4) and version (4).
    for (int i = 0; i < 4; ++i)
        file[48 + i] = char((size >> (8 * i)) & 0xFF);
    return file;
}

TEST(MetafileDecode, EmfIsDrawnAtItsHeaderBoundsWithItsObjects)
{
    const QByteArray records = emfRecord(39, {1, 0, 0x0000FF, 0})  // brush 1: solid red (COLORREF)
                               + emfRecord(37, {1})                  // select it
                               + emfRecord(37, {std::int64_t(0x80000008)}) // stock NULL_PEN
                               + emfRecord(43, {2, 2, 8, 8});        // rectangle
    // The call passes type 5 for metafiles, and picture.format reports EMF from the content.
    const DecodedPicture picture = decodePicture(5, emf(records));
    ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
    EXPECT_EQ(picture.format, PictureFormat::Emf);
    EXPECT_EQ(picture.image.size(), QSize(10, 10));
    // (5,5) lies inside the rectangle drawn from 2 to 8, while (0,0) and (9,9) show the white
    // background.
    EXPECT_EQ(picture.image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(picture.image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.image.pixel(9, 9), qRgb(255, 255, 255));

    // A world transform moves what follows.
    QByteArray moved = records;
    // The six floats are the matrix followed by a translation of -2, -2, each written as its raw
    // IEEE bits.
    QByteArray xform;
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, -2.0f, -2.0f}) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(xform, bits);
    }
    QByteArray world;
    // Record 35 with length 32: 8 header bytes plus six 4-byte floats.
    put32(world, 35);
    put32(world, 32);
    // Prepended so the transform precedes every object and drawing record. The rectangle moves
    // from 2..8 to 0..6, which makes (1,1) red and (7,7) white.
    moved.prepend(world + xform);
    const DecodedPicture shifted = decodePicture(5, emf(moved));
    ASSERT_TRUE(shifted.ok()) << qPrintable(shifted.error);
    EXPECT_EQ(shifted.image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shifted.image.pixel(7, 7), qRgb(255, 255, 255));
}

TEST(MetafileDecode, BrokenEmfRecordsAndHeadersFailWithWhereTheyBreak)
{
    QByteArray badLength = emf(emfRecord(43, {2, 2, 8, 8}));
    // The first record after the 88-byte header starts at byte 88, and +4 is its length field.
    badLength[88 + 4] = char(22); // the rectangle's length, not a multiple of 4
    const DecodedPicture a = decodePicture(5, badLength);
    EXPECT_FALSE(a.ok());
    // The header counts as record 1, so the rectangle is reported as record 2.
    EXPECT_TRUE(a.error.contains(QLatin1String("record 2"))) << qPrintable(a.error);

    QByteArray description = emf({});
    description[60] = char(10); // ten characters at byte 0xBE000058
    description[64] = char(0x58), description[67] = char(0xBE);
    EXPECT_FALSE(decodePicture(5, description).ok());

    // An inclusive right bound of 70000 makes the picture 70001 wide, past the 65535 limit.
    const DecodedPicture tooBig = decodePicture(5, emf({}, 70000, 9));
    EXPECT_FALSE(tooBig.ok());
    EXPECT_TRUE(tooBig.error.contains(QLatin1String("65535"))) << qPrintable(tooBig.error);
}

QByteArray wmfRecord(std::uint16_t function, std::initializer_list<int> words)
{
    QByteArray r;
    put32(r, 3 + std::int64_t(words.size()));
    put16(r, function);
    for (int w : words)
        put16(r, w);
    return r;
}

QByteArray wmf(const QByteArray& records, bool placeable, int boxRight = 1440, int boxBottom = 1440, int unitsPerInch = 1440)
{
    QByteArray file;
    // The placeable header carries the bounding box and the units per inch that fix the decoded
    // size.
    if (placeable) {
        put32(file, 0x9AC6CDD7u);
        put16(file, 0);
        for (int v : {0, 0, boxRight, boxBottom})
            put16(file, v);
        put16(file, unitsPerInch);
        put32(file, 0);
        put16(file, 0);
    }
    // The standard header: type 1, a 9-word header, version 0x0300, object count 4 and the other
    // fields zero. The records follow, ending with function 0.
    put16(file, 1);
    put16(file, 9);
    put16(file, 0x0300);
    put32(file, 0);
    put16(file, 4);
    put32(file, 0);
    put16(file, 0);
    return file + records + wmfRecord(0, {});
}

TEST(MetafileDecode, WmfObjectsTakeTheLowestFreeNumber)
{
    // Pen 0, brush 1 (green); deleting 0 frees it, so the red brush becomes 0 and selecting 0
    // selects the red brush.
    const QByteArray records = wmfRecord(0x02FA, {5, 0, 0, 0, 0})     // null pen -> 0
                               + wmfRecord(0x02FC, {0, 0xFF00, 0, 0}) // green brush -> 1
                               + wmfRecord(0x012D, {0})                // select the pen
                               + wmfRecord(0x01F0, {0})                // delete 0
                               + wmfRecord(0x02FC, {0, 0x00FF, 0, 0}) // red brush -> 0
                               + wmfRecord(0x012D, {0})
                               + wmfRecord(0x041B, {1440, 720, 0, 0}); // rectangle: bottom, right, top, left
    // The box spans 1440 units at 1440 per inch. A right edge of 720 covers half of it, so the
    // left 48 of 96 columns are red: x 20 is red and x 70 is white.
    const DecodedPicture picture = decodePicture(5, wmf(records, true));
    ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
    EXPECT_EQ(picture.format, PictureFormat::Wmf);
    EXPECT_EQ(picture.image.size(), QSize(96, 96)); // one inch at 96 dpi
    EXPECT_EQ(picture.image.pixel(20, 50), qRgb(255, 0, 0));
    EXPECT_EQ(picture.image.pixel(70, 50), qRgb(255, 255, 255));
}

TEST(MetafileDecode, WmfWithoutPlaceableHeaderTakesItsWindowReducedToTheDefaultSide)
{
    // The last record draws a rectangle with bottom 1024 and right 4096, in the order noted above.
    // The expected size keeps that 4:1 ratio, with the long side at kDefaultWmfSide.
    const QByteArray records = wmfRecord(0x0103, {8}) + wmfRecord(0x020B, {0, 0}) + wmfRecord(0x020C, {1024, 4096})
                               + wmfRecord(0x041B, {1024, 4096, 0, 0});
    const DecodedPicture picture = decodePicture(5, wmf(records, false));
    ASSERT_TRUE(picture.ok()) << qPrintable(picture.error);
    EXPECT_EQ(picture.image.size(), QSize(kDefaultWmfSide, kDefaultWmfSide / 4));
}

TEST(PictureTypes, ContentAndExtensionsNameTheirTypes)
{
    // Each byte string must be recognised from its leading bytes. A PNG signature cut to six bytes
    // and an empty array both give Unknown.
    const struct
    {
        QByteArray bytes;
        PictureFormat format;
    } content[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), PictureFormat::Jpeg},
        {"GIF89a....", PictureFormat::Gif},
        {bmp(1, 1, 24, 0, {}, QByteArray(4, '\0')), PictureFormat::Bmp},
        {QByteArray("\0\0\1\0\1\0", 6), PictureFormat::Icon},
        {emf({}), PictureFormat::Emf},
        {wmf({}, true), PictureFormat::Wmf},
        {wmf({}, false), PictureFormat::Wmf},
        {"\x89PNG\r\n\x1a\n", PictureFormat::Png},
        {"\x89PNG\r\n", PictureFormat::Unknown},
        {"", PictureFormat::Unknown},
    };
    for (const auto& c : content)
        EXPECT_EQ(detectPictureFormat(c.bytes), c.format) << c.bytes.left(8).toHex().constData();

    // Extensions match regardless of case, a leading dot or surrounding spaces. Unsupported
    // extensions map to 0, while png maps to 6.
    const struct
    {
        const char* extension;
        int type;
    } extensions[] = {{"jpg", 4}, {".JPEG", 4}, {" gif ", 1}, {"Bmp", 2}, {"ico", 3}, {"emf", 5}, {".wmf", 5}, {"qlmk", 0}, {"png", 6}, {"tif", 0}};
    for (const auto& e : extensions)
        EXPECT_EQ(pictureTypeForExtension(QString::fromLatin1(e.extension)), e.type) << e.extension;

    // Type 6 with junk bytes, and type 4 with no bytes, must both fail rather than produce an
    // image.
    EXPECT_FALSE(decodePicture(6, QByteArray("x")).ok());
    EXPECT_FALSE(decodePicture(4, QByteArray()).ok());
}

} // namespace
