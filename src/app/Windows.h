#pragma once

#include <QStringList>

class QApplication;

namespace quillmark::app {

// Runs the program's windows: hands `paths` to an instance that is already running and returns
// at once, or shows the main window, opens the paths and runs the event loop. The result is the
// exit code.
int runWindows(QApplication& application, const QStringList& paths);

// Prints the titles of the designs open in the running instance; 1 when none is running.
int listRunningWindows();

} // namespace quillmark::app
