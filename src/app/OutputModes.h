#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace quillmark::app {

// The output modes of the command line. Both take the design file, the option values the command
// line parsed (every option with a value, by its name) and the switches given, and return the
// exit code.

// quillmark --export OUT FILE.qlmk [--dpi-sheet N]
int exportMode(const QString& outPath, const QStringList& positional, const std::map<QString, QString>& values,
               const QStringList& switches);

// quillmark --print FILE.qlmk [--printer NAME|FILE.pdf] [--copies N] [--cards SELECTION] [--dpi-sheet N]
int printMode(const QString& designPath, const QStringList& positional, const std::map<QString, QString>& values,
              const QStringList& switches);

// Their lines of the usage text.
QString outputModesUsage();

} // namespace quillmark::app
