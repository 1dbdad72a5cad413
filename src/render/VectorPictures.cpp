/*
 * Gives each distinct showing of an SVG picture a three-pixel marker image whose third pixel
 * carries a number, and reads that number back from raw samples. standIn keys a showing on the
 * picture's address, the six transform entries and the four shown-rect values. A new key gets the
 * next number, and its Placement and image are appended to two parallel vectors whose shared index
 * the map records.
 */
#include "render/VectorPictures.h"

namespace quillmark::render {

namespace {

// The first two pixels say "this is a stand-in", the third carries the number.
constexpr QRgb kMark1 = qRgb(0x51, 0x4D, 0x4B);
constexpr QRgb kMark2 = qRgb(0x53, 0x56, 0x47);

} // namespace

QImage VectorPictures::standIn(const std::shared_ptr<const picture::SvgPicture>& svg, const QTransform& toUnit,
                               const QRectF& shown)
{
    // The doubles are compared exactly, so two transforms that differ only in their last bit make
    // two entries.
    const Key key{svg.get(),    toUnit.m11(), toUnit.m12(),  toUnit.m21(),    toUnit.m22(),     toUnit.dx(),
                  toUnit.dy(),  shown.x(),    shown.y(),     shown.width(),   shown.height()};
    if (const auto known = m_known.find(key); known != m_known.end())
        return m_standIns[known->second];
    // Numbers start at 1, so that no stand-in is all but black in its last pixel.
    const std::uint32_t number = std::uint32_t(m_placements.size()) + 1;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.setPixel(0, 0, kMark1);
    image.setPixel(1, 0, kMark2);
    // The number is split big-endian over red, green and blue: 258 gives (0, 1, 2), since 258 >> 8
    // is 1 and 258 & 0xFF is 2.
    image.setPixel(2, 0, qRgb(int((number >> 16) & 0xFF), int((number >> 8) & 0xFF), int(number & 0xFF)));
    m_known.emplace(key, m_placements.size());
    m_placements.push_back(Placement{number, svg, toUnit, shown});
    m_standIns.push_back(image);
    return image;
}

std::optional<std::uint32_t> VectorPictures::numberOf(QByteArrayView rgb, int width, int height)
{
    if (width != kWidth || height != kHeight || rgb.size() != 3 * kWidth * kHeight)
        return std::nullopt;
    const auto pixel = [&](int i) {
        return qRgb(quint8(rgb[3 * i]), quint8(rgb[3 * i + 1]), quint8(rgb[3 * i + 2]));
    };
    if (pixel(0) != kMark1 || pixel(1) != kMark2)
        return std::nullopt;
    // Bytes 6 to 8 are the third pixel's red, green and blue, rebuilt in the order standIn wrote
    // them.
    const std::uint32_t number = (std::uint32_t(quint8(rgb[6])) << 16) | (std::uint32_t(quint8(rgb[7])) << 8)
                                 | std::uint32_t(quint8(rgb[8]));
    // standIn never issues zero, so an all-black third pixel means no number.
    if (number == 0)
        return std::nullopt;
    return number;
}

} // namespace quillmark::render
