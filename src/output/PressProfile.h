#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark::output {

// The CMYK profile of the printing condition a press file is made for: its bytes (embedded in the
// file as its output intent), where it came from and its own name for itself.
struct PressProfile
{
    QByteArray icc;
    QString path;
    QString description;
};

// Profiles larger than this are refused before they are read: press profiles are a few MiB.
inline constexpr qint64 kMaxProfileBytes = 64 * 1024 * 1024;

// The folders where a Linux desktop keeps colour profiles, the user's own first.
QStringList colourProfileFolders();

// The profile in `path`, when it is a CMYK output profile that RGB colours convert into; else
// null, with `problem` saying why.
std::optional<PressProfile> readPressProfile(const QString& path, QString* problem = nullptr);

// The first CMYK output profile in the colour folders (each searched through, names in order), or
// null when there is none.
std::optional<PressProfile> systemPressProfile();

// The profile a press file is made with: the one the user chose (a file), else the system's
// first; null with `problem` set when the chosen one will not do or there is none.
std::optional<PressProfile> pressProfile(const QString& chosen, QString* problem = nullptr);

} // namespace quillmark::output
