/*
 * Reads typed numbers with hand-written grammars and converts only checked text with the C locale.
 * parseNumber is the shared path: trim the text, treat empty as 0, turn commas into points, drop
 * an inch mark, try a plain decimal, then under inch rules a signed mixed fraction. The public
 * functions differ only in which rules they turn on.
 */
#include "settings/NumberText.h"

#include "settings/Codes.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace quillmark::settings {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits with an optional sign: no blanks, no hex, nothing after the digits.
std::optional<std::int32_t> strictInteger(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // A bare sign has no digits and is rejected.
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (!isDigit(t[k]))
            return std::nullopt;
    }
    // The scan has already limited the text to a sign and digits, so the conversion only has to
    // catch overflow: "3000000000" passes the scan but does not fit 32 bits.
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

// [sign] digits [. digits] [exponent], or [sign] . digits [exponent]; point as separator.
// Written out by hand because the library parsers also take "inf", "nan" and hex.
std::optional<double> plainDecimal(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass but "." alone
    // fails.
    qsizetype digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent needs at least one digit: "1e" fails and "1e-3" passes.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The finiteness check rejects well-formed text that overflows, such as "1e999".
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// "8 1/2", "1/2", "8", with the leading minus already taken off and inner minus signs blanked.
std::optional<double> mixedFraction(const QString& t)
{
    double whole = 0;
    QString rest = t;
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0) {
        const auto w = strictInteger(QStringView(t).left(blank));
        if (!w)
            return std::nullopt;
        whole = *w;
        rest = t.mid(blank + 1).trimmed();
        if (rest.isEmpty())
            return whole;
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const auto n = strictInteger(QStringView(rest).left(slash));
    const auto d = strictInteger(QStringView(rest).mid(slash + 1));
    // A zero numerator is rejected, and a zero denominator is rejected so no division by zero
    // happens.
    if (!n || !d || *n == 0 || *d == 0)
        return std::nullopt;
    // The whole part is added after the fraction. "8 1/2" gives 0.5 + 8 = 8.5, and the caller
    // applies any sign.
    return double(*n) / double(*d) + whole;
}

std::optional<double> parseNumber(const QString& text, bool inchRules)
{
    QString t = text.trimmed();
    // Empty text counts as 0 rather than as unreadable.
    if (t.isEmpty())
        return 0.0;
    t.replace(u',', u'.');
    if (inchRules && t.endsWith(u'"')) {
        t.chop(1);
        t = t.trimmed();
        // A lone inch mark is unreadable rather than 0.
        if (t.isEmpty())
            return std::nullopt;
    }
    // Plain decimals are tried first, so "0.5" or "-2" never reach the fraction rules.
    if (const auto v = plainDecimal(t))
        return v;
    if (!inchRules)
        return std::nullopt;
    double sign = 1;
    // The sign is taken off before the inner minuses are blanked. So "-1/4" gives -1 × 0.25, and
    // "8-1/2" becomes "8 1/2", which is 8.5.
    if (t.startsWith(u'-')) {
        sign = -1;
        t.remove(0, 1);
    }
    t.replace(u'-', u' ');
    const auto v = mixedFraction(t);
    if (!v)
        return std::nullopt;
    return *v * sign;
}

} // namespace

std::optional<double> parseDimension(const QString& text, std::int32_t unitCode)
{
    return parseNumber(text, unitCode == units::kInches);
}

std::optional<double> parseFractionNumber(const QString& text)
{
    return parseNumber(text, true);
}

std::optional<std::int32_t> parseInteger(const QString& text)
{
    return strictInteger(QStringView(text).trimmed());
}

double parseSettingFloat(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    // Blanks are removed everywhere: "1 234,5" reads as 1234.5. No inch or fraction rules apply
    // here.
    t.remove(u' ');
    return plainDecimal(t).value_or(0.0);
}

QString formatSettingFloat(double value, const QString& decimalSeparator)
{
    // Very small or large values are written with an exponent. plainDecimal accepts an exponent,
    // so parseSettingFloat reads them back, and it also turns a comma separator back into a point.
    QString text = QString::number(value, 'g', 15);
    if (decimalSeparator != QStringLiteral("."))
        text.replace(u'.', decimalSeparator);
    return text;
}

} // namespace quillmark::settings
