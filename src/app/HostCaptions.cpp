/*
 * Gives each host code its host window, caption, action caption and panel class. HostWindow keys
 * remembered placements by that class, so codes that share a class share one placement. Some
 * captions append the design title or file name after " - ", and the picture codes show
 * displayName() of the text. No entry sets a cancel caption, so the host shows "Cancel" for every
 * code.
 */
#include "app/HostCaptions.h"

#include "app/RecentFiles.h"

namespace quillmark::app {

std::optional<HostCode> hostCode(int code, const QString& text)
{
    using shell::HostId;
    const QString save = QStringLiteral("Save");
    // With text "Plan.qlmk", titled("Page Setup") gives "Page Setup - Plan.qlmk".
    const auto titled = [&](const char* caption) {
        return QString::fromLatin1(caption) + QStringLiteral(" - ") + text;
    };
    switch (code) {
    // TOptions (26, 27), TDirections (11, 40, 41) and TPrsel (66, 67) each serve several codes.
    case 9: return HostCode{HostId::Y, QStringLiteral("Customize Line Weights"), save, {}, QStringLiteral("TThickness")};
    case 10: return HostCode{HostId::X, QStringLiteral("Customize Line Patterns"), save, {}, QStringLiteral("TPatterns")};
    case 11: return HostCode{HostId::X, QStringLiteral("Customize Line Angles"), save, {}, QStringLiteral("TDirections")};
    case 26: return HostCode{HostId::X, titled("Grid and Snap"), save, {}, QStringLiteral("TOptions")};
    case 27: return HostCode{HostId::X, QStringLiteral("Grid and Snap - New Files"), save, {}, QStringLiteral("TOptions")};
    case 40: return HostCode{HostId::X, QStringLiteral("Customize Text Angles"), save, {}, QStringLiteral("TDirections")};
    case 41: return HostCode{HostId::X, QStringLiteral("Customize Font Sizes"), save, {}, QStringLiteral("TDirections")};
    // Three codes give the same picture entry.
    case 51:
    case 503:
    case 510: return HostCode{HostId::X, displayName(text), QStringLiteral("Insert"), {}, QStringLiteral("TPict")};
    case 54:
        return HostCode{HostId::X, titled("Page Setup"), QStringLiteral("Apply"), {}, QStringLiteral("TPage")};
    case 57: return HostCode{HostId::X, text, QStringLiteral("Print"), {}, QStringLiteral("TPreview")};
    case 60:
        return HostCode{HostId::X, QStringLiteral("First-time Setup"), QStringLiteral("Proceed"), {},
                        QStringLiteral("TInstall")};
    case 63: return HostCode{HostId::Y, QStringLiteral("Customize Shadows"), save, {}, QStringLiteral("TShadow")};
    case 64: return HostCode{HostId::Y, titled("Speed"), QStringLiteral("Apply"), {}, QStringLiteral("Tspeed")};
    case 66: return HostCode{HostId::Y, QStringLiteral("Options"), QStringLiteral("Print"), {}, QStringLiteral("TPrsel")};
    case 67: return HostCode{HostId::Y, QStringLiteral("Options"), QStringLiteral("Preview"), {}, QStringLiteral("TPrsel")};
    case 68: return HostCode{HostId::Y, QStringLiteral("PDF Options"), save, {}, QStringLiteral("TPdfOptions")};
    case 69:
        return HostCode{HostId::Y, QStringLiteral("Customize Print Colours"), save, {}, QStringLiteral("TPrintColours")};
    // An unknown code gives nothing, and HostWindow::showCode then returns false.
    default: return std::nullopt;
    }
}

} // namespace quillmark::app
