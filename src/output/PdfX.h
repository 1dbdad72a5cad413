#pragma once

#include "output/PressProfile.h"

#include <QString>

class QPDF;

namespace quillmark::output {

// Which press standard a PDF is made to; None leaves its colours as they are (RGB).
enum class PdfXVersion { None, X4 };

// What a PDF for the press is made with: handed from the command line or the dialog through
// PdfSheetOptions to PdfFinishing.
struct PdfXOptions
{
    PdfXVersion version = PdfXVersion::None;
    // An ICC profile file the user chose; empty: the first CMYK profile of the system's colour
    // folders (pressProfile()).
    QString profilePath;
};

// The text of the version as the file states it ("PDF/X-4").
QString pdfXVersionName(PdfXVersion version);

// The PDF version a PDF/X-4 file declares (it may use nothing newer).
inline constexpr const char* kPdfXPdfVersion = "1.6";

// Turns a finished PDF into PDF/X: every colour of every page, form, pattern, shading and
// picture into the profile's CMYK (CmykTransform; soft masks and what draws them into grey), the
// profile embedded as the output intent, the version in the document information and in XMP
// metadata with the title, the creating program and the dates. The page boxes are the caller's.
// Empty on success, else why; the document may then be half converted and is not to be written.
QString convertToPdfX(QPDF& pdf, PdfXVersion version, const PressProfile& profile);

// convertToPdfX with the profile `options` name, or the system's; nothing when no version is
// asked for. Empty on success, else why.
QString makePdfX(QPDF& pdf, const PdfXOptions& options);

} // namespace quillmark::output
