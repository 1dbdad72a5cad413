#pragma once

#include "output/PdfX.h"

#include <QRectF>
#include <QString>

#include <vector>

class QIODevice;

namespace quillmark::render {
class VectorPictures;
}

namespace quillmark::output {

// A page's trim and bleed boxes, in PDF points from the page's lower left corner.
struct PdfPageBoxes
{
    QRectF media;                       // empty: the page as Qt's writer made it
    QRectF trim;
    QRectF bleed;
};

// What the program adds to a PDF that Qt's writer cannot give.
struct PdfFinishing
{
    // SVG pictures as vectors where their stand-ins lie (render/VectorPictures.h), drawn by the
    // SVG library once per picture, at this many points per picture pixel: what it can only
    // draw as pixels (filters) comes out at that resolution.
    const render::VectorPictures* vectors = nullptr;
    double vectorScale = 1;
    // Per page, the last for every page after it; none: the media box, said outright.
    std::vector<PdfPageBoxes> boxes;
    // A file for the press: colours in the profile's CMYK, the profile as the output intent.
    PdfXOptions pdfx;
};

// Reads the PDF that Qt wrote at `path` and writes it finished to `out`: every stand-in replaced
// by its picture's drawing (a form object per way it is shown, all of one picture drawing one
// shared form, so that its paths and fonts are stored once), the subset tag of every embedded
// font on its own name as well as on its descriptor, each page's TrimBox and BleedBox, and, when
// asked, everything made PDF/X (makePdfX). Empty on success, else why.
QString finishPdf(const QString& path, QIODevice& out, const PdfFinishing& finishing);

} // namespace quillmark::output
