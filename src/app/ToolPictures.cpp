/*
 * Draws the program's toolbar pictures, the navigation arrows and the program icon with QPainter
 * rather than loading image files. toolPicture makes a transparent square pixmap at the requested
 * device pixel ratio and passes its painter to draw, which picks a picture by button number; a
 * number with no case leaves the pixmap empty. The helpers above draw share one set of colours and
 * each sets its own pen and brush, so the order in which they are called does not matter. The
 * drawing coordinates span about 20 units. arrowPicture mirrors one left-pointing arrow to point
 * forward, and programIcon scales a single 64-unit drawing into five sizes.
 */
#include "app/ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace quillmark::app {

namespace {

// The colours the pictures share; changing one recolours every picture that draws with it.
const QColor kInk(40, 48, 72);
const QColor kBlue(52, 101, 164);
const QColor kPaper(255, 255, 255);
const QColor kYellow(237, 190, 60);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);

// Corner points around centre, counter-clockwise from startDeg, with y subtracted because screen y
// grows downward. With inner above zero it becomes a star: corners 5 and inner 3.8 (case 32) give
// 10 points 36° apart whose radius alternates between 9 and 3.8. A startDeg of 90 puts the first
// point straight above the centre.
QPolygonF regular(QPointF centre, double radius, int corners, double startDeg, double inner = 0)
{
    QPolygonF p;
    // A star needs an inner point between each pair of outer corners, so it has twice as many
    // points.
    const int n = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < n; ++i) {
        const double r = (inner > 0 && i % 2) ? inner : radius;
        // For example, i 1 of n 6 with startDeg 90 gives 90 + 60 = 150°, converted to radians for
        // cos and sin.
        const double a = (startDeg + i * 360.0 / n) * M_PI / 180.0;
        p << QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
    }
    return p;
}

// A white sheet with a thin ink outline. Callers pass half-pixel edges so that the 1-pixel line
// falls on whole pixels at ratio 1.
void page(QPainter& p, QRectF r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
}

// A lens centred at (8,8) with its handle toward the lower right. The horizontal stroke is always
// drawn, and plus adds the vertical one.
void magnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(220, 232, 247));
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
    if (plus)
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
}

// Draws the undo arrow, which curves up and to the left with its head on the left. For redo the
// painter is mirrored about x 10 (each x becomes 20 − x), and save/restore keeps that mirror from
// affecting later drawing.
void curvedArrow(QPainter& p, bool redo)
{
    p.save();
    if (redo) {
        p.translate(20, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(16, 16));
    path.cubicTo(QPointF(17, 8), QPointF(11, 4), QPointF(5, 8));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(8, 3.5), QPointF(6.5, 11)}));
    p.restore();
}

// An open hand, palm to the viewer, thumb to the left. The fingers stand on whole pixels two
// apart, so that at the strip's size they still read as four fingers, not as a mitten.
void hand(QPainter& p)
{
    // The fingers, palm and thumb are united into one path so that the overlaps show no inner
    // strokes. Finger i has its left edge at 2.5 + 4i, from 2.5 to 14.5, and is 2 wide. Its height
    // of 10 − top makes every finger end at y 10, inside the palm, which starts at 8.
    QPainterPath outline;
    const double tops[] = {3.5, 1.5, 2, 4};      // index, middle, ring and little finger
    for (int i = 0; i < 4; ++i) {
        QPainterPath finger;
        finger.addRoundedRect(QRectF(4.5 + 4 * i - 2, tops[i], 2, 10 - tops[i]), 1, 1);
        outline = outline.united(finger);
    }
    QPainterPath palm;
    palm.addRoundedRect(QRectF(2.5, 8, 14, 10), 3, 3);
    outline = outline.united(palm);
    QPainterPath thumb;
    thumb.addPolygon(QPolygonF({QPointF(3.5, 15), QPointF(0.5, 10), QPointF(1.5, 8.5), QPointF(3, 9),
                                QPointF(5.5, 12)}));
    thumb.closeSubpath();
    outline = outline.united(thumb);
    p.setPen(QPen(kInk, 0.6));
    p.setBrush(QColor(255, 222, 180));
    // simplified() drops the edges left inside the united path, so only the outer contour is
    // stroked.
    p.drawPath(outline.simplified());
}

// The common outline and fill for the shape tools.
void shape(QPainter& p, const QPolygonF& poly)
{
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(QColor(114, 159, 207));
    p.drawPolygon(poly);
}

