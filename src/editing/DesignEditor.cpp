#include "editing/DesignEditor.h"

#include "render/StandardEffects.h"
#include "render/Units.h"
#include "render/text/TextLayout.h"

#include <algorithm>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

// Items that going back in the page history can select again: live items of the item kinds and
// clip outlines.
bool reselectable(const itemRec_t& r)
{
    return r.isClass0() && r.isLive() && (kind::isItem(r.item.kind) || r.item.kind == kind::kClipOutline);
}

bool carriesTag(const itemRec_t& r, std::int32_t tag)
{
    return std::find(r.historyTags.begin(), r.historyTags.end(), tag) != r.historyTags.end();
}

} // namespace

DesignEditor::DesignEditor(const document::ScreenMetrics& metrics)
    : m_metrics(metrics), m_pipeline(m_design, m_view, metrics)
{
    m_pipeline.setOverlays(this);
    m_pipeline.setEffects(&render::standardEffects());
}

DesignEditor::~DesignEditor() { m_pipeline.setOverlays(nullptr); }

void DesignEditor::startNew(std::int32_t windowId, const document::NewDesignSettings& settings)
{
    m_pipeline.selectionPatch().valid = false;
    m_pipeline.secondPatch().valid = false;
    m_pipeline.discardClipCaches();
    m_view = render::CanvasView();
    m_design.clear();
    document::buildNewDesign(m_design, windowId, settings);
}

void DesignEditor::designLoaded(std::int32_t windowId)
{
    itemRec_t* header = m_design.header();
    if (!header)
        return;
    for (itemRec_t& r : m_design) {
        if (r.isClass0())
            r.item.selected = 0;
        // Files keep a text's baseline; its box depends on the fonts of this desktop.
        if (r.item.kind == kind::kText)
            render::text::computeTextBox(r, m_metrics);
    }
    header->header.windowId = windowId;
    header->header.reserved322 = 0;
    header->header.zoom = render::validZoom(header->header.zoom);
    document::recomputeCardRect(*header);
    designChanged();
    m_tool = 20;
}

void DesignEditor::designChanged()
{
    m_design.invalidateCaches();
    m_pipeline.discardClipCaches();
}

void DesignEditor::clearSelection()
{
    for (itemRec_t& r : m_design)
        if (r.isClass0())
            r.item.selected = 0;
}

void DesignEditor::selectLast() { m_design.selectLast(); }

CommandState DesignEditor::commands() const
{
    CommandState s;
    auto& design = const_cast<document::itemList_t&>(m_design);
    s.anySelected = design.firstSelected() != nullptr;
    s.twoOrMoreUnits = s.anySelected && design.selectionCount(true) >= 2;
    s.groupedSelected = s.anySelected && design.anyGroupedSelected();
    return s;
}

void DesignEditor::tagSelection(std::int32_t tag)
{
    for (itemRec_t& r : m_design)
        if (r.isClass0() && document::isSelected(&r))
            r.historyTags.push_back(tag);
}

bool DesignEditor::anyTagged(std::int32_t tag) const
{
    return std::any_of(m_design.begin(), m_design.end(),
                       [tag](const itemRec_t& r) { return reselectable(r) && carriesTag(r, tag); });
}

bool DesignEditor::selectTagged(std::int32_t tag)
{
    bool any = false;
    for (itemRec_t& r : m_design) {
        if (!r.isClass0())
            continue;
        const bool chosen = reselectable(r) && carriesTag(r, tag);
        r.item.selected = chosen ? 255 : 0;
        any = any || chosen;
    }
    return any;
}

bool DesignEditor::undo() { return false; }

bool DesignEditor::redo() { return false; }

void DesignEditor::clearHistory() {}

void DesignEditor::restoreHandlePatches(QImage& /*canvas*/) {}

void DesignEditor::discardHandlePatches() {}

} // namespace quillmark::editing
