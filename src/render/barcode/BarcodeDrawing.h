#pragma once

#include "document/BarcodeRecord.h"
#include "render/Units.h"
#include "render/barcode/BarcodeCaches.h"
#include "render/barcode/BarcodeEncoding.h"

#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quillmark::render {
struct PaintTarget;
}

namespace quillmark::render::barcode {

// The data a barcode encodes where it is drawn: the resolver's when there is one, else its own.
QString resolvedData(const document::itemRec_t& barcode, const BarcodeDataResolver* resolver);

// A symbol placed in its item's box, as primitives in canvas units (the units of the records):
// what the screen, print and export rasterise, and what a writer of vector pages draws. Turning
// is by quarter turns, so bars stay rectangles along the axes.
struct BarcodeVector
{
    QRectF box;                              // the item's box
    std::optional<QRgb> background;          // fills the box; none: nothing behind the bars
    struct Bar
    {
        QRectF rect;
        QRgb color = 0;
    };
    struct Polygon
    {
        QPolygonF points;
        QRgb color = 0;
    };
    // A disc (lineWidth 0) or a ring whose line has its middle at `radius`.
    struct Ring
    {
        QPointF centre;
        double radius = 0;
        double lineWidth = 0;
        QRgb color = 0;
    };
    // Text whose baseline passes through `at`, where `align` puts it; drawn at `pixelSize`,
    // widened by `stretch` along the baseline (the box may stretch a linear code), turned by
    // `rotation` degrees clockwise on the screen.
    struct Text
    {
        QPointF at;
        double pixelSize = 0;
        double stretch = 1;
        double rotation = 0;
        BarcodeSymbol::Text::Align align = BarcodeSymbol::Text::Align::Centre;
        QString text;
        QRgb color = 0;
    };
    std::vector<Bar> bars;
    std::vector<Polygon> hexagons;
    std::vector<Ring> rings;
    std::vector<Text> texts;
    double moduleWidth = 0;                  // canvas units: the narrowest a module is drawn
};

// The box a barcode fills, normalised, in canvas units.
QRectF barcodeBox(const document::itemRec_t& barcode);

// Places a symbol in a box turned by quarter turns (counter-clockwise on the screen). Codes whose
// modules must stay square are scaled alike across and down and centred; the others fill the box.
BarcodeVector placeSymbol(const BarcodeSymbol& symbol, const QRectF& box, std::int32_t quarterTurns,
                          std::int32_t foreground, std::int32_t background);

// The barcode as it prints, encoded afresh: none when the data or its options are refused (then
// nothing is printed for it). For writers of vector pages; the data comes from the resolver when
// there is one.
std::optional<BarcodeVector> barcodeVector(const document::itemRec_t& barcode,
                                           const BarcodeDataResolver* resolver = nullptr);

// The smallest module a scanner reads reliably on paper, and what the panel says of a smaller one:
// how big the module is and how big the box should at least be. Empty when the module is big
// enough (or nothing was encoded).
inline constexpr double kSmallestModuleMm = 0.25;
QString boxTooSmallHint(const document::itemRec_t& barcode, const BarcodeEncoding& encoding,
                        const document::ScreenMetrics& metrics);

// Draws a barcode item onto a paint target. Refused data draws a plain crossed box on the screen
// and nothing in print and export. The screen keeps encodings and pictures in the target's
// barcode caches; output may keep encodings across the bands of a sheet.
void drawBarcode(PaintTarget& target, const document::itemRec_t& barcode);

// The pixels of a placed symbol through a mapping, onto a painter: bars with their edges on
// whole pixels (two bars that meet share an edge, whatever the scale), the rest antialiased.
// Only what meets `visible` (pixels) is drawn.
void rasteriseVector(QPainter& painter, const BarcodeVector& vector, const CanvasMapping& mapping, const QRect& visible);

} // namespace quillmark::render::barcode
