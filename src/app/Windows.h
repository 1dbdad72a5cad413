#pragma once

class QApplication;

namespace quillmark::app {

// Shows the program's windows and runs the event loop; the result is the exit code.
int runWindows(QApplication& application);

} // namespace quillmark::app
