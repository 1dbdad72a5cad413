/*
 * Converts every colour a PDF draws into a press's CMYK profile and marks the file as PDF/X.
 * PdfXConversion is built first: it loads the profile, takes or builds a CmykTransform, and starts
 * converting the largest RGB pictures on other threads. finish() then runs PdfXConverter and
 * declarePdfX. PdfXConverter first walks each page's resources and collects content streams,
 * colour space dictionaries, groups, pictures, shadings and soft masks, and only then rewrites
 * them: content through ContentRewriter, pictures in batches on threads, and shadings by sampling
 * their functions with FunctionSampler. After a successful finish the transform is kept for the
 * next export into the same profile.
 */
#include "output/PdfX.h"

#include "output/CmykTransform.h"
#include "output/PdfContent.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <optional>
#include <thread>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <stdexcept>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_DCT.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <zlib.h>

namespace quillmark::output {

// The name written to the information dictionary and to the XMP packet.
QString pdfXVersionName(PdfXVersion version)
{
    switch (version) {
    case PdfXVersion::X4: return QStringLiteral("PDF/X-4");
    case PdfXVersion::None: break;
    }
    // None, or any value the switch does not list, has no name and gives an empty string.
    return {};
}

namespace {

using pdf::ColourSpace;
using pdf::SpaceFamily;
using pdf::Token;
using pdf::Tokens;

// What content paints into: the page, whose colours become the profile's CMYK, or a soft mask,
// whose colours only give its shape and become grey (luminosity as RGB had it).
enum class Ink { Cmyk, Grey };

// A picture of more pixels than this is not one the program wrote: refused before its samples
// are expanded.
constexpr std::int64_t kMostImagePixels = std::int64_t(1) << 28;
// Shadings become sampled functions of this many steps: a hard stop of a gradient turns into a
// ramp a thousandth of its length.
constexpr int kShadingSamples = 1024;
// The quality at which photographs are encoded again after their pixels are converted.
constexpr int kJpegQuality = 92;
// Pictures of this many pixels or more are worth starting early (PdfXConversion).
constexpr long long kEarlyPixels = 1 << 16;

// Every failure of the conversion is thrown from here; PdfXConversion catches it and turns it into
// the message that finish() returns.
[[noreturn]] void refuse(const std::string& why)
{
    throw std::runtime_error(why);
}

// Copies what a finished Pl_Buffer collected into a string, for qpdf calls that take one.
std::string contents(Pl_Buffer& buffer)
{
    const std::shared_ptr<Buffer> data = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// A value of a colour operator: no exponent, four decimals are finer than any press screens.
std::string decimal(double v)
{
    // Fixed-point text with four places, then trailing zeros and a bare point trimmed: 0.5 gives
    // "0.5000" and then "0.5"; 1 gives "1.0000" and then "1"; -0.00001 gives "-0.0000" and then
    // "-0", which becomes "0".
    std::string text = QString::number(v, 'f', 4).toStdString();
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.'))
        text.pop_back();
    return text == "-0" ? std::string("0") : text;
}

// Each value is followed by a space, so an operator can be appended directly: {0, 0.5, 1, 0} gives
// "0 0.5 1 0 ".
std::string joined(const std::vector<double>& values)
{
    std::string text;
    for (double v : values)
        text += decimal(v) + " ";
    return text;
}

// A weighted sum of the channels, clamped to [0, 1]. Pure red gives 0.3 and white gives 1.
double luminance(double r, double g, double b)
{
    return std::clamp(0.3 * r + 0.59 * g + 0.11 * b, 0.0, 1.0);
}

// What the conversion writes anew is deflated here at zlib's quickest level: qpdf would deflate
// it at the default level, which took the better part of a card's conversion for a file a few
// per cent smaller.
std::string deflated(const std::string& data)
{
    // compressBound is zlib's worst-case output size, so compress2 has room for any input; the
    // buffer is trimmed to the real size afterwards.
    uLongf size = compressBound(uLong(data.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), Z_BEST_SPEED)
        != Z_OK)
        return {};
    // compress2 has set `size` to the number of bytes it wrote.
    packed.resize(size);
    return packed;
}

void replaceDeflated(QPDFObjectHandle stream, const std::string& data)
{
    // An empty result means compression failed, so the data is stored as it is, with no filter.
    if (std::string packed = deflated(data); !packed.empty())
        stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    else
        stream.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

// Colour values into the ink's space, each distinct colour converted once.
class Colours
{
public:
    // Holds only a reference to the transform, which must outlive this object; PdfXConversion owns
    // it.
    explicit Colours(CmykTransform& cmyk) : m_cmyk(cmyk) {}

    std::vector<double> convert(const std::vector<double>& rgb, const QByteArray& icc, Ink ink)
    {
        // A mask needs only grey, so the profile and the cache are bypassed and the one luminance
        // value is returned.
        if (ink == Ink::Grey)
            return {luminance(rgb[0], rgb[1], rgb[2])};
        // The key pairs the profile with the colour, so the same RGB under two embedded profiles
        // is converted twice. Callers pass an empty profile for plain device RGB.
        const auto key = std::make_pair(icc, rgb);
        if (const auto known = m_known.find(key); known != m_known.end())
            return known->second;
        // Each colour is converted once; later calls with the same key return the stored copy.
        const CmykTransform::Cmyk c = m_cmyk.colour({rgb[0], rgb[1], rgb[2]}, icc);
        // emplace returns an iterator to the vector just stored, and convert returns a copy of it.
        return m_known.emplace(key, std::vector<double>(c.begin(), c.end())).first->second;
    }

    // The converted values as a content stream writes them, each followed by a space: the same
    // few colours are set again and again on a page.
    const std::string& text(const std::vector<double>& rgb, const QByteArray& icc, Ink ink)
    {
        // The ink is part of the key, so a colour's grey text and its CMYK text are kept apart.
        auto key = std::make_tuple(ink, icc, rgb);
        if (const auto known = m_texts.find(key); known != m_texts.end())
            return known->second;
        // A reference into the map stays valid after later insertions, because std::map does not
        // move its nodes.
        return m_texts.emplace(std::move(key), joined(convert(rgb, icc, ink))).first->second;
    }

    // Lets picture conversion use the transform's per-pixel call, and lets startPictures give a
    // scout converter the same transform.
    CmykTransform& transform() { return m_cmyk; }

private:
    CmykTransform& m_cmyk;
    std::map<std::pair<QByteArray, std::vector<double>>, std::vector<double>> m_known;
    std::map<std::tuple<Ink, QByteArray, std::vector<double>>, std::string> m_texts;
};

// The device space a converted colour, picture or shading is declared in.
const char* deviceSpace(Ink ink)
{
    return ink == Ink::Cmyk ? "/DeviceCMYK" : "/DeviceGray";
}

// A content stream written anew with its RGB colours in the ink's space. The current colour
// spaces are followed through q and Q, so that the operands of sc and scn are read in the space
// they belong to; a form that sets none inherits its caller's, where three numbers mean RGB.
class ContentRewriter : public pdf::OperatorReader
{
public:
    // Text is kept (OperatorReader(true)) so every operator that is not changed is written back as
    // it stood. `inherits` is true for forms, patterns and Type 3 glyphs, and false for a page's
    // own content.
    ContentRewriter(Colours& colours, QPDFObjectHandle resources, Ink ink, bool inherits)
        : OperatorReader(true), m_colours(colours), m_resources(resources), m_ink(ink)
    {
        // Both fill and stroke start as inherited, so three numbers given to sc before any cs are
        // taken as RGB. Page content instead starts in the Gray default of Current.
        if (inherits)
            m_state = {Current{true, {}}, Current{true, {}}};
    }

protected:
    void handleOperator(const Token& op, const Tokens& operands, const std::string& text) override
    {
        // The operator's text, compared against the colour operators below.
        const std::string& o = op.getValue();
        // Anything that is not an operator word, such as the empty operator that carries the tail
        // of the stream, is written back unchanged.
        if (op.getType() != QPDFTokenizer::tt_word) {
            pass(text, op);
            return;
        }
        // The upper-case colour operators act on the stroking colour. `current` refers into
        // m_state, so assigning to it changes the live state.
        const bool stroke = o == "RG" || o == "G" || o == "K" || o == "CS" || o == "SC" || o == "SCN";
        Current& current = stroke ? m_state.stroke : m_state.fill;
        // q saves a copy of both current spaces. At most 256 saved states are recorded.
        if (o == "q") {
            if (m_stack.size() < 256)
                m_stack.push_back(m_state);
        } else if (o == "Q") {
            // A Q with nothing saved leaves the state as it is instead of failing.
            if (!m_stack.empty()) {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
        } else if (o == "rg" || o == "RG") {
            // Only three numeric operands are converted; any other shape falls through to pass()
            // and is left as written.
            const std::vector<double> rgb = numbers(operands);
            if (rgb.size() == 3) {
                // After the change the current space is the device's, so a later sc in the same
                // state is not taken as RGB.
                current = Current{false, ColourSpace{m_ink == Ink::Cmyk ? SpaceFamily::Cmyk : SpaceFamily::Gray, {}, {}}};
                const bool cmyk = m_ink == Ink::Cmyk;
                // The operands and operator are replaced together: in CMYK, "1 0 0 rg" becomes " c
                // m y k k" with the transform's values, and in a mask it becomes " 0.3 g". The
                // leading space keeps the values apart from the text before them.
                place(" " + m_colours.text(rgb, {}, m_ink)
                      + (cmyk ? (stroke ? "K" : "k") : (stroke ? "G" : "g")));
                return;
            }
        } else if (o == "g" || o == "G") {
            // g, G, k and K already set device grey or CMYK, so they only update the tracked space
            // and pass unchanged.
            current = Current{false, ColourSpace{SpaceFamily::Gray, {}, {}}};
        } else if (o == "k" || o == "K") {
            current = Current{false, ColourSpace{SpaceFamily::Cmyk, {}, {}}};
        } else if (o == "cs" || o == "CS") {
            // name() is empty when the last operand is not a name, and the operator then passes
            // unchanged with the tracked space left as it was.
            const std::string n = name(operands);
            if (!n.empty()) {
                current = Current{false, pdf::colourSpaceOf(QPDFObjectHandle::newName(n), m_resources)};
                // Named spaces of the resources are converted where they are defined.
                if (n == "/DeviceRGB") {
                    place(std::string(" ") + deviceSpace(m_ink) + " " + o);
                    return;
                }
            }
        } else if (o == "sc" || o == "scn" || o == "SC" || o == "SCN") {
            // When convertComponents declines (a non-RGB space, or not exactly three numbers), the
            // operator passes unchanged.
            if (convertComponents(current, operands, o))
                return;
        }
        pass(text, op);
    }

    // The quick scanner calls handleOperator only for these operators and copies the others as
    // they are. Any operator handled above must appear here, q and Q included, or the tracked
    // state goes wrong.
    bool wants(std::string_view o) const override
    {
        static constexpr std::string_view kColourOperators[] = {"q",  "Q",  "rg", "RG", "g",  "G",  "k",
                                                                "K",  "cs", "CS", "sc", "SC", "scn", "SCN"};
        return std::find(std::begin(kColourOperators), std::end(kColourOperators), o) != std::end(kColourOperators);
    }

private:
    // The colour space in force for fill or stroke. `inherited` means the stream set none and its
    // caller's applies; three numbers are then read as RGB.
    struct Current
    {
        bool inherited = false;
        // Gray by default, as DeviceGray is the initial colour space of PDF content.
        ColourSpace space{SpaceFamily::Gray, {}, {}};
    };
    struct State
    {
        Current fill;
        Current stroke;
    };

    // sc and scn in an RGB space, or scn of an uncoloured pattern over one.
    bool convertComponents(const Current& current, const Tokens& operands, const std::string& o)
    {
        // Uncoloured patterns take their colour components in their base space, so a pattern over
        // RGB is converted like RGB.
        const bool pattern = current.space.family == SpaceFamily::Pattern;
        // An inherited space counts as RGB here, but only three components are converted, so 1 or
        // 4 numbers in an inherited space pass unchanged.
        const bool rgb = current.space.family == SpaceFamily::Rgb
                      || (pattern && current.space.base == SpaceFamily::Rgb) || current.inherited;
        if (!rgb)
            return false;
        // For scn with a pattern, the last operand is the pattern's name. It is set aside before
        // the components are counted and written back after them.
        const std::string patternName = name(operands);
        Tokens values = operands;
        if (!patternName.empty())
            values.pop_back();
        const std::vector<double> components = numbers(values);
        // Exactly three operands, all numbers, are required; numbers() is empty when any operand
        // is not one.
        if (components.size() != 3 || values.size() != 3)
            return false;
        // The current space's profile is used, so an ICCBased RGB space converts from its own
        // embedded profile rather than the default.
        const std::string converted = " " + m_colours.text(components, current.space.icc, m_ink);
        // The pattern operator stays: "0 0 1 /P0 scn" becomes " c m y k /P0 scn", which matches
        // the [/Pattern /DeviceCMYK] that convertSpace puts in place of the space.
        if (pattern) {
            place(converted + patternName + " " + o);
            return true;
        }
        // A space that was RGB is now the device's: its colours are set as such (k, or g in a
        // mask), which is what a print shop's tools look for in black text.
        const bool stroke = o == "SC" || o == "SCN";
        // The operator is chosen from o, so an SC or SCN in an RGB space becomes K, and sc or scn
        // becomes k (G and g in a mask).
        place(converted + (m_ink == Ink::Cmyk ? (stroke ? "K" : "k") : (stroke ? "G" : "g")));
        return true;
    }

    // Shared with every other rewriter of the converter, so colours converted for one stream are
    // reused by the rest.
    Colours& m_colours;
    // Used to resolve names given to cs and CS.
    QPDFObjectHandle m_resources;
    Ink m_ink;
    State m_state;
    // The states saved by q, restored by Q.
    std::vector<State> m_stack;
};

// Evaluates the functions of a shading (types 0 with one input, 2 and 3, or an array of them),
// so that its colours can be sampled and converted.
class FunctionSampler
{
public:
    // Returns the function's output for input x. An array of functions concatenates their outputs,
    // one per component. x is clamped to the Domain first and each output is clamped to its Range
    // pair afterwards.
    std::vector<double> evaluate(QPDFObjectHandle f, double x, int depth = 0)
    {
        // The depth bounds nested stitching and arrays, including functions that refer back to
        // themselves.
        if (depth > 16)
            refuse("a shading's functions nest too deep");
        // For example, three type 2 functions of one output each give an RGB triple.
        if (f.isArray()) {
            std::vector<double> out;
            for (QPDFObjectHandle item : f.getArrayAsVector()) {
                const std::vector<double> v = evaluate(item, x, depth + 1);
                out.insert(out.end(), v.begin(), v.end());
            }
            return out;
        }
        // A sampled function (type 0) is a stream with its parameters in the stream's dictionary;
        // types 2 and 3 are plain dictionaries.
        QPDFObjectHandle dict = f.isStream() ? f.getDict() : f;
        if (!dict.isDictionary() || !dict.getKey("/FunctionType").isInteger())
            refuse("a shading has a function that is not one");
        const std::vector<double> domain = numbersOf(dict.getKey("/Domain"));
        // The Domain's ends may be in either order; x is clamped between the smaller and the
        // larger.
        if (domain.size() >= 2)
            x = std::clamp(x, std::min(domain[0], domain[1]), std::max(domain[0], domain[1]));
        std::vector<double> out;
        switch (dict.getKey("/FunctionType").getIntValue()) {
        case 0: out = sampled(f, dict, x); break;
        case 2: out = exponential(dict, x); break;
        case 3: out = stitched(dict, x, depth); break;
        // Any other type, for example a PostScript calculator function, makes the conversion fail.
        default: refuse("a shading's colours come from a function of type "
                        + std::to_string(dict.getKey("/FunctionType").getIntValue()) + ", which cannot be converted");
        }
        const std::vector<double> range = numbersOf(dict.getKey("/Range"));
        // Each output i is clamped to Range[2i] and Range[2i+1]; outputs with no pair in the Range
        // are left as they are.
        for (std::size_t i = 0; i < out.size() && 2 * i + 1 < range.size(); ++i)
            out[i] = std::clamp(out[i], range[2 * i], range[2 * i + 1]);
        return out;
    }

    // Items that are not numbers read as 0, so the positions stay aligned. Anything that is not an
    // array gives an empty vector.
    static std::vector<double> numbersOf(QPDFObjectHandle array)
    {
        std::vector<double> values;
        if (array.isArray())
            for (QPDFObjectHandle item : array.getArrayAsVector())
                values.push_back(item.isNumber() ? item.getNumericValue() : 0.0);
        return values;
    }

private:
    // C0 + x^N × (C1 − C0), with C0 = [0], C1 = [1] and N = 1 when absent. With C0 [1 0 0], C1 [0
    // 0 1], N 1 and x 0.25, it gives [0.75 0 0.25].
    static std::vector<double> exponential(QPDFObjectHandle dict, double x)
    {
        std::vector<double> c0 = numbersOf(dict.getKey("/C0"));
        std::vector<double> c1 = numbersOf(dict.getKey("/C1"));
        if (c0.empty())
            c0 = {0};
        if (c1.empty())
            c1 = {1};
        if (c0.size() != c1.size())
            refuse("a shading's function has ends of different sizes");
        const double n = dict.getKey("/N").isNumber() ? dict.getKey("/N").getNumericValue() : 1;
        // A negative x raised to a fractional N gives NaN; a t that is not finite is taken as 0,
        // which gives C0.
        const double t = std::pow(x, n);
        std::vector<double> out(c0.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = c0[i] + (std::isfinite(t) ? t : 0) * (c1[i] - c0[i]);
        return out;
    }

    // Picks the subfunction whose interval holds x and maps x from that interval onto its Encode
    // pair. With Domain [0 1], Bounds [0.5], Encode [0 1 0 1] and x 0.75, it picks i = 1 on [0.5,
    // 1], and t = 0.5.
    std::vector<double> stitched(QPDFObjectHandle dict, double x, int depth)
    {
        QPDFObjectHandle functions = dict.getKey("/Functions");
        const std::vector<double> domain = numbersOf(dict.getKey("/Domain"));
        const std::vector<double> bounds = numbersOf(dict.getKey("/Bounds"));
        const std::vector<double> encode = numbersOf(dict.getKey("/Encode"));
        const int k = functions.isArray() ? functions.getArrayNItems() : 0;
        // k functions need k − 1 bounds and 2k encode values; otherwise the indexing below would
        // run past the arrays.
        if (k < 1 || domain.size() < 2 || int(bounds.size()) != k - 1 || int(encode.size()) < 2 * k)
            refuse("a shading has a stitching function that does not add up");
        int i = 0;
        // An x equal to a bound goes to the later function.
        while (i < k - 1 && x >= bounds[std::size_t(i)])
            ++i;
        const double low = i == 0 ? domain[0] : bounds[std::size_t(i - 1)];
        const double high = i == k - 1 ? domain[1] : bounds[std::size_t(i)];
        const double e0 = encode[std::size_t(2 * i)];
        const double e1 = encode[std::size_t(2 * i + 1)];
        // A subdomain of zero width maps every x to the start of its Encode pair.
        const double t = high > low ? e0 + (x - low) * (e1 - e0) / (high - low) : e0;
        return evaluate(functions.getArrayItem(i), t, depth + 1);
    }

    // Only one-input sampled functions with up to 2^20 samples are read, with linear interpolation
    // between neighbouring samples.
    std::vector<double> sampled(QPDFObjectHandle f, QPDFObjectHandle dict, double x)
    {
        const std::vector<double> size = numbersOf(dict.getKey("/Size"));
        const std::vector<double> domain = numbersOf(dict.getKey("/Domain"));
        const std::vector<double> range = numbersOf(dict.getKey("/Range"));
        std::vector<double> encode = numbersOf(dict.getKey("/Encode"));
        std::vector<double> decode = numbersOf(dict.getKey("/Decode"));
        const int bits = dict.getKey("/BitsPerSample").isInteger() ? int(dict.getKey("/BitsPerSample").getIntValue()) : 0;
        if (!f.isStream() || size.size() != 1 || domain.size() != 2 || range.size() < 2 || range.size() % 2
            || !(size[0] >= 1 && size[0] <= 1 << 20) || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
            refuse("a shading has a sampled function that cannot be read");
        const std::size_t m = std::size_t(size[0]);
        const std::size_t n = range.size() / 2;
        // The default Encode spans every sample, 0 to Size − 1.
        if (encode.size() < 2)
            encode = {0, double(m - 1)};
        // A Decode shorter than the Range is replaced by the Range.
        if (decode.size() < range.size())
            decode = range;
        // The samples are fetched once per function object and kept by reference in the map, since
        // convertShading evaluates each function 1024 times.
        std::shared_ptr<Buffer>& data = m_samples[f.getObjGen()];
        if (!data)
            data = f.getStreamData(qpdf_dl_generalized);
        // Checks that the stream holds Size × outputs × bits bits before any sample is read.
        if (data->getSize() * 8 < m * n * std::size_t(bits))
            refuse("a shading's sampled function has fewer samples than it says");
        // x is encoded and clamped to [0, Size − 1]. With Domain [0 1], Encode [0 255], Size 256
        // and x 0.5, e is 127.5, which gives samples 127 and 128 at half weight each.
        const double e = std::clamp(domain[1] > domain[0]
                                        ? encode[0] + (x - domain[0]) * (encode[1] - encode[0]) / (domain[1] - domain[0])
                                        : encode[0],
                                    0.0, double(m - 1));
        const std::size_t i0 = std::size_t(e);
        // At the last sample both neighbours are the same one.
        const std::size_t i1 = std::min(i0 + 1, m - 1);
        const double frac = e - double(i0);
        // Reads sample j of position i bit by bit, most significant first, across byte boundaries.
        const auto sample = [&](std::size_t i, std::size_t j) {
            const std::size_t bit = (i * n + j) * std::size_t(bits);
            const unsigned char* bytes = data->getBuffer();
            std::uint32_t v = 0;
            for (int b = 0; b < bits; ++b) {
                const std::size_t at = bit + std::size_t(b);
                v = (v << 1) | ((bytes[at / 8] >> (7 - at % 8)) & 1u);
            }
            // Normalised by the largest value of the depth: 255 at 8 bits gives 1.
            return double(v) / double((std::uint64_t(1) << bits) - 1);
        };
        std::vector<double> out(n);
        for (std::size_t j = 0; j < n; ++j) {
            const double v = sample(i0, j) * (1 - frac) + sample(i1, j) * frac;
            // The interpolated value is mapped onto the output's Decode pair.
            out[j] = decode[2 * j] + v * (decode[2 * j + 1] - decode[2 * j]);
        }
        return out;
    }

    // Stream data already fetched, per function object.
    std::map<QPDFObjGen, std::shared_ptr<Buffer>> m_samples;
};

// What is written past a number of bytes is let go: a picture's samples beyond its size are not
// kept, however far its stream unpacks.
class Capped : public Pipeline
{
public:
    // Passes on at most `most` bytes in total and drops the rest, so a stream that unpacks beyond
    // the picture's declared size holds no more in memory than the picture needs.
    Capped(Pipeline* next, std::size_t most) : Pipeline("capped", next), m_left(most) {}
    void write(const unsigned char* data, size_t len) override
    {
        const std::size_t kept = std::min(m_left, std::size_t(len));
        if (kept > 0)
            getNext()->write(data, kept);
        m_left -= kept;
    }
    // finish still reaches the next stage, so the buffer behind it is completed.
    void finish() override { getNext()->finish(); }

private:
    std::size_t m_left;
};

// The encoder settings for photographs written again as JPEG.
class JpegQuality : public Pl_DCT::CompressConfig
{
public:
    // Called by qpdf's DCT pipeline when it sets up compression.
    void apply(jpeg_compress_struct* info) override
    {
        jpeg_set_quality(info, kJpegQuality, TRUE);
        // CMYK as YCCK with the colour halved each way, as photographs in CMYK are usually kept:
        // 2.5 samples a pixel instead of 4, so the file is smaller and written sooner.
        if (info->in_color_space == JCS_CMYK) {
            // Taking CMYK as YCCK lets the colour difference channels be subsampled.
            jpeg_set_colorspace(info, JCS_YCCK);
            // Luma and black get sampling factor 2 and the two colour channels 1, so each 2×2
            // block holds 4 + 4 + 1 + 1 samples, which is 2.5 per pixel.
            info->comp_info[0].h_samp_factor = info->comp_info[0].v_samp_factor = 2;
            info->comp_info[3].h_samp_factor = info->comp_info[3].v_samp_factor = 2;
            for (int c : {1, 2})
                info->comp_info[c].h_samp_factor = info->comp_info[c].v_samp_factor = 1;
        }
    }
};

// Everything a PDF draws, reached from its pages through their resources, converted: the
// content streams of pages, forms, tiling patterns and Type 3 glyphs, the colour spaces they
// name, their pictures and shadings, and the blending spaces of transparency groups.
//
// The walk comes first and the changes after it, so that every content stream is read with its
// resources as they were. Soft masks are walked last: what a page paints and a mask also draws
// stays CMYK (its luminosity is then that of its CMYK).
class PdfXConverter
{
public:
    // One Colours cache over the shared transform serves content, palettes, shadings and backdrops
    // alike.
    PdfXConverter(QPDF& pdf, CmykTransform& cmyk) : m_pdf(pdf), m_colours(cmyk) {}

    // To be called once, after the rest of the file's changes: all the walking comes before any
    // change, so no stream is read with resources that have already been converted.
    void run()
    {
        // Pages are walked first with CMYK ink, so whatever they reach is claimed for CMYK before
        // any mask sees it.
        walkPages();
        // An index loop: walking a mask can reach further masks, whose push_back may grow m_masks
        // and move its elements.
        for (std::size_t i = 0; i < m_masks.size(); ++i)
            walkForm(m_masks[i].first, "/G", m_masks[i].second, Ink::Grey);

        // Content streams are rewritten while their colour space dictionaries still hold the
        // original spaces, which cs resolves through.
        for (const Unit& unit : m_units)
            rewrite(unit);
        // Each named colour space is replaced in place, so content that names /CS0 now draws in
        // its converted space.
        for (auto& [spaces, ink] : m_spaceDicts)
            for (const std::string& key : spaces.getKeys())
                spaces.replaceKey(key, convertSpace(spaces.getKey(key), ink));
        // A transparency group's blending space is converted like any other space.
        for (auto& [group, ink] : m_groups)
            if (group.hasKey("/CS"))
                group.replaceKey("/CS", convertSpace(group.getKey("/CS"), ink));
        convertPictures();
        for (auto& [shading, ink] : m_shadings)
            convertShading(shading, ink);
        // Runs after the groups: convertBackdrop reads the group's space as converted, so a group
        // that was RGB and became DeviceGray gets a grey backdrop.
        for (auto& [mask, resources] : m_masks)
            convertBackdrop(mask);
    }

    // The largest pictures the pages draw so far, converted on other threads from now on, while
    // the caller finishes the file; run() takes them as they are when it comes to them.
    void startPictures()
    {
        // The pages walked by a converter of its own: run() walks the finished file afresh.
        PdfXConverter scout(m_pdf, m_colours.transform());
        // The scout's walk reaches the same pictures; its claims and lists are dropped with it, so
        // run() still walks everything itself.
        scout.walkPages();
        const std::vector<std::pair<QPDFObjectHandle, Ink>> images = std::move(scout.m_images);
        std::vector<std::pair<long long, QPDFObjectHandle>> large;
        for (const auto& [image, ink] : images) {
            QPDFObjectHandle dict = QPDFObjectHandle(image).getDict();
            // Width × height, or 0 when either is missing, so that picture is not started early.
            const long long pixels = dict.getKey("/Width").isInteger() && dict.getKey("/Height").isInteger()
                                         ? dict.getKey("/Width").getIntValue() * dict.getKey("/Height").getIntValue()
                                         : 0;
            // Only RGB pictures within the pixel limit are started; palettes and other spaces are
            // left to run().
            if (pixels >= kEarlyPixels && pixels <= kMostImagePixels
                && pdf::colourSpaceOf(dict.getKey("/ColorSpace")).family == SpaceFamily::Rgb)
                large.push_back({pixels, image});
        }
        // Largest first, and no more of them than there are threads.
        std::sort(large.begin(), large.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        large.resize(std::min(large.size(), threadCount()));
        for (auto& [pixels, image] : large) {
            // The job reads the stream here, on the calling thread, and assumes CMYK;
            // convertPictures uses it only if run() also reaches the picture with CMYK ink.
            std::optional<PictureJob> made = pictureJob(image, Ink::Cmyk);
            if (!made)
                continue;
            auto job = std::make_shared<PictureJob>(std::move(*made));
            // The worker touches only its job, which it shares with the map. A future from
            // std::async waits for its thread when destroyed, and m_early is destroyed first.
            m_early.emplace(image.getObjGen(), Early{job, std::async(std::launch::async, [this, job] { convertPicture(*job); })});
        }
    }

private:
    // Between 1 and 4 threads; hardware_concurrency may report 0, which gives 1.
    static std::size_t threadCount() { return std::max(1u, std::min(4u, std::thread::hardware_concurrency())); }

    // Every page's content is queued with CMYK ink, along with its group and everything its
    // resources reach.
    void walkPages()
    {
        for (QPDFObjectHandle page : m_pdf.getAllPages()) {
            QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
            // A null stream marks the page's own content, which may be an array of streams;
            // rewrite() replaces /Contents with a single new stream.
            m_units.push_back({QPDFObjectHandle(), page, resources, Ink::Cmyk});
            if (page.getKey("/Group").isDictionary())
                m_groups.push_back({page.getKey("/Group"), Ink::Cmyk});
            walkResources(resources, Ink::Cmyk);
        }
    }

    struct Unit
    {
        // A form, pattern or glyph stream, or null for a page's own content.
        QPDFObjectHandle stream;       // uninitialized: the page's own content
        QPDFObjectHandle page;
        QPDFObjectHandle resources;
        Ink ink;
    };

    // True the first time an object is reached; what both inks reach keeps the first.
    bool claim(QPDFObjectHandle object)
    {
        // Objects held directly in another cannot be shared, so they are always taken.
        return !object.isIndirect() || m_claimed.insert(object.getObjGen()).second;
    }

    void walkResources(QPDFObjectHandle resources, Ink ink)
    {
        if (!resources.isDictionary())
            return;
        // Walked once per resources dictionary and ink. The same dictionary reached under both
        // inks is walked twice, but claim() leaves each object to the ink that reached it first.
        if (resources.isIndirect() && !m_resourcesSeen.insert({resources.getObjGen(), ink}).second)
            return;
        // Collected with the ink it was reached with, and converted later in run().
        if (resources.getKey("/ColorSpace").isDictionary())
            m_spaceDicts.push_back({resources.getKey("/ColorSpace"), ink});
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (xobjects.isDictionary()) {
            for (const std::string& key : xobjects.getKeys()) {
                QPDFObjectHandle x = xobjects.getKey(key);
                if (!x.isStream())
                    continue;
                QPDFObjectHandle subtype = x.getDict().getKey("/Subtype");
                // Pictures are collected once each; image masks and non-RGB pictures are sorted
                // out later by pictureJob.
                if (subtype.isNameAndEquals("/Image") && claim(x))
                    m_images.push_back({x, ink});
                else if (subtype.isNameAndEquals("/Form"))
                    walkForm(xobjects, key, resources, ink);
            }
        }
        QPDFObjectHandle states = resources.getKey("/ExtGState");
        if (states.isDictionary()) {
            for (const std::string& key : states.getKeys()) {
                QPDFObjectHandle mask = states.getKey(key).isDictionary() ? states.getKey(key).getKey("/SMask")
                                                                           : QPDFObjectHandle();
                // Each soft mask is queued once, together with the resources that named it, which
                // its group form inherits when it has none of its own.
                if (mask.isDictionary() && (!mask.isIndirect() || m_masksSeen.insert(mask.getObjGen()).second))
                    m_masks.push_back({mask, resources});
            }
        }
        QPDFObjectHandle patterns = resources.getKey("/Pattern");
        if (patterns.isDictionary()) {
            for (const std::string& key : patterns.getKeys()) {
                QPDFObjectHandle p = patterns.getKey(key);
                // A stream pattern is a tiling pattern, with content of its own, and is walked
                // like a form. A shading pattern's shading is queued instead.
                if (p.isStream())
                    walkForm(patterns, key, resources, ink);
                else if (p.isDictionary() && (p.getKey("/Shading").isDictionary() || p.getKey("/Shading").isStream())
                         && claim(p.getKey("/Shading")))
                    m_shadings.push_back({p.getKey("/Shading"), ink});
            }
        }
        // Shadings painted directly by sh.
        QPDFObjectHandle shadings = resources.getKey("/Shading");
        if (shadings.isDictionary())
            for (const std::string& key : shadings.getKeys())
                if (claim(shadings.getKey(key)))
                    m_shadings.push_back({shadings.getKey(key), ink});
        QPDFObjectHandle fonts = resources.getKey("/Font");
        if (fonts.isDictionary()) {
            for (const std::string& key : fonts.getKeys()) {
                QPDFObjectHandle font = fonts.getKey(key);
                // A Type 3 font's glyphs are content streams. They are drawn with the font's own
                // resources, or with those of the content that uses the font.
                if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3") || !claim(font))
                    continue;
                QPDFObjectHandle own = font.getKey("/Resources").isDictionary() ? font.getKey("/Resources") : resources;
                QPDFObjectHandle procs = font.getKey("/CharProcs");
                if (procs.isDictionary())
                    for (const std::string& glyph : procs.getKeys())
                        if (procs.getKey(glyph).isStream() && claim(procs.getKey(glyph)))
                            m_units.push_back({procs.getKey(glyph), QPDFObjectHandle(), own, ink});
                walkResources(own, ink);
            }
        }
    }

    // Takes the container and key rather than the form, and reads the form from the container.
    void walkForm(QPDFObjectHandle container, const std::string& key, QPDFObjectHandle inherited, Ink ink)
    {
        QPDFObjectHandle form = container.getKey(key);
        if (!form.isStream() || !claim(form))
            return;
        QPDFObjectHandle dict = form.getDict();
        // A form without resources of its own uses its caller's.
        QPDFObjectHandle resources = dict.getKey("/Resources").isDictionary() ? dict.getKey("/Resources") : inherited;
        m_units.push_back({form, QPDFObjectHandle(), resources, ink});
        if (dict.getKey("/Group").isDictionary())
            m_groups.push_back({dict.getKey("/Group"), ink});
        walkResources(resources, ink);
    }

    // The quick scanner is tried first, and qpdf's tokenizer is used only when that fails.
    void rewrite(Unit unit)
    {
        ContentRewriter rewriter(m_colours, unit.resources, unit.ink, unit.stream.isInitialized());
        // The quick read returns false before handing anything over, so the same rewriter, still
        // in its starting state, can be given to qpdf below.
        if (std::string converted; rewriteQuickly(unit, rewriter, converted)) {
            QPDFObjectHandle stream = unit.stream;
            // Page content, possibly several streams, becomes one new stream.
            if (!stream.isInitialized()) {
                stream = m_pdf.newStream();
                unit.page.replaceKey("/Contents", stream);
            }
            replaceDeflated(stream, converted);
            return;
        }
        // The slower way: qpdf tokenizes and the rewriter's output collects in `buffer`.
        Pl_Buffer buffer("converted content");
        if (!unit.stream.isInitialized()) {
            QPDFPageObjectHelper(unit.page).filterContents(&rewriter, &buffer);
            unit.page.replaceKey("/Contents", m_pdf.newStream(contents(buffer)));
        } else {
            unit.stream.filterAsContents(&rewriter, &buffer);
            // Stored with no filter, replacing whatever filters the stream had.
            unit.stream.replaceStreamData(contents(buffer), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }

    // The stream read by our own scanner; false when it holds what only qpdf reads.
    static bool rewriteQuickly(const Unit& unit, ContentRewriter& rewriter, std::string& converted)
    {
        // The page's streams are piped one after the other; a form's stream is decoded by qpdf.
        Pl_Buffer buffer("content");
        if (!unit.stream.isInitialized())
            QPDFPageObjectHelper(unit.page).pipeContents(&buffer);
        else if (!QPDFObjectHandle(unit.stream).pipeStreamData(&buffer, 0, qpdf_dl_specialized))
            return false;
        const std::string data = contents(buffer);
        return rewriter.readQuickly(data, converted);
    }

    // Spaces that are not RGB come back as they were; an RGB space, a pattern over RGB and a
    // palette over RGB are replaced with device spaces.
    QPDFObjectHandle convertSpace(QPDFObjectHandle space, Ink ink)
    {
        const ColourSpace cs = pdf::colourSpaceOf(space);
        switch (cs.family) {
        // DeviceRGB, CalRGB and three-component ICCBased all become the ink's device space.
        case SpaceFamily::Rgb: return QPDFObjectHandle::newName(deviceSpace(ink));
        case SpaceFamily::Pattern:
            // An uncoloured pattern over RGB keeps being a pattern, now over the device space.
            if (cs.base == SpaceFamily::Rgb)
                return QPDFObjectHandle::newArray(
                    {QPDFObjectHandle::newName("/Pattern"), QPDFObjectHandle::newName(deviceSpace(ink))});
            break;
        case SpaceFamily::Indexed:
            // A palette over RGB keeps its indices, and only its colour table is converted.
            if (cs.base == SpaceFamily::Rgb)
                return convertPalette(space, ink);
            break;
        default: break;
        }
        return space;
    }

    // [/Indexed base hival lookup]: each of the hival + 1 colours converted.
    QPDFObjectHandle convertPalette(QPDFObjectHandle space, Ink ink)
    {
        // A palette needs four items, with an integer hival third.
        if (space.getArrayNItems() < 4 || !space.getArrayItem(2).isInteger())
            refuse("a palette colour space does not add up");
        const long long hival = space.getArrayItem(2).getIntValue();
        // Up to 256 entries, as indices are at most one byte.
        if (hival < 0 || hival > 255)
            refuse("a palette has more than 256 colours");
        QPDFObjectHandle lookup = space.getArrayItem(3);
        std::string bytes;
        // The lookup table may be a string or a stream. Anything else leaves `bytes` empty, which
        // the size check below refuses.
        if (lookup.isString()) {
            bytes = lookup.getStringValue();
        } else if (lookup.isStream()) {
            const std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_generalized);
            bytes.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        // hival + 1 colours of three bytes each: hival 255 needs 768 bytes. Any extra bytes are
        // ignored.
        const std::size_t count = std::size_t(hival) + 1;
        if (bytes.size() < count * 3)
            refuse("a palette has fewer colours than it says");
        // The base's profile, when the base is ICCBased; otherwise empty, which means plain device
        // RGB.
        const QByteArray icc = pdf::colourSpaceOf(space.getArrayItem(1)).icc;
        std::string converted;
        for (std::size_t i = 0; i < count; ++i) {
            // Entry i, channel k, as a value in [0, 1].
            const auto byte = [&](std::size_t k) { return double(static_cast<unsigned char>(bytes[i * 3 + k])) / 255.0; };
            for (double v : m_colours.convert({byte(0), byte(1), byte(2)}, icc, ink))
                converted.push_back(char(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
        }
        // The new table holds one byte per component of the ink: four per entry in CMYK, one in
        // grey.
        return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/Indexed"), QPDFObjectHandle::newName(deviceSpace(ink)),
                                           QPDFObjectHandle::newInteger(hival), QPDFObjectHandle::newString(converted)});
    }

    // A picture to convert, read from the file on the calling thread, converted on another and
    // put back on the calling thread: qpdf's objects are not to be shared between threads.
    struct PictureJob
    {
        // The stream written back by putPicture, on the calling thread.
        QPDFObjectHandle image;
        Ink ink = Ink::Cmyk;
        // The picture's own RGB profile, or empty for plain device RGB.
        QByteArray icc;
        long long width = 0;
        long long height = 0;
        int bits = 8;
        // The picture's Decode array, applied while samples are expanded to 8 bits.
        std::vector<double> decode;
        bool jpeg = false;               // a photograph: stays a JPEG
        enum class Packed { No, Dct, Flate } packed = Packed::No;
        // Raw bytes when the worker unpacks them, else decoded by qpdf; released once unpacked.
        std::shared_ptr<Buffer> data;    // as stored where `packed` says so, else decoded
        std::string out;                 // the converted stream
        // Whether `out` is deflated; false when compression failed and the samples are stored
        // plain.
        bool deflated = false;
    };

    // Nothing, or the job of converting an RGB picture; palettes are converted on the spot.
    std::optional<PictureJob> pictureJob(QPDFObjectHandle image, Ink ink)
    {
        // Nothing is done for image masks and for pictures in other spaces. Palettes are converted
        // right here, and everything else the job needs is read now, on the calling thread.
        QPDFObjectHandle dict = image.getDict();
        // An image mask has no colour space: its paint comes from the content's fill colour.
        if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
            return std::nullopt;
        QPDFObjectHandle space = dict.getKey("/ColorSpace");
        const ColourSpace cs = pdf::colourSpaceOf(space);
        // A palette picture keeps its samples; only its colour space is replaced.
        if (cs.family == SpaceFamily::Indexed) {
            dict.replaceKey("/ColorSpace", convertSpace(space, ink));
            return std::nullopt;
        }
        if (cs.family != SpaceFamily::Rgb)
            return std::nullopt;
        PictureJob job;
        job.image = image;
        job.ink = ink;
        job.icc = cs.icc;
        QPDFObjectHandle w = dict.getKey("/Width");
        QPDFObjectHandle h = dict.getKey("/Height");
        QPDFObjectHandle b = dict.getKey("/BitsPerComponent");
        job.width = w.isInteger() ? w.getIntValue() : 0;
        job.height = h.isInteger() ? h.getIntValue() : 0;
        job.bits = b.isInteger() ? int(b.getIntValue()) : 8;
        // Rejects sizes that could not come from a real picture before anything is allocated, and
        // accepts only the bit depths PDF allows.
        if (job.width < 1 || job.height < 1 || job.width * job.height > kMostImagePixels || job.width > kMostImagePixels
            || (job.bits != 1 && job.bits != 2 && job.bits != 4 && job.bits != 8 && job.bits != 16))
            refuse("a picture has a size or depth that cannot be read");
        QPDFObjectHandle filter = dict.getKey("/Filter");
        std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector()
                                                                       : std::vector<QPDFObjectHandle>{filter};
        // DCTDecode anywhere in the filter chain marks a photograph, which is encoded as JPEG
        // again.
        for (QPDFObjectHandle f : filters)
            job.jpeg = job.jpeg || f.isNameAndEquals("/DCTDecode");
        job.decode = FunctionSampler::numbersOf(dict.getKey("/Decode"));
        // One filter of the two the program's PDFs use, with no parameters: unpacked on the worker.
        if (filters.size() == 1 && dict.getKey("/DecodeParms").isNull()) {
            // With a single filter and no parameters, the raw bytes go to the worker. Any other
            // chain is decoded here by qpdf.
            if (filters.front().isNameAndEquals("/DCTDecode"))
                job.packed = PictureJob::Packed::Dct;
            else if (filters.front().isNameAndEquals("/FlateDecode"))
                job.packed = PictureJob::Packed::Flate;
        }
        job.data = job.packed == PictureJob::Packed::No ? image.getStreamData(qpdf_dl_all) : image.getRawStreamData();
        return job;
    }

    // On a worker: the samples unpacked, converted and packed again. Touches no qpdf object.
    void convertPicture(PictureJob& job)
    {
        // Runs on a worker thread, or on the calling thread inside convertPictures.
        const std::size_t width = std::size_t(job.width);
        const std::size_t height = std::size_t(job.height);
        // Rows are padded to whole bytes: width 100 at 4 bits gives (1200 + 7) / 8 = 150 bytes.
        const std::size_t rowBytes = (width * 3 * std::size_t(job.bits) + 7) / 8;
        std::shared_ptr<Buffer> data = job.data;
        if (job.packed != PictureJob::Packed::No) {
            Pl_Buffer unpacked("picture samples");
            // Unpacking stops keeping bytes once the picture's size is reached.
            Capped limit(&unpacked, rowBytes * height);
            std::unique_ptr<Pipeline> unpack;
            if (job.packed == PictureJob::Packed::Dct)
                unpack = std::make_unique<Pl_DCT>("picture", &limit);
            else
                unpack = std::make_unique<Pl_Flate>("picture", &limit, Pl_Flate::a_inflate);
            unpack->write(data->getBuffer(), data->getSize());
            unpack->finish();
            data = unpacked.getBufferSharedPointer();
        }
        // A stream that unpacks to less than the picture's size is refused instead of read past
        // its end.
        if (data->getSize() < rowBytes * height)
            refuse("a picture has fewer samples than its size");
        // The packed bytes are no longer needed, and are released while the conversion runs.
        job.data.reset();

        // Every depth to 8 bits per sample, with the picture's Decode array applied.
        std::vector<double> decode = job.decode;
        // Without a full Decode array every channel maps 0 to 1.
        if (decode.size() < 6)
            decode = {0, 1, 0, 1, 0, 1};
        // 8-bit samples with the identity Decode are used as they are, with no copy.
        const bool plain = job.bits == 8 && std::vector<double>(decode.begin(), decode.begin() + 6) == std::vector<double>{0, 1, 0, 1, 0, 1};
        const double most = double((1u << job.bits) - 1);
        const std::size_t pixels = width * height;
        std::vector<unsigned char> converted;
        const unsigned char* rgb = data->getBuffer();
        // Other depths and Decode arrays are expanded into 8-bit RGB row by row.
        if (!plain || rowBytes != width * 3) {
            converted.resize(pixels * 3);
            const int bits = job.bits;
            for (std::size_t y = 0; y < height; ++y) {
                const unsigned char* row = data->getBuffer() + y * rowBytes;
                unsigned char* to = converted.data() + y * width * 3;
                for (std::size_t i = 0; i < width * 3; ++i) {
                    double v;
                    if (bits == 8) {
                        v = row[i] / 255.0;
                    } else if (bits == 16) {
                        // 16-bit samples are big-endian pairs.
                        v = (row[2 * i] << 8 | row[2 * i + 1]) / 65535.0;
                    } else {
                        const std::size_t bit = i * std::size_t(bits);
                        // Samples narrower than a byte are packed from the high bits: at 4 bits,
                        // sample 1 is the low nibble of the row's first byte.
                        v = ((row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)) / most;
                    }
                    const double lo = decode[i % 3 * 2];
                    const double hi = decode[i % 3 * 2 + 1];
                    // Decode maps the sample onto its channel's range: the pair [1 0] inverts it.
                    to[i] = static_cast<unsigned char>(std::lround(std::clamp(lo + v * (hi - lo), 0.0, 1.0) * 255));
                }
            }
            rgb = converted.data();
        }

        std::string out;
        // Grey, for a mask: one luminance byte per pixel.
        if (job.ink == Ink::Grey) {
            out.resize(pixels);
            for (std::size_t i = 0; i < pixels; ++i)
                out[i] = char(std::lround(luminance(rgb[3 * i] / 255.0, rgb[3 * i + 1] / 255.0, rgb[3 * i + 2] / 255.0) * 255));
        } else {
            out.resize(pixels * 4);
            // Four bytes of CMYK per pixel, from the picture's profile.
            m_colours.transform().pixels(rgb, reinterpret_cast<unsigned char*>(out.data()), pixels, job.icc);
        }
        // The expanded copy and the unpacked samples are released before encoding.
        converted = {};
        data.reset();
        if (job.jpeg) {
            // A photograph stays a JPEG, now of the press's inks.
            JpegQuality quality;
            Pl_Buffer encoded("CMYK JPEG");
            // Four components as CMYK, or one as grey, at the quality and subsampling set by
            // JpegQuality.
            Pl_DCT dct("CMYK JPEG", &encoded, JDIMENSION(width), JDIMENSION(height), job.ink == Ink::Cmyk ? 4 : 1,
                       job.ink == Ink::Cmyk ? JCS_CMYK : JCS_GRAYSCALE, &quality);
            dct.write(reinterpret_cast<const unsigned char*>(out.data()), out.size());
            dct.finish();
            job.out = contents(encoded);
        } else {
            // Pictures that were not photographs are deflated at the quickest level, or stored
            // plain if compression fails.
            job.out = deflated(out);
            job.deflated = !job.out.empty();
            if (!job.deflated)
                job.out = std::move(out);
        }
    }

    // The converted samples replace the stream, and the dictionary now declares 8 bits in the
    // ink's device space.
    void putPicture(PictureJob& job)
    {
        QPDFObjectHandle dict = job.image.getDict();
        // Decode was already applied during the conversion, and DecodeParms belonged to the old
        // filter.
        dict.removeKey("/Decode");
        dict.removeKey("/DecodeParms");
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(deviceSpace(job.ink)));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        QPDFObjectHandle filter = job.jpeg ? QPDFObjectHandle::newName("/DCTDecode")
                                  : job.deflated ? QPDFObjectHandle::newName("/FlateDecode")
                                                 : QPDFObjectHandle::newNull();
        job.image.replaceStreamData(job.out, filter, QPDFObjectHandle::newNull());
        // Releases the converted bytes once qpdf has them.
        job.out = {};
    }

    // The pictures converted a few at a time on as many threads as the machine has cores, each
    // few read before and put back after, so that no more than a few are held unpacked.
    void convertPictures()
    {
        // Pictures already started are waited for; the rest are converted in batches of twice the
        // thread count, 8 with four threads.
        const std::size_t threads = threadCount();
        std::vector<std::pair<QPDFObjectHandle, Ink>> images;
        std::vector<std::shared_ptr<PictureJob>> early;
        for (auto& [image, ink] : m_images) {
            const auto started = m_early.find(image.getObjGen());
            // An early job is used only for a picture the walk reached with CMYK ink. get() waits
            // for it and rethrows any failure.
            if (started != m_early.end() && ink == Ink::Cmyk) {
                started->second.done.get();
                early.push_back(started->second.job);
            } else {
                images.push_back({image, ink});
            }
        }
        // Early results are put back on this thread, as qpdf objects are touched only here.
        for (const std::shared_ptr<PictureJob>& job : early)
            putPicture(*job);
        for (std::size_t first = 0; first < images.size(); first += 2 * threads) {
            std::vector<PictureJob> jobs;
            for (std::size_t i = first; i < std::min(images.size(), first + 2 * threads); ++i)
                if (std::optional<PictureJob> job = pictureJob(images[i].first, images[i].second))
                    jobs.push_back(std::move(*job));
            // Each thread, the calling one included, takes the next unclaimed index until the
            // batch is used up.
            std::atomic<std::size_t> next{0};
            const auto work = [&] {
                for (std::size_t i = next++; i < jobs.size(); i = next++)
                    convertPicture(jobs[i]);
            };
            std::vector<std::future<void>> workers;
            // The loop starts at 1 because the calling thread itself works as one of the threads.
            for (std::size_t t = 1; t < std::min(threads, jobs.size()); ++t)
                workers.push_back(std::async(std::launch::async, work));
            std::exception_ptr failed;
            try {
                work();
            } catch (...) {
                failed = std::current_exception();
                // After a failure, the counter is moved to the end so no thread starts another
                // picture.
                next = jobs.size();
            }
            // All workers are waited for before any rethrow, as they use `jobs`; the first failure
            // is the one kept.
            for (std::future<void>& worker : workers) {
                try {
                    worker.get();
                } catch (...) {
                    if (!failed)
                        failed = std::current_exception();
                }
            }
            if (failed)
                std::rethrow_exception(failed);
            // Only a batch that converted completely is put back.
            for (PictureJob& job : jobs)
                putPicture(job);
        }
    }

    // Axial, radial and mesh shadings with functions: the function sampled, each sample
    // converted, and the samples become the shading's function.
    void convertShading(QPDFObjectHandle shading, Ink ink)
    {
        // Shading types 1 to 3 are dictionaries and types 4 to 7 are streams; both keep their keys
        // in a dictionary.
        QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
        if (!dict.isDictionary())
            return;
        const ColourSpace cs = pdf::colourSpaceOf(dict.getKey("/ColorSpace"));
        // A palette shading keeps its indices; only the colour space changes.
        if (cs.family == SpaceFamily::Indexed) {
            dict.replaceKey("/ColorSpace", convertSpace(dict.getKey("/ColorSpace"), ink));
            return;
        }
        if (cs.family != SpaceFamily::Rgb)
            return;
        const long long type = dict.getKey("/ShadingType").isInteger() ? dict.getKey("/ShadingType").getIntValue() : 0;
        QPDFObjectHandle function = dict.getKey("/Function");
        // Types 2 to 7 with a function are converted. A function-based shading, or a mesh that
        // gives colours per vertex, makes the conversion fail.
        if (type < 2 || type > 7 || function.isNull())
            refuse("a shading of type " + std::to_string(type) + " without a colour function cannot be converted");
        // The function's input: an axial or radial shading's t, a mesh's parametric value.
        std::vector<double> domain = FunctionSampler::numbersOf(dict.getKey(type <= 3 ? "/Domain" : "/Decode"));
        // A mesh's Decode ends with the range of its parametric value, so only the last pair is
        // kept.
        if (type > 3 && domain.size() >= 2)
            domain.erase(domain.begin(), domain.end() - 2);
        if (domain.size() != 2)
            domain = {0, 1};
        FunctionSampler sampler;
        const int components = ink == Ink::Cmyk ? 4 : 1;
        std::string samples;
        samples.reserve(std::size_t(kShadingSamples * components * 2));
        for (int i = 0; i < kShadingSamples; ++i) {
            // Even steps across the domain: with [0 1], sample 0 is 0, sample 1023 is 1, and the
            // step is 1/1023.
            const double x = domain[0] + (domain[1] - domain[0]) * i / (kShadingSamples - 1);
            const std::vector<double> rgb = sampler.evaluate(function, x);
            if (rgb.size() != 3)
                refuse("a shading's function does not give RGB colours");
            for (double v : m_colours.convert(rgb, cs.icc, ink)) {
                // Each component is stored as a 16-bit big-endian sample.
                const auto n = static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
                samples.push_back(char(n >> 8));
                samples.push_back(char(n & 0xff));
            }
        }
        // The new function holds 1024 samples × components × 2 bytes: 8192 bytes for CMYK and 2048
        // for grey.
        QPDFObjectHandle sampled = m_pdf.newStream(samples);
        QPDFObjectHandle s = sampled.getDict();
        s.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(0));
        // The same domain as before, so the shading's parameter maps onto the new function as it
        // did onto the old.
        s.replaceKey("/Domain", QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(domain[0], 6),
                                                            QPDFObjectHandle::newReal(domain[1], 6)}));
        std::vector<QPDFObjectHandle> range;
        for (int c = 0; c < components; ++c) {
            range.push_back(QPDFObjectHandle::newInteger(0));
            range.push_back(QPDFObjectHandle::newInteger(1));
        }
        // One [0 1] pair per component of the ink.
        s.replaceKey("/Range", QPDFObjectHandle::newArray(range));
        s.replaceKey("/Size", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(kShadingSamples)}));
        s.replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(16));
        dict.replaceKey("/Function", sampled);
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(deviceSpace(ink)));
        // A Background of three values is converted like any other colour; any other length is
        // left as it is.
        const std::vector<double> background = FunctionSampler::numbersOf(dict.getKey("/Background"));
        if (background.size() == 3) {
            std::vector<QPDFObjectHandle> converted;
            for (double v : m_colours.convert(background, cs.icc, ink))
                converted.push_back(QPDFObjectHandle::newReal(v, 4));
            dict.replaceKey("/Background", QPDFObjectHandle::newArray(converted));
        }
    }

