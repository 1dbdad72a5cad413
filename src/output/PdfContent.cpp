#include "output/PdfContent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillmark::output::pdf {

void OperatorReader::handleToken(const Token& token)
{
    switch (token.getType()) {
    case QPDFTokenizer::tt_space:
    case QPDFTokenizer::tt_comment:
        if (m_keepsText)
            m_text += token.getRawValue();
        return;
    case QPDFTokenizer::tt_array_open:
    case QPDFTokenizer::tt_dict_open: ++m_depth; break;
    case QPDFTokenizer::tt_array_close:
    case QPDFTokenizer::tt_dict_close: m_depth = std::max(0, m_depth - 1); break;
    case QPDFTokenizer::tt_word:
        if (m_depth == 0) {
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
    handleOperator(Token(QPDFTokenizer::tt_eof, ""), m_operands, m_text);
    m_operands.clear();
    m_text.clear();
}

void OperatorReader::pass(const std::string& text, const Token& op)
{
    write(text);
    if (op.getType() != QPDFTokenizer::tt_eof)
        writeToken(op);
}

std::optional<double> OperatorReader::number(const Token& token)
{
    if (token.getType() != QPDFTokenizer::tt_integer && token.getType() != QPDFTokenizer::tt_real)
        return std::nullopt;
    const double v = std::strtod(token.getValue().c_str(), nullptr);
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
    if (operands.empty() || operands.back().getType() != QPDFTokenizer::tt_name)
        return {};
    return operands.back().getValue();
}

namespace {

ColourSpace spaceOf(QPDFObjectHandle space, QPDFObjectHandle resources, int depth)
{
    ColourSpace result;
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
        result.base = spaceOf(second, resources, depth + 1).family;
    } else if (family == "/Separation" || family == "/DeviceN") {
        // Inks of their own, printed as their alternate space says where a press lacks them.
        if (space.getArrayNItems() > 2)
            result.base = spaceOf(space.getArrayItem(2), resources, depth + 1).family;
    } else if (family == "/Pattern") {
        result.family = SpaceFamily::Pattern;
        if (!second.isNull())
            result.base = spaceOf(second, resources, depth + 1).family;
    }
    return result;
}

} // namespace

ColourSpace colourSpaceOf(QPDFObjectHandle space, QPDFObjectHandle resources)
{
    return spaceOf(space, resources, 0);
}

} // namespace quillmark::output::pdf
