#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/text/TextFont.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace quillmark::editing {

// Font cells of text items by what makes their font, so that picking among thousands of texts
// builds each font once rather than once per text per pointer event. Holds at most a few
// hundred fonts; a design with more simply measures again.
class FontCellCache
{
public:
    // The cell of the item's measuring font at a size in points that already carries the zoom.
    render::text::FontMetrics cell(const document::itemRec_t& text, std::int64_t sizePt,
                                   const document::ScreenMetrics& metrics);

private:
    // Font name, character set, weight, italic, pixel size.
    using Key = std::tuple<std::string, std::int32_t, std::int32_t, bool, std::int32_t>;
    static constexpr std::size_t kMaxFonts = 256;
    std::map<Key, render::text::FontMetrics> m_cells;
};

} // namespace quillmark::editing