    // A soft mask's backdrop is a colour of its group's blending space, which has changed.
    void convertBackdrop(QPDFObjectHandle mask)
    {
        // A backdrop of three values, read as an RGB colour, is converted into the group's
        // blending space; others are left as they are.
        const std::vector<double> backdrop = FunctionSampler::numbersOf(mask.getKey("/BC"));
        QPDFObjectHandle group = mask.getKey("/G").isStream() ? mask.getKey("/G").getDict().getKey("/Group")
                                                              : QPDFObjectHandle();
        if (backdrop.size() != 3 || !group.isDictionary())
            return;
        const ColourSpace cs = pdf::colourSpaceOf(group.getKey("/CS"));
        // The group's space was converted in run(), so DeviceGray means grey ink and anything else
        // means CMYK.
        const Ink ink = cs.family == SpaceFamily::Gray ? Ink::Grey : Ink::Cmyk;
        std::vector<QPDFObjectHandle> converted;
        for (double v : m_colours.convert(backdrop, {}, ink))
            converted.push_back(QPDFObjectHandle::newReal(v, 4));
        mask.replaceKey("/BC", QPDFObjectHandle::newArray(converted));
    }

    QPDF& m_pdf;
    Colours m_colours;
    std::vector<Unit> m_units;
    // Indirect objects already taken, so each is converted only once, with the first ink that
    // reached it.
    std::set<QPDFObjGen> m_claimed;
    std::set<std::pair<QPDFObjGen, Ink>> m_resourcesSeen;
    std::set<QPDFObjGen> m_masksSeen;
    // The resources entry is what walkForm gives a mask's group form as inherited resources.
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> m_masks;   // soft mask, resources it is named in
    std::vector<std::pair<QPDFObjectHandle, Ink>> m_spaceDicts;
    std::vector<std::pair<QPDFObjectHandle, Ink>> m_groups;
    // Pictures collected by the walk, with the ink each was reached with.
    std::vector<std::pair<QPDFObjectHandle, Ink>> m_images;
    std::vector<std::pair<QPDFObjectHandle, Ink>> m_shadings;
    struct Early
    {
        // Shared with the worker thread that converts it.
        std::shared_ptr<PictureJob> job;
        std::future<void> done;
    };
    // Declared last, so that its threads are waited for before what they use goes.
    std::map<QPDFObjGen, Early> m_early;
};

// A PDF date with its UTC offset as +HH'MM': an offset of 90 minutes gives "+01'30'". The quoted
// D: is written literally.
QString pdfDate(const QDateTime& t)
{
    const int offset = t.offsetFromUtc() / 60;
    return t.toString(QStringLiteral("'D:'yyyyMMddHHmmss"))
         + QStringLiteral("%1%2'%3'")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// The same moment as ISO 8601, with its offset from UTC.
QString xmpDate(const QDateTime& t)
{
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// Escapes text placed in the XMP's XML.
QString xmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

// The document's metadata as PDF/X asks: the version, title, creating program and dates, the
// same in the information dictionary and in XMP, and the printing condition with its profile.
// The press's profile packed once for all the files made with it: a profile runs to a few
// hundred kilobytes, which qpdf would otherwise deflate again in every export.
std::string deflatedProfile(const QByteArray& icc)
{
    // The cache is shared by all exports and guarded by the mutex. It is packed again when the
    // profile differs or the last packing failed; callers get a copy.
    static std::mutex mutex;
    static QByteArray packedFrom;
    static std::string packed;
    const std::lock_guard<std::mutex> lock(mutex);
    if (packedFrom != icc || packed.empty()) {
        packed = deflated(icc.toStdString());
        packedFrom = icc;
    }
    return packed;
}

// Fills the information dictionary, replaces the document's XMP metadata, and sets a single output
// intent that carries the press profile.
void declarePdfX(QPDF& pdf, PdfXVersion version, const PressProfile& profile)
{
    const QString versionName = pdfXVersionName(version);
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A file without an information dictionary is given a new indirect one.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    // A title that is missing or blank becomes "Untitled".
    QString title = info.getKey("/Title").isString() ? QString::fromStdString(info.getKey("/Title").getUTF8Value()) : QString();
    if (title.trimmed().isEmpty())
        title = QStringLiteral("Untitled");
    const QString creator = QStringLiteral("Quillmark");
    // An existing Producer is kept; otherwise the creator's name is used.
    const QString producer = info.getKey("/Producer").isString()
                                 ? QString::fromStdString(info.getKey("/Producer").getUTF8Value())
                                 : creator;
    const QDateTime now = QDateTime::currentDateTime();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator.toStdString()));
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(producer.toStdString()));
    // Both dates are the moment of conversion, the same as in the XMP.
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(now).toStdString()));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(now).toStdString()));
    info.replaceKey("/Trapped", QPDFObjectHandle::newName("/False"));
    info.replaceKey("/GTS_PDFXVersion", QPDFObjectHandle::newString(versionName.toStdString()));

    // One new UUID serves as both document and instance ID.
    const QString documentId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\"\n"
                       "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
                       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                       "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
                       "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
                       "    xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n"
                       "   <dc:format>application/pdf</dc:format>\n"
                       "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                       "   <xmp:CreatorTool>%2</xmp:CreatorTool>\n"
                       "   <xmp:CreateDate>%3</xmp:CreateDate>\n"
                       "   <xmp:ModifyDate>%3</xmp:ModifyDate>\n"
                       "   <xmp:MetadataDate>%3</xmp:MetadataDate>\n"
                       "   <pdf:Producer>%4</pdf:Producer>\n"
                       "   <pdf:Trapped>False</pdf:Trapped>\n"
                       "   <xmpMM:DocumentID>uuid:%5</xmpMM:DocumentID>\n"
                       "   <xmpMM:InstanceID>uuid:%5</xmpMM:InstanceID>\n"
                       "   <xmpMM:VersionID>1</xmpMM:VersionID>\n"
                       "   <xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n"
                       "   <pdfxid:GTS_PDFXVersion>%6</pdfxid:GTS_PDFXVersion>\n"
                       "  </rdf:Description>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end=\"w\"?>")
            .arg(xmlText(title), xmlText(creator), xmpDate(now), xmlText(producer), documentId, versionName);
    // The XMP replaces any metadata the catalogue had.
    QPDFObjectHandle metadata = pdf.newStream(xmp.toUtf8().toStdString());
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Metadata", metadata);

    // The profile is stored packed when packing succeeded, and plain otherwise.
    QPDFObjectHandle dest = pdf.newStream();
    if (const std::string packed = deflatedProfile(profile.icc); !packed.empty())
        dest.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    else
        dest.replaceStreamData(profile.icc.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // Four components, as the output profile is CMYK.
    dest.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(4));
    QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFX"));
    // A profile from no registry is a custom condition, described by its own name.
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("Custom"));
    intent.replaceKey("/OutputCondition", QPDFObjectHandle::newUnicodeString(profile.description.toStdString()));
    intent.replaceKey("/Info", QPDFObjectHandle::newUnicodeString(profile.description.toStdString()));
    // The registry that the output intent names.
    intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
    intent.replaceKey("/DestOutputProfile", dest);
    // Replaces any output intents with this single one, as an indirect object.
    root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({pdf.makeIndirectObject(intent)}));
}

