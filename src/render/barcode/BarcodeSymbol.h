#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace quillmark::render::barcode {

// An encoded symbol as the barcode library lays it out, in modules: x to the right and y down
// from its top-left corner, quiet zones and text included. It knows nothing of where it goes.
struct BarcodeSymbol
{
    double width = 0;                 // modules
    double height = 0;

    // Colours of the few symbologies that use them; every other part is the foreground.
    enum class Ink : std::int8_t { Foreground, Background, Cyan, Blue, Magenta, Red, Yellow, Green, Black, White };

    struct Bar
    {
        QRectF rect;
        Ink ink = Ink::Foreground;
    };
    struct Hexagon
    {
        QPointF centre;
        double diameter = 0;          // across its corners
        int rotation = 0;             // 0, 90, 180 or 270 degrees
    };
    struct Ring
    {
        QPointF centre;
        double diameter = 0;          // of the middle of its line
        double lineWidth = 0;         // 0: a disc
        Ink ink = Ink::Foreground;
    };
    struct Text
    {
        QPointF at;                   // on the baseline, where the alignment says
        double size = 0;              // the font's pixel size, in modules
        double width = 0;             // what the library means it to span; 0 when it says nothing
        enum class Align { Centre, Left, Right } align = Align::Centre;
        int rotation = 0;
        QString text;
    };

    std::vector<Bar> bars;
    std::vector<Hexagon> hexagons;
    std::vector<Ring> rings;
    std::vector<Text> texts;
    std::int32_t modulesAcross = 0;   // of the symbol itself, without quiet zones
    std::int32_t rows = 0;
    // 2-D codes and others of a fixed shape keep their modules square in any box; the others
    // may stretch across and down apart.
    bool squareModules = false;
};

} // namespace quillmark::render::barcode
