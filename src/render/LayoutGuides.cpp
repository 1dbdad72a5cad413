#include "render/LayoutGuides.h"

#include "document/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::render {

using document::roundToInt;

namespace {

// Indices of the header's page-setup values.
constexpr int kPaperWidth = 0, kPaperHeight = 1, kCellWidth = 2, kCellHeight = 3;
constexpr int kMarginLeft = 4, kMarginTop = 5, kMarginRight = 6, kMarginBottom = 7;
// A sheet of more dividers than a bitmap has pixels cannot show them apart.
constexpr std::int64_t kMaxDividers = 2 * 1600;
// Far beyond any bitmap, far below the int32 edge.
constexpr std::int32_t kGuideLimit = 1 << 24;

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

bool isCardLayout(const document::headerBlock_t& h)
{
    const std::int32_t layout = h.pageSetupType == INT32_MIN ? 0 : std::abs(h.pageSetupType);
    return (layout >= 2 && layout <= 5) || layout == 11;
}

struct SheetMap
{
    const document::headerBlock_t& h;
    const CanvasMapping& m;
    std::int32_t x(double units) const
    {
        return document::saturatingAdd(roundToInt(m.scaleX * (h.scaleX * units)), m.offsetX);
    }
    std::int32_t y(double units) const
    {
        return document::saturatingAdd(roundToInt(m.scaleY * (h.scaleY * units)), m.offsetY);
    }
};

// Dividers at first + k · step for k = 1 .. count − 1, only those that land on the bitmap. The
// range of k is worked out first, so that a sheet of two billion columns (a damaged file) costs
// no more than one of two.
template <typename Add>
void dividers(std::int64_t count, double first, double step, double pixelsPerUnit, double originPx,
              std::int32_t (SheetMap::*map)(double) const, const SheetMap& sheet, std::int32_t extent, Add add)
{
    std::int64_t lo = 1, hi = count - 1;
    const double base = originPx + pixelsPerUnit * first;
    const double stepPx = pixelsPerUnit * step;
    if (std::abs(stepPx) > 1e-9) {
        double a = (-2.0 - base) / stepPx, b = (extent + 2.0 - base) / stepPx;
        if (a > b)
            std::swap(a, b);
        lo = std::max<std::int64_t>(lo, static_cast<std::int64_t>(std::floor(std::clamp(a, -1e18, 1e18))));
        hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(std::ceil(std::clamp(b, -1e18, 1e18))));
    } else {
        hi = std::min<std::int64_t>(hi, 1);
    }
    hi = std::min(hi, lo + kMaxDividers);
    std::int32_t previous = INT32_MIN;
    for (std::int64_t k = lo; k <= hi; ++k) {
        const std::int32_t at = (sheet.*map)(first + double(k) * step);
        if (at != previous && at >= 0 && at <= extent)
            add(at);
        previous = at;
    }
}

} // namespace

std::vector<GuideLine> layoutGuideLines(const document::headerBlock_t& h, const CanvasMapping& mapping, QSize bitmap)
{
    std::vector<GuideLine> lines;
    const SheetMap sheet{h, mapping};
    const double* v = h.pageSetupValues;
    const std::int32_t layout = h.pageSetupType == INT32_MIN ? 0 : std::abs(h.pageSetupType);
    const bool cardFamily = isCardLayout(h);
    const bool sheetFamily = layout == 1 || (layout >= 6 && layout <= 10);

    if (sheetFamily) {
        const std::int32_t left = sheet.x(finite(v[kMarginLeft]));
        const std::int32_t top = sheet.y(finite(v[kMarginTop]));
        const std::int32_t right = sheet.x(finite(v[kPaperWidth]) - finite(v[kMarginRight]));
        const std::int32_t bottom = sheet.y(finite(v[kPaperHeight]) - finite(v[kMarginBottom]));
        if (top > 0)
            lines.push_back({{{left, top}, {right, top}}, true});
        lines.push_back({{{right, top}, {right, bottom}}, true});
        lines.push_back({{{right, bottom}, {left, bottom}}, true});
        if (left > 0)
            lines.push_back({{{left, bottom}, {left, top}}, true});
    }

    const double cellW = finite(v[kCellWidth]), cellH = finite(v[kCellHeight]);
    const double sheetW = cardFamily ? cellW * (h.columnFold ? 2 : 1) : finite(v[kPaperWidth]);
    const double sheetH = cardFamily ? cellH * (h.rowFold ? 2 : 1) : finite(v[kPaperHeight]);
    const std::int32_t W = sheet.x(sheetW), H = sheet.y(sheetH);
    // From the canvas's top edge down to the sheet's corner and on to its left edge; a sheet that
    // ends above or left of the tile leaves nothing on it (from the edge itself the line would
    // run back out and leave its first pixel there, which moved with the tile).
    lines.push_back({{{W, std::min(0, H)}, {W, H}, {std::min(0, W), H}}, false});

    const std::int32_t sheetLeft = sheet.x(0), sheetTop = sheet.y(0);
    if (cardFamily) {
        if (h.columnFold)
            lines.push_back({{{sheet.x(cellW), sheetTop}, {sheet.x(cellW), H}}, true});
        if (h.rowFold)
            lines.push_back({{{sheetLeft, sheet.y(cellH)}, {W, sheet.y(cellH)}}, true});
    }
    if (layout == 10) {
        if (h.columnFold && h.columns > 1)
            dividers(h.columns, finite(v[kMarginLeft]), cellW, mapping.scaleX * h.scaleX,
                     double(mapping.offsetX), &SheetMap::x, sheet, bitmap.width(),
                     [&](std::int32_t x) { lines.push_back({{{x, sheetTop}, {x, H}}, true}); });
        if (h.rowFold && h.rows >= 2)
            dividers(h.rows, finite(v[kMarginTop]), cellH, mapping.scaleY * h.scaleY,
                     double(mapping.offsetY), &SheetMap::y, sheet, bitmap.height(),
                     [&](std::int32_t y) { lines.push_back({{{sheetLeft, y}, {W, y}}, true}); });
    }
    return lines;
}

FoldGuides canvasFoldGuides(const document::headerBlock_t& h, const CanvasMapping& mapping)
{
    if (!isCardLayout(h) || (!h.rowFold && !h.columnFold))
        return {};
    const SheetMap sheet{h, mapping};
    // Where the layout guides put the card's edges and folds, kept to numbers a QRect can hold
    // whatever a damaged header says; the painter cuts the rest.
    const auto x = [&](double units) { return std::clamp(sheet.x(units), -kGuideLimit, kGuideLimit); };
    const auto y = [&](double units) { return std::clamp(sheet.y(units), -kGuideLimit, kGuideLimit); };
    const double cellW = finite(h.pageSetupValues[kCellWidth]), cellH = finite(h.pageSetupValues[kCellHeight]);
    const QRect card(QPoint(x(0), y(0)), QPoint(x(cellW * (h.columnFold ? 2 : 1)) - 1, y(cellH * (h.rowFold ? 2 : 1)) - 1));
    return cardFolds(card, QPoint(x(cellW), y(cellH)), h.rowFold != 0, h.columnFold != 0);
}

} // namespace quillmark::render
