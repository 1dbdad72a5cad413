/*
 * Supplies the program's standard item effects: shadows, 3-D surfaces and picture clips are passed
 * straight to their drawing modules, while text is drawn here one placed line at a time. For each
 * line the text path works out its geometry once and shares it through a silhouette callback,
 * which the shadow, the 3-D surface and the flat ink all draw from. standardEffects() hands out
 * one function-local instance.
 */
#include "render/StandardEffects.h"

#include "render/PaintTarget.h"
#include "render/clip/ClipDrawing.h"
#include "render/effects/Shadow.h"
#include "render/effects/Surface3D.h"
#include "render/text/TextDrawing.h"
#include "render/text/TextFit.h"
#include "render/text/TextLayout.h"

namespace quillmark::render {

using document::itemRec_t;

void StandardEffects::drawText(PaintTarget& target, const itemRec_t& item, bool withShadow, std::int32_t level3D)
{
    const text::TextContext context{target.context.mapping, target.context.metrics, target.output};
    // A null result means the item is drawn as it is; the owning pointer is kept for the whole
    // loop because `text` may refer to it.
    const std::unique_ptr<itemRec_t> fitted = text::fittedCopy(item, context.metrics);
    const itemRec_t& text = fitted ? *fitted : item;
    for (const text::PlacedLine& line : text::placeLines(text, context)) {
        if (line.text.empty())
            continue;
        const text::LineGeometry g = text::lineGeometry(text, line.text, line.baselineStart, context);
        // Captures `g` and `line` by reference, so it is valid only inside this iteration.
        const TextSilhouette silhouette = [&](QPainter& painter, QPoint start, QColor ink) {
            text::drawTextLineAt(painter, ink, g, start, line.text);
        };
        // A shadow falls beside its line, so it is asked for even when the line lies outside.
        if (withShadow)
            drawTextLineShadow(target, text, g.start, g.width, silhouette);
        // With no visible area set, every line is drawn.
        if (target.context.visible && !text::lineBounds(g).intersects(*target.context.visible))
            continue;
        // A level of 0 or below draws the line flat in the item's text colour.
        if (level3D >= 1)
            drawTextLine3D(target, text, g.start, g.width, g.fontMetrics.ascent, g.fontMetrics.descent, level3D,
                           silhouette);
        else
            text::drawTextLine(target.painter, text.item.textColor, g, line.text);
    }
}

void StandardEffects::drawShadow(PaintTarget& target, const itemRec_t& item)
{
    drawItemShadow(target, item);
}

void StandardEffects::draw3D(PaintTarget& target, const itemRec_t& item, std::int32_t level)
{
    drawItem3D(target, item, level);
}

void StandardEffects::drawClip(PaintTarget& target, const itemRec_t& clip)
{
    // A clip that cannot be drawn leaves the canvas as it was; the clip editor asks for the
    // reason itself when it shows the picture.
    clip::drawClip(target, clip);
}

std::int32_t StandardEffects::averageCharWidth(const itemRec_t& text, std::int32_t sizePt)
{
    // Always measures with the screen metrics and the measuring font, whatever the target's
    // resolution.
    return text::fontMetrics(text::itemFont(text, sizePt, document::screenMetrics(), text::FontUse::Measuring))
        .averageCharWidth;
}

ItemEffects& standardEffects()
{
    // Made on first use; C++ guarantees that the initialisation runs only once, even across
    // threads.
    static StandardEffects effects;
    return effects;
}

} // namespace quillmark::render
