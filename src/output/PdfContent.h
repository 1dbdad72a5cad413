#pragma once

// What the PDF/X conversion and the preflight share in reading a PDF: content streams operator
// by operator, and colour spaces by family.
// Included by sources that use qpdf only (they build as C++17 under clang).

// qpdf's headers ask which of its pointer types a program means; ours uses std::shared_ptr.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace quillmark::output::pdf {

using Token = QPDFTokenizer::Token;
using Tokens = std::vector<Token>;

// A content stream read operator by operator: the operands before each operator are handed
// over with it, and, for a reader that writes the stream anew, the text before it as it stood
// (spaces and comments included). Inline images come as an operand of the operator after them
// ("EI").
class OperatorReader : public QPDFObjectHandle::TokenFilter
{
public:
    explicit OperatorReader(bool keepsText = false) : m_keepsText(keepsText) {}

    void handleToken(const Token& token) override;
    void handleEOF() override;

    // Reads `data`, a content stream's decoded bytes, with a scanner of our own, several times
    // quicker than qpdf's tokenizer on the streams our PDFs hold; what is written goes to `out`.
    // What the scanner does not take (inline images, braces, names with escapes, unclosed
    // strings, words that only look like numbers) makes it return false before anything was
    // handed over: the stream is then to be read through qpdf.
    bool readQuickly(std::string_view data, std::string& out);

    // The number a token holds, if it is one.
    static std::optional<double> number(const Token& token);
    // The operands that are numbers, in order, when every operand is one; else empty.
    static std::vector<double> numbers(const Tokens& operands);
    // The last operand when it is a name ("/CS0"), else empty.
    static std::string name(const Tokens& operands);

protected:
    // `operands` leaves out spaces and comments; `text` is everything since the last operator
    // (kept only for a reader that keeps text). At the end of the stream, whatever follows the
    // last operator comes with an empty operator.
    virtual void handleOperator(const Token& op, const Tokens& operands, const std::string& text) = 0;
    // Writes the text and the operator as they came.
    void pass(const std::string& text, const Token& op);
    // Writes what the reader puts in place of an operator and its operands.
    void place(const std::string& text);
    // Whether handleOperator is to see `op`; a quick read writes the others as they stand.
    virtual bool wants(std::string_view op) const
    {
        (void)op;
        return true;
    }

private:
    bool m_keepsText;
    std::string m_text;
    Tokens m_operands;
    int m_depth = 0;   // inside an array or dictionary operand
    std::string* m_out = nullptr;   // where a quick read writes

    bool scan(std::string_view data, bool dispatch);
};

// The families of colour space that decide what a colour becomes.
enum class SpaceFamily {
    Gray,       // DeviceGray, CalGray, ICCBased with one component
    Rgb,        // DeviceRGB, CalRGB, ICCBased with three
    Cmyk,       // DeviceCMYK, ICCBased with four
    Indexed,    // a palette over another space
    Pattern,    // patterns; uncoloured ones take colours of their base space
    Other,      // Lab, Separation, DeviceN, anything unknown
};

struct ColourSpace
{
    SpaceFamily family = SpaceFamily::Other;
    QByteArray icc;                          // an ICCBased space's profile
    std::optional<SpaceFamily> base;         // Indexed and Pattern: the space beneath; Separation
                                             // and DeviceN: their alternate space
};

// Whether colours of a space end up as RGB: the space itself, or the one beneath or instead.
inline bool isRgb(const ColourSpace& space)
{
    return space.family == SpaceFamily::Rgb || space.base == SpaceFamily::Rgb;
}

// What `space` is: a name (a device space) or an array. `resources` resolves other names (as
// the operand of `cs`); a space that refers to itself is Other.
ColourSpace colourSpaceOf(QPDFObjectHandle space, QPDFObjectHandle resources = {});

} // namespace quillmark::output::pdf