// Building a profile's transforms costs more than converting a card's colours, so the last
// export's are kept for the next one into the same profile. An export takes them for itself;
// another running meanwhile builds its own.
std::mutex keptMutex;
// The profile the kept transform was built for.
QByteArray keptProfile;
// Empty while an export holds it, so another export running meanwhile builds its own.
std::unique_ptr<CmykTransform> keptTransform;

// The kept transform is moved out when its profile matches, so no two exports share one. Otherwise
// a new one is built.
std::unique_ptr<CmykTransform> takeTransform(const QByteArray& icc, QString* problem)
{
    {
        const std::lock_guard<std::mutex> lock(keptMutex);
        if (keptTransform && keptProfile == icc)
            return std::move(keptTransform);
    }
    // Null when the profile cannot be used, with the reason in `problem`.
    return CmykTransform::create(icc, problem);
}

// Replaces whatever was kept. A transform that gathered more than six picture transforms is
// dropped instead.
void keepTransform(const QByteArray& icc, std::unique_ptr<CmykTransform> transform)
{
    // One for each picture profile a file embedded: not kept past a few, so that a long session
    // does not gather them.
    constexpr std::size_t kMostKept = 6;
    // transformCount grows with each picture profile the file embedded.
    if (transform->transformCount() > kMostKept)
        return;
    const std::lock_guard<std::mutex> lock(keptMutex);
    keptProfile = icc;
    keptTransform = std::move(transform);
}

} // namespace

