// Codes drawn by the program and read back by a scanner library: text from any script comes back
// exactly as it was typed, marked as UTF-8 where the symbology can say so.

#include "render/Units.h"
#include "render/barcode/BarcodeDrawing.h"
#include "render/barcode/BarcodeEncoding.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#if QUILLMARK_HAS_ZXING
// The library's text as UTF-8 (its wide strings are on their way out).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

namespace quillmark::testing {
namespace {

using namespace quillmark::render::barcode;

constexpr std::int32_t kQrCode = 58, kDataMatrix = 71, kPdf417 = 55, kAztec = 92;

#if QUILLMARK_HAS_ZXING
struct Scan
{
    bool found = false;
    std::string text;     // UTF-8, as the scanner understood the bytes
    bool eci = false;     // the code said which character set its bytes are in
};

// The code drawn at 6 pixels a module with a margin, read by the scanner library.
Scan scan(const BarcodeEncoding& encoding, ZXing::BarcodeFormat format)
{
    constexpr double kModule = 6;
    const BarcodeSymbol& symbol = *encoding.symbol;
    const QRectF box(24, 24, symbol.width * kModule, symbol.height * kModule);
    QImage image(QSize(int(box.right()) + 24, int(box.bottom()) + 24), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const BarcodeVector placed = placeSymbol(symbol, box, 0, 0, 0xFFFFFF);
        rasteriseVector(painter, placed, render::CanvasMapping::output(1, 1, 0, 0), image.rect());
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())),
        hints);
    return {result.isValid(), result.text(), result.hasECI()};
}
#endif

TEST(BarcodeScan, TextOfEveryScriptComesBackExactlyThroughQrDataMatrixAztecAndPdf417)
{
#if !QUILLMARK_HAS_ZXING
    GTEST_SKIP() << "the scanner library (libzxing-dev) is not installed";
#else
    const struct
    {
        const char* name;
        std::int32_t symbology;
        ZXing::BarcodeFormat format;
    } codes[] = {
        {"QR Code", kQrCode, ZXing::BarcodeFormat::QRCode},
        {"Data Matrix", kDataMatrix, ZXing::BarcodeFormat::DataMatrix},
        {"Aztec", kAztec, ZXing::BarcodeFormat::Aztec},
        {"PDF417", kPdf417, ZXing::BarcodeFormat::PDF417},
    };
    const struct
    {
        const char* name;
        const char* text;   // UTF-8
        bool marked;        // beyond ASCII: the code says its bytes are UTF-8
    } texts[] = {
        {"Latin accents", "Björn Ørsted, Rue de l'Église 3, Málaga", true},
        {"Chinese and Japanese", "北京市朝阳区建国路 88 号 東京都渋谷区", true},
        {"emoji beside text", "Party 🎉 at 8 🥳", true},
        {"Arabic", "مرحبا بالعالم، شارع الملك ١٢", true},
        {"every script at once", "Zoë 李 ☕ سلام", true},
        {"ASCII alone: no marker, the code as it was", "https://example.org/card/7", false},
    };
    for (const auto& code : codes)
        for (const auto& t : texts) {
            SCOPED_TRACE(std::string(code.name) + ": " + t.name);
            document::BarcodeOptions options;
            options.symbology = code.symbology;
            const BarcodeEncoding encoding = encodeBarcode(options, QString::fromUtf8(t.text));
            ASSERT_FALSE(encoding.refused()) << encoding.message.toStdString();
            const Scan read = scan(encoding, code.format);
            ASSERT_TRUE(read.found);
            EXPECT_EQ(read.text, t.text);
            EXPECT_EQ(read.eci, t.marked);
        }
#endif
}

} // namespace
} // namespace quillmark::testing
