/*
 * Wraps the zint barcode library. encodeWithLibrary creates a zint_symbol, sets the symbology,
 * input mode, text, quiet zones, error correction and ECI from a LibraryInput, and encodes into
 * zint's vector output. symbolOf turns that output into a BarcodeSymbol in module units. The
 * symbol is held by a unique_ptr with SymbolDeleter, so each return path frees it. libraryKnows
 * guards the queries, so libraryName and libraryCapabilities answer empty for numbers zint lacks.
 */
#include "render/barcode/BarcodeLibrary.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>

#include <zint.h>

namespace quillmark::render::barcode {

namespace {

// The library lays symbols out two units to a module.
constexpr double kUnitsPerModule = 2.0;

struct SymbolDeleter
{
    // Frees the symbol with ZBarcode_Delete.
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// "Error 275: Invalid check digit '8', expecting '7'" says "Invalid check digit '8', expecting '7'".
QString reasonOf(const char* errtxt)
{
    static const QRegularExpression prefix(QStringLiteral("^(Error|Warning) \\d+: *"));
    // strnlen is bounded by the size of the errtxt buffer, so an unterminated message is not read
    // past its end. The prefix regular expression is compiled once.
    QString text = QString::fromUtf8(errtxt, qsizetype(strnlen(errtxt, sizeof(zint_symbol::errtxt))));
    text.remove(prefix);
    return text.trimmed();
}

BarcodeSymbol::Ink inkOf(int colour)
{
    using Ink = BarcodeSymbol::Ink;
    // zint's colour codes 1 to 8 map to named inks; 0 and any other value take the foreground.
    switch (colour) {
    case 1: return Ink::Cyan;
    case 2: return Ink::Blue;
    case 3: return Ink::Magenta;
    case 4: return Ink::Red;
    case 5: return Ink::Yellow;
    case 6: return Ink::Green;
    case 7: return Ink::Black;
    case 8: return Ink::White;
    default: return Ink::Foreground;
    }
}

BarcodeSymbol symbolOf(const zint_symbol& s)
{
    BarcodeSymbol out;
    const zint_vector& v = *s.vector;
    // zint's vector units are halves of a module: a rectangle 4 units wide becomes 2 modules.
    const double k = 1 / kUnitsPerModule;
    out.width = v.width * k;
    out.height = v.height * k;
    out.modulesAcross = s.width;
    out.rows = s.rows;
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
        out.bars.push_back({QRectF(r->x * k, r->y * k, r->width * k, r->height * k), inkOf(r->colour)});
    for (const zint_vector_hexagon* h = v.hexagons; h; h = h->next)
        out.hexagons.push_back({QPointF(h->x * k, h->y * k), h->diameter * k, h->rotation});
    for (const zint_vector_circle* c = v.circles; c; c = c->next)
        out.rings.push_back({QPointF(c->x * k, c->y * k), c->diameter * k, c->width * k,
                             c->colour ? BarcodeSymbol::Ink::Background : BarcodeSymbol::Ink::Foreground});
    for (const zint_vector_string* t = v.strings; t; t = t->next) {
        BarcodeSymbol::Text text;
        text.at = QPointF(t->x * k, t->y * k);
        text.size = t->fsize * k;
        text.width = t->width * k;
        // halign 1 is left, 2 is right, and any other value is centred.
        text.align = t->halign == 1 ? BarcodeSymbol::Text::Align::Left
                   : t->halign == 2 ? BarcodeSymbol::Text::Align::Right
                                    : BarcodeSymbol::Text::Align::Centre;
        text.rotation = t->rotation;
        // A negative length is clamped to 0, which gives empty text.
        text.text = QString::fromUtf8(reinterpret_cast<const char*>(t->text), std::max(t->length, 0));
        out.texts.push_back(std::move(text));
    }
    return out;
}

} // namespace

bool libraryKnows(std::int32_t number)
{
    // The range is checked before ZBarcode_ValidID is asked.
    return number >= 1 && number <= libraryLastNumber() && ZBarcode_ValidID(number) != 0;
}

std::int32_t libraryLastNumber() { return BARCODE_LAST; }

QString libraryName(std::int32_t number)
{
    if (!libraryKnows(number))
        return {};
    // The buffer starts zeroed and is read only up to its size. The "BARCODE_" prefix is removed,
    // so "BARCODE_QRCODE" gives "QRCODE".
    char name[32] = {};
    if (ZBarcode_BarcodeName(number, name) != 0)
        return {};
    QString text = QString::fromLatin1(name, qsizetype(strnlen(name, sizeof name)));
    text.remove(QStringLiteral("BARCODE_"));
    return text;
}

LibraryCapabilities libraryCapabilities(std::int32_t number)
{
    if (!libraryKnows(number))
        return {};
    const unsigned caps =
        ZBarcode_Cap(number, ZINT_CAP_HRT | ZINT_CAP_FIXED_RATIO | ZINT_CAP_COMPOSITE | ZINT_CAP_GS1 | ZINT_CAP_ECI);
    return {(caps & ZINT_CAP_HRT) != 0, (caps & ZINT_CAP_FIXED_RATIO) != 0, (caps & ZINT_CAP_COMPOSITE) != 0,
            (caps & ZINT_CAP_GS1) != 0, (caps & ZINT_CAP_ECI) != 0};
}

LibraryResult encodeWithLibrary(const LibraryInput& in)
{
    LibraryResult result;
    if (!libraryKnows(in.number)) {
        result.message = QStringLiteral("The barcode library does not know this symbology");
        return result;
    }
    // Checked before the copy below: primary must be shorter than zint's buffer, leaving at least
    // one byte after it.
    if (in.data.size() > ZINT_MAX_DATA_LEN || in.primary.size() >= qsizetype(sizeof(zint_symbol::primary))) {
        result.message = QStringLiteral("Input too long");
        return result;
    }
    const std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s) {
        result.message = QStringLiteral("Out of memory");
        return result;
    }
    s->symbology = in.number;
    // Without GS1, the data goes in Unicode mode as UTF-8.
    s->input_mode = in.gs1 ? GS1_MODE : UNICODE_MODE;
    if (in.gs1Parentheses)
        s->input_mode |= GS1PARENS_MODE;
    s->show_hrt = in.showText ? 1 : 0;
    s->output_options |= in.quietZones ? BARCODE_QUIET_ZONES : BARCODE_NO_QUIET_ZONES;
    if (in.option1)
        s->option_1 = *in.option1;
    // In Unicode mode the library turns the UTF-8 it is given into the ECI's character set:
    // ECI 26 keeps it UTF-8.
    constexpr int kUtf8Eci = 26;
    if (in.utf8Eci)
        s->eci = kUtf8Eci;
    std::memcpy(s->primary, in.primary.constData(), std::size_t(in.primary.size()));
    const int status = ZBarcode_Encode_and_Buffer_Vector(s.get(), reinterpret_cast<const unsigned char*>(in.data.constData()),
                                                         int(in.data.size()), 0);
    // The error text and human-readable text are read even on success, so warnings reach the
    // caller along with the symbol.
    result.message = reasonOf(s->errtxt);
    result.humanText = QString::fromUtf8(reinterpret_cast<const char*>(s->text),
                                         qsizetype(strnlen(reinterpret_cast<const char*>(s->text), sizeof s->text)));
    // Statuses below ZINT_ERROR are warnings and still give a symbol. A missing vector counts as
    // failure.
    if (status >= ZINT_ERROR || !s->vector) {
        if (result.message.isEmpty())
            result.message = QStringLiteral("The barcode library could not encode the data");
        return result;
    }
    result.symbol = symbolOf(*s);
    // Square modules follow zint's fixed-ratio capability for the symbology.
    result.symbol->squareModules = libraryCapabilities(in.number).fixedRatio;
    return result;
}

} // namespace quillmark::render::barcode
