#pragma once

#include <QImage>

namespace quillmark::render::picture {

// A new RGB32 (or ARGB32) picture for a decoder to fill, or a null image when the memory is not
// there. Large pictures get memory in huge pages where the system offers them: a 24-megapixel
// photograph otherwise spends a quarter of its decoding time in the page faults of its first
// write.
QImage newPicture(int width, int height, QImage::Format format = QImage::Format_RGB32);

} // namespace quillmark::render::picture
