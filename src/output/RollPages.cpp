/*
 * Measures how long each label on a continuous roll has to be. forDesign accepts only a design
 * that has a header, a roll length set to fit its content, and a paper of positive size. It lays
 * the sheet out once at 100 dpi and keeps a SheetRenderer for it. Each lengthMm call renders that
 * picture again, with a merge record's cards if given. It skips blank rows at the top and bottom
 * and clamps the result to the roll's limits. page then turns that length into a page with no
 * margins.
 */
#include "output/RollPages.h"

#include "document/itemList.h"
#include "output/SheetLayout.h"
#include "output/SheetRenderer.h"

#include <QImage>
#include <QPageSize>

#include <algorithm>

namespace quillmark::output {

namespace {

// Fine enough to place the label's end within a quarter of a millimetre, cheap enough to draw
// once more for every record.
constexpr double kMeasureDpi = 100.0;
constexpr double kMmPerInch = 25.4;

// A row is blank when every pixel's colour bits are white; the alpha byte is masked off. The image
// must be 32 bits per pixel, which lengthMm ensures by converting first.
bool isBlankRow(const QImage& image, int y)
{
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
        if ((row[x] & 0xFFFFFF) != 0xFFFFFF)
            return false;
    return true;
}

} // namespace

RollFit::~RollFit() = default;

std::unique_ptr<RollFit> RollFit::forDesign(const document::itemList_t& design, render::ItemEffects* effects,
                                            const document::ScreenMetrics& metrics)
{
    const document::itemRec_t* header = design.header();
    const std::optional<document::RollLength> roll = document::designRollLength(design);
    if (!header || !roll || !roll->fitContent)
        return nullptr;
    const std::optional<QSizeF> paper = paperSizeInches(*header, metrics);
    if (!paper)
        return nullptr;
    std::unique_ptr<RollFit> fit(new RollFit);
    fit->m_roll = *roll;
    fit->m_widthMm = paper->width() * kMmPerInch;
    fit->m_designLengthMm = paper->height() * kMmPerInch;
    fit->m_dpi = kMeasureDpi;
    // A layout with a problem yields no RollFit, so lengthMm never runs on a layout that cannot be
    // drawn.
    const SheetLayout layout = layoutSheet(*header, exportDevice(*header, kMeasureDpi, metrics), metrics);
    if (!layout.problem.isEmpty())
        return nullptr;
    fit->m_renderer = std::make_unique<SheetRenderer>(design, layout, QString(), effects, metrics);
    return fit;
}

double RollFit::lengthMm(const SheetCards* cards)
{
    if (cards)
        m_renderer->setCards(*cards);
    const QImage picture = m_renderer->render().convertToFormat(QImage::Format_RGB32);
    // The longest label allowed: the design's own length, clamped into the roll's range. For
    // example, with a minimum of 20, a maximum of 100 and a 150 mm design, it is 100. It is never
    // below minMm, so the clamp below always has ordered bounds.
    const double most = std::max(m_roll.minMm, std::min(m_roll.maxMm, m_designLengthMm));
    int top = 0;
    while (top < picture.height() && isBlankRow(picture, top))
        ++top;
    // A picture with no ink at all gets the roll's least length.
    if (top == picture.height())
        return m_roll.minMm;
    int bottom = picture.height() - 1;
    // The loop stops at top at the latest, and that row is known to hold ink.
    while (bottom > top && isBlankRow(picture, bottom))
        --bottom;
    // The blank space above the ink is added again below it. For example, ink on rows 40 to 499 at
    // 100 dpi gives (500 + 40) / 100 × 25.4 = 137.16 mm.
    const double inkEndMm = (bottom + 1 + top) / m_dpi * kMmPerInch;
    return std::clamp(inkEndMm, m_roll.minMm, most);
}

QPageLayout RollFit::page(double lengthMm) const
{
    const QPageSize size(QSizeF(m_widthMm, lengthMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace quillmark::output
