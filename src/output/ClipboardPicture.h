#pragma once

#include "document/Geometry.h"

#include <QImage>
#include <QString>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {

// What was copied, as a picture for other programs: the items of the program's clipboard list
// drawn as export draws them (shadows, 3-D, text and pictures through `effects`; null draws the
// flat drawing only), at the screen's resolution at 100 %, on white, cut to what they cover.
// A null image with `problem` set when there is nothing to draw or the picture would be larger
// than export allows.
QImage clipboardPicture(const document::itemList_t& clipboard, render::ItemEffects* effects,
                        const document::ScreenMetrics& metrics = document::screenMetrics(),
                        QString* problem = nullptr);

} // namespace quillmark::output
