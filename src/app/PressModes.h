#pragma once

#include "output/PdfX.h"

#include <QString>

#include <map>

namespace quillmark::app {

// --pdfx 4 and --profile FILE.icc: a PDF for the press, the options of `values` read into
// `options` for the file `outPath`. False with `error` set when they do not go together (a
// profile without --pdfx, a picture format) or the profile will not do.
bool pdfXChoice(const std::map<QString, QString>& values, const QString& outPath, output::PdfXOptions& options,
                QString& error);

// quillmark --preflight FILE.pdf: the findings on stdout, exit 0 when it passes, 1 when not.
int preflightMode(const QString& path);

// Their lines of the usage text.
QString pressModesUsage();

} // namespace quillmark::app
