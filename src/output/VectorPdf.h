#pragma once

#include "document/Geometry.h"
#include "output/SheetLayout.h"
#include "output/Bleed.h"
#include "output/SheetRenderer.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
class VectorOutput;
class VectorPictures;
} // namespace quillmark::render

namespace quillmark::output {

// The sheet of a design on a page that keeps what it is given (a PDF page), the way a print shop
// wants it: every item as what it is (render::VectorOutput), laid out as the sheet picture lays
// it out. The design is drawn once where the first card goes; for card designs it is drawn again
// at every selected card's place, clipped to that card with its bleed, over white: what the
// sheet picture gets by copying the first card's pixels. Cards left out are white, and nothing of
// the design shows left of or above the first card. With a bleed chosen every selected card is
// the bleed design (Bleed.h) at its place, clipped to the card and the bleed its sides have room
// for. The cards of a stock's further grids are drawn after, and crop marks
// (SheetMarks.h) over everything, as the sheet picture has them. Every card lays the same pictures, so a page
// stores each picture (and each font) once however many cards it holds.
//
// The design and the effects are borrowed and must outlive the writer.
class VectorPdf
{
public:
    VectorPdf(const document::itemList_t& design, const SheetLayout& layout, QString selection,
              render::ItemEffects* effects, std::int64_t pictureLimit,
              const document::ScreenMetrics& metrics = document::screenMetrics());
    ~VectorPdf();

    const SheetLayout& layout() const { return m_layout; }

    // From now on every card shows what `cards` says (see SheetCards), each drawn at its place,
    // clipped to it, as every card but the first is otherwise.
    void setCards(SheetCards cards) { m_cards = std::move(cards); }

    // Where SVG clips are laid as stand-ins for their vectors (borrowed): only for a file that
    // is finished afterwards (PdfFinish.h).
    void setVectorPictures(render::VectorPictures* pictures) { m_vectorPictures = pictures; }

    // Paints the sheet on the painter's page: its origin is the printable area's corner and one
    // painter unit is one device pixel (a QPdfWriter at the layout's resolution). Nothing reaches
    // beyond the printable area. `progress` hears of the items drawn (counted over every card)
    // and may cancel. With `paintedAgain` the sheet will be painted once more on the same painter
    // (another copy, on the next page), which then lays the same pictures.
    PaintOutcome paint(QPainter& painter, const SheetProgress& progress = {}, bool paintedAgain = false);

private:
    PaintOutcome paintOwnCards(QPainter& painter, const SheetProgress& progress, bool paintedAgain);
    PaintOutcome paintWithBleed(QPainter& painter, const SheetProgress& progress, bool paintedAgain);

    const document::itemList_t& m_design;
    SheetLayout m_layout;
    QString m_selection;
    render::ItemEffects* m_effects;
    std::int64_t m_pictureLimit;
    document::ScreenMetrics m_metrics;
    QPainter* m_painter = nullptr;
    std::unique_ptr<render::VectorOutput> m_output;
    render::VectorPictures* m_vectorPictures = nullptr;
    std::optional<SheetCards> m_cards;
    document::itemList_t m_bleedDesign; // the design as a chosen bleed shows it (Bleed.h)
    std::unique_ptr<BleedStandIns> m_bleedStandIns;
    std::unique_ptr<render::VectorOutput> m_bleedOutput;
};

} // namespace quillmark::output
