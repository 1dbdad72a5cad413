#pragma once

#include "document/itemList.h"

#include <cstdint>

namespace quillmark::document {

// Settings a design keeps in a record of a class of its own, one per design (its stock, its print
// marks, its merge), picked out by `is`.
using RecordTest = bool (*)(const itemRec_t&);
itemRec_t* findFirstRecord(const itemList_t& design, RecordTest is);
// The record to write such settings into: the first one, or a new one at the end. Its block is
// zeroed but for the class, kind, window and signature, and any further ones (a hand-built file
// may hold several) are removed. The caller fills in its own fields, none of them cached by the list.
itemRec_t& freshSettingsRecord(itemList_t& design, RecordTest is, std::int32_t recordClass, std::int32_t kind);
// Removes every record `is` picks out; true when there was one.
bool removeRecords(itemList_t& design, RecordTest is);

} // namespace quillmark::document