// State shared by the constructor and finish().
struct PdfXConversion::Private
{
    explicit Private(QPDF& pdf) : pdf(pdf) {}
    QPDF& pdf;
    PdfXVersion version = PdfXVersion::None;
    std::optional<PressProfile> profile;
    QString problem;
    std::unique_ptr<CmykTransform> cmyk;
    std::unique_ptr<PdfXConverter> converter;   // after `cmyk`: goes first, waiting for its threads
};

// The constructor and finish() are to be called in that order. The constructor loads the profile
// and transform and starts the early pictures; finish() converts the rest. A problem met here is
// kept and returned by finish().
PdfXConversion::PdfXConversion(QPDF& pdf, const PdfXOptions& options) : d(std::make_unique<Private>(pdf))
{
    d->version = options.version;
    // With no PDF/X asked for, nothing is loaded, and finish() returns an empty string.
    if (d->version == PdfXVersion::None)
        return;
    // When no profile is found, the reason is in `problem` and the conversion stops here.
    d->profile = pressProfile(options.profilePath, &d->problem);
    if (!d->profile)
        return;
    d->cmyk = takeTransform(d->profile->icc, &d->problem);
    if (!d->cmyk) {
        // The profile's path is put before the reason.
        d->problem = QStringLiteral("%1: %2").arg(d->profile->path, d->problem);
        return;
    }
    d->converter = std::make_unique<PdfXConverter>(pdf, *d->cmyk);
    try {
        // A failure while starting pictures is recorded, and finish() returns it instead of
        // converting.
        d->converter->startPictures();
    } catch (const std::exception& e) {
        d->problem = QStringLiteral("the colours could not be converted for the press: %1").arg(QString::fromStdString(e.what()));
    }
}

// Defined here, where Private is complete, so unique_ptr can destroy it.
PdfXConversion::~PdfXConversion() = default;

QString PdfXConversion::finish()
{
    // Returns at once when nothing was asked for or an earlier step failed.
    if (d->version == PdfXVersion::None || !d->problem.isEmpty())
        return d->problem;
    try {
        // The conversion, then the declarations, and the file is PDF/X only if both succeed.
        d->converter->run();
        declarePdfX(d->pdf, d->version, *d->profile);
    } catch (const std::exception& e) {
        return QStringLiteral("the colours could not be converted for the press: %1").arg(QString::fromStdString(e.what()));
    }
    // The converter goes first, so its threads have finished with the transform before it is
    // handed on.
    d->converter.reset();
    // The transform is kept only after success; after a failure it is destroyed with the
    // conversion.
    keepTransform(d->profile->icc, std::move(d->cmyk));
    return {};
}

// The whole conversion at once, with no pictures started early.
QString makePdfX(QPDF& pdf, const PdfXOptions& options)
{
    return PdfXConversion(pdf, options).finish();
}

} // namespace quillmark::output
