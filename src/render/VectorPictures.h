#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace quillmark::render {

namespace picture {
class SvgPicture;
}

// Pictures that a PDF page keeps as vectors. Qt's PDF writer takes pictures as pixels only, so an
// SVG clip is laid as a stand-in: a three-pixel picture whose pixels carry a number, drawn where
// and as the clip's picture would be (turned, clipped to a round clip, under what lies above
// it). Once the file is written, the stand-in's image object is replaced with the SVG's own
// drawing (output/PdfFinish.h), which then sits in the page's drawing order where the stand-in
// was.
class VectorPictures
{
public:
    struct Placement
    {
        std::uint32_t number = 0;
        std::shared_ptr<const picture::SvgPicture> svg;
        // Picture pixels (y down) to the unit square that a PDF image fills (y up).
        QTransform toUnit;
        // The part of the picture that is shown at all, in picture pixels.
        QRectF shown;
    };

    // The stand-in for `svg` shown through `toUnit`, `shown` being the part of the picture that
    // may show. The same showing gets the same stand-in, so that a page stores it once however
    // many cards lay it.
    QImage standIn(const std::shared_ptr<const picture::SvgPicture>& svg, const QTransform& toUnit, const QRectF& shown);

    const std::vector<Placement>& placements() const { return m_placements; }

    // The number that a stand-in's samples carry (8-bit RGB, `width` x `height`), if they are
    // one's.
    static std::optional<std::uint32_t> numberOf(QByteArrayView rgb, int width, int height);

    static constexpr int kWidth = 3;
    static constexpr int kHeight = 1;

private:
    using Key = std::tuple<const picture::SvgPicture*, double, double, double, double, double, double, double, double,
                           double, double>;
    std::vector<Placement> m_placements;
    std::vector<QImage> m_standIns;
    std::map<Key, std::size_t> m_known;
};

} // namespace quillmark::render
