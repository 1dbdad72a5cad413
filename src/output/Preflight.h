#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace quillmark::output {

// What a print shop's checks would find in a PDF before they print it.
struct PreflightFinding
{
    enum class Severity {
        Error,     // the file is not what a press file must be
        Warning,   // it may print worse than it looks
    };
    Severity severity = Severity::Error;
    int page = 0;              // from 1; 0 for the document as a whole
    QString text;
};

struct PreflightReport
{
    QString problem;           // the file could not be read at all
    std::vector<PreflightFinding> findings;

    // No problem and no error; warnings are allowed.
    bool passed() const;
    // A line per finding: "error: page 2: ...", errors first.
    QStringList lines() const;
};

// Below these a warning is given: pictures at their printed size, text, and stroked lines.
inline constexpr double kPreflightMinPpi = 250.0;
inline constexpr double kPreflightMinTextPt = 6.0;
inline constexpr double kPreflightMinLineMm = 0.1;

// Checks the PDF at `path` as a press file: the PDF/X version in the document information (and
// in XMP metadata for PDF/X-4) and an output intent with its profile; on every page a TrimBox
// inside a BleedBox inside the MediaBox; every font it shows embedded; no colour in RGB (device
// or ICC based) in its content, pictures, shadings, soft masks or blending spaces. Warnings for
// pictures below kPreflightMinPpi at their printed size, text below kPreflightMinTextPt and lines
// thinner than kPreflightMinLineMm.
PreflightReport preflightPdf(const QString& path);

} // namespace quillmark::output
