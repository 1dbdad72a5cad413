#pragma once

#include "render/PaintPipeline.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <optional>

namespace quillmark::editing {

// Where the pointer's marks go on the two rulers: the pointer's image position plus the tile
// origin plus the view offset (the card's minX or minY minus the scroll position), which is the
// ruler's own pixel under the pointer.
struct RulerMarkPositions
{
    std::int32_t topRulerX = 0;
    std::int32_t leftRulerY = 0;
    friend bool operator==(const RulerMarkPositions&, const RulerMarkPositions&) = default;
};
RulerMarkPositions rulerMarkPositions(QPoint imagePoint, QPoint tileOrigin, QPoint viewOffset);

// The red pointer mark on one ruler: a 1-pixel line across the ruler, a column of the top ruler
// or a row of the left ruler, with the ruler pixels it covers kept to put back. Moving the
// pointer restores the old mark before the new one is saved, so a ruler shows exactly one.
class RulerMark
{
public:
    enum class Ruler { Top, Left };
    explicit RulerMark(Ruler ruler) : m_ruler(ruler) {}

    void place(QImage& ruler, std::int32_t position);
    // Puts the pixels back; also before the ruler is redrawn or scrolled.
    void restore(QImage& ruler);
    // Forgets the saved pixels without putting them back (the ruler was drawn anew).
    void discard() { m_saved.valid = false; }
    bool shown() const { return m_saved.valid; }

private:
    Ruler m_ruler;
    render::SaveUnderPatch m_saved;
};

} // namespace quillmark::editing
