#include "render/barcode/BarcodeEncoding.h"

#include "render/barcode/BarcodeCatalogue.h"
#include "render/barcode/BarcodeLibrary.h"

#include <algorithm>

namespace quillmark::render::barcode {

namespace {

constexpr std::int32_t kUpcA = 34;
constexpr std::int32_t kUpcE = 37;
constexpr std::int32_t kItf14 = 89;

// The common symbologies of digits take these lengths, the shortest without the check digit,
// which the library adds. The library itself pads shorter data with zeros, and takes EAN-8
// lengths for an EAN-13: a code that scans as another number than the one typed.
struct DigitRule
{
    std::int32_t number;
    std::int32_t variant;
    std::vector<int> lengths;
    const char* message;
    int withoutCheckDigit;       // the length that gets a check digit added
};

const DigitRule* digitRule(std::int32_t number, std::int32_t variant)
{
    static const DigitRule rules[] = {
        {kEanNumber, kEan13Variant, {12, 13}, "EAN-13 takes 12 or 13 digits", 12},
        {kEanNumber, kEan8Variant, {7, 8}, "EAN-8 takes 7 or 8 digits", 7},
        {kUpcA, 0, {11, 12}, "UPC-A takes 11 or 12 digits", 11},
        {kUpcE, 0, {6, 7, 8}, "UPC-E takes 6, 7 or 8 digits", 7},
        {kItf14, 0, {13, 14}, "ITF-14 takes 13 or 14 digits", 13},
    };
    for (const DigitRule& r : rules)
        if (r.number == number && r.variant == variant)
            return &r;
    return nullptr;
}

bool allDigits(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The GS1 check digit of the digits before it: weights 3 and 1 from the right.
QChar gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits.at(digits.size() - 1 - i).unicode() - u'0';
        sum += i % 2 == 0 ? 3 * d : d;
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

bool takesGs1Only(std::int32_t number)
{
    return number == 16 || number == 31 || number == 81 || isComposite(number);
}

bool isColour(std::int32_t c) { return c >= 0 && c <= 0xFFFFFF; }

} // namespace

QString barcodeOptionsProblem(const document::BarcodeOptions& o)
{
    if (!findSymbology(o.symbology, o.variant))
        return QStringLiteral("The barcode library does not know this symbology");
    const bool switches = (o.showText == 0 || o.showText == 1) && (o.quietZones == 0 || o.quietZones == 1);
    const QStringList levels = errorCorrectionLevels(o.symbology);
    const bool level = o.errorCorrection == 0 || (o.errorCorrection > 0 && o.errorCorrection < levels.size());
    const bool colours = isColour(o.foreground) && (o.background == -1 || isColour(o.background));
    if (!switches || !level || !colours)
        return QStringLiteral("The options of this code are not valid");
    return {};
}

BarcodeEncoding encodeBarcode(const document::BarcodeOptions& o, const QString& data)
{
    BarcodeEncoding result;
    if (const QString problem = barcodeOptionsProblem(o); !problem.isEmpty()) {
        result.message = problem;
        return result;
    }
    LibraryInput in;
    in.number = o.symbology;
    in.showText = o.showText != 0;
    in.quietZones = o.quietZones != 0;
    in.option1 = errorCorrectionOption(o.symbology, o.errorCorrection);

    QString text = data;
    bool checkDigitAdded = false;
    if (const DigitRule* rule = digitRule(o.symbology, o.variant)) {
        if (!allDigits(text) || std::find(rule->lengths.begin(), rule->lengths.end(), int(text.size())) == rule->lengths.end()) {
            result.message = QString::fromLatin1(rule->message);
            return result;
        }
        checkDigitAdded = text.size() <= rule->withoutCheckDigit;
        // The library takes ITF-14 without its check digit only: a given one is checked here.
        if (o.symbology == kItf14 && text.size() == 14) {
            const QChar expected = gs1CheckDigit(text.left(13));
            if (text.at(13) != expected) {
                result.message = QStringLiteral("Invalid check digit '%1', expecting '%2'").arg(text.at(13)).arg(expected);
                return result;
            }
            text.truncate(13);
        }
    }
    if (isComposite(o.symbology)) {
        const qsizetype bar = text.indexOf(u'|');
        in.primary = (bar < 0 ? text : text.left(bar)).toUtf8();
        text = bar < 0 ? QString() : text.mid(bar + 1);
    }
    in.data = text.toUtf8();
    if (in.data.size() > document::kMaxBarcodeDataBytes) {
        result.message = QStringLiteral("The data is longer than %1 bytes").arg(document::kMaxBarcodeDataBytes);
        return result;
    }
    // Symbologies that take GS1 element strings only take them with the identifiers in
    // parentheses too, as they are printed.
    in.gs1Parentheses = takesGs1Only(o.symbology) && text.startsWith(u'(');
    // Text beyond ASCII goes as UTF-8 with its marker wherever the symbology has markers: left
    // to itself the library would pick Latin-1 or a Japanese mode without one, and scanners
    // would guess, wrongly, what "ö" or a Chinese name was. ASCII reads the same in every
    // character set, so it needs none and its codes stay as small as they were.
    in.utf8Eci = !takesGs1Only(o.symbology) && libraryCapabilities(o.symbology).eci
                 && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });

    LibraryResult encoded = encodeWithLibrary(in);
    result.message = encoded.message;
    if (encoded.symbol) {
        result.symbol = std::make_shared<const BarcodeSymbol>(std::move(*encoded.symbol));
        if (result.message.isEmpty() && checkDigitAdded)
            result.message = QStringLiteral("Check digit added");
    }
    return result;
}

} // namespace quillmark::render::barcode
