/*
 * Registers the design file type for the current user on a freedesktop-style desktop. It copies a
 * MIME package, one SVG used as two icons, and a desktop entry from the program's Qt resources
 * into the user's data folder, with the entry's Exec line pointed at the running program. When
 * asked, it then runs the desktop's cache tools over those folders. registerFileType reports 0
 * when no step failed, or otherwise the registrationStep number of the last step that failed.
 */
#include "app/FileTypeRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillmark::app {

namespace {

// A missing or unreadable resource gives an empty array, which writeFile refuses.
QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/quillmark/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty content counts as failure, so a missing resource never leaves an empty file behind.
// QSaveFile replaces the target only on commit, so a failed write keeps any earlier file intact.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Desktop entries quote arguments that hold blanks or special characters.
QString quotedExec(const QString& program)
{
    // One such character is enough to quote the whole path: "/opt/My App/quillmark" is quoted
    // because of its blank.
    static const QString kSpecial = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : program)
        needsQuotes = needsQuotes || kSpecial.contains(c);
    if (!needsQuotes)
        return program;
    QString escaped = program;
    // The first pass escapes backslash, quote, backtick and dollar for the quoted argument. Traced
    // for a$b: the first pass gives a\$b, the second gives a\\$b, and the result is "a\\$b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('`'), QStringLiteral("\\`"))
        .replace(QLatin1Char('$'), QStringLiteral("\\$"));
    // The entry's own escaping then doubles every backslash once more.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QByteArray desktopEntry(const QString& programPath)
{
    QByteArray entry = resource(QStringLiteral("quillmark.desktop"));
    if (programPath.isEmpty())
        return entry;
    // Only this exact text is rewritten. If the resource's line differs, the entry keeps its own
    // Exec line.
    entry.replace("Exec=quillmark %F", "Exec=" + quotedExec(programPath).toUtf8() + " %F");
    return entry;
}

// A missing tool is not a failure: the desktop then reads the files as they are. One that runs
// and fails, or hangs, is.
bool runTool(const QString& tool, const QStringList& arguments)
{
    // The tool is looked up on the search path, and an empty result means it is not installed.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return true;
    QProcess process;
    // Their chatter (about folders outside the user's) is not ours to show.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A tool still running after 20 seconds is killed, given one second to end, and counted as
    // failed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // A crash or a nonzero exit code counts as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

RegistrationTarget userRegistrationTarget()
{
    RegistrationTarget target;
    target.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    target.programPath = QCoreApplication::applicationFilePath();
    return target;
}

std::int32_t registerFileType(const RegistrationTarget& target)
{
    using namespace registrationStep;
    std::int32_t failed = 0;
    // A later failure overwrites an earlier one, so only the last failed step is reported.
    const auto step = [&failed](std::int32_t number, bool ok) {
        if (!ok)
            failed = number;
    };
    // Without a data folder nothing is written, and the MIME step is reported as failed.
    if (target.dataHome.isEmpty())
        return kMimeType;
    const QDir home(target.dataHome);
    const QByteArray icon = resource(QStringLiteral("quillmark.svg"));

    step(kMimeType, writeFile(home.filePath(QStringLiteral("mime/packages/quillmark.xml")),
                              resource(QStringLiteral("quillmark-mime.xml"))));
    // Both icons are written before the step is judged, so a failure of one does not skip the
    // other.
    const bool appIcon = writeFile(home.filePath(QStringLiteral("icons/hicolor/scalable/apps/quillmark.svg")), icon);
    const bool fileIcon = writeFile(
        home.filePath(QStringLiteral("icons/hicolor/scalable/mimetypes/application-x-quillmark.svg")), icon);
    step(kIcons, appIcon && fileIcon);
    step(kDesktopEntry, writeFile(home.filePath(QStringLiteral("applications/quillmark.desktop")),
                                  desktopEntry(target.programPath)));
    // The tools run only after every file is written, because they index those folders. With
    // runUpdateTools off, only the files are written.
    if (target.runUpdateTools) {
        step(kMimeDatabase, runTool(QStringLiteral("update-mime-database"), {home.filePath(QStringLiteral("mime"))}));
        step(kDesktopDatabase, runTool(QStringLiteral("update-desktop-database"),
                                       {home.filePath(QStringLiteral("applications"))}));
        step(kIconCache, runTool(QStringLiteral("gtk-update-icon-cache"),
                                 {QStringLiteral("-f"), QStringLiteral("-t"), QStringLiteral("-q"),
                                  home.filePath(QStringLiteral("icons/hicolor"))}));
    }
    return failed;
}

} // namespace quillmark::app
