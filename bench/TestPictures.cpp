/*
 * Writes a synthetic, photo-like JPEG for the benches at quality 88. The picture is a smooth
 * two-axis wave with a tinted disc and per-pixel grain. When writing fails, the writer's error
 * text goes to error if one is given.
 */
#include "Bench.h"

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillmark::bench {

bool writeTestPhotoJpeg(const QString& path, int width, int height, QString* error)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double fy = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            seed = seed * 1664525u + 1013904223u;
            // The top four bits of the seed give 0..15, so grain runs from -8 to 7. Since the seed
            // always starts at 12345, every call draws the same picture.
            const int grain = int(seed >> 28) - 8;
            const double wave = std::sin(fx * 23.0 + fy * 7.0) * std::cos(fy * 17.0 - fx * 5.0);
            // This is a disc of radius 0.2 (0.2² = 0.04) centred at 0.6, 0.4 of the picture.
            // Inside it red rises by 60 and blue falls by 50.
            const bool inDisc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.04;
            const int r = int(120 + 90 * wave * fx) + (inDisc ? 60 : 0) + grain;
            const int g = int(100 + 80 * fy + 40 * wave) + grain;
            const int b = int(160 - 100 * fy * fx + 50 * wave) - (inDisc ? 50 : 0) + grain;
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(88);
    if (writer.write(image))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

} // namespace quillmark::bench
