/*
 * Reads a PDF content stream as operators, each handed to handleOperator with its operands and,
 * when m_keepsText is set, the raw text before it. There are two ways in. qpdf's tokenizer can
 * drive handleToken and handleEOF token by token. Alternatively, readQuickly scans the bytes
 * itself and returns false, having handed nothing, when the stream holds anything its scanner does
 * not handle. pass and place write out text, either into the string readQuickly set or through
 * write. colourSpaceOf sorts a colour-space object into a family, following names through the
 * resources and indexed, separation and pattern spaces to their base.
 */
#include "output/PdfContent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::output::pdf {

void OperatorReader::handleToken(const Token& token)
{
    // Spaces and comments only join the kept text, never the operands.
    switch (token.getType()) {
    case QPDFTokenizer::tt_space:
    case QPDFTokenizer::tt_comment:
        if (m_keepsText)
            m_text += token.getRawValue();
        return;
    case QPDFTokenizer::tt_eof: return;   // handleEOF follows
    case QPDFTokenizer::tt_array_open:
    // Tokens inside arrays and dictionaries are operands, so a word there is not an operator.
    case QPDFTokenizer::tt_dict_open: ++m_depth; break;
    case QPDFTokenizer::tt_array_close:
    // Clamped at 0 so that a stray close does not push later operators into an array.
    case QPDFTokenizer::tt_dict_close: m_depth = std::max(0, m_depth - 1); break;
    case QPDFTokenizer::tt_word:
        if (m_depth == 0) {
            // A top-level word is the operator: the operands and text gathered since the previous
            // one go with it, and both are cleared for the next.
            handleOperator(token, m_operands, m_text);
            m_operands.clear();
            m_text.clear();
            return;
        }
        break;
    default: break;
    }
    if (m_keepsText)
        m_text += token.getRawValue();
    m_operands.push_back(token);
}

void OperatorReader::handleEOF()
{
    // An eof token stands in for the operator, so operands left after the last operator still
    // reach handleOperator.
    handleOperator(Token(QPDFTokenizer::tt_eof, ""), m_operands, m_text);
    m_operands.clear();
    m_text.clear();
}

void OperatorReader::pass(const std::string& text, const Token& op)
{
    // m_out is set only during readQuickly's second scan; otherwise text goes through write and
    // writeToken. The eof token has no text of its own to add.
    if (m_out) {
        m_out->append(text);
        if (op.getType() != QPDFTokenizer::tt_eof)
            m_out->append(op.getRawValue());
        return;
    }
    write(text);
    if (op.getType() != QPDFTokenizer::tt_eof)
        writeToken(op);
}

void OperatorReader::place(const std::string& text)
{
    if (m_out)
        m_out->append(text);
    else
        write(text);
}

