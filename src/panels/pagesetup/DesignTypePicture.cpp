/*
 * Draws the hover picture for a design type: a light grey image with a white bordered sheet
 * centred in it, then marks that depend on the type. The card types share drawGrid, which splits
 * the sheet into a grid of cards and can add dotted folds. The other types are drawn inline, and
 * any type not named in the switch leaves the bare sheet.
 */
#include "panels/pagesetup/DesignTypePicture.h"

#include "settings/Codes.h"

#include <QPainter>

#include <algorithm>

namespace quillmark::panels {

namespace designType = settings::designType;

namespace {

// Cards of `rows` × `columns` on the sheet, the first one red; `foldColumns` or `foldRows` draws
// each card's fold as a dotted line through its middle.
void drawGrid(QPainter& painter, const QRect& sheet, int rows, int columns, bool foldColumns, bool foldRows)
{
    // A 6-pixel inset keeps the cards off the sheet's border. Integer division leaves any
    // remainder unused at the right and bottom. For example, an inner width of 61 with 2 columns
    // gives w = 30, so each card is 26 wide with 2 pixels of room on each side, and 1 pixel is
    // left over.
    const QRect inner = sheet.adjusted(6, 6, -6, -6);
    const int w = inner.width() / columns;
    const int h = inner.height() / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QRect card(inner.left() + c * w + 2, inner.top() + r * h + 2, w - 4, h - 4);
            // Only the top-left card is red, which marks the one the user designs; the others
            // stand for its copies.
            const QColor color = r == 0 && c == 0 ? QColor(255, 0, 0) : QColor(128, 128, 128);
            painter.setPen(QPen(color, 1));
            painter.drawRect(card);
            // The fold uses the card's own colour, dotted, so it reads as a crease rather than an
            // edge.
            painter.setPen(QPen(color, 1, Qt::DotLine));
            if (foldColumns)
                painter.drawLine(card.center().x(), card.top(), card.center().x(), card.bottom());
            if (foldRows)
                painter.drawLine(card.left(), card.center().y(), card.right(), card.center().y());
        }
    }
}

} // namespace

QImage designTypePicture(std::int32_t type, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    QPainter painter(&picture);
    // The 10 pixels leave a margin around the sheet. For a 100×80 image, side = 70, so the sheet
    // is 52×70 (70*3/4 truncated), or 70×46 for Digital Images.
    const int side = std::min(size.width(), size.height()) - 10;
    // A portrait sheet in the middle; the screen picture of Digital Images is landscape.
    QRect sheet(0, 0, side * 3 / 4, side);
    if (type == designType::kDigitalImages)
        sheet.setSize({side, side * 2 / 3});
    // Centring happens after the size is settled, so both the portrait and the landscape sheet sit
    // in the middle of the image.
    sheet.moveCenter(picture.rect().center());
    painter.fillRect(sheet, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(sheet);

    switch (type) {
    case designType::kIllustrations:
        painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::DotLine));
        // The dotted red rectangle marks the margins, and the circle, whose radius is a quarter of
        // the sheet's width, stands for the art.
        painter.drawRect(sheet.adjusted(6, 6, -6, -6));
        painter.setBrush(QColor(70, 130, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(sheet.center(), sheet.width() / 4, sheet.width() / 4);
        break;
    case designType::kPostcards: drawGrid(painter, sheet, 2, 1, false, false); break;
    case designType::kGreetingCards: drawGrid(painter, sheet, 2, 1, true, false); break;
    case designType::kBusinessCards: drawGrid(painter, sheet, 5, 2, false, false); break;
    case designType::kLabels: drawGrid(painter, sheet, 8, 3, false, false); break;
    case designType::kTentCards: drawGrid(painter, sheet, 2, 1, false, true); break;
    case designType::kBrochures:
        // A single card fills the sheet, and the two dotted lines at one and two thirds of its
        // height divide it into three panels.
        drawGrid(painter, sheet, 1, 1, false, false);
        painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
        for (int k = 1; k < 3; ++k) {
            const int y = sheet.top() + sheet.height() * k / 3;
            painter.drawLine(sheet.left() + 8, y, sheet.right() - 8, y);
        }
        break;
    case designType::kDigitalImages:
        // A blue rectangle inset by 4, with green over its lower half from the centre line down,
        // suggests a landscape photo.
        painter.fillRect(sheet.adjusted(4, 4, -4, -4), QColor(120, 180, 230));
        painter.fillRect(QRect(sheet.left() + 4, sheet.center().y(), sheet.width() - 8, sheet.height() / 2 - 4),
                         QColor(90, 160, 90));
        break;
    default: break;
    }
    return picture;
}

} // namespace quillmark::panels
