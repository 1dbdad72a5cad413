#pragma once

#include <QRectF>
#include <QSizeF>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::output {

// What a card's bleed shows, as a design of its own: the items that reach or cross the card's
// edge, and no other (what lies wholly inside is the card's, what lies wholly outside is none of
// the card's business). Each axis-aligned rectangle or square among them, and each rectangular
// clip that is neither turned nor oriented, is carried on past the edges it reaches as far as
// the bleed (a clip as far as its picture goes), so that a background drawn to the edge prints
// to the cut whatever the cut's tolerance. `card` and `bleed` are in canvas units; the design's
// shown side is taken.
//
// A card with a bleed is drawn as two layers: these items clipped to the band between the card
// and its bleed's edge, and the design itself clipped to the card, which is then what it is
// without a bleed.
document::itemList_t bleedDesign(const document::itemList_t& design, const QRectF& card, QSizeF bleed);

} // namespace quillmark::output
