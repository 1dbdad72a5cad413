#include "stock/StockText.h"

#include "stock/StockTemplate.h"

#include <charconv>
#include <cmath>

namespace quillmark::stock {

namespace {

struct UnitInfo
{
    const char16_t* name;
    double points;
};

const UnitInfo kUnits[] = {
    {u"pt", 1.0}, {u"in", kPointsPerInch}, {u"mm", kPointsPerMm}, {u"cm", 10 * kPointsPerMm}, {u"pc", 12.0},
};

bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The number and the letters after it.
std::pair<QStringView, QStringView> split(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype end = t.size();
    while (end > 0 && isLetter(t[end - 1]))
        --end;
    // "1e" would leave an exponent without digits: the letters are then a unit no one knows.
    return {t.first(end).trimmed(), t.sliced(end)};
}

QString trimmedNumber(double value, int decimals)
{
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == u"-0" ? QStringLiteral("0") : s;
}

} // namespace

std::optional<double> parseLength(QStringView text)
{
    const auto [number, unit] = split(text);
    double perUnit = 1.0;
    if (!unit.isEmpty()) {
        const UnitInfo* found = nullptr;
        for (const UnitInfo& u : kUnits)
            if (unit == QStringView(u.name))
                found = &u;
        if (!found)
            return std::nullopt;
        perUnit = found->points;
    }
    // from_chars reads "0.5" and "5e-1" but neither "0,5" nor hexadecimal; "inf" and "nan" come
    // out as what they are and are refused below. A database holds some ten thousand lengths,
    // and this is five times quicker than going through a locale.
    char ascii[64];
    if (number.isEmpty() || number.size() >= qsizetype(sizeof ascii))
        return std::nullopt;
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (number[i].unicode() > 0x7F)
            return std::nullopt;
        ascii[i] = char(number[i].unicode());
    }
    const char* first = ascii;
    const char* last = ascii + number.size();
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value * perUnit;
}

QStringView lengthUnit(QStringView text)
{
    const QStringView unit = split(text).second;
    for (const UnitInfo& u : kUnits)
        if (unit == QStringView(u.name))
            return unit;
    return {};
}

QString pageValueText(double points, bool inches)
{
    return inches ? trimmedNumber(points / kPointsPerInch, 5) : trimmedNumber(points / kPointsPerMm, 3);
}

QString displayLength(double points, bool inches)
{
    return inches ? trimmedNumber(points / kPointsPerInch, 3) : trimmedNumber(points / kPointsPerMm, 2);
}

} // namespace quillmark::stock
