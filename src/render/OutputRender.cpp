#include "render/OutputRender.h"

#include "document/itemList.h"
#include "render/StandIns.h"

#include <QPainter>

namespace quillmark::render {

namespace {

void render(QImage& output, const document::itemList_t& design, const CanvasMapping& mapping, ItemEffects* effects,
            const document::ScreenMetrics& metrics, const document::itemRec_t* only, const OutputPass& pass,
            const OutputBarcodes& barcodes)
{
    if (output.isNull())
        return;
    QPainter painter(&output);
    PainterRasteriser rasteriser(painter);
    const document::itemRec_t* header = design.header();
    // A light direction above 3, or a design with no header, is read as 0.
    const std::uint8_t light = header && header->header.lightDirection <= 3 ? header->header.lightDirection : 0;
    PaintTarget target{output, painter, rasteriser,
                       DrawContext{mapping, metrics, &design, QRect(QPoint(0, 0), output.size())},
                       true, true, light};
    target.barcodeCaches = barcodes.caches;
    // A resolver that tests false leaves barcodeData null.
    target.barcodeData = barcodes.data ? &barcodes.data : nullptr;
    const PaintSettings settings;
    const auto draw = [&](const document::itemRec_t& item) {
        ItemPaintOptions options;
        options.shadows = true;
        options.level3D = item.item.plastic;
        options.clips = ClipMode::Picture;
        paintItem(target, item, options, effects, settings);
    };
    // A single item is drawn only if it is class 0 and not hidden; the pass is not consulted.
    if (only) {
        if (only->isClass0() && only->item.hidden == 0)
            draw(*only);
        return;
    }
    const std::vector<document::itemRec_t*> order = paintOrder(design);
    // The slice stops at whichever comes first, pass.to or the order's size: from 2 over five
    // items draws positions 2, 3 and 4.
    for (std::size_t i = pass.from; i < order.size() && i < pass.to; ++i)
        draw(drawnAs(*order[i], pass.standIns));
}

} // namespace

void renderForOutput(QImage& output, const document::itemRec_t& item, const document::itemList_t& design,
                     const CanvasMapping& mapping, ItemEffects* effects, const document::ScreenMetrics& metrics,
                     const OutputBarcodes& barcodes)
{
    render(output, design, mapping, effects, metrics, &item, {}, barcodes);
}

void renderDesignForOutput(QImage& output, const document::itemList_t& design, const CanvasMapping& mapping,
                           ItemEffects* effects, const document::ScreenMetrics& metrics, const OutputPass& pass,
                           const OutputBarcodes& barcodes)
{
    render(output, design, mapping, effects, metrics, nullptr, pass, barcodes);
}

} // namespace quillmark::render
