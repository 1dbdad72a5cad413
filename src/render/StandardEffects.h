#pragma once

#include "render/ItemEffects.h"

namespace quillmark::render {

// The program's text, picture clips, shadows and 3-D surface, as the paint pipeline and the
// output renderer call them. It keeps no state of its own: clip caches live in the clips'
// cache records, the light comes with the target.
class StandardEffects : public ItemEffects
{
public:
    void drawText(PaintTarget& target, const document::itemRec_t& text, bool withShadow,
                  std::int32_t level3D) override;
    void drawShadow(PaintTarget& target, const document::itemRec_t& item) override;
    void draw3D(PaintTarget& target, const document::itemRec_t& item, std::int32_t level) override;
    void drawClip(PaintTarget& target, const document::itemRec_t& clip) override;
    std::int32_t averageCharWidth(const document::itemRec_t& text, std::int32_t sizePt) override;
    // Texts, shadows and surfaces are laid out afresh by each call, with nothing kept between
    // calls.
    bool drawsOnAnyThread() const override { return true; }
};

// One shared instance for every window and every print.
ItemEffects& standardEffects();

} // namespace quillmark::render
