#pragma once

#include "document/Geometry.h"
#include "document/itemList.h"
#include "output/SheetLayout.h"
#include "output/SheetMarks.h"
#include "render/barcode/BarcodeCaches.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
class StandIns;
struct OutputPass;
} // namespace quillmark::render

namespace quillmark::output {

// What each card of a sheet shows when the cards differ from one another (the labels of a
// merge): the card at index i (from 1, in the order of the print selection: row by row, then
// the further grids) shows the design with the stand-ins listed for i in place of its items, or
// stays white when none are listed. Cards that show the same label share one set. A design
// whose sheet is not a grid of cards shows what is listed for 1.
struct SheetCards
{
    // By card index, ascending.
    std::vector<std::pair<std::int64_t, std::shared_ptr<render::StandIns>>> cards;

    render::StandIns* at(std::int64_t index) const;
};

// Draws the sheet picture of a design: every item in stacking order at the device's resolution,
// then, for card designs, the first card copied to every card position (the cards of the
// stock's further grids included), cards left out of the print selection blanked, nothing of the
// design left of or above the first card but those cards (and a chosen bleed), and the crop
// marks when the design asks for them (SheetMarks.h).
//
// The picture can be drawn whole or in bands of rows, so that a sheet for a high-resolution
// printer never needs all of its pixels at once; the bands put together are the whole picture,
// pixel for pixel. The cards are copies of one snapshot of the first card as drawn.
//
// The design and the effects are borrowed and must outlive the renderer.
class SheetRenderer
{
public:
    SheetRenderer(const document::itemList_t& design, const SheetLayout& layout, QString selection,
                  render::ItemEffects* effects,
                  const document::ScreenMetrics& metrics = document::screenMetrics());

    const SheetLayout& layout() const { return m_layout; }

    // From now on every card is drawn on its own as `cards` says, where the print selection
    // leaves it in, instead of as a copy of the first. Each card is drawn where the first card
    // lies and copied to its place, as the first is otherwise, so a card that shows the design
    // unchanged gets the very pixels of the copy. The items below the first one any card
    // replaces are drawn once and shared.
    void setCards(SheetCards cards);

    // Rows top .. top + band.height() − 1 of the picture into `band`, which is as wide as the
    // picture (Format_RGB32).
    void renderBand(QImage& band, std::int32_t top);
    // The whole picture; a null image when the layout has a problem.
    QImage render();

private:
    void drawDesign(QImage& image, QPoint shift) const;
    void drawDesign(QImage& image, QPoint shift, const render::OutputPass& pass) const;
    void takeCardSource(const QImage& band, std::int32_t top);
    void placeCards(QImage& band, std::int32_t top);
    void placeOwnCards(QImage& band, std::int32_t top);
    // Copies the part `part` (picture coordinates, within the first card and its bleed) of a
    // picture of the first card to `part` moved by `shift`, where that lies in the band.
    void copyCard(QImage& band, std::int32_t top, QRect part, QPoint shift, const QImage& card) const;
    const QImage& cardPicture(render::StandIns* standIns);
    void drawCropMarks(QImage& band, std::int32_t top);
    // Lays the chosen bleed around the card in `source` (a picture of cardSource()): what the
    // bleed design draws outside the card, over whatever lay there.
    void layBleed(QImage& source);

    bool drawsBleed() const { return m_layout.extendsBleed && m_layout.copiesCards(); }

    const document::itemList_t& m_design;
    SheetLayout m_layout;
    QString m_selection;
    render::ItemEffects* m_effects;
    document::ScreenMetrics m_metrics;
    QRect m_sourceRect;                 // the first card with its bleed, clipped to the picture
    std::optional<QImage> m_source;
    document::itemList_t m_bleedDesign; // what a chosen bleed shows (Bleed.h)
    QImage m_bleedLayer;                // it drawn around the first card, made once

    std::optional<SheetCards> m_cards;
    std::size_t m_varyingFrom = 0;      // paint position of the first item a card replaces
    QImage m_base;                      // the first card with the items before it
    std::map<render::StandIns*, QImage> m_cardPictures;
    // The last picture row each card's picture is copied to: after it the picture goes.
    std::map<render::StandIns*, std::int32_t> m_lastRow;
    std::optional<SheetMarks> m_marks;
    // Barcodes are encoded once for the sheet, not once per band.
    mutable render::barcode::BarcodeCaches m_barcodes;
};

// Renders a design's sheet for the preview or export picture (target 1 or 2): the device of that
// target, the stored selection. A null image without a header or when the sheet cannot be drawn
// (then `problem` says why).
QImage renderSheet(const document::itemList_t& design, SheetTarget target, const QString& selection,
                   render::ItemEffects* effects, QString* problem = nullptr,
                   const document::ScreenMetrics& metrics = document::screenMetrics());

// Called between tiles with the tiles sent so far and the total; false cancels.
using SheetProgress = std::function<bool(std::int32_t done, std::int32_t total)>;

// Sends the sheet to a paged device in tiles of 512 x 512 device pixels, each at its own
// position, unscaled: the painter's origin is the printable area's corner and one painter unit
// is one device pixel. The picture is drawn in bands of whole tile rows no larger than
// `bandBytes`.
enum class PaintOutcome { Done, Cancelled, OutOfMemory, CannotDraw };
PaintOutcome paintSheet(QPainter& painter, SheetRenderer& renderer, const SheetProgress& progress = {},
                std::int64_t bandBytes = 48ll << 20);

// The same, with the bands drawn on a thread of their own, one band ahead of the tiles sent here:
// the calling thread (a window's, which alone may paint on a printer) only sends tiles, and
// `progress` is also called while a band is awaited, about every kAwaitMs, which is where a
// window keeps its events going and hears Cancel. At most two bands are held at once. The
// renderer, with the design and effects it borrows, is used from that thread until this returns:
// nothing may change them meanwhile, so a window hands it a copy of its design (liveCopy).
inline constexpr int kAwaitMs = 10;
PaintOutcome paintSheetDrawingAhead(QPainter& painter, SheetRenderer& renderer, const SheetProgress& progress = {},
                                    std::int64_t bandBytes = 48ll << 20);

// Band height, in rows, for a picture of `width` pixels within `bandBytes`: whole tile rows, at
// least one.
std::int32_t bandRows(std::int32_t width, std::int64_t bandBytes, std::int32_t tileSize = 512);

} // namespace quillmark::output
