#pragma once

#include "document/itemRec.h"

#include <cstdint>
#include <cstring>

namespace quillmark::document {

// A zeroed block with the head that every record's block carries: its class and kind, no window
// (-1) and the signature; the caller fills in the rest.
template <class Block>
Block blankBlock(std::int32_t recordClass, std::int32_t kind)
{
    static_assert(sizeof(Block) == kBlockSize);
    Block b;
    std::memset(&b, 0, sizeof b);
    b.recordClass = recordClass;
    b.kind = kind;
    b.windowId = -1;
    b.signature = kSignature;
    return b;
}

} // namespace quillmark::document
