#pragma once

#include "document/Geometry.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "render/CanvasView.h"
#include "render/EditingOverlays.h"
#include "render/PaintPipeline.h"

#include <cstdint>

namespace quillmark::editing {

// Which commands of the main window the design's state allows.
struct CommandState
{
    bool canUndo = false;
    bool canRedo = false;
    bool anySelected = false;
    bool twoOrMoreUnits = false;     // two or more items, a group counting once
    bool groupedSelected = false;
    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// One open design as the editing layer sees it: the item list, its canvas and paint pipeline, the
// selection and the state of the mouse and keyboard. Every change of records and of the
// selection goes through here, so that the history, the canvas and the main window's commands
// always agree. It knows no widgets: the document window turns Qt events into its inputs and
// applies what it answers.
class DesignEditor : private render::EditingOverlays
{
public:
    explicit DesignEditor(const document::ScreenMetrics& metrics = document::screenMetrics());
    ~DesignEditor() override;
    DesignEditor(const DesignEditor&) = delete;
    DesignEditor& operator=(const DesignEditor&) = delete;

    // The design as data. Reading is free; a caller that changes records behind the editor's back
    // must call designChanged() (the reader filling the list, tests building fixtures).
    document::itemList_t& design() { return m_design; }
    const document::itemList_t& design() const { return m_design; }
    render::CanvasView& view() { return m_view; }
    const render::CanvasView& view() const { return m_view; }
    render::PaintPipeline& pipeline() { return m_pipeline; }
    const document::ScreenMetrics& metrics() const { return m_metrics; }

    // --- the design's life -------------------------------------------------------------------
    // Empties the list and the canvas state and builds a new design with this window identifier.
    void startNew(std::int32_t windowId, const document::NewDesignSettings& settings);
    // After a design file was read into the list: nothing selected, text boxes measured on this
    // desktop, the window identifier and zoom made valid, the card rectangle recomputed.
    void designLoaded(std::int32_t windowId);
    // Forgets what the editor derived from records (after they were changed from outside).
    void designChanged();

    // --- selection ----------------------------------------------------------------------------
    void clearSelection();
    // The live item appended last, alone; nothing when it is not selectable.
    void selectLast();
    bool hasSelection() const { return m_design.firstSelected() != nullptr; }
    CommandState commands() const;

    // Page history: a tag attached to the selected items, so that going back can select them again.
    void tagSelection(std::int32_t tag);
    bool anyTagged(std::int32_t tag) const;
    // Selects exactly the tagged items that can be selected again; false when none could be.
    bool selectTagged(std::int32_t tag);

    // --- history ----------------------------------------------------------------------------
    // One whole step back or forward; false when there was none.
    bool undo();
    bool redo();
    // Forgets every step: hidden versions and erased items go for good, the live items are
    // numbered again from 1.
    void clearHistory();

    // --- tools ----------------------------------------------------------------------------------
    // The tool (a page code) the pointer works with in this design.
    int tool() const { return m_tool; }
    void selectTool(int page) { m_tool = page; }

private:
    // render::EditingOverlays
    void restoreHandlePatches(QImage& canvas) override;
    void discardHandlePatches() override;

    document::ScreenMetrics m_metrics;
    document::itemList_t m_design;
    render::CanvasView m_view;
    render::PaintPipeline m_pipeline;
    int m_tool = 20;
};

} // namespace quillmark::editing
