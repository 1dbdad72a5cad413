/*
 * Finds and loads the CMYK profile that a press file is made with. pressProfile() takes the user's
 * chosen file through readPressProfile(); with no choice it falls back to systemPressProfile().
 * That function walks the folders from colourProfileFolders() and returns the first file that
 * passes readPressProfile(). readPressProfile() refuses anything that is not a plain file or is
 * too large, and has CmykTransform check the bytes. Failures reach the caller only as the optional
 * `problem` text.
 */
#include "output/PressProfile.h"

#include "output/CmykTransform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <lcms2.h>

namespace quillmark::output {

namespace {

// A folder with a whole theme of profiles is still searched in a moment.
constexpr int kMostFilesSearched = 2000;

// Asks Little CMS for the profile's English description. It returns empty when the bytes do not
// open as a profile or carry no description, and the caller then falls back to the file name.
QString descriptionOf(const QByteArray& icc)
{
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return {};
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(profile);
    return QString::fromLatin1(text).trimmed();
}

} // namespace

QStringList colourProfileFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        folders << QDir(data).filePath(QStringLiteral("color/icc"));
        folders << QDir(data).filePath(QStringLiteral("icc"));
    }
    folders << QDir::home().filePath(QStringLiteral(".color/icc")) << QStringLiteral("/var/lib/color/icc");
    // A folder can be listed more than once; the first place it appears is kept.
    folders.removeDuplicates();
    return folders;
}

std::optional<PressProfile> readPressProfile(const QString& path, QString* problem)
{
    // Every failure message starts with the path, so the text names the file it is about.
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = QStringLiteral("%1: %2").arg(path, why);
        return std::optional<PressProfile>();
    };
    // A pipe or a device would be read without end.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("there is no such file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The size is checked after opening but before readAll(), so an oversized file is never
    // loaded; `>> 20` turns the byte limit into MiB, giving 64.
    if (file.size() > kMaxProfileBytes)
        return fail(QStringLiteral("it is larger than %1 MiB, which no colour profile is").arg(kMaxProfileBytes >> 20));
    PressProfile profile{file.readAll(), path, {}};
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (const QString why = CmykTransform::checkOutputProfile(profile.icc); !why.isEmpty())
        return fail(why);
    profile.description = descriptionOf(profile.icc);
    if (profile.description.isEmpty())
        profile.description = QFileInfo(path).completeBaseName();
    return profile;
}

std::optional<PressProfile> systemPressProfile()
{
    int searched = 0;
    for (const QString& folder : colourProfileFolders()) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.icc"), QStringLiteral("*.icm"), QStringLiteral("*.ICC"), QStringLiteral("*.ICM")},
                        QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        // The cap counts files already read in earlier folders plus those gathered here. For
        // example, with 1990 already read, only 10 more are collected, so no more than
        // kMostFilesSearched files are read across all folders.
        while (it.hasNext() && searched + files.size() < kMostFilesSearched)
            files << it.next();
        // Sorting makes the choice of profile independent of the order in which the file system
        // lists the folder.
        std::sort(files.begin(), files.end());
        for (const QString& path : files) {
            ++searched;
            if (std::optional<PressProfile> profile = readPressProfile(path))
                return profile;
        }
        if (searched >= kMostFilesSearched)
            break;
    }
    return std::nullopt;
}

std::optional<PressProfile> pressProfile(const QString& chosen, QString* problem)
{
    if (!chosen.isEmpty())
        return readPressProfile(chosen, problem);
    if (std::optional<PressProfile> profile = systemPressProfile())
        return profile;
    if (problem)
        *problem = QStringLiteral("no CMYK colour profile was found in %1; choose one of your print shop's")
                       .arg(colourProfileFolders().join(QLatin1String(", ")));
    return std::nullopt;
}

} // namespace quillmark::output
