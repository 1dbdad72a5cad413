#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark::app {

// True when the arguments ask for one of the modes that work without a window.
bool isCommandLineMode(const QStringList& arguments);

// Runs that mode; the result is the process exit code. Messages go to stderr, data to stdout.
int runCommandLine(const QStringList& arguments);

// The arguments of the windowed program, after the toolkit took its own options: the files to
// open in `paths` ("-open" before a path is skipped, "--" ends the options), or what is wrong
// when an argument is an option the program does not know.
std::optional<QString> windowArguments(const QStringList& arguments, QStringList& paths);

// What the program prints when it cannot open its window.
QString commandLineUsage();

} // namespace quillmark::app