// Antialiasing is on for every picture; case 37 turns it off after drawing its label.
void draw(QPainter& p, int button)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (button) {
    case 1:   // new
        page(p, QRectF(4.5, 2.5, 11, 15));
        p.setPen(QPen(kYellow, 1.5));
        p.drawLine(QPointF(14, 3), QPointF(18, 3));
        p.drawLine(QPointF(16, 1), QPointF(16, 5));
        break;
    case 2:   // open
        p.setPen(QPen(kInk, 1));
        p.setBrush(kYellow.darker(115));
        p.drawRect(QRectF(2.5, 5.5, 14, 11));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF({QPointF(4.5, 8.5), QPointF(18.5, 8.5), QPointF(16.5, 16.5), QPointF(2.5, 16.5)}));
        break;
    case 3:   // save
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(5.5, 11.5, 9, 6));
        break;
    case 4:   // export as picture
        page(p, QRectF(2.5, 3.5, 15, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(8, 9), QPointF(12, 13), QPointF(14, 11), QPointF(17, 16)}));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(13, 7), 1.8, 1.8);
        break;
    case 5:   // print
        p.setPen(QPen(kInk, 1));
        page(p, QRectF(5.5, 2.5, 9, 6));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(2.5, 8.5, 15, 6));
        page(p, QRectF(5.5, 12.5, 9, 5));
        break;
    case 6: curvedArrow(p, false); break;
    case 7: curvedArrow(p, true); break;
    case 8: {   // repaint
        p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at 60° and sweeps 280°, leaving an
        // 80° gap.
        p.drawArc(QRectF(4, 4, 12, 12), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(11, 1.5), QPointF(15.5, 5), QPointF(10, 7.5)}));
        break;
    }
    case 9: hand(p); break;   // select: the pointer button with the hand picture
    case 10: magnifier(p, false); break;
    case 11: magnifier(p, true); break;
    case 12:   // behind
    // Both cases use the same two squares. For 12 the blue front square is drawn first and the
    // white back square over it, so the blue one appears behind; 13 swaps the colours and the
    // order.
    case 13: { // on top
        const QRectF back(2.5, 2.5, 10, 10), front(7.5, 7.5, 10, 10);
        p.setPen(QPen(kInk, 1));
        p.setBrush(button == 12 ? kBlue : kPaper);
        p.drawRect(button == 12 ? front : back);
        p.setBrush(button == 12 ? kPaper : kBlue);
        p.drawRect(button == 12 ? back : front);
        break;
    }
    case 14:   // erase
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case 15:   // paste
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(193, 125, 17));
        p.drawRect(QRectF(3.5, 3.5, 11, 14));
        page(p, QRectF(8.5, 7.5, 9, 11));
        break;
    case 16:   // copy
        page(p, QRectF(2.5, 2.5, 9, 11));
        page(p, QRectF(8.5, 6.5, 9, 11));
        break;
    case 17:   // line
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 17), QPointF(17, 3));
        break;
    case 18: { // text
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case 19:   // gridlines
        p.setPen(QPen(kBlue, 1));
        for (double v : {4.5, 10.5, 16.5}) {
            p.drawLine(QPointF(v, 2), QPointF(v, 18));
            p.drawLine(QPointF(2, v), QPointF(18, v));
        }
        break;
    case 20: { // snap: a magnet
        p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // The lower half of the circle (from 180°, sweeping 180°) and the two arms form the
        // magnet. The grey strokes extend the arms from y 4 up to y 2 as its tips.
        p.drawArc(QRectF(4, 4, 12, 12), 180 * 16, 180 * 16);
        p.drawLine(QPointF(4, 10), QPointF(4, 4));
        p.drawLine(QPointF(16, 10), QPointF(16, 4));
        p.setPen(QPen(QColor(200, 200, 200), 4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4, 4), QPointF(4, 2));
        p.drawLine(QPointF(16, 4), QPointF(16, 2));
        break;
    }
    case 21: shape(p, QPolygonF({QPointF(10, 3), QPointF(18, 17), QPointF(2, 17)})); break;
    case 22: shape(p, QPolygonF(QRectF(4, 4, 12, 12))); break;
    case 23: shape(p, QPolygonF(QRectF(2, 5, 16, 10))); break;
    case 24:
    case 25: {
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(QColor(114, 159, 207));
        // 24 is a circle, and 25 is a wider, flatter ellipse.
        p.drawEllipse(button == 24 ? QRectF(3, 3, 14, 14) : QRectF(1.5, 5, 17, 10));
        break;
    }
    // Six corners starting at 90° give a hexagon with a corner at the top.
    case 26: shape(p, regular(QPointF(10, 10.5), 8, 6, 90)); break;
    case 27:   // picture
        page(p, QRectF(2.5, 3.5, 15, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(9, 8), QPointF(17, 16)}));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(14, 7), 2, 2);
        break;
    case 28:   // arc
        p.setPen(QPen(kInk, 2));
        p.drawArc(QRectF(3, 4, 14, 14), 20 * 16, 140 * 16);
        break;
    case 29: { // spline
        QPainterPath path(QPointF(2, 15));
        path.cubicTo(QPointF(6, 0), QPointF(12, 22), QPointF(18, 5));
        p.setPen(QPen(kInk, 2));
        p.drawPath(path);
        break;
    }
    case 30: { // curve
        QPainterPath path(QPointF(2, 17));
        // The control point lies above the picture, but the curve only reaches the midpoint value
        // 0.25·17 + 0.5·(−4) + 0.25·17 = 6.5 at its peak.
        path.quadTo(QPointF(10, -4), QPointF(18, 17));
        p.setPen(QPen(kInk, 2));
        p.drawPath(path);
        break;
    }
    case 31:   // pie
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(QColor(114, 159, 207));
        // The pie starts at 30° and sweeps 270°, so a 90° wedge is missing.
        p.drawPie(QRectF(3, 3, 14, 14), 30 * 16, 270 * 16);
        break;
    case 32: shape(p, regular(QPointF(10, 10.5), 9, 5, 90, 3.8)); break;
    case 33: { // solid
        QPainterPath path(QPointF(3, 15));
        path.cubicTo(QPointF(0, 2), QPointF(14, 0), QPointF(17, 8));
        path.cubicTo(QPointF(20, 16), QPointF(8, 20), QPointF(3, 15));
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(QColor(114, 159, 207));
        p.drawPath(path);
        break;
    }
    case 34:   // oblong
        p.setPen(QPen(kInk, 1.3));
        p.setBrush(QColor(114, 159, 207));
        p.drawRoundedRect(QRectF(2, 5, 16, 10), 5, 5);
        break;
    case 35:   // join
    case 36: { // split
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(114, 159, 207));
        p.drawEllipse(QRectF(2.5, 4.5, 8, 8));
        // For join the square overlaps the circle (which spans x 2.5 to 10.5) inside a dashed
        // frame; for split it starts at 11.5, clear of the circle.
        p.drawRect(QRectF(button == 35 ? 8.5 : 11.5, button == 35 ? 8.5 : 9.5, 8, 8));
        if (button == 35) {
            p.setPen(QPen(kInk, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 3.5, 17, 15));
        }
        break;
    }
    case 38: { // the side switch: a card turning over, its back showing behind its face
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(190, 190, 190));
        p.drawPolygon(QPolygonF({QPointF(6.5, 2.5), QPointF(18.5, 4.5), QPointF(18.5, 17.5), QPointF(6.5, 15.5)}));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 4.5, 11, 13));
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(4, 9), QPointF(10, 9));
        p.drawLine(QPointF(4, 12.5), QPointF(8.5, 12.5));
        break;
    }
    case 37: { // barcode: bars of a few widths on a white label
        page(p, QRectF(1.5, 3.5, 17, 13));
        // With antialiasing off, the whole-pixel bar edges are filled solid instead of blended.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Each pair is a bar's left edge and its width.
        const double bars[][2] = {{3, 1}, {5, 2}, {8, 1}, {10, 1}, {12, 2}, {15, 1}};
        for (const auto& bar : bars)
            p.drawRect(QRectF(bar[0], 5, bar[1], 10));
        break;
    }
    default: break;
    }
}

} // namespace

