#pragma once

#include "render/picture/GdiCanvas.h"
#include "render/picture/PictureDecode.h"

#include <QByteArrayView>
#include <QRect>

#include <cstdint>
#include <optional>

namespace quillmark::render::picture {

// No metafile this program meets has more than a few hundred thousand records; the bound keeps
// a file of millions of tiny records from drawing for minutes.
constexpr std::uint64_t kMaxMetafileRecords = 2'000'000;

struct EmfFrame
{
    QRect bounds;          // device pixels of the reference device, both edges inside
    QPointF pixelsPerMm;   // the reference device's resolution
};

// Checks the EMF header record; fills `frame` or says what is wrong.
QString readEmfFrame(QByteArrayView bytes, EmfFrame& frame);
// Plays the records after the header. An empty result, or why playing stopped.
QString playEmf(QByteArrayView bytes, GdiCanvas& canvas, const PictureLimits& limits);

struct WmfFrame
{
    bool placeable = false;
    QRectF box;                        // placeable: the picture in logical units
    int unitsPerInch = 0;
    std::optional<QRectF> window;      // the first window origin and extent the records set
    std::uint64_t headerOffset = 0;    // where the standard header starts (after the placeable one)
    std::uint64_t recordsOffset = 0;
};

QString readWmfFrame(QByteArrayView bytes, WmfFrame& frame);
QString playWmf(QByteArrayView bytes, const WmfFrame& frame, GdiCanvas& canvas, const PictureLimits& limits);

// An object a metafile creates and selects by number.
struct GdiObject
{
    enum class Kind { Pen, Brush, Font, Region, Other };
    Kind kind = Kind::Other;
    GdiPen pen;
    GdiBrush brush;
    GdiFont font;
    std::vector<QRectF> region; // logical rectangles
};

// Pattern brushes hold pictures; a file that creates many large ones must not collect them
// without bound. Patterns beyond these limits paint grey.
constexpr PictureLimits kPatternLimits{1 << 18, 4096};
constexpr std::int64_t kPatternPixelBudget = std::int64_t(1) << 26;

// 8-bit text of a metafile in the character set of its font.
QString decodeAnsiText(QByteArrayView bytes, int charSet);

} // namespace quillmark::render::picture
