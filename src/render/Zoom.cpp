/*
 * Maps between zoom factors, the menu's fixed percentages, the slider and the label, always
 * through the zoom rounded to a whole percent.
 */
#include "render/Zoom.h"

#include "document/Geometry.h"

namespace quillmark::render {

using document::roundToInt;

int checkedZoomLevel(double zoom)
{
    const int percent = roundToInt(zoom * 100);
    for (std::size_t i = 0; i < kZoomPercents.size(); ++i)
        if (kZoomPercents[i] == percent)
            return static_cast<int>(i);
    return -1;
}

// Any level outside the table falls back to 100 %.
double zoomOfLevel(int level)
{
    if (level < 0 || level >= static_cast<int>(kZoomPercents.size()))
        return 1.0;
    return kZoomPercents[static_cast<std::size_t>(level)] / 100.0;
}

// Picks the highest level strictly below the rounded percent: zoom 1.1 rounds to 110, fails the
// 100 test and passes the 125 test, giving 1.0. Above 300 % the zoom is returned unchanged.
double zoomOut(double zoom)
{
    const int a = roundToInt(zoom * 100);
    if (a <= 50) return 0.25;
    if (a <= 75) return 0.5;
    if (a <= 100) return 0.75;
    if (a <= 125) return 1.0;
    if (a <= 150) return 1.25;
    if (a <= 175) return 1.5;
    if (a <= 200) return 1.75;
    if (a <= 300) return 2.0;
    return zoom;
}

// Picks the lowest level strictly above: 1.1 gives 1.25. At 300 % or more the zoom stays as it is.
double zoomIn(double zoom)
{
    const int a = roundToInt(zoom * 100);
    if (a < 50) return 0.5;
    if (a < 75) return 0.75;
    if (a < 100) return 1.0;
    if (a < 125) return 1.25;
    if (a < 150) return 1.5;
    if (a < 175) return 1.75;
    if (a < 200) return 2.0;
    if (a < 300) return 3.0;
    return zoom;
}

std::optional<double> zoomFromSlider(int position)
{
    // Zero and negative positions give nothing.
    if (position <= 0)
        return std::nullopt;
    return position / 100.0;
}

int sliderPosition(double zoom)
{
    return roundToInt(zoom * 100);
}

QString zoomLabel(double zoom)
{
    return QString::number(roundToInt(zoom * 100)) + QLatin1Char('%');
}

} // namespace quillmark::render
