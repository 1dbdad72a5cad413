#pragma once

#include <QString>
#include <QStringList>

namespace quillmark::app {

// The command line's stock modes; each returns the exit code.

// quillmark --list-stock [WORDS]: the sheets of the catalogue that match every word (all of them
// without words), one a line: brand, part, description, label size, labels per sheet and paper,
// separated by tabs. 1 when nothing matches.
int listStockMode(const QStringList& words);

// quillmark --new --stock "BRAND PART" -o OUT.qlmk: a new design set up for that sheet, which
// it remembers. An unknown sheet is refused with exit status 2 and nothing is written. On a
// continuous roll, `length` is the label's length in millimetres, or "fit" (each label as long
// as what is on it, within the roll's bounds) or "fit:MIN-MAX"; empty for the roll's own.
int newStockDesignMode(const QString& brandAndPart, const QString& outPath, const QString& length = {});

// Their lines of the usage text.
QString stockModesUsage();

} // namespace quillmark::app
