/*
 * Keeps a linear Back/Forward list of visited pages; the present entry is the one whose current
 * flag is set, found by presentIndex. append clears the other flags and sets the new entry's, and
 * move shifts the flag. wouldRecord is asked before append, so that repeated use of one tool with
 * unchanged settings does not pile up entries. back, forward and their can-variants scan from the
 * present entry in one direction, skipping entries the caller's Reachable rejects.
 */
#include "app/PageHistory.h"

#include "shell/PageCodes.h"

#include <algorithm>

namespace quillmark::app {

using namespace quillmark::shell;

int PageHistory::presentIndex() const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[i].current)
            return i;
    return -1;
}

bool PageHistory::wouldRecord(const historyEntry_t& entry) const
{
    if (!isRecordedPage(entry.page))
        return false;
    const int at = presentIndex();
    if (at < 0)
        return true;
    const historyEntry_t& present = m_entries[at];
    if (present.page != entry.page)
        return true;
    // Drawing shape after shape with one tool leaves one entry, not one per item.
    if (entry.page == code(PageCode::LineTool))
        return !(present.line == entry.line);
    // Page codes 100 to 199 compare both the line and the shape settings.
    if (entry.page >= 100 && entry.page <= 199)
        return !(present.line == entry.line && present.shape == entry.shape);
    if (entry.page == code(PageCode::TextTool))
        return !(present.text == entry.text);
    // Any other kept page counts as new even when it repeats the present page.
    return true;
}

void PageHistory::append(historyEntry_t entry)
{
    const int at = presentIndex();
    // With no present entry, at is -1, so the erase starts at the beginning and clears the list.
    m_entries.erase(m_entries.begin() + (at + 1), m_entries.end());
    std::int32_t largest = 0;
    for (historyEntry_t& e : m_entries) {
        largest = std::max(largest, e.serial);
        e.current = 0;
    }
    // Serials come only from the kept entries: with serials 1 to 5 and the present entry at index
    // 2, entries 4 and 5 are dropped and the new one gets 4.
    entry.serial = largest + 1;
    entry.current = 1;
    m_entries.push_back(std::move(entry));
}

std::optional<historyEntry_t> PageHistory::move(int step, const Reachable& reachable)
{
    const int at = presentIndex();
    if (at < 0)
        return std::nullopt;
    for (int i = at + step; i >= 0 && i < int(m_entries.size()); i += step) {
        // An empty Reachable accepts every entry.
        if (reachable && !reachable(m_entries[i]))
            continue;
        // The flags change only once a target is found, so a move that finds nothing leaves them
        // as they were.
        m_entries[at].current = 0;
        m_entries[i].current = 1;
        return m_entries[i];
    }
    return std::nullopt;
}

bool PageHistory::canMove(int step, const Reachable& reachable) const
{
    const int at = presentIndex();
    if (at < 0)
        return false;
    // The same scan as move without touching the flags, so the answer matches what back and
    // forward would do.
    for (int i = at + step; i >= 0 && i < int(m_entries.size()); i += step)
        if (!reachable || reachable(m_entries[i]))
            return true;
    return false;
}

std::optional<historyEntry_t> PageHistory::back(const Reachable& reachable) { return move(-1, reachable); }
std::optional<historyEntry_t> PageHistory::forward(const Reachable& reachable) { return move(+1, reachable); }
bool PageHistory::canGoBack(const Reachable& reachable) const { return canMove(-1, reachable); }
bool PageHistory::canGoForward(const Reachable& reachable) const { return canMove(+1, reachable); }

} // namespace quillmark::app
