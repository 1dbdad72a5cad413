#pragma once

#include <QString>

#include <cstdint>

namespace quillmark::app {

// Where the per-user file-type registration goes.
struct RegistrationTarget
{
    QString dataHome;        // the user's data folder (XDG_DATA_HOME, ~/.local/share)
    QString programPath;     // what the desktop entry starts
    bool runUpdateTools = true;
};

// The steps, numbered on from the unit (step 1) of the first-time setup, so that `ddeins` tells
// which one failed last.
namespace registrationStep {
inline constexpr std::int32_t kMimeType = 30;          // mime/packages/quillmark.xml
inline constexpr std::int32_t kIcons = 31;             // program and document icons
inline constexpr std::int32_t kDesktopEntry = 32;      // applications/quillmark.desktop
inline constexpr std::int32_t kMimeDatabase = 33;      // update-mime-database, when installed
inline constexpr std::int32_t kDesktopDatabase = 34;   // update-desktop-database, when installed
inline constexpr std::int32_t kIconCache = 35;         // gtk-update-icon-cache, when installed
} // namespace registrationStep

// The user's own target: the data folder of this session and this program file.
RegistrationTarget userRegistrationTarget();

// Registers the design file type with the desktop for one user: the shared-mime-info type
// "application/x-quillmark" for *.qlmk, the icons and a desktop entry that opens such files,
// then the desktop's update tools where they are installed. Every step runs even when an
// earlier one failed; the result is the number of the last step that failed, 0 when none did.
std::int32_t registerFileType(const RegistrationTarget& target);

} // namespace quillmark::app
