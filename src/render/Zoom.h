#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quillmark::render {

// The zoom menu's fixed levels, in percent, in menu order.
inline constexpr std::array<int, 9> kZoomPercents = {25, 50, 75, 100, 125, 150, 175, 200, 300};

// The menu item that carries the check mark for a zoom: the level whose percentage equals
// round(zoom · 100), or -1 when none does (a slider position such as 37 %).
int checkedZoomLevel(double zoom);
double zoomOfLevel(int level);

// The zoom-out and zoom-in buttons: the next level below or above round(zoom · 100); beyond the
// last level in either direction the zoom stays as it is.
double zoomOut(double zoom);
double zoomIn(double zoom);

// A slider released at position p (0..300): p / 100, or nothing for 0, which is ignored.
std::optional<double> zoomFromSlider(int position);
int sliderPosition(double zoom);
// "100%" under the slider.
QString zoomLabel(double zoom);

} // namespace quillmark::render
