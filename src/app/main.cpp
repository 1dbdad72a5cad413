#include "app/CommandLine.h"
#include "app/Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The offscreen platform complains about a missing runtime folder it does not need; keep the
// command line's stderr for messages that matter.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

bool displayAvailable()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (arguments.contains(QStringLiteral("--list-windows"))) {
        // Asks the running program, over its local socket, which designs it has open.
        QCoreApplication application(argc, argv);
        return quillmark::app::listRunningWindows();
    }

    if (quillmark::app::isCommandLineMode(arguments)) {
        // Command-line modes lay out text and paint pictures but open no window.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietMessages);
        QGuiApplication application(argc, argv);
        // The same names as the windows', so that both find the user's own stock templates.
        QGuiApplication::setOrganizationName(QStringLiteral("Quillmark Toolbox"));
        QGuiApplication::setApplicationName(QStringLiteral("Quillmark"));
        return quillmark::app::runCommandLine(arguments);
    }

    if (!displayAvailable()) {
        // A mistyped option is named even where no window could open; Qt's own options, one dash
        // long, mean nothing without a display and are left to the message below.
        QStringList ours;
        for (const QString& arg : arguments)
            if (!arg.startsWith(QLatin1Char('-')) || arg.startsWith(QLatin1String("--")))
                ours << arg;
        QStringList paths;
        if (const auto problem = quillmark::app::windowArguments(ours, paths)) {
            std::fprintf(stderr, "quillmark: %s (quillmark --help lists the options)\n", qPrintable(*problem));
            return 2;
        }
        std::fputs("quillmark: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set),\n"
                   "so the program's window cannot open. Run it from a desktop session, or under\n"
                   "xvfb-run, or use a command-line mode:\n\n",
                   stderr);
        std::fputs(qPrintable(quillmark::app::commandLineUsage()), stderr);
        return 2;
    }

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmark Toolbox"));
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    // What is left after Qt took its own options are the files to open. "-open" is what older
    // file associations put before the path. Anything else that looks like an option is a
    // mistake the user should hear of, before a window opens or a running program is asked.
    QStringList paths;
    if (const auto problem = quillmark::app::windowArguments(QApplication::arguments(), paths)) {
        std::fprintf(stderr, "quillmark: %s (quillmark --help lists the options)\n", qPrintable(*problem));
        return 2;
    }
    return quillmark::app::runWindows(application, paths);
}
