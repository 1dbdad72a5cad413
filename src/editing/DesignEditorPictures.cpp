// The clip editor's Insert: the picture and its clips go into the design as steps of its history.
#include "editing/DesignEditor.h"

#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"

namespace quillmark::editing {

EditOutcome DesignEditor::insertClips(const ClipEditor& clipEditor, const ClipInsertSettings& settings,
                                      ClipInsertResult& result)
{
    EditOutcome out;
    if (!m_design.header()) {
        result.failure = ClipInsertResult::Failure::NoClip;
        return out;
    }
    abandonPointer();
    out |= selectTool(code(PageCode::Pointer));
    // The inserted records are written under the handles' saved pixels otherwise.
    eraseHandles();
    ClipInsertSettings onThisDesktop = settings;
    onThisDesktop.metrics = m_metrics;
    result = insertFromEditor(clipEditor, m_design, onThisDesktop);
    forgetPurged(result.purged);
    for (const std::int32_t recordId : result.droppedCaches)
        m_pipeline.discardClipCache(recordId);
    if (result.ok())
        m_design.setModified(1);
    out.commandsChanged = true;
    return out;
}

} // namespace quillmark::editing
