/*
 * Draws scroll bars with the base style first, then paints over only the groove and handle. The
 * groove is filled with the palette's window colour and the handle drawn as an outlined rectangle
 * in Mid, or Dark while pointed at or pressed.
 */
#include "panels/preview/SheetScrollBarStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace quillmark::panels {

void SheetScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                             QPainter* painter, const QWidget* widget) const
{
    // The arrows, their states and the geometry stay the desktop's; only groove and handle change.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Other controls, and bars with nothing to scroll (maximum not above minimum), keep the base
    // drawing.
    if (control != CC_ScrollBar || !bar || bar->maximum <= bar->minimum)
        return;
    const QRect groove = subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
    const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (groove.isEmpty() || handle.isEmpty())
        return;
    const QPalette& palette = bar->palette;
    // Both conditions are needed, so pointing at an arrow does not darken the handle.
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (State_MouseOver | State_Sunken));
    painter->save();
    painter->fillRect(groove, palette.color(QPalette::Window));
    painter->setPen(palette.color(QPalette::Shadow));
    painter->setBrush(palette.color(active ? QPalette::Dark : QPalette::Mid));
    // The rectangle is drawn inset so that its outline stays within the handle's area.
    painter->drawRect(handle.adjusted(1, 1, -2, -2));
    painter->restore();
}

} // namespace quillmark::panels
