#pragma once

#include <QImage>
#include <QString>

class QIODevice;

namespace quillmark::output {

// Writers of the exported picture formats. Each takes any QImage (converted to 24-bit colour on
// the way) and writes to a device; false with `error` set when the device refused a write or
// the picture cannot be stored in the format.

// A Windows bitmap, 24 bits per pixel, rows bottom-up.
bool writeBmp(const QImage& image, QIODevice& device, QString* error = nullptr);

// An icon file of one image in which white is transparent: a bitmap with alpha and mask when
// both sides are below 256, else a PNG image with alpha, as icon files hold large images.
bool writeIcon(const QImage& image, QIODevice& device, QString* error = nullptr);

// A baseline JPEG through libjpeg at the library's default quality.
bool writeJpeg(const QImage& image, QIODevice& device, QString* error = nullptr);

// A PNG file, 24-bit.
bool writePng(const QImage& image, QIODevice& device, QString* error = nullptr);

} // namespace quillmark::output
