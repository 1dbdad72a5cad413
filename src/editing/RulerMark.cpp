/*
 * Places the red one-pixel pointer mark on a ruler image and saves the pixels beneath it so that
 * restore can put them back. Mark positions come from the pointer with additions that saturate
 * instead of overflowing.
 */
#include "editing/RulerMark.h"

#include "document/Geometry.h"
#include "editing/SaveUnder.h"

#include <QPainter>

namespace quillmark::editing {

RulerMarkPositions rulerMarkPositions(QPoint imagePoint, QPoint tileOrigin, QPoint viewOffset)
{
    using document::saturatingAdd;
    return {saturatingAdd(saturatingAdd(imagePoint.x(), tileOrigin.x()), viewOffset.x()),
            saturatingAdd(saturatingAdd(imagePoint.y(), tileOrigin.y()), viewOffset.y())};
}

void RulerMark::place(QImage& ruler, std::int32_t position)
{
    restore(ruler);
    const QRect line = m_ruler == Ruler::Top ? QRect(position, 0, 1, ruler.height()) : QRect(0, position, ruler.width(), 1);
    saveUnder(ruler, line, m_saved);
    // A position off the ruler saves nothing and draws nothing.
    if (!m_saved.valid)
        return;
    QPainter painter(&ruler);
    painter.fillRect(m_saved.destination, QColor(255, 0, 0));
}

void RulerMark::restore(QImage& ruler)
{
    restoreUnder(ruler, m_saved);
}

} // namespace quillmark::editing
