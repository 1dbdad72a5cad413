/*
 * Builds, once, the list of barcode symbologies the library offers, in panel order. The common
 * ones come first, from kCommon, then each other number the library knows in ascending order,
 * under a name from kOthers or else the library's own. It also maps a symbology number to its
 * error-correction captions and to the library option for a chosen level, and answers capability
 * questions by asking the library.
 */
#include "render/barcode/BarcodeCatalogue.h"

#include "render/barcode/BarcodeLibrary.h"

#include <algorithm>
#include <iterator>

namespace quillmark::render::barcode {

namespace {

// A symbology is a number plus a variant, so one library number can appear under several names, as
// the EAN rows do.
struct Named
{
    std::int32_t number;
    std::int32_t variant;
    const char* name;
};

// The common ones, in the order the panel lists them.
constexpr Named kCommon[] = {
    {58, 0, "QR Code"},   {71, 0, "Data Matrix"}, {kEanNumber, kEan13Variant, "EAN-13"},
    {kEanNumber, kEan8Variant, "EAN-8"}, {34, 0, "UPC-A"}, {37, 0, "UPC-E"}, {20, 0, "Code 128"},
    {8, 0, "Code 39"},    {89, 0, "ITF-14"},       {16, 0, "GS1-128"}, {55, 0, "PDF417"}, {92, 0, "Aztec"},
};
// Keeps this table's length equal to the count the header declares.
static_assert(std::size(kCommon) == kCommonSymbologies);

// Names of the others; one the library offers beyond these goes by the library's own name.
constexpr Named kOthers[] = {
    {1, 0, "Code 11"},
    {2, 0, "Standard 2 of 5"},
    {3, 0, "Interleaved 2 of 5"},
    {4, 0, "IATA 2 of 5"},
    {6, 0, "Data Logic 2 of 5"},
    {7, 0, "Industrial 2 of 5"},
    {9, 0, "Extended Code 39"},
    {kEanNumber, 0, "EAN (2, 5, 8 or 13 digits, add-ons after +)"},
    {14, 0, "EAN with check digit"},
    {18, 0, "Codabar"},
    {21, 0, "Deutsche Post Leitcode"},
    {22, 0, "Deutsche Post Identcode"},
    {23, 0, "Code 16K"},
    {24, 0, "Code 49"},
    {25, 0, "Code 93"},
    {28, 0, "Flattermarken"},
    {29, 0, "GS1 DataBar Omnidirectional"},
    {30, 0, "GS1 DataBar Limited"},
    {31, 0, "GS1 DataBar Expanded"},
    {32, 0, "Telepen Alpha"},
    {35, 0, "UPC-A with check digit"},
    {38, 0, "UPC-E with check digit"},
    {40, 0, "POSTNET"},
    {47, 0, "MSI Plessey"},
    {49, 0, "Facing Identification Mark"},
    {50, 0, "LOGMARS"},
    {51, 0, "Pharmacode One-Track"},
    {52, 0, "Pharmazentralnummer (PZN)"},
    {53, 0, "Pharmacode Two-Track"},
    {54, 0, "CEPNet"},
    {56, 0, "Compact PDF417"},
    {57, 0, "MaxiCode"},
    {60, 0, "Code 128 (subset B)"},
    {63, 0, "Australia Post Standard Customer"},
    {66, 0, "Australia Post Reply Paid"},
    {67, 0, "Australia Post Routing"},
    {68, 0, "Australia Post Redirection"},
    {69, 0, "ISBN"},
    {70, 0, "Royal Mail 4-State Customer Code"},
    {72, 0, "EAN-14"},
    {73, 0, "Vehicle Identification Number"},
    {74, 0, "Codablock-F"},
    {75, 0, "NVE-18 (SSCC-18)"},
    {76, 0, "Japanese Postal Code"},
    {77, 0, "Korea Post"},
    {79, 0, "GS1 DataBar Stacked"},
    {80, 0, "GS1 DataBar Stacked Omnidirectional"},
    {81, 0, "GS1 DataBar Expanded Stacked"},
    {82, 0, "PLANET"},
    {84, 0, "MicroPDF417"},
    {85, 0, "USPS Intelligent Mail"},
    {86, 0, "UK Plessey"},
    {87, 0, "Telepen Numeric"},
    {90, 0, "Dutch Post KIX Code"},
    {93, 0, "DAFT Code"},
    {96, 0, "DPD Code"},
    {97, 0, "Micro QR Code"},
    {98, 0, "HIBC Code 128"},
    {99, 0, "HIBC Code 39"},
    {102, 0, "HIBC Data Matrix"},
    {104, 0, "HIBC QR Code"},
    {106, 0, "HIBC PDF417"},
    {108, 0, "HIBC MicroPDF417"},
    {110, 0, "HIBC Codablock-F"},
    {112, 0, "HIBC Aztec"},
    {115, 0, "DotCode"},
    {116, 0, "Han Xin"},
    {121, 0, "Royal Mail 4-State Mailmark"},
    {128, 0, "Aztec Runes"},
    {129, 0, "Code 32"},
    {130, 0, "EAN Composite"},
    {131, 0, "GS1-128 Composite"},
    {132, 0, "GS1 DataBar Omnidirectional Composite"},
    {133, 0, "GS1 DataBar Limited Composite"},
    {134, 0, "GS1 DataBar Expanded Composite"},
    {135, 0, "UPC-A Composite"},
    {136, 0, "UPC-E Composite"},
    {137, 0, "GS1 DataBar Stacked Composite"},
    {138, 0, "GS1 DataBar Stacked Omnidirectional Composite"},
    {139, 0, "GS1 DataBar Expanded Stacked Composite"},
    {140, 0, "Channel Code"},
    {141, 0, "Code One"},
    {142, 0, "Grid Matrix"},
    {143, 0, "UPNQR"},
    {144, 0, "Ultracode"},
    {145, 0, "Rectangular Micro QR Code (rMQR)"},
    {146, 0, "BC412"},
};

// Error-correction levels: the captions (0 first, the library's choice) and the library's
// option for each level from 1.
struct Levels
{
    // Symbology numbers that share these captions and options.
    std::vector<std::int32_t> numbers;
    QStringList captions;
    // options[i] belongs to caption i + 1. Caption 0, Automatic, has no option.
    std::vector<int> options;
};

const std::vector<Levels>& levelTables()
{
    // Built on first call and kept for the program's life, so the pointers that levelsOf returns
    // into it stay valid.
    static const std::vector<Levels> tables = {
        {{58, 104}, {"Automatic", "L (7 %)", "M (15 %)", "Q (25 %)", "H (30 %)"}, {1, 2, 3, 4}},
        {{97}, {"Automatic", "L (7 %)", "M (15 %)", "Q (25 %)"}, {1, 2, 3}},
        {{145}, {"Automatic", "M (15 %)", "H (30 %)"}, {2, 4}},
        {{92, 112}, {"Automatic", "10 % + 3 words", "23 % + 3 words", "36 % + 3 words", "50 % + 3 words"}, {1, 2, 3, 4}},
        {{55, 56, 106},
         {"Automatic", "Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7", "Level 8"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {{116}, {"Automatic", "L1 (8 %)", "L2 (15 %)", "L3 (23 %)", "L4 (30 %)"}, {1, 2, 3, 4}},
        {{142}, {"Automatic", "10 %", "20 %", "30 %", "40 %", "50 %"}, {1, 2, 3, 4, 5}},
        {{144}, {"Automatic", "EC0", "EC1", "EC2", "EC3", "EC4", "EC5"}, {1, 2, 3, 4, 5, 6}},
        // ECC 200, the only level the library draws, is set by the symbol's size.
        {{71, 102}, {"ECC 200"}, {}},
    };
    return tables;
}

// Linear search. The first table listing the number wins, and a number in no table yields null.
const Levels* levelsOf(std::int32_t number)
{
    for (const Levels& l : levelTables())
        if (std::find(l.numbers.begin(), l.numbers.end(), number) != l.numbers.end())
            return &l;
    return nullptr;
}

std::vector<Symbology> build()
{
    std::vector<Symbology> out;
    // Common entries the library does not know are left out, so the panel never lists a code it
    // cannot draw.
    for (const Named& n : kCommon)
        if (libraryKnows(n.number))
            out.push_back({n.number, n.variant, QString::fromUtf8(n.name)});
    const auto listed = [&out](std::int32_t number, std::int32_t variant) {
        return std::find(out.begin(), out.end(), Symbology{number, variant, {}}) != out.end();
    };
    // Walks each number from 1 to the library's last, skipping the ones the library does not know.
    for (std::int32_t number = 1; number <= libraryLastNumber(); ++number) {
        if (!libraryKnows(number))
            continue;
        bool named = false;
        // Each kOthers row with this number is added unless its number and variant are already
        // listed, so one number may gain several entries.
        for (const Named& n : kOthers) {
            if (n.number != number || listed(n.number, n.variant))
                continue;
            out.push_back({n.number, n.variant, QString::fromUtf8(n.name)});
            named = true;
        }
        // A known number with no new kOthers row gets its variant 0 under the library's name,
        // unless that pair is already listed.
        if (!named && !listed(number, 0))
            out.push_back({number, 0, libraryName(number)});
    }
    return out;
}

} // namespace

// A function-local static builds the list on first use, so the order stays fixed for the rest of
// the run.
const std::vector<Symbology>& symbologies()
{
    static const std::vector<Symbology> all = build();
    return all;
}

// Returns a copy of the first entry with this number and variant, or nothing if that pair is not
// offered.
std::optional<Symbology> findSymbology(std::int32_t number, std::int32_t variant)
{
    for (const Symbology& s : symbologies())
        if (s.number == number && s.variant == variant)
            return s;
    return std::nullopt;
}

QStringList errorCorrectionLevels(std::int32_t number)
{
    const Levels* l = levelsOf(number);
    // A number with no table gets an empty list.
    return l ? l->captions : QStringList();
}

std::optional<int> errorCorrectionOption(std::int32_t number, std::int32_t level)
{
    const Levels* l = levelsOf(number);
    // Levels count from 1 because caption 0 is Automatic. For number 145, level 2 gives
    // options[1], which is 4 (H), while level 0 or 3 gives nothing. The ECC 200 table has no
    // options, so any level gives nothing there.
    if (!l || level < 1 || std::size_t(level) > l->options.size())
        return std::nullopt;
    return l->options[std::size_t(level) - 1];
}

bool showsText(std::int32_t number) { return libraryCapabilities(number).humanReadableText; }

bool keepsAspect(std::int32_t number) { return libraryCapabilities(number).fixedRatio; }

// Numbers 130 to 139 inclusive, the composite rows of kOthers. This is decided by number alone,
// without asking the library.
bool isComposite(std::int32_t number) { return number >= 130 && number <= 139; }

} // namespace quillmark::render::barcode
