// Export: the picture's size, the format by extension, the files as other programs read them,
// and a file that is replaced only by a complete new one.

#include "SheetFixtures.h"

#include "document/DesignFile.h"
#include "output/Export.h"
#include "output/PictureFiles.h"
#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

using output::ExportFormat;
namespace dt = settings::designType;
namespace un = settings::units;

// The design's colour value for red, with red in the lowest byte: the checks below find it as full
// red (0xFF0000) in the exported pixels.
constexpr std::int32_t kRed = 0x0000FF;

output::ExportOptions at96()
{
    // No effect set is handed over, and the metrics are fixed at 96 dpi so that every expected
    // size in this file is a screen-resolution size.
    output::ExportOptions o(nullptr);   // the flat drawing is all these tests look at
    o.metrics = kScreen96;
    return o;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so the tests that compare old contents
    // first write a file that surely exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Export, PictureSizeIsThePhysicalSheetAtScreenResolution)
{
    // An empty resolution means the screen's 96 dpi. A4 at 96 dpi: 210 / 25.4 * 96 = 793.7,
    // rounded to 794, and 297 / 25.4 * 96 = 1122.5, rounded to 1123. Letter at 300 dpi is 8.5 *
    // 300 by 11 * 300, that is 2550 x 3300. A pixel design scales by the resolution over 96, so
    // 192 dpi doubles 728 x 90 to 1456 x 180.
    const struct { const char* what; std::int32_t type, units; int preset; std::optional<double> dpi; QSize size; } cases[] = {
        {"a leaderboard banner", dt::kDigitalImages, un::kPixels, 3, std::nullopt, QSize(728, 90)},
        {"A4 illustration", dt::kIllustrations, un::kMillimeters, 4, std::nullopt, QSize(794, 1123)},
        {"Letter business cards", dt::kBusinessCards, un::kInches, 0, std::nullopt, QSize(816, 1056)},
        {"Letter at 300 dpi", dt::kIllustrations, un::kInches, 0, 300.0, QSize(2550, 3300)},
        {"a banner at twice the screen's resolution", dt::kDigitalImages, un::kPixels, 3, 192.0, QSize(1456, 180)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, c.type, c.units, c.preset);
        EXPECT_EQ(output::exportPictureSize(*design.header(), c.dpi, kScreen96), c.size);
    }
    // The picture itself, drawn and resampled, for the two sizes that matter most.
    for (const auto& c : {cases[0], cases[1]}) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, c.type, c.units, c.preset);
        // The red box starts at the design's origin, so pixel (10, 10) being red shows the drawing
        // lands unshifted in the picture's top left corner.
        addBox(design, 0, 0, 40, 40, 1, kRed);
        QString problem;
        const QImage picture = output::exportPicture(design, at96(), &problem);
        EXPECT_EQ(picture.size(), c.size) << problem.toStdString();
        EXPECT_EQ(colorAt(picture, 10, 10), rgbOf(kRed));
    }
}

TEST(Export, FormatFollowsTheExtensionInAnyCase)
{
    // The trailing space in "card.bmp " is ignored and the case of the extension does not matter.
    // No extension, or one with no writer such as ".gif", falls back to JPEG. Only the file name's
    // own extension counts, not a ".bmp" in a folder name.
    const struct { const char* path; ExportFormat format; } cases[] = {
        {"card.BMP", ExportFormat::Bitmap}, {"card.bmp ", ExportFormat::Bitmap}, {"card.Ico", ExportFormat::Icon},
        {"card.jpeg", ExportFormat::Jpeg},  {"card", ExportFormat::Jpeg},        {"card.gif", ExportFormat::Jpeg},
        {"card.png", ExportFormat::Png},    {"dir.bmp/card.PDF", ExportFormat::Pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(output::exportFormatFor(QString::fromLatin1(c.path)), c.format);
    }
}

class ExportFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every file is written into this temporary directory, which is removed with the fixture.
        ASSERT_TRUE(dir.isValid());
        // A small web picture: white with a red square, so that an icon has both kinds of pixel.
        buildPresetDesign(design, dt::kDigitalImages, un::kPixels, 9);   // 125 x 125
        addBox(design, 20, 20, 60, 60, 1, kRed);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    itemList_t design;
};

