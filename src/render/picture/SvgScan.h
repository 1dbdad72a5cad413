#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace quillmark::render::picture {

// What an SVG may hold before the renderer is given it. An SVG is a program for a renderer more
// than a picture: these bound what reading and drawing it can cost, whatever the file claims.
struct SvgLimits
{
    // The document as XML, after unpacking an .svgz.
    qsizetype maxBytes = qsizetype(16) << 20;
    // The renderer keeps about 2 KB per element (5 KB per piece of text), so these keep a parsed
    // picture below about 120 MiB.
    int maxElements = 50000;
    int maxTextElements = 10000;
    // Elements within elements, references followed: the renderer recurses once per level and
    // runs out of stack somewhere past 700.
    int maxNesting = 200;
    // Elements drawn, with every reference followed as often as it is made.
    std::int64_t maxDrawnElements = 100000;
    // References made (url(#...), href="#..."), style sheets included.
    std::int64_t maxReferences = 1000000;
    // Filter settings whose cost has no bound of its own: the octaves of turbulence (beyond 10
    // nothing changes that the eye can see) and the kernel of a convolution (the renderer aborts
    // the program beyond 400 cells).
    int maxOctaves = 10;
    int maxKernelCells = 400;
    // A picture embedded as a data: URL is unpacked whole by the renderer.
    std::int64_t maxEmbeddedPixels = std::int64_t(1) << 24;
    // Pictures embedded within embedded pictures.
    int maxEmbeddingDepth = 2;
    // Lengths and coordinates, and the size of text in the picture's units: far beyond any
    // print. The renderer's text layout aborts the program on text of about two million.
    double maxCoordinate = 1e9;
    double maxFontSizePx = 1e6;
};

// The findings of a scan.
struct SvgScan
{
    QByteArray xml;              // the document, unpacked; empty when refused
    QString error;               // why the picture is refused, in words for a message
    int elements = 0;
    int nesting = 0;             // deepest chain of elements within elements, references followed
    std::int64_t drawnElements = 0;
    // Bitmaps the renderer may hold at once besides the one it draws into, at worst: one per
    // group it must draw apart (opacity, mask, blending, a filter) along the deepest chain, and
    // one per result of each filter on it.
    std::int64_t layers = 0;
    // A filter whose work per pixel grows with the scale it is drawn at (morphology: its radius
    // is in the picture's units), so that drawing it twice as large costs more than twice.
    bool costGrowsWithScale = false;

    bool ok() const { return error.isEmpty(); }
};

// Reads the document (unpacking an .svgz) without loading anything it names, and checks it
// against the limits: well-formed XML with an <svg> root, no entity declared outside, no
// reference that leads back to itself, and the counts above. Every data: picture inside is
// checked the same way (its declared size for PNG, JPEG and GIF; a whole scan for SVG; anything
// else is refused, since the renderer would hand it to decoders we do not control).
SvgScan scanSvg(QByteArrayView bytes, const SvgLimits& limits = {});

// Whether the bytes start like an SVG document or an .svgz (gzip whose first part reads like
// one). Looks at the first few kilobytes only.
bool looksLikeSvg(QByteArrayView bytes);

// An .svgz unpacked, at most `maxBytes` of it; `error` says why when it is cut short, damaged or
// longer. Bytes that are not gzip come back as they are.
QByteArray unpackSvgz(QByteArrayView bytes, qsizetype maxBytes, QString* error);

} // namespace quillmark::render::picture
