#include "document/SettingsRecord.h"

#include "document/BlankBlock.h"

namespace quillmark::document {

itemRec_t* findFirstRecord(const itemList_t& design, RecordTest is)
{
    for (itemRec_t* r = design.first; r; r = r->next)
        if (is(*r))
            return r;
    return nullptr;
}

itemRec_t& freshSettingsRecord(itemList_t& design, RecordTest is, std::int32_t recordClass, std::int32_t kind)
{
    itemRec_t* r = findFirstRecord(design, is);
    if (!r) {
        r = design.appendBlank();
        r->setRecordClass(recordClass);
    }
    for (itemRec_t* other = r->next; other;) {
        itemRec_t* next = other->next;
        if (is(*other))
            design.remove(other);
        other = next;
    }
    // The whole block afresh: nothing of earlier settings (or of a damaged record) stays.
    r->item = blankBlock<itemBlock_t>(recordClass, kind);
    // The block was written behind the setters' back.
    design.invalidateCaches();
    return *r;
}

bool removeRecords(itemList_t& design, RecordTest is)
{
    bool removed = false;
    for (itemRec_t* r = design.first; r;) {
        itemRec_t* next = r->next;
        if (is(*r)) {
            design.remove(r);
            removed = true;
        }
        r = next;
    }
    return removed;
}

} // namespace quillmark::document