TEST_F(ExportFiles, EachFormatOpensWithTheRightPixels)
{
    // Each picture type is the number decodePicture is given for that file; 0 reads the bytes as
    // PNG through Qt instead. Only JPEG gets a tolerance, since it is lossy: the summed channel
    // error may be up to 24.
    const struct { const char* name; std::int32_t pictureType; int tolerance; } cases[] = {
        {"card.bmp", 2, 0}, {"card.jpg", 4, 24}, {"card", 4, 24}, {"card.ico", 3, 0}, {"card.png", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(output::exportDesign(design, path(c.name), at96()), std::nullopt);
        const QByteArray bytes = readAll(path(c.name));
        const QImage image = c.pictureType ? render::picture::decodePicture(c.pictureType, bytes).image
                                           : QImage::fromData(bytes, "png");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(125, 125));
        const QColor red = image.pixelColor(40, 40);
        const QColor white = image.pixelColor(100, 100);
        // The distance from pure red is |r - 255| + g + b, and the line below takes the distance
        // from pure white as 765 minus the channel sum.
        EXPECT_LE(std::abs(red.red() - 255) + red.green() + red.blue(), c.tolerance);
        EXPECT_LE(3 * 255 - white.red() - white.green() - white.blue(), c.tolerance);
    }
    // In the icon white is the transparent colour.
    QImageReader icon(path("card.ico"), "ico");
    const QImage withAlpha = icon.read();
    ASSERT_FALSE(withAlpha.isNull()) << icon.errorString().toStdString();
    EXPECT_EQ(qAlpha(withAlpha.pixel(100, 100)), 0);
    EXPECT_EQ(qAlpha(withAlpha.pixel(40, 40)), 255);
    // Masking off the alpha byte leaves the colour alone, which must be exact red.
    EXPECT_EQ(withAlpha.pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ExportFiles, LargeIconsHoldAPngImage)
{
    document::headerBlock_t& h = design.header()->header;
    // These two values become the picture's width and height, as the 300 x 260 size read back
    // below shows.
    h.pageSetupValues[0] = 300;
    h.pageSetupValues[1] = 260;
    ASSERT_EQ(output::exportDesign(design, path("large.ico"), at96()), std::nullopt);
    const render::picture::DecodedPicture decoded = render::picture::decodePicture(3, readAll(path("large.ico")));
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_EQ(decoded.image.size(), QSize(300, 260));
    EXPECT_EQ(colorAt(decoded.image, 40, 40), rgbOf(kRed));
}

TEST_F(ExportFiles, PdfIsThePaperAtThePrintResolution)
{
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    addBox(letter, 0, 0, 96, 96, 1, kRed);
    output::ExportOptions picture = at96();
    picture.pdf.kind = output::PdfKind::Picture;
    ASSERT_EQ(output::exportDesign(letter, path("letter.pdf"), picture), std::nullopt);
    const QByteArray pdf = readAll(path("letter.pdf"));
    // Letter is 8.5 x 11 inches, and at 72 points an inch its page box is 612 x 792. The pattern
    // also accepts trailing ".0" digits and spaces inside the brackets.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(QString::fromLatin1(pdf).contains(QRegularExpression(QStringLiteral("/MediaBox \\[ ?0 0 612(\\.0*)? 792(\\.0*)? ?\\]"))));
    // Thirty-five tiles of 512 or less make up the 2550 x 3300 sheet, none of them as JPEG.
    EXPECT_EQ(pdf.count("/Subtype /Image"), 35);
    // 2550 / 512 needs 5 tile columns and 3300 / 512 needs 7 rows, so 5 * 7 = 35 images. No
    // DCTDecode filter means none of them is JPEG-compressed.
    EXPECT_FALSE(pdf.contains("/DCTDecode"));
}

TEST_F(ExportFiles, AFailedExportLeavesTheOldFileAsItWas)
{
    QFile old(path("card.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the picture of yesterday");
    old.close();

    // A paper far beyond what can be drawn.
    document::headerBlock_t& h = design.header()->header;
    // A sheet this wide cannot be drawn, so the export fails before it writes anything and the old
    // bytes stay.
    h.pageSetupValues[0] = 1e9;
    const auto tooLarge = output::exportDesign(design, path("card.jpg"), at96());
    ASSERT_TRUE(tooLarge.has_value());
    EXPECT_EQ(tooLarge->kind, output::ExportError::Kind::CannotDraw);
    EXPECT_EQ(readAll(path("card.jpg")), QByteArray("the picture of yesterday"));

    // The width goes back to 125 so that the next failure comes from the missing folder alone.
    h.pageSetupValues[0] = 125;
    const auto noFolder = output::exportDesign(design, path("missing/card.jpg"), at96());
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(noFolder->kind, output::ExportError::Kind::CannotWrite);

    output::ExportOptions cancelled = at96();
    // A progress callback that returns false stops the export, and the PDF that was there before
    // must survive unchanged.
    cancelled.progress = [](int, int) { return false; };
    QFile oldPdf(path("card.pdf"));
    ASSERT_TRUE(oldPdf.open(QIODevice::WriteOnly));
    oldPdf.write("old");
    oldPdf.close();
    const auto stopped = output::exportDesign(design, path("card.pdf"), cancelled);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->kind, output::ExportError::Kind::Cancelled);
    EXPECT_EQ(readAll(path("card.pdf")), QByteArray("old"));

    // A list with no header record cannot be exported at all.
    itemList_t empty;
    const auto noHeader = output::exportDesign(empty, path("card.jpg"), at96());
    ASSERT_TRUE(noHeader.has_value());
    EXPECT_EQ(noHeader->kind, output::ExportError::Kind::NoHeader);
}

TEST_F(ExportFiles, NoWriterPutsAPictureOverADesign)
{
    // The names of an export swapped by mistake: a design's name, or a design under another name.
    ASSERT_EQ(document::writeDesign(design, path("labels.qlmk")), std::nullopt);
    ASSERT_EQ(document::writeDesign(design, path("labels")), std::nullopt);
    ASSERT_EQ(document::writeDesign(design, path("labels.pdf")), std::nullopt);
    const struct { const char* name; std::optional<output::ExportError> (*write)(itemList_t&, const QString&); } cases[] = {
        {"labels.qlmk", [](itemList_t& d, const QString& p) { return output::exportDesign(d, p, at96()); }},
        {"labels", [](itemList_t& d, const QString& p) { return output::exportDesign(d, p, at96()); }},
        {"labels.pdf", [](itemList_t& d, const QString& p) { return output::exportDesign(d, p, at96()); }},
        {"labels.qlmk", [](itemList_t&, const QString& p) { return output::savePicture(QImage(8, 8, QImage::Format_RGB32), p); }},
        {"labels", [](itemList_t&, const QString& p) { return output::savePicture(QImage(8, 8, QImage::Format_RGB32), p); }},
        {"labels.pdf", [](itemList_t& d, const QString& p) {
             output::PdfSheetOptions options(nullptr);
             options.metrics = kScreen96;
             return output::printToPdf(d, p, options);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The design bytes are taken before the attempt, so the check after it proves the refusal
        // left the file untouched.
        const QByteArray designBytes = readAll(path(c.name));
        const auto refused = c.write(design, path(c.name));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->kind, output::ExportError::Kind::WouldReplaceDesign);
        EXPECT_TRUE(refused->message.contains(QString::fromLatin1(c.name))) << refused->message.toStdString();
        EXPECT_EQ(readAll(path(c.name)), designBytes);
    }
    // A new name ending in .qlmk is refused too; other names still write their pictures.
    EXPECT_TRUE(output::refuseDesignTarget(path("new.QLMK ")));
    EXPECT_FALSE(QFile::exists(path("new.QLMK")));
    EXPECT_EQ(output::exportDesign(design, path("picture"), at96()), std::nullopt);
    // These two bytes are JPEG's start-of-image marker, so a name without an extension gets a
    // JPEG.
    EXPECT_TRUE(readAll(path("picture")).startsWith("\xff\xd8"));
    EXPECT_EQ(output::exportDesign(design, path("picture"), at96()), std::nullopt);   // a picture may be replaced
    // Neither a JPEG nor a directory counts as a design, which is why the second export over
    // "picture" above was allowed.
    EXPECT_FALSE(document::holdsDesign(path("picture")));
    EXPECT_FALSE(document::holdsDesign(dir.path()));
}

TEST(Export, TheHighestResolutionDependsOnTheSheetsPixels)
{
    const struct { const char* what; std::int32_t type, units; int preset; ExportFormat format; std::int32_t dpi; } cases[] = {
        // 8.5 x 11 inches: 134217728 pixels in all for a picture, 32767 a side for a page.
        {"Letter picture", dt::kIllustrations, un::kInches, 0, ExportFormat::Jpeg, 1198},
        {"Letter page", dt::kIllustrations, un::kInches, 0, ExportFormat::Pdf, 2978},
        {"A4 picture", dt::kIllustrations, un::kMillimeters, 4, ExportFormat::Png, 1178},
        {"A4 page", dt::kIllustrations, un::kMillimeters, 4, ExportFormat::Pdf, 2801},
        // A web picture is its pixels times the resolution over the screen's: 728 x 90 reaches
        // 32767 a side at 4320 dpi; 125 x 125 stays within them up to the highest resolution.
        {"a banner", dt::kDigitalImages, un::kPixels, 3, ExportFormat::Bitmap, 4320},
        {"a square", dt::kDigitalImages, un::kPixels, 9, ExportFormat::Bitmap, 4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t design;
        buildPresetDesign(design, c.type, c.units, c.preset);
        // Letter picture: at 1198 dpi, about 10183 x 13178 pixels is 134,191,574, within the
        // limit; at 1199 the product passes it. Letter page: 32767 / 11 = 2978.8, so 2978. Banner:
        // 728 * 4320 / 96 = 32760, within 32767.
        const std::int32_t most = output::maxSheetDpi(*design.header(), c.format, kScreen96);
        EXPECT_EQ(most, c.dpi);
    }
    // The limit is the one the writers keep: just above it they refuse, at it they would draw.
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    output::ExportOptions over = at96();
    over.sheetDpi = 1199;
    QString problem;
    // A refused export returns a null picture and describes the reason in `problem`.
    EXPECT_TRUE(output::exportPicture(letter, over, &problem).isNull());
    EXPECT_TRUE(problem.contains(QStringLiteral("more than can be exported"))) << problem.toStdString();
    // Both sides are multiplied in 64 bits, so the pixel count of a large sheet cannot wrap around
    // before it is compared with the limit.
    EXPECT_LE(std::int64_t(output::exportPictureSize(*letter.header(), 1198.0, kScreen96).width()) *
                  output::exportPictureSize(*letter.header(), 1198.0, kScreen96).height(),
              output::kMaxPicturePixels);
}

TEST(PictureFiles, WriteErrorsAreReported)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The three writers share one signature (image, device, error text), so one loop drives them
    // all.
    for (auto write : {output::writeBmp, output::writeIcon, output::writeJpeg}) {
        QBuffer closed;   // never opened: every write fails
        QString error;
        // Each writer must report the failure both by its result and by a non-empty error text.
        EXPECT_FALSE(write(image, closed, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace quillmark::testing
