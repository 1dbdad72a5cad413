#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillmark::app {

// The pictures of the tool strip, drawn rather than loaded so that they follow the screen's
// pixel ratio. Buttons are numbered as on the strip (10 and 11 are zoom out and zoom in).
inline constexpr int kToolPictureSide = 20;
QPixmap toolPicture(int button, qreal devicePixelRatio = 1.0);

// The Back and Forward arrows, in colour or grey.
QPixmap arrowPicture(bool forward, bool coloured, qreal devicePixelRatio = 1.0);

// The program's own icon (as data/quillmark.svg draws it), for its windows.
QIcon programIcon();

} // namespace quillmark::app
