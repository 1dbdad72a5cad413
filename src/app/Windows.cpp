/*
 * Starts the windowed program. The file paths either go to an instance already listening on the
 * local channel, or this process becomes that instance: it sets the application's name, icon and
 * environment, shows the main window and queues each file for opening. The channel stays live
 * through the event loop, answering title queries and open requests through the main window.
 * listRunningWindows is a client of the same channel.
 */
#include "app/Windows.h"

#include "app/FileTypeRegistration.h"
#include "app/InstanceChannel.h"
#include "shell/Messages.h"
#include "app/TForm1.h"
#include "app/ToolPictures.h"
#include "settings/QSettingsStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace quillmark::app {

using namespace quillmark::shell;

int runWindows(QApplication& application, const QStringList& paths)
{
    QStringList absolute;
    // Paths are made absolute here, so a running instance with another working folder opens the
    // same files.
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();

    const QString channelName = InstanceChannel::defaultServerName();
    InstanceChannel channel(channelName);
    // listen fails when another instance holds the name. This process exits only if handing the
    // paths over succeeds; otherwise it opens its own window.
    if (!channel.listen() && InstanceChannel::handOver(channelName, absolute))
        return 0;   // the running program opens them

    QApplication::setApplicationDisplayName(kProgramTitle);
    QApplication::setWindowIcon(programIcon());
    QApplication::setDesktopFileName(QStringLiteral("quillmark"));

    settings::QSettingsStore store;
    AppEnvironment environment;
    environment.store = &store;
    environment.registerFileType = [] { return registerFileType(userRegistrationTarget()); };
    environment.quit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    // Never beside the user's files: a copy must not be taken for the design itself.
    environment.recoveryFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");

    auto form = std::make_unique<TForm1>(environment);
    channel.windowTitles = [&form] { return form->windowTitles(); };
    QObject::connect(&channel, &InstanceChannel::openRequested, form.get(), &TForm1::openRequest);
    form->show();
    for (const QString& path : absolute)
        QTimer::singleShot(0, form.get(), [&form, path] { form->openRequest(path); });

    const int code = application.exec();
    // Destroying the main window writes the settings.
    form.reset();
    return code;
}

int listRunningWindows()
{
    const auto titles = InstanceChannel::openWindows(InstanceChannel::defaultServerName());
    if (!titles)
        return 1;
    QTextStream out(stdout);
    for (const QString& title : *titles)
        out << title << '\n';
    return 0;
}

} // namespace quillmark::app
