/*
 * Draws a small picture of a sheet. It chooses one scale in pixels per point that fits the whole
 * paper inside the area less a margin, then paints the paper. On top it draws every label of every
 * grid, by mapping the millimetre outline that render::labelGuides builds from the sheet's stock
 * record. That record comes from toPageSetup, so the picture shows the same outline a design would
 * get.
 */
#include "stock/StockSheetPicture.h"

#include "render/LabelGuides.h"
#include "stock/StockPageSetup.h"
#include "stock/StockTemplate.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace quillmark::stock {

namespace {

constexpr int kMargin = 4;
// Beyond this many labels the outlines of a small picture are a grey blur; the paper is enough.
constexpr std::int32_t kMaxDrawnLabels = 2000;

} // namespace

QImage stockSheetPicture(const StockTemplate& sheet, QSize area)
{
    const double paperW = sheet.paper.widthPt;
    const double paperH = sheet.paper.heightPt;
    // The area must exceed 2 × 4 + 2 = 10 pixels each way. Writing the test as !(x > 0) also
    // refuses a NaN paper size, which a plain x <= 0 would let through.
    if (area.width() <= 2 * kMargin + 2 || area.height() <= 2 * kMargin + 2 || !(paperW > 0) || !(paperH > 0)
        || sheet.grids.empty())
        return {};
    // Example: a 200 × 200 area and A4 paper of 595.28 × 841.89 pt give min(192/595.28,
    // 192/841.89) ≈ 0.228 pixels per point, so the paper is drawn about 135 × 192 pixels.
    const double scale = std::min((area.width() - 2 * kMargin) / paperW, (area.height() - 2 * kMargin) / paperH);
    const QSize paper(std::max(1, int(paperW * scale)), std::max(1, int(paperH * scale)));
    QImage image(paper + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    // The half-pixel shift puts the one-pixel edge on pixel centres, so it draws sharp rather than
    // smeared over two pixels.
    painter.drawRect(QRectF(kMargin - 0.5, kMargin - 0.5, paper.width(), paper.height()));

    // Above the cap only the blank paper is drawn.
    if (sheet.labelsPerSheet() <= kMaxDrawnLabels) {
        // The label's outline is made in millimetres; the sheet's lengths are points.
        const render::LabelGuides label = render::labelGuides(toPageSetup(sheet).record);
        // The outline is in millimetres and `scale` is in pixels per point, so multiplying by
        // points per millimetre gives pixels per millimetre.
        const double pxPerMm = scale * kPointsPerMm;
        // A pen width of 0 is cosmetic: one pixel wide whatever the transform.
        painter.setPen(QPen(QColor(64, 64, 64), 0));
        painter.setBrush(QColor(224, 232, 240));
        for (const StockGrid& g : sheet.grids)
            for (std::int32_t row = 0; row < g.down; ++row)
                for (std::int32_t column = 0; column < g.across; ++column) {
                    const double x = kMargin + (g.x0Pt + column * g.stepXPt) * scale;
                    const double y = kMargin + (g.y0Pt + row * g.stepYPt) * scale;
                    // Each label's outline is scaled from millimetres to pixels and moved to its
                    // corner, which is computed from that grid's start and steps in points.
                    painter.drawPath(QTransform(pxPerMm, 0, 0, pxPerMm, x, y).map(label.outline));
                }
    }
    return image;
}

} // namespace quillmark::stock
