#pragma once

#include "document/Geometry.h"
#include "output/SheetLayout.h"
#include "output/SheetRenderer.h"

#include <QString>

#include <cstdint>
#include <memory>

class QPainter;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
class VectorOutput;
} // namespace quillmark::render

namespace quillmark::output {

// The sheet of a design on a page that keeps what it is given (a PDF page), the way a print shop
// wants it: every item as what it is (render::VectorOutput), laid out as the sheet picture lays
// it out. The design is drawn once where the first card goes; for card designs it is drawn again
// at every selected card's place, clipped to that card with its bleed, over white: what the
// sheet picture gets by copying the first card's pixels. Cards left out are white, and nothing of
// the design shows left of or above the first card. Every card lays the same pictures, so a page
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

    // Paints the sheet on the painter's page: its origin is the printable area's corner and one
    // painter unit is one device pixel (a QPdfWriter at the layout's resolution). Nothing reaches
    // beyond the printable area. `progress` hears of the items drawn (counted over every card)
    // and may cancel. With `paintedAgain` the sheet will be painted once more on the same painter
    // (another copy, on the next page), which then lays the same pictures.
    PaintOutcome paint(QPainter& painter, const SheetProgress& progress = {}, bool paintedAgain = false);

private:
    const document::itemList_t& m_design;
    SheetLayout m_layout;
    QString m_selection;
    render::ItemEffects* m_effects;
    std::int64_t m_pictureLimit;
    document::ScreenMetrics m_metrics;
    QPainter* m_painter = nullptr;
    std::unique_ptr<render::VectorOutput> m_output;
};

} // namespace quillmark::output
