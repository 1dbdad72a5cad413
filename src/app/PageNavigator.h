#pragma once

#include "shell/PageCodes.h"
#include "app/PageHistory.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmark::settings {
struct TParams;
}
namespace quillmark::editing {
class DesignEditor;
}

namespace quillmark::app {

// Which page the left column shows and how the user got there: the present page, the page a
// hint page was opened from, and the Back/Forward history with its settings snapshots and
// selection tags. It knows no widgets; the main window shows what it decides.
class PageNavigator
{
public:
    // The design of an open window by its identifier, or none.
    using FindDesign = std::function<editing::DesignEditor*(std::int32_t windowId)>;

    PageNavigator(settings::TParams& params, FindDesign findDesign);

    int page() const { return m_page; }
    int pageBeforeHint() const { return m_pageBeforeHint; }
    const PageHistory& history() const { return m_history; }

    // Records `page` as the present entry of the history unless it only repeats it; the items
    // selected in the active design get the entry's tag.
    void record(int page, std::int32_t activeWindowId, editing::DesignEditor* active);
    // The page is now shown.
    void pageShown(int page);

    // A step back or forward: the entry moved to, after its settings were restored (tool pages)
    // or its items selected again (item pages). Nothing when no entry can be reached.
    std::optional<historyEntry_t> back();
    std::optional<historyEntry_t> forward();
    bool canGoBack() const;
    bool canGoForward() const;

    // The tool settings as an entry for `page` keeps them.
    historyEntry_t snapshot(int page, std::int32_t activeWindowId) const;

private:
    std::optional<historyEntry_t> move(bool forward);
    bool reachable(const historyEntry_t& entry) const;
    void restoreSnapshot(const historyEntry_t& entry);

    settings::TParams& m_params;
    FindDesign m_findDesign;
    PageHistory m_history;
    int m_page = shell::code(shell::PageCode::Pointer);
    int m_pageBeforeHint = shell::code(shell::PageCode::Pointer);
};

} // namespace quillmark::app
