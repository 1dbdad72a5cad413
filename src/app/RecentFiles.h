#pragma once

#include "settings/TParams.h"

#include <QString>

#include <array>

namespace quillmark::app {

using RecentFiles = std::array<QString, settings::kReopenCount>;

// Puts a path at the top: an entry naming the same path (compared without regard to case) is
// taken out first, and the sixteenth entry drops off the end.
void addRecentFile(RecentFiles& list, const QString& path);
// Every entry empty.
void clearRecentFiles(RecentFiles& list);
bool recentFilesEmpty(const RecentFiles& list);

// What the Reopen submenu and the window titles show for a path: its file name without folder
// and extension, blanks trimmed.
QString displayName(const QString& path);

} // namespace quillmark::app
