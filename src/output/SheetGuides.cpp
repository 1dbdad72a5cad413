/*
 * Builds the preview guides for a card design made from a stock: each label's outline and its safe
 * area, drawn at every card of the sheet. sheetGuides scales the stock's label shapes from
 * millimetres to the card's pixels. It adds one copy per grid card and per card of the stock's
 * further grids, placed with the layout's shifts. drawSheetGuides then paints both paths over a
 * rendered picture, scaled to its size.
 */
#include "output/SheetGuides.h"

#include "document/StockRecord.h"
#include "document/itemRec.h"
#include "output/SheetLayout.h"
#include "render/LabelGuides.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

namespace quillmark::output {

SheetGuides sheetGuides(const document::itemRec_t& header, const SheetLayout& layout,
                        const document::ScreenMetrics& metrics)
{
    SheetGuides guides;
    const document::itemRec_t* record = document::stockRecordBeside(header);
    const std::optional<document::StockRecord> stock = record ? document::readStockRecord(*record) : std::nullopt;
    // Positive stock sizes keep the divisions below finite.
    if (!stock || !layout.copiesCards() || !render::cardIsLabel(header.header, *stock, metrics)
        || stock->widthMm <= 0 || stock->heightMm <= 0)
        return guides;
    const render::LabelGuides label = render::labelGuides(*stock);
    // The label's millimetres onto the card's pixels, so that the outline meets the card's edges.
    const double sx = layout.cardPxW / stock->widthMm;
    const double sy = layout.cardPxH / stock->heightMm;
    const auto addCard = [&](QPoint shift) {
        // For example, a 50 mm label on a 400-pixel card gives sx = 8. The offset moves the label
        // from the first card's origin to this card.
        const QTransform at(sx, 0, 0, sy, layout.originX + shift.x(), layout.originY + shift.y());
        guides.outlines.addPath(at.map(label.outline));
        guides.safeAreas.addPath(at.map(label.safeArea));
    };
    // Every grid card gets guides, counted from 1 as cardShift expects, even cards that start past
    // the picture.
    for (std::int32_t row = 1; row <= layout.cardsDown; ++row)
        for (std::int32_t column = 1; column <= layout.cardsAcross; ++column)
            addCard(layout.cardShift(row, column));
    for (const QPoint& shift : layout.extraCards)
        addCard(shift);
    return guides;
}

void drawSheetGuides(QImage& picture, const SheetGuides& guides, double scaleX, double scaleY)
{
    if (guides.isEmpty() || picture.isNull())
        return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // The painter's scale maps guide pixels onto the picture's pixels.
    painter.setTransform(QTransform::fromScale(scaleX, scaleY));
    QPen pen(kSheetGuideColor, 0);              // cosmetic: one pixel whatever the scale
    painter.setPen(pen);
    painter.drawPath(guides.outlines);
    // The same pen is reused, so the safe areas keep the colour and the one-pixel width, and only
    // the dash changes.
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawPath(guides.safeAreas);
}

} // namespace quillmark::output
