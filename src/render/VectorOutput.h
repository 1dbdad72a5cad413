#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/EffectPicture.h"
#include "render/FlatDrawing.h"
#include "render/Units.h"
#include "render/VectorRaster.h"
#include "render/barcode/BarcodeCaches.h"
#include "render/clip/ClipDrawing.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

class QPainter;

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {

class ItemEffects;
class StandIns;
class VectorPictures;

// Print and export onto a page that keeps what it is given (a PDF page), item by item in paint
// order, each as what it is: lines, shapes, fills and dash patterns as paths of the flat
// drawing's own points (VectorRasteriser); text as text in its font, placed by the text layout;
// picture clips as their source's pixels (up to a limit), placed, turned and masked by the page;
// shadows, 3-D surfaces and lit frames, which are pixel work, as pictures at the output
// resolution laid in their place (EffectPicture). Rasterised at that resolution the page shows
// what renderDesignForOutput draws on a bitmap, up to antialiasing.
//
// One painter unit is one output pixel and `mapping` places the design on the page as it places
// it on the sheet picture. Without `effects` only the flat drawing is made, as on a bitmap. The
// design, the painter and the effects are borrowed.
class VectorOutput
{
public:
    VectorOutput(QPainter& page, const document::itemList_t& design, const CanvasMapping& mapping, QRect pageRect,
                 ItemEffects* effects, std::int64_t pictureLimit,
                 const document::ScreenMetrics& metrics = document::screenMetrics());

    // Every drawable item, in paint order. While pictures are kept, the pictures made on the
    // first call are laid again by every later call (the next card, with the painter moved and
    // clipped to it), and a page stores each once; clips that show the same part of a picture
    // the same way lay one picture too. `keepGoing` is asked between items; false stops the
    // drawing and the call returns false.
    bool drawDesign(const std::function<bool()>& keepGoing = {});

    // What stands in for items from the next drawing on (the texts of a merged label), or null.
    // Items drawn through a stand-in make their pictures afresh each time: they differ by card.
    void setStandIns(StandIns* standIns) { m_standIns = standIns; }

    // Whether the design will be drawn again (off by default): a sheet drawn once need not hold
    // the pictures of all its items at the same time. Turning it off lets go of those kept.
    void keepPictures(bool keep);

    // Where barcodes take their data (borrowed; none: each its own), so that a merged sheet can
    // give each label its own code.
    void setBarcodeData(const barcode::BarcodeDataResolver* resolver) { m_barcodeData = resolver; }

    // Where SVG clips are laid as stand-ins for their vectors (borrowed; none: as pixels). Only a
    // page that is finished afterwards (output/PdfFinish.h) may take them.
    void setVectorPictures(VectorPictures* pictures) { m_vectorPictures = pictures; }

    // What the kept pictures may hold in all: beyond it a picture is made again where it is laid
    // again (and stored again), so that a design of many large pictures costs file size, not
    // memory.
    static constexpr std::int64_t kKeptBytes = std::int64_t(768) << 20;

private:
    void drawItem(const document::itemRec_t& item);
    void drawText(const document::itemRec_t& text);
    void drawClip(const document::itemRec_t& clip);
    void drawClipFrame(const document::itemRec_t& clip, QRectF picture, std::int32_t frameWidth);
    // The stand-in of an SVG clip that stays vectors, or null when it is laid as pixels.
    QImage vectorStandIn(const document::itemRec_t& clip, const document::itemRec_t* data, const clip::ClipPlacement& p);
    // The next picture of the item being drawn: made by `make` on the first drawing of the
    // design, the same one after while pictures are kept.
    EffectPicture remember(const std::function<EffectPicture()>& make);
    // Whether a picture fits in what kept pictures may hold; counts it when it does.
    bool hold(const QImage& image);
    // An effect's picture over `area` (page pixels) laid on the page: `draw` gets a target whose
    // pixel (0, 0) is the page's `origin`.
    void layEffect(EffectBlend blend, QRect area, const std::function<void(PaintTarget&, QPoint origin)>& draw);
    void lay(const EffectPicture& picture);

    QPainter& m_page;
    const document::itemList_t& m_design;
    ItemEffects* m_effects;
    std::int64_t m_pictureLimit;
    document::ScreenMetrics m_metrics;
    DrawContext m_context;
    QRect m_pageRect;
    std::uint8_t m_light = 0;
    VectorRasteriser m_rasteriser;
    // Encoded once for the sheet, whatever the number of cards it lays.
    barcode::BarcodeCaches m_barcodes;
    const barcode::BarcodeDataResolver* m_barcodeData = nullptr;
    VectorPictures* m_vectorPictures = nullptr;

    struct Kept
    {
        EffectPicture picture;
        bool held = false;         // false: beyond what may be held, made again each time
    };
    // What decides a clip's picture: its picture record, shape and source region, colour
    // adjustments, orientation and mirroring, and whether it draws at all; and the picture's key,
    // since the record of a merge's picture may lie where another one's lay before.
    using SourceKey = std::tuple<const document::itemRec_t*, std::int32_t, std::int64_t, std::int64_t, std::int64_t,
                                 std::int64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, bool, bool, std::int32_t>;

    bool m_keep = false;
    std::int64_t m_heldBytes = 0;
    std::unordered_map<const document::itemRec_t*, std::vector<Kept>> m_pictures;
    std::map<SourceKey, QImage> m_sources;
    const document::itemRec_t* m_current = nullptr;
    std::size_t m_next = 0;
    StandIns* m_standIns = nullptr;
    bool m_drawingStandIn = false;
};

} // namespace quillmark::render
