#pragma once

#include "document/Geometry.h"
#include "output/SheetRenderer.h"
#include "output/SheetSides.h"
#include "render/FoldGuides.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {

// The preview shows the sheet at its physical size on the screen: the preview device's sheet
// over its resolution, times the screen's.
QSize previewShownSize(const document::itemRec_t& header,
                       const document::ScreenMetrics& metrics = document::screenMetrics());

struct PreviewPicture
{
    enum class Outcome { Done, Cancelled, CannotDraw };
    Outcome outcome = Outcome::CannotDraw;
    QImage picture;                 // at previewShownSize when Done
    QString problem;                // why it could not be drawn
    render::FoldGuides folds;       // to show over the picture, which never holds them
};

// The folds of the printed cards of a folded card design, in pixels of the preview picture.
render::FoldGuides previewFoldGuides(const document::itemRec_t& header, const QString& selection,
                                     const document::ScreenMetrics& metrics = document::screenMetrics());

// Draws the preview picture of a design: the sheet at the preview device with the print
// selection applied, in bands of `bandRows` rows with `progress` asked before each band (false
// cancels, and nothing is drawn after it), then resampled with the triangle filter to the shown
// size. A sheet beyond the picture limit of export is refused before anything is allocated.
// With `cards` the sheet shows them (one sheet of a merge) instead of copies of the first card.
// With the backs among `sides`, the back of the sheet (as it is printed, see SheetSides.h) is
// shown right of its front, kPreviewFaceGap pixels apart; the folds are the front's. Each side
// is drawn from `design` where it shows that side, else from `back` (a copy showing the back)
// when given, else from a copy of its own; `cards` stand in for the items drawn.
inline constexpr int kPreviewFaceGap = 16;
PreviewPicture renderPreview(const document::itemList_t& design, const QString& selection,
                             render::ItemEffects* effects, const SheetProgress& progress = {},
                             std::int32_t bandRows = 256,
                             const document::ScreenMetrics& metrics = document::screenMetrics(),
                             const SheetCards* cards = nullptr, const SidesChoice& sides = {},
                             const document::itemList_t* back = nullptr);

// The preview picture as the window shows it: the stock's label outlines and safe areas drawn
// over a copy, where the design has a stock. The picture itself, which export saves, stays
// without them.
QImage previewWithGuides(const QImage& picture, const document::itemRec_t& header,
                         const document::ScreenMetrics& metrics = document::screenMetrics());

} // namespace quillmark::output