// The pixmap holds the logical side times the ratio in pixels, and setDevicePixelRatio lets the
// painter keep using logical coordinates; at ratio 2 each side has twice the pixels. It is filled
// transparent before drawing because a new QPixmap's contents are undefined.
QPixmap toolPicture(int button, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(kToolPictureSide, kToolPictureSide) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, button);
    return pixmap;
}

// The arrow is drawn pointing left in a 24×20 box. forward mirrors it across the box's width, and
// when not coloured it is drawn in greys.
QPixmap arrowPicture(bool forward, bool coloured, qreal devicePixelRatio)
{
    const QSize size(24, 20);
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (forward) {
        p.translate(size.width(), 0);
        p.scale(-1, 1);
    }
    // The outline is a darker shade of the fill when coloured, and a fixed grey otherwise.
    const QColor fill = coloured ? QColor(62, 130, 58) : QColor(190, 190, 190);
    p.setPen(QPen(coloured ? fill.darker(140) : QColor(150, 150, 150), 1));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(11, 2), QPointF(11, 6.5), QPointF(22, 6.5),
                             QPointF(22, 13.5), QPointF(11, 13.5), QPointF(11, 18)}));
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    // One drawing in 64-unit coordinates, scaled to each size: for example, 16 gives a scale of
    // 0.25.
    for (int side : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 64.0, side / 64.0);
        p.setPen(QPen(QColor(58, 74, 107), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(8, 6, 40, 52), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 179, 58));
        p.drawEllipse(QPointF(38, 22), 6, 6);
        p.setBrush(QColor(106, 163, 111));
        p.drawPolygon(QPolygonF({QPointF(12, 48), QPointF(20, 36), QPointF(26, 44), QPointF(32, 38), QPointF(44, 52),
                                 QPointF(12, 52)}));
        // Two cubic curves run from the tip at the top right down to about (34,34) and back,
        // enclosing a thin feather.
        QPainterPath quill(QPointF(58, 4));
        quill.cubicTo(QPointF(46, 10), QPointF(38, 22), QPointF(34, 34));
        quill.lineTo(QPointF(37, 35));
        quill.cubicTo(QPointF(41, 24), QPointF(50, 14), QPointF(58, 4));
        p.setPen(QPen(QColor(75, 36, 102), 1));
        p.setBrush(QColor(122, 63, 157));
        p.drawPath(quill);
        // The painter is ended before the pixmap is added to the icon, so the drawing is complete
        // by then.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quillmark::app
