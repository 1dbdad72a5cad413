#pragma once

#include "document/itemRec.h"

#include <cstdint>

namespace quillmark::render {

struct PaintTarget;

// Text, pictures, shadows and the 3-D surface: the parts of an item's drawing that live beside
// the flat outlines. The paint pipeline decides when each is wanted (never in quick paint or
// sketch mode, not when a speed option is off, always in print and export) and calls them here.
// A pipeline without an implementation draws lines and shapes flat, draws no text, no clip
// pictures and no shadows.
class ItemEffects
{
public:
    virtual ~ItemEffects() = default;

    // Every line of a text item, from the last to the first, each after its shadow when
    // `withShadow`, with the 3-D surface from level 1 up.
    virtual void drawText(PaintTarget& target, const document::itemRec_t& text, bool withShadow,
                          std::int32_t level3D) = 0;
    // The shadow a line, shape or clip casts on what lies beneath it.
    virtual void drawShadow(PaintTarget& target, const document::itemRec_t& item) = 0;
    // A line or shape with its 3-D surface, in place of its flat drawing (level ≥ 1).
    virtual void draw3D(PaintTarget& target, const document::itemRec_t& item, std::int32_t level) = 0;
    // A clip's picture with its frame (its shadow has been drawn already).
    virtual void drawClip(PaintTarget& target, const document::itemRec_t& clip) = 0;
    // Average character width, in pixels, of a text item's font at a size in points.
    virtual std::int32_t averageCharWidth(const document::itemRec_t& text, std::int32_t sizePt) = 0;
    // Whether drawText, drawShadow and draw3D of lines and shapes may run on two threads at once,
    // each with a target of its own that writes only its own pixels (PaintTarget::ownPixels).
    virtual bool drawsOnAnyThread() const { return false; }
};

} // namespace quillmark::render
