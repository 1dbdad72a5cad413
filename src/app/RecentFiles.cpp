/*
 * Keeps a fixed-size array of recent paths, the newest first, in which empty strings mark unused
 * slots.
 */
#include "app/RecentFiles.h"

#include <QFileInfo>

#include <algorithm>

namespace quillmark::app {

void addRecentFile(RecentFiles& list, const QString& path)
{
    // Paths that differ only in case count as the same entry.
    const auto same = std::find_if(list.begin(), list.end(), [&](const QString& entry) {
        return entry.compare(path, Qt::CaseInsensitive) == 0;
    });
    // A duplicate is removed by moving the entries after it up one slot and clearing the last one;
    // adding b to [a, b, c] gives [a, c, ""] at this point.
    if (same != list.end()) {
        std::move(same + 1, list.end(), same);
        list.back().clear();
    }
    // Everything moves down one slot, losing the last entry, so [a, c, ""] becomes [_, a, c] and
    // then [b, a, c].
    std::move_backward(list.begin(), list.end() - 1, list.end());
    list.front() = path;
}

void clearRecentFiles(RecentFiles& list)
{
    for (QString& entry : list)
        entry.clear();
}

bool recentFilesEmpty(const RecentFiles& list)
{
    // An entry holding only blanks counts as empty.
    return std::all_of(list.begin(), list.end(), [](const QString& e) { return e.trimmed().isEmpty(); });
}

QString displayName(const QString& path)
{
    // A name with a dot in it keeps everything up to its last dot.
    return QFileInfo(path.trimmed()).completeBaseName();
}

} // namespace quillmark::app