namespace {

bool isSpace(char c)
{
    // The six PDF whitespace characters, NUL included.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

bool isRegular(char c)
{
    return !isSpace(c) && !isDelimiter(c);
}

// What a run of regular characters is, as qpdf's tokenizer calls it; tt_bad for a run that
// starts like a number and is none, which the quick read leaves to qpdf.
QPDFTokenizer::token_type_e wordType(std::string_view w)
{
    // The pattern is an optional sign, then digits with at most one point. For example "-1.5" is
    // real and "12" an integer. "1.2.3" stops at the second point and, starting with a digit, is
    // tt_bad. A lone "." or "+" has no digits and is tt_bad too.
    std::size_t i = 0;
    if (w[0] == '+' || w[0] == '-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < w.size(); ++i) {
        if (w[i] >= '0' && w[i] <= '9')
            digits = true;
        else if (w[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (i == w.size() && digits)
        return point ? QPDFTokenizer::tt_real : QPDFTokenizer::tt_integer;
    if (w[0] == '+' || w[0] == '-' || w[0] == '.' || (w[0] >= '0' && w[0] <= '9'))
        return QPDFTokenizer::tt_bad;
    if (w == "true" || w == "false")
        return QPDFTokenizer::tt_bool;
    if (w == "null")
        return QPDFTokenizer::tt_null;
    return QPDFTokenizer::tt_word;
}

} // namespace

bool OperatorReader::readQuickly(std::string_view data, std::string& out)
{
    // The first scan only validates, so on refusal nothing was dispatched and out is untouched.
    // The reserve leaves an eighth extra for text the handler adds.
    if (!scan(data, false))
        return false;
    out.reserve(out.size() + data.size() + data.size() / 8);
    m_out = &out;
    scan(data, true);
    m_out = nullptr;
    return true;
}

// The first pass only checks that every token is one the scanner knows; the second hands the
// operators over. Operands are kept as places in the stream and made tokens only for an operator
// the reader wants.
bool OperatorReader::scan(std::string_view data, bool dispatch)
{
    // An operand is kept as its type and byte range; a Token is built from it only when a wanted
    // operator is handed over.
    struct Span
    {
        QPDFTokenizer::token_type_e type;
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Span> operands;
    Tokens tokens;
    std::size_t textStart = 0;
    int depth = 0;
    const std::size_t n = data.size();
    // The kept text runs from just after the previous operator up to textEnd. Passing the
    // operator's start therefore excludes the operator word itself.
    const auto hand = [&](const Token& op, std::size_t textEnd) {
        tokens.clear();
        for (const Span& s : operands)
            tokens.emplace_back(s.type, std::string(data.substr(s.begin, s.end - s.begin)));
        handleOperator(op, tokens,
                       m_keepsText ? std::string(data.substr(textStart, textEnd - textStart)) : std::string());
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = data[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // Comments are skipped as tokens, but stay inside the text slice between textStart and the
        // next operator.
        if (c == '%') {
            while (i < n && data[i] != '\n' && data[i] != '\r')
                ++i;
            continue;
        }
        const std::size_t start = i;
        QPDFTokenizer::token_type_e type;
        if (c == '(') {
            // The opening parenthesis brings nesting to 1 and the matching close back to 0. A
            // backslash skips the next byte, so an escaped parenthesis does not count. A string
            // left open to the end refuses the stream.
            int nesting = 0;
            for (; i < n; ++i) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '(')
                    ++nesting;
                else if (data[i] == ')' && --nesting == 0)
                    break;
            }
            if (i >= n)
                return false;
            ++i;
            type = QPDFTokenizer::tt_string;
        } else if (c == '<' && i + 1 < n && data[i + 1] == '<') {
            i += 2;
            ++depth;
            type = QPDFTokenizer::tt_dict_open;
        } else if (c == '<') {
            // A hex string ends at the first '>'; without one the stream is refused.
            const std::size_t close = data.find('>', i);
            if (close == std::string_view::npos)
                return false;
            i = close + 1;
            type = QPDFTokenizer::tt_string;
        } else if (c == '>' && i + 1 < n && data[i + 1] == '>') {
            i += 2;
            depth = std::max(0, depth - 1);
            type = QPDFTokenizer::tt_dict_close;
        } else if (c == '[' || c == ']') {
            ++i;
            depth = c == '[' ? depth + 1 : std::max(0, depth - 1);
            type = c == '[' ? QPDFTokenizer::tt_array_open : QPDFTokenizer::tt_array_close;
        } else if (c == '/') {
            ++i;
            // A name with a '#' escape is refused, leaving its decoding to qpdf.
            for (; i < n && isRegular(data[i]); ++i)
                if (data[i] == '#')
                    return false;
            type = QPDFTokenizer::tt_name;
        } else if (isRegular(c)) {
            while (i < n && isRegular(data[i]))
                ++i;
            const std::string_view word = data.substr(start, i - start);
            type = wordType(word);
            if (type == QPDFTokenizer::tt_bad)
                return false;
            if (type == QPDFTokenizer::tt_word && depth == 0) {
                // Inline images are refused, because the bytes after ID are image data and not
                // tokens.
                if (word == "BI" || word == "ID" || word == "EI")
                    return false;
                // A wanted operator is handed over. An unwanted one, when text is kept, is copied
                // straight to out together with everything since the previous operator. Either way
                // the operands are dropped and textStart moves past the word.
                if (dispatch) {
                    if (wants(word))
                        hand(Token(QPDFTokenizer::tt_word, std::string(word)), start);
                    else if (m_keepsText)
                        m_out->append(data.substr(textStart, i - textStart));
                }
                operands.clear();
                textStart = i;
                continue;
            }
        } else {
            // Characters that cannot begin a token here: ')', a lone '>' and braces.
            return false;   // ')', a lone '>', braces
        }
        operands.push_back({type, start, i});
    }
    if (dispatch)
        hand(Token(QPDFTokenizer::tt_eof, ""), n);
    return true;
}

std::optional<double> OperatorReader::number(const Token& token)
{
    if (token.getType() != QPDFTokenizer::tt_integer && token.getType() != QPDFTokenizer::tt_real)
        return std::nullopt;
    const double v = std::strtod(token.getValue().c_str(), nullptr);
    // Infinite or NaN results from strtod are rejected rather than returned.
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::vector<double> OperatorReader::numbers(const Tokens& operands)
{
    std::vector<double> values;
    for (const Token& t : operands) {
        const std::optional<double> v = number(t);
        if (!v)
            return {};
        values.push_back(*v);
    }
    return values;
}

std::string OperatorReader::name(const Tokens& operands)
{
    // Only the last operand is looked at; anything but a name gives an empty string.
    if (operands.empty() || operands.back().getType() != QPDFTokenizer::tt_name)
        return {};
    return operands.back().getValue();
}

namespace {

ColourSpace spaceOf(QPDFObjectHandle space, QPDFObjectHandle resources, int depth)
{
    ColourSpace result;
    // The depth limit stops a loop of spaces that refer to one another.
    if (depth > 8)
        return result;
    if (space.isName()) {
        const std::string n = space.getName();
        if (n == "/DeviceGray" || n == "/G")
            result.family = SpaceFamily::Gray;
        else if (n == "/DeviceRGB" || n == "/RGB")
            result.family = SpaceFamily::Rgb;
        else if (n == "/DeviceCMYK" || n == "/CMYK")
            result.family = SpaceFamily::Cmyk;
        else if (n == "/Pattern")
            result.family = SpaceFamily::Pattern;
        else if (resources.isDictionary() && resources.getKey("/ColorSpace").isDictionary()
                 && resources.getKey("/ColorSpace").hasKey(n))
            return spaceOf(resources.getKey("/ColorSpace").getKey(n), {}, depth + 1);
        return result;
    }
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName())
        return result;
    const std::string family = space.getArrayItem(0).getName();
    QPDFObjectHandle second = space.getArrayNItems() > 1 ? space.getArrayItem(1) : QPDFObjectHandle::newNull();
    if (family == "/ICCBased" && second.isStream()) {
        QPDFObjectHandle n = second.getDict().getKey("/N");
        // The family comes from /N, the count of components. Only an RGB profile keeps its bytes,
        // read with generalized decoding.
        const int components = n.isInteger() ? int(n.getIntValue()) : 0;
        result.family = components == 1 ? SpaceFamily::Gray
                      : components == 3 ? SpaceFamily::Rgb
                      : components == 4 ? SpaceFamily::Cmyk
                                        : SpaceFamily::Other;
        if (result.family == SpaceFamily::Rgb) {
            const std::shared_ptr<Buffer> data = second.getStreamData(qpdf_dl_generalized);
            result.icc = QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        }
    } else if (family == "/CalRGB") {
        result.family = SpaceFamily::Rgb;
    } else if (family == "/CalGray") {
        result.family = SpaceFamily::Gray;
    } else if (family == "/Indexed" || family == "/I") {
        result.family = SpaceFamily::Indexed;
        // An indexed space records the family of its base space, the array's second element.
        result.base = spaceOf(second, resources, depth + 1).family;
    } else if (family == "/Separation" || family == "/DeviceN") {
        // Inks of their own, printed as their alternate space says where a press lacks them.
        if (space.getArrayNItems() > 2)
            result.base = spaceOf(space.getArrayItem(2), resources, depth + 1).family;
    } else if (family == "/Pattern") {
        result.family = SpaceFamily::Pattern;
        // A pattern with an underlying space records that space's family as its base.
        if (!second.isNull())
            result.base = spaceOf(second, resources, depth + 1).family;
    }
    return result;
}

} // namespace

ColourSpace colourSpaceOf(QPDFObjectHandle space, QPDFObjectHandle resources)
{
    // The search starts at depth 0, so at most nine levels are followed.
    return spaceOf(space, resources, 0);
}

} // namespace quillmark::output::pdf
