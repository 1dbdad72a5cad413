#pragma once

#include "document/itemRec.h"

namespace quillmark::render {

// Items drawn in place of items of a design, which itself stays as it is: the texts of a label
// of a merge, with the values of its record filled in. A stand-in is a record of its own, in no
// list, laid out (baseline and box) as the item would be with its text.
class StandIns
{
public:
    virtual ~StandIns() = default;
    // What to draw for `item`: its stand-in, or null to draw the item itself.
    virtual const document::itemRec_t* standInFor(const document::itemRec_t& item) = 0;
};

// The record drawn for `item`.
inline const document::itemRec_t& drawnAs(const document::itemRec_t& item, StandIns* standIns)
{
    const document::itemRec_t* s = standIns ? standIns->standInFor(item) : nullptr;
    return s ? *s : item;
}

} // namespace quillmark::render
