#pragma once

#include "document/Geometry.h"
#include "output/SheetLayout.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {

// Draws the sheet picture of a design: every item in stacking order at the device's resolution,
// then, for card designs, the first card copied to every card position (the cards of the
// stock's further grids included), cards left out of the print selection blanked, and nothing
// of the design left of or above the first card but those cards.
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

    // Rows top .. top + band.height() − 1 of the picture into `band`, which is as wide as the
    // picture (Format_RGB32).
    void renderBand(QImage& band, std::int32_t top);
    // The whole picture; a null image when the layout has a problem.
    QImage render();

private:
    void drawDesign(QImage& image, QPoint shift) const;
    void takeCardSource(const QImage& band, std::int32_t top);
    void placeCards(QImage& band, std::int32_t top);
    void copyCard(QImage& band, std::int32_t top, QRect part, QPoint shift) const;

    const document::itemList_t& m_design;
    SheetLayout m_layout;
    QString m_selection;
    render::ItemEffects* m_effects;
    document::ScreenMetrics m_metrics;
    QRect m_sourceRect;                 // the first card with its bleed, clipped to the picture
    std::optional<QImage> m_source;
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
