/*
 * Looks up the metrics of a text item's measuring font, keyed by font name, character set, weight,
 * italic flag and pixel size, and builds and stores them only when the key is missing.
 */
#include "editing/FontCellCache.h"

namespace quillmark::editing {

render::text::FontMetrics FontCellCache::cell(const document::itemRec_t& text, std::int64_t sizePt,
                                              const document::ScreenMetrics& metrics)
{
    const document::itemBlock_t& b = text.item;
    Key key{document::fontName(text), b.charset, b.fontWeight, b.textOptions[0] != 0,
            render::text::fontPixelSize(sizePt, metrics.dpiY)};
    if (const auto found = m_cells.find(key); found != m_cells.end())
        return found->second;
    const render::text::FontMetrics m = render::text::fontMetrics(
        render::text::itemFont(text, sizePt, metrics, render::text::FontUse::Measuring));
    // A full map is emptied all at once rather than losing one entry, so the map never grows past
    // kMaxFonts and the next lookups build their fonts again.
    if (m_cells.size() >= kMaxFonts)
        m_cells.clear();
    m_cells.emplace(std::move(key), m);
    return m;
}

} // namespace quillmark::editing
