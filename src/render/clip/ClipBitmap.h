#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace quillmark::render::clip {

// The pixel work of picture clips, on Format_RGB32 bitmaps (bytes blue, green, red, unused).
// Pictures of the newer types that are partly transparent (PNG with alpha, SVG) travel as
// Format_ARGB32_Premultiplied instead and are laid over what lies beneath them; a bitmap of any
// other format is converted to one of the two first.

// Saturation s, contrast k and lightness l, per pixel and in this order, each step reading what
// the previous one left and clamping to 0..255; divisions truncate toward zero.
//   saturation: g = (max + min) / 2, c += s · (c − g) / 128   (s = −128 gives grey)
//   contrast:   c += k · (c − 128) / 256                      (k = 256 doubles the distance)
//   lightness:  c += l                                        (l = 255 gives white)
// Zero leaves a step out.
void adjustColors(QImage& bitmap, std::int32_t saturation, std::int32_t contrast, std::int32_t lightness);

// A negative sign X reverses every row; a negative sign Y reverses the order of the rows.
void mirrorAndFlip(QImage& bitmap, double signX, double signY);

// Turns `source` by `angle` radians (counter-clockwise on the screen) about its centre into the
// middle of `destination`, nearest neighbour: every destination pixel that the turned source
// covers takes its colour (laid over it where the source is transparent), the others keep theirs.
void rotateInto(const QImage& source, QImage& destination, double angle);

// The box a W x H bitmap turned by `angle` needs: |round(H sin φ)| + |round(W cos φ)| by
// |round(W sin φ)| + |round(H cos φ)|. Sizes are 64-bit: a damaged file can ask for anything.
struct BoxSize
{
    std::int64_t width = 0;
    std::int64_t height = 0;
};
BoxSize rotatedBox(std::int64_t width, std::int64_t height, double angle);

// Copies the ellipse inscribed in the source, (0, 0) to (width − 1, height − 1), into the
// destination at the same positions (laid over it where the source is transparent); pixels
// outside it keep theirs. Returns (width − 1, height − 1).
QSize roundMask(const QImage& source, QImage& destination);
// Whether pixel (x, y) of a width x height bitmap lies inside its inscribed ellipse.
bool insideRoundMask(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The bitmap with an odd width or height made even by dropping its last column or row.
QImage evenSized(const QImage& bitmap);

// The pixels of `region` (which may reach past the picture) as a new bitmap; whatever lies
// outside the picture is white, or transparent for a transparent picture.
QImage cutRegion(const QImage& picture, const QRect& region);

// Makes sure a bitmap is Format_RGB32.
void toRgb32(QImage& bitmap);
// Whether a bitmap carries transparency (it is Format_ARGB32_Premultiplied).
inline bool isTransparent(const QImage& bitmap) { return bitmap.format() == QImage::Format_ARGB32_Premultiplied; }
// Makes sure a bitmap is Format_RGB32, or Format_ARGB32_Premultiplied when it has an alpha channel.
void toClipFormat(QImage& bitmap);
// A premultiplied pixel laid over an opaque one.
inline QRgb over(QRgb source, QRgb under)
{
    const unsigned a = qAlpha(source);
    if (a == 255)
        return source;
    const auto mix = [a](unsigned s, unsigned u) { return s + (u * (255 - a) + 127) / 255; };
    return qRgb(int(mix(qRed(source), qRed(under))), int(mix(qGreen(source), qGreen(under))),
                int(mix(qBlue(source), qBlue(under))));
}

} // namespace quillmark::render::clip
