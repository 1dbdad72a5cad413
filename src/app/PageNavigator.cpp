/*
 * Keeps the page shown in the left column, the page a hint page was opened from, and a
 * Back/Forward history whose entries hold a snapshot of the tool settings in the shared TParams.
 * When an entry is recorded, the active design's selected items get a fresh tag so that the entry
 * can find them again. A step asks the history for the nearest entry that passes reachable. It
 * then selects the tagged items again or writes the snapshot back into TParams. canGoBack and
 * canGoForward use the same filter, so the arrows agree with what a step does.
 */
#include "app/PageNavigator.h"

#include "document/Identifiers.h"
#include "editing/DesignEditor.h"
#include "settings/DropDownLists.h"
#include "settings/TParams.h"

#include <cmath>
#include <utility>

namespace quillmark::app {

using namespace quillmark::shell;

PageNavigator::PageNavigator(settings::TParams& params, FindDesign findDesign)
    : m_params(params), m_findDesign(std::move(findDesign))
{
}

void PageNavigator::record(int page, std::int32_t activeWindowId, editing::DesignEditor* active)
{
    // The snapshot comes first because wouldRecord compares it with the present entry; a repeat
    // returns before any tag is drawn, so the selection keeps its old tag.
    historyEntry_t entry = snapshot(page, activeWindowId);
    if (!m_history.wouldRecord(entry))
        return;
    if (active) {
        // The tag is drawn only for an entry that will be appended; reachable and move later look
        // the items up by it.
        entry.selectionTag = document::drawIdentifier(0, nullptr);
        active->tagSelection(entry.selectionTag);
    }
    m_history.append(entry);
}

void PageNavigator::pageShown(int page)
{
    // The page is remembered only when a hint page is entered from a page that is not a hint page.
    // A hint reached from another hint still returns to the page before the first hint.
    if (isHintPage(page) && !isHintPage(m_page))
        m_pageBeforeHint = m_page;
    m_page = page;
}

// An entry counts only if it passes all of its checks. A hint page whose switch is off is skipped;
// hint switch n reads hints[n-1], so switch 3 reads hints[2]. A page that is neither a hint nor an
// item page always counts. An item page needs its window still open and at least one item still
// carrying its tag.
bool PageNavigator::reachable(const historyEntry_t& e) const
{
    // A hint page the user asked never to see again is not shown by Back either.
    if (const int n = hintSwitchOfPage(e.page);
        n > 0 && std::size_t(n) <= m_params.hints.size() && !m_params.hints[std::size_t(n - 1)])
        return false;
    if (!isItemPage(e.page))
        return true;
    // With no lookup function, or with the window closed, the item page cannot be reached.
    editing::DesignEditor* design = m_findDesign ? m_findDesign(e.windowId) : nullptr;
    return design && e.selectionTag >= 0 && design->anyTagged(e.selectionTag);
}

bool PageNavigator::canGoBack() const
{
    return m_history.canGoBack([this](const historyEntry_t& e) { return reachable(e); });
}

bool PageNavigator::canGoForward() const
{
    return m_history.canGoForward([this](const historyEntry_t& e) { return reachable(e); });
}

std::optional<historyEntry_t> PageNavigator::back() { return move(false); }
std::optional<historyEntry_t> PageNavigator::forward() { return move(true); }

std::optional<historyEntry_t> PageNavigator::move(bool forward)
{
    const auto canReach = [this](const historyEntry_t& e) { return reachable(e); };
    // Other pages come back untouched; the caller shows the page.
    std::optional<historyEntry_t> entry = forward ? m_history.forward(canReach) : m_history.back(canReach);
    if (!entry)
        return std::nullopt;
    if (isItemPage(entry->page)) {
        // The window is looked up again, and nothing is selected if it has gone since reachable
        // ran.
        if (editing::DesignEditor* design = m_findDesign ? m_findDesign(entry->windowId) : nullptr)
            design->selectTagged(entry->selectionTag);
    } else if (isToolPage(entry->page)) {
        restoreSnapshot(*entry);
    }
    return entry;
}

// All three groups are copied whatever the page is, so one entry type serves every page;
// restoreSnapshot applies only the group that belongs to the entry's page. The font name is cut to
// 32 characters.
historyEntry_t PageNavigator::snapshot(int page, std::int32_t activeWindowId) const
{
    historyEntry_t e;
    e.page = page;
    e.windowId = activeWindowId;
    const settings::TParams& p = m_params;
    e.line = {p.lineColor, p.lineWidth, p.lineWidthTab, p.linePattern, p.linePatternTab,
              p.lineDirection, p.lineDirectionTab, p.lineFill, p.lineOutline, p.lineOutlineTab};
    e.shape = {p.polycolor, p.polywidth, p.polytab, p.polyfill};
    e.text = {p.tcolor, p.tsize, p.tsizetab, p.tbold, p.toptions, p.tfont.left(32),
              p.tcharset, p.tangle, p.tangletab, p.tdir};
    return e;
}

void PageNavigator::restoreSnapshot(const historyEntry_t& e)
{
    settings::TParams& p = m_params;
    // A list entry that is no longer there (a custom weight deleted since) is not restored.
    const auto listed = [&p](settings::ListKind kind, int index, double value) {
        // The list is filled from a copy, so restoring never changes p.custom itself.
        settings::CustomLists lists = p.custom;   // filling a list may clear its marks
        const settings::DropDownList list = settings::fillList(kind, lists, index);
        // A value and its tab go back only together. The tab must still be in range and not be the
        // customize entry, and its value must equal the stored one within 1e-9. Suppose weightTab
        // 3 held 0.5 and that slot now holds 0.7: the weight is left as it is.
        return index >= 0 && index < list.size() && !list.entries[index].customize
            && std::abs(settings::valueOf(list, index) - value) < 1e-9;
    };
    // Colours and fill are restored without checks; only values taken from lists are checked.
    if (e.page == code(PageCode::LineTool)) {
        p.lineColor = e.line.color;
        p.lineFill = e.line.fill;
        if (listed(settings::ListKind::LineWeight, e.line.weightTab, e.line.weight)) {
            p.lineWidth = e.line.weight;
            p.lineWidthTab = e.line.weightTab;
        }
        if (listed(settings::ListKind::OutlineWeight, e.line.outlineTab, e.line.outlineWeight)) {
            p.lineOutline = e.line.outlineWeight;
            p.lineOutlineTab = e.line.outlineTab;
        }
        settings::CustomLists lists = p.custom;
        const settings::DropDownList patterns = settings::fillList(settings::ListKind::LinePattern, lists, e.line.pattern);
        // Patterns are matched by the entry's slot, not by a value.
        if (e.line.pattern >= 0 && e.line.pattern < patterns.size()
            && patterns.entries[e.line.pattern].slot == e.line.patternTab) {
            p.linePattern = e.line.pattern;
            p.linePatternTab = e.line.patternTab;
        }
        if (listed(settings::ListKind::LineDirection, e.line.directionTab, e.line.directionLock)) {
            p.lineDirection = e.line.directionLock;
            p.lineDirectionTab = e.line.directionTab;
        }
    } else if (e.page >= 100 && e.page <= 199) {
        p.polycolor = e.shape.color;
        p.polyfill = e.shape.fill;
        if (listed(settings::ListKind::LineWeight, e.shape.weightTab, e.shape.weight)) {
            p.polywidth = e.shape.weight;
            p.polytab = e.shape.weightTab;
        }
    } else if (e.page == code(PageCode::TextTool)) {
        p.tcolor = e.text.color;
        p.tbold = e.text.weight;
        p.toptions = e.text.options;
        p.tfont = e.text.fontName;
        p.tcharset = e.text.charset;
        p.tdir = e.text.direction;
        if (listed(settings::ListKind::FontSize, e.text.sizeTab, e.text.size)) {
            p.tsize = e.text.size;
            p.tsizetab = e.text.sizeTab;
        }
        // The stored angle is divided by 10 before it is compared with the list: 450 compares as
        // 45.0, and any negative angle compares as -1.0.
        const double angleDegrees = e.text.angle < 0 ? -1.0 : e.text.angle / 10.0;
        if (listed(settings::ListKind::TextAngle, e.text.angleTab, angleDegrees)) {
            p.tangle = e.text.angle;
            p.tangletab = e.text.angleTab;
        }
    }
}

} // namespace quillmark::app
