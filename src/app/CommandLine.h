#pragma once

#include <QStringList>

namespace quillmark::app {

// True when the arguments ask for one of the modes that work without a window.
bool isCommandLineMode(const QStringList& arguments);

// Runs that mode; the result is the process exit code. Messages go to stderr, data to stdout.
int runCommandLine(const QStringList& arguments);

// What the program prints when it cannot open its window.
QString commandLineUsage();

} // namespace quillmark::app
