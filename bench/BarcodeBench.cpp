// A sheet of 30 QR codes drawn at 300 dpi beside the same sheet with 30 filled rectangles, and
// what one code costs: encoding it afresh, and drawing it again with its encoding kept (a
// repaint of the screen, which keeps encodings by record id).
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/BarcodeRecord.h"
#include "document/itemList.h"
#include "render/OutputRender.h"
#include "render/barcode/BarcodeCaches.h"
#include "render/barcode/BarcodeEncoding.h"

#include <QImage>

#include <cstdio>

using namespace quillmark;
using document::itemRec_t;

namespace {

// Thirty cells, 5 across and 6 down, each 140 units apart with a 120-unit square item in it, so
// neighbours keep 20 units between them; the cell in column 4 spans x 580 to 700.
constexpr int kColumns = 5, kRows = 6, kCell = 140, kSide = 120;   // canvas units (96 per inch)

// The box is set first and the fields derived from it afterwards; the stack order row * 5 + column
// + 1 gives each of the 30 items its own place, 1 to 30.
void place(itemRec_t& r, int column, int row, const document::ScreenMetrics& m)
{
    r.item.x1 = 20 + column * kCell;
    r.item.y1 = 20 + row * kCell;
    r.item.x2 = r.item.x1 + kSide;
    r.item.y2 = r.item.y1 + kSide;
    r.setStackOrder(row * kColumns + column + 1);
    document::deriveFields(r);
    document::deriveFromCanvasUnits(&r, m.dpiX, m.dpiY);
}

// Both sheets share the same 740 x 880 pixel design and the same cells, so only the kind of item
// differs between the two timings.
void buildSheet(document::itemList_t& design, bool codes)
{
    const document::ScreenMetrics m{96, 96};
    bench::buildPixelDesign(design, m, kColumns * kCell + 40, kRows * kCell + 40);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            if (codes) {
                itemRec_t* r = design.append(document::kind::kBarcode);
                // Each code carries its cell's index, 0 to 29, so no two codes share data.
                document::setBarcodeData(*r, QStringLiteral("https://example.org/card/%1").arg(row * kColumns + column));
                place(*r, column, row, m);
            } else {
                itemRec_t* r = design.append(document::kind::kRectangle);
                // Corners from the top-left, clockwise, each anchored where it lies.
                for (auto [x, y] : {std::pair{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}}) {
                    document::pointRec_t p;
                    p.x = p.refX = 20 + column * kCell + x;
                    p.y = p.refY = 20 + row * kCell + y;
                    r->points.push_back(p);
                }
                r->item.fill = -2;
                r->item.shapeState = 2;
                place(*r, column, row, m);
            }
        }
}

} // namespace

QUILLMARK_BENCH_SECTION(barcodes, "barcodes")
{
    std::printf("30 QR codes at 300 dpi beside 30 filled rectangles\n");
    // 3.125 output pixels per canvas unit: the sheet is int(700 * 3.125 + 100) = 2287 by 2725
    // pixels, and the last cell, ending at 700 units, ends at 2187.5 pixels.
    const double scale = 300.0 / 96;
    QImage sheet(int(kColumns * kCell * scale + 100), int(kRows * kCell * scale + 100), QImage::Format_RGB32);
    const auto mapping = render::CanvasMapping::output(scale, scale, 0, 0);
    for (bool codes : {false, true}) {
        document::itemList_t design;
        buildSheet(design, codes);
        // A new cache for each sheet: the first timing passes none, so every run encodes every
        // code, while the second hands this cache to all five runs, so the runs after the first
        // can draw from encodings kept.
        render::barcode::BarcodeCaches caches;
        const double fresh = bench::medianMs(5, [&] {
            sheet.fill(Qt::white);
            render::renderDesignForOutput(sheet, design, mapping, nullptr, document::ScreenMetrics{96, 96});
        });
        const double kept = bench::medianMs(5, [&] {
            sheet.fill(Qt::white);
            render::renderDesignForOutput(sheet, design, mapping, nullptr, document::ScreenMetrics{96, 96}, {}, {&caches, {}});
        });
        std::printf("  %-16s sheet %dx%d: %.1f ms encoding every code, %.1f ms with encodings kept\n",
                    codes ? "30 QR codes" : "30 rectangles", sheet.width(), sheet.height(), fresh, kept);
    }
    document::BarcodeOptions qr;
    const QString data = QStringLiteral("https://example.org/card/7");
    const double encodeMs = bench::medianMs(200, [&] { (void)render::barcode::encodeBarcode(qr, data); });
    render::barcode::BarcodeCaches caches;
    // One call before the timing, so that each of the 200 timed calls asks for an encoding already
    // made; the count printed after shows how many encodings the cache made in all.
    caches.encoding(1, qr, data);
    const double cachedMs = bench::medianMs(200, [&] { (void)caches.encoding(1, qr, data); });
    std::printf("  one QR code: %.3f ms to encode, %.4f ms from the cache (%llu encoding made)\n", encodeMs, cachedMs,
                static_cast<unsigned long long>(caches.encodingsMade()));
}
