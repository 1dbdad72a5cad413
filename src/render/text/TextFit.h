#pragma once

#include "document/Geometry.h"
#include "document/TextFit.h"
#include "document/itemRec.h"

#include <QRectF>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::render::text {

// A text kept within its fit width (document/TextFit.h), laid out once in design units (canvas
// units at zoom 1) with unhinted advances, so that the canvas, print, export and the PDF break
// and shrink it alike whatever their resolution. Characters that the text's font lacks come
// from the desktop's fonts through Qt's font matching; right-to-left runs are shaped and
// ordered by Qt's text layout.

struct FittedLine
{
    std::u16string text;
    double width = 0;                 // its advance, design units
    double offset = 0;                // from the start of the fit width: its alignment
};

struct FittedText
{
    std::int32_t sizePt = 0;
    std::vector<FittedLine> lines;    // first to last
    // Even at the smallest size it did not fit: its lines are cut at the width, and a wrapped
    // text's lines after the most it may have are left out.
    bool cut = false;
};

// The lines and size of `text` (its own text, or a merged record's) within `fit`.
FittedText fitText(const document::itemRec_t& text, const document::TextFit& fit,
                   const document::ScreenMetrics& metrics);

// A line's advance at a size, in design units, without hinting.
double designWidth(const document::itemRec_t& text, std::int32_t sizePt, std::u16string_view line,
                   const document::ScreenMetrics& metrics);

// The ink boxes of a fitted line's glyphs, in design units: x from the start of the fit width
// (its offset included), y down from the baseline.
std::vector<QRectF> glyphBoxes(const document::itemRec_t& text, std::int32_t sizePt, const FittedLine& line,
                               const document::ScreenMetrics& metrics);

// The record drawn for a text with a fit: the text at its fitted size, its lines as the fit
// broke them, the first line's baseline where the text's own first line lies and the baseline
// as long as the fit width, so that alignment keeps within it. Null for a text without a fit.
std::unique_ptr<document::itemRec_t> fittedCopy(const document::itemRec_t& text, const document::ScreenMetrics& metrics,
                                                FittedText* fitted = nullptr);

} // namespace quillmark::render::text
