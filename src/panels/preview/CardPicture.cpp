/*
 * Draws a picture inside a white border of kBorder pixels and reports left clicks in the picture's
 * own coordinates. setPicture fixes the widget to the picture plus the border, and the scroll area
 * from centredIn keeps that size and centres it. Fold guides are painted after the picture,
 * shifted by the border, so they share its pixel coordinates.
 */
#include "panels/preview/CardPicture.h"

#include "shell/Accessible.h"
#include "panels/preview/SheetScrollBarStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace quillmark::panels {

CardPicture::CardPicture(QWidget* parent) : QWidget(parent)
{
    // The white window colour filled behind the picture is what shows as the border.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QScrollArea* CardPicture::centredIn(QWidget* owner, CardPicture*& picture)
{
    auto* area = new QScrollArea(owner);
    shell::nameControl(area, QStringLiteral("ScrollBox1"));
    area->setAlignment(Qt::AlignCenter);
    // Not resizable, so the widget keeps the fixed size setPicture gives it and the area scrolls
    // or centres it instead of stretching it.
    area->setWidgetResizable(false);
    auto* style = new SheetScrollBarStyle;
    style->setParent(area);
    area->horizontalScrollBar()->setStyle(style);
    area->verticalScrollBar()->setStyle(style);
    picture = new CardPicture(area);
    shell::nameControl(picture, QStringLiteral("Image3"));
    area->setWidget(picture);
    return area;
}

void CardPicture::setPicture(const QImage& picture)
{
    m_picture = picture;
    // A 300x200 picture gives a 320x220 widget; a null image gives 20x20, border only.
    setFixedSize(picture.width() + 2 * kBorder, picture.height() + 2 * kBorder);
    update();
}

void CardPicture::setFoldGuides(const render::FoldGuides& guides)
{
    m_folds = guides;
    update();
}

void CardPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(kBorder, kBorder), m_picture);
    painter.translate(kBorder, kBorder);
    render::paintFoldGuides(painter, m_folds);
}

void CardPicture::mousePressEvent(QMouseEvent* event)
{
    // Nothing is reported without a handler. A click at (15, 12) reports (5, 2); clicks on the
    // border come out below zero or past the picture's size.
    if (event->button() == Qt::LeftButton && clicked)
        clicked(event->position().toPoint() - QPoint(kBorder, kBorder));
}

} // namespace quillmark::panels
