#pragma once

#include "document/Geometry.h"
#include "document/History.h"
#include "document/itemList.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillmark::document {

struct PasteResult
{
    std::int32_t step = 0;                  // the paste's step; 0 when nothing was pasted
    Purged purged;                          // the redo steps the paste cleared
    // The pasted records, selected: the items in the order of their new stacking positions,
    // then the group records.
    std::vector<itemRec_t*> pasted;
    // The middle of the pasted items' boxes, canvas units: where placing the paste starts from.
    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    bool acted() const { return step != 0; }
};

// The program's own clipboard: one item list shared by every open design, so that what is copied
// in one can be pasted into another; it outlives the design it came from. It holds a copy of
// the source's header, copies of the copied items and group records (not selected), and one
// copy of each picture data record and custom line pattern they use, so that a paste draws the
// same in any design.
//
// Copy changes nothing in the design and is no step of its history. Cut is the design's erase
// and leaves the clipboard alone.
class Clipboard
{
public:
    // Replaces the contents with the design's selected items and group records. A design without
    // a header leaves the clipboard empty.
    void copyFrom(const itemList_t& design);
    // Takes over a whole design read from a file (pasting a design file into another).
    void takeDesign(itemList_t& design);
    void clear() { m_list.clear(); }

    // The Paste command's condition: a live item or group record that is not being extended.
    bool canPaste() const;
    // Whether a picture key is taken here, for drawing keys that no open design and no paste
    // could confuse.
    bool holdsPicture(std::int32_t key) const;

    // Pastes into `design` as one new step: every item in the clipboard's stacking order on top
    // of the design, 10 units right and down of where it was copied, its group moved to fresh
    // identifiers, with the picture data and line patterns the design lacks. The pasted records
    // are selected and nothing else is. A text's box is moved with it; measuring it again is the
    // caller's. When the design already holds a picture key for another picture,
    // `drawPictureKey` gives the pasted one a fresh key (without it the design's picture wins).
    PasteResult pasteInto(itemList_t& design, const std::function<std::int32_t()>& drawPictureKey = {}) const;

    const itemList_t& list() const { return m_list; }

    static constexpr std::int32_t kPasteOffset = 10;

private:
    itemList_t m_list;
};

} // namespace quillmark::document
