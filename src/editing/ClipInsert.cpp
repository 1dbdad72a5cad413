#include "editing/ClipInsert.h"

#include "editing/ClipEditor.h"

namespace quillmark::editing {

ClipInsertResult insertFromEditor(const ClipEditor&, document::itemList_t&, const ClipInsertSettings&)
{
    ClipInsertResult result;
    result.failure = ClipInsertResult::Failure::NoPicture;
    return result;
}

ClipSourceRect wholePictureSource(std::int32_t, std::int32_t, double) { return {}; }

} // namespace quillmark::editing
