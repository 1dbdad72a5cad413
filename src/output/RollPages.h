#pragma once

#include "document/Geometry.h"
#include "document/RollLength.h"

#include <QPageLayout>

#include <memory>
#include <optional>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
class ItemEffects;
}

namespace quillmark::output {

struct SheetCards;
class SheetRenderer;

// The pages of a design on a continuous roll whose labels are as long as what is on them: each
// page (each record of a merge) is measured from a picture of it, the ink's top and bottom found,
// and the label made as long as the ink's bottom plus the space above its top, within the roll's
// least and most lengths, never past the design's own length (nothing is drawn beyond it).
class RollFit
{
public:
    // None for a design that does not fit its content (no roll record, or a typed length).
    // `design` and `effects` are borrowed and must outlive the measure.
    static std::unique_ptr<RollFit> forDesign(const document::itemList_t& design, render::ItemEffects* effects,
                                              const document::ScreenMetrics& metrics = document::screenMetrics());
    ~RollFit();

    // The length of the page, in millimetres, of the design as it is or with `cards` (a merge's
    // record) in it.
    double lengthMm(const SheetCards* cards = nullptr);
    // A page of the roll's width and that length, without margins, portrait.
    QPageLayout page(double lengthMm) const;

private:
    RollFit() = default;

    document::RollLength m_roll;
    double m_widthMm = 0;
    double m_designLengthMm = 0;
    double m_dpi = 0;
    std::unique_ptr<SheetRenderer> m_renderer;
};

} // namespace quillmark::output
