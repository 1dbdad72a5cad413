#pragma once

#include "render/StandIns.h"

#include <QRectF>
#include <QSizeF>

#include <unordered_map>

namespace quillmark::document {
class itemList_t;
struct itemRec_t;
} // namespace quillmark::document

namespace quillmark::output {

// A card's design as a bleed shows it, as a design of its own: every item but those wholly
// outside the card (none of the card's business). Each axis-aligned rectangle or square that
// reaches or crosses the card's edge, and each rectangular clip that is neither turned nor
// oriented, is carried on past the edges it reaches as far as the bleed (a clip as far as its
// picture goes), so that a background drawn to the edge prints to the cut whatever the cut's
// tolerance; the rest is as it was. `card` and `bleed` are in canvas units; the design's shown
// side is taken.
//
// Drawn clipped to the card and its bleed it is the card with its bleed: what reaches the edge
// runs on past it, what ends inside is unchanged.
document::itemList_t bleedDesign(const document::itemList_t& design, const QRectF& card, QSizeF bleed);

// A merge's stand-ins (render/StandIns.h), made for a design's items, for the same items of its
// bleed design.
class BleedStandIns : public render::StandIns
{
public:
    BleedStandIns(const document::itemList_t& design, const document::itemList_t& bleed);
    void setStandIns(render::StandIns* standIns) { m_standIns = standIns; }
    const document::itemRec_t* standInFor(const document::itemRec_t& item) override;

private:
    std::unordered_map<const document::itemRec_t*, const document::itemRec_t*> m_original;
    render::StandIns* m_standIns = nullptr;
};

} // namespace quillmark::output
