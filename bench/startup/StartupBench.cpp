// Start-up to an open, painted new design, under a real display (xvfb-run):
//   xvfb-run -a -s "-screen 0 1280x900x24" build/bench/startup/quillmark_startup_bench
// Medians of several runs. The program waits 500 ms on purpose before it opens the new design
// (so that a file the desktop hands over can take the first window); the figures say where that
// wait is included.
#include "app/AppEnvironment.h"
#include "app/InstanceChannel.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "settings/MemorySettingsStore.h"
#include "settings/QSettingsStore.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmark;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void processEventsFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The whole program as the desktop starts it: from the launch until it answers on its channel,
// then until it reports its new design.
void programRuns(int runs, const QString& home)
{
    std::vector<double> channelUp, designOpen;
    const QString runtime = QDir(home).filePath(QStringLiteral("run"));
    for (int i = 0; i < runs; ++i) {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(QUILLMARK_PROGRAM), {});
        const QString name = app::InstanceChannel::defaultServerName();
        double up = -1;
        while (clock.elapsed() < 20000) {
            const auto titles = app::InstanceChannel::openWindows(name, 1000);
            if (titles && up < 0)
                up = clock.nsecsElapsed() / 1e6;
            if (titles && !titles->isEmpty())
                break;
            QThread::usleep(500);
        }
        designOpen.push_back(clock.nsecsElapsed() / 1e6);
        channelUp.push_back(up);
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(2000);
        QThread::msleep(100);
    }
    std::printf("program launch until it answers (main window being built): %8.1f ms\n", median(channelUp));
    std::printf("program launch until its new design is open (incl. the 500 ms wait): %8.1f ms\n", median(designOpen));
    std::printf("                                       ... without the deliberate wait: %8.1f ms\n",
                median(designOpen) - 500);
}

// Inside one process, so that the window work is timed on its own: the main window built,
// shown and exposed; then the new design opened and painted (the start-up timer set to fire at
// once instead of after 500 ms).
void windowRuns(int runs)
{
    std::vector<double> shown, opened, painted;
    for (int i = 0; i < runs; ++i) {
        settings::MemorySettingsStore store;
        store.setValue(settings::storeKey::kSettings, QStringLiteral("setupdone"), 1);
        app::AppEnvironment environment;
        environment.store = &store;
        QElapsedTimer clock;
        clock.start();
        auto form = std::make_unique<app::TForm1>(environment);
        form->findChild<QTimer*>(QStringLiteral("Timer2"))->setInterval(0);
        form->show();
        processEventsFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
        shown.push_back(clock.nsecsElapsed() / 1e6);
        processEventsFor([&] { return !form->sandboxes().isEmpty(); });
        opened.push_back(clock.nsecsElapsed() / 1e6);
        app::TSandbox* window = form->sandboxes().front();
        // The quick paint happens as the design opens; the full paint with effects follows on the
        // window's 100 ms timer.
        processEventsFor([&] {
            auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer7"));
            return !timer->isActive() && !window->pipeline().progressivePaintRunning();
        });
        painted.push_back(clock.nsecsElapsed() / 1e6);
        form.reset();
        QCoreApplication::processEvents();
    }
    std::printf("main window built, shown and exposed:          %8.1f ms\n", median(shown));
    std::printf("... and the new design open and quick-painted: %8.1f ms\n", median(opened));
    std::printf("... and fully painted (after its 100 ms timer): %7.1f ms\n", median(painted));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    {
        // The program itself must find its first-time setup done.
        settings::QSettingsStore store;
        store.writable(settings::storeKey::kSettings);
        store.setValue(settings::storeKey::kSettings, QStringLiteral("setupdone"), 1);
        store.commit();
    }
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::printf("(offscreen platform: the figures leave out the display server)\n");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("== start-up (median of %d) ==\n", runs);
    windowRuns(runs);
    programRuns(runs, home.path());
    return 0;
}
