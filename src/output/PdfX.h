#pragma once

#include "output/PressProfile.h"

#include <QString>

#include <memory>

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

// Turns a finished PDF into PDF/X with the profile `options` name, or the system's: every colour
// of every page, form, pattern, shading and picture into the profile's CMYK (CmykTransform; soft
// masks and what draws them into grey), the profile embedded as the output intent, the version
// in the document information and in XMP metadata with the title, the creating program and the
// dates. The page boxes are the caller's. Nothing when no version is asked for. Empty on
// success, else why; the document may then be half converted and is not to be written.
QString makePdfX(QPDF& pdf, const PdfXOptions& options);

// The same conversion begun while the file is still being finished: the largest pictures the
// pages draw already are converted on other threads meanwhile (drawing a file's SVG pictures
// takes as long as a photograph's conversion), and finish() converts the rest. Nothing else may
// change those pictures in between.
class PdfXConversion
{
public:
    PdfXConversion(QPDF& pdf, const PdfXOptions& options);
    ~PdfXConversion();
    PdfXConversion(const PdfXConversion&) = delete;
    PdfXConversion& operator=(const PdfXConversion&) = delete;

    // Empty on success, else why (also why it could not begin).
    QString finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quillmark::output
