/*
 * Writes numbers as a spreadsheet format code asks. formatNumber splits the code into sections
 * (positive;negative;zero), picks one by the value's sign and turns it into Pieces with piecesOf.
 * Date and time sections go to formatDate, which turns the serial into calendar parts under the
 * 1900 or 1904 system, and numeric sections go to formatDigits. plainNumber gives General output
 * and fills the marker that "General" and "@" leave in text pieces. builtInNumberFormat turns a
 * workbook's built-in format id into a code so that it takes the same path.
 */
#include "merge/NumberFormat.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace quillmark::merge {

namespace {

// A piece of a format section: text shown as it stands, or a place the number fills.
struct Piece
{
    enum class Kind { Text, Digit, Point, Exponent, DatePart, AmPm };
    Kind kind = Kind::Text;
    QString text;          // Text: the characters; DatePart: "yyyy", "mm", "h", ...; AmPm: "AM/PM" or "A/P"
    QChar digit;           // Digit: '0', '#' or '?'
};

// The sections of a code, split at semicolons that are not quoted, escaped or in brackets.
QStringList sectionsOf(const QString& code)
{
    // "#,##0;(#,##0)" splits into "#,##0" and "(#,##0)". Quotes and backslashes stay in each
    // section for piecesOf.
    QStringList sections;
    QString current;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Inside quotes only the closing quote matters, so a ";" in "a;b" does not split.
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' && i + 1 < code.size()) {
            // The escaped character is copied with its backslash and skips the checks, so "\;"
            // does not split.
            current += c;
            current += code[++i];
            continue;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']' && bracket > 0) {
            // A "]" with no open bracket is copied as plain text.
            --bracket;
        } else if (c == u';' && bracket == 0) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last section is always added: an empty code gives one empty section, and a trailing ";"
    // gives an empty last one.
    sections << current;
    return sections;
}

bool isDateLetter(QChar c)
{
    const QChar l = c.toLower();
    return l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's';
}

// The pieces of one section. `isDate` says whether it shows a date or time.
std::vector<Piece> piecesOf(const QString& section, bool& isDate, int& percents, bool& grouping, int& thousands)
{
    std::vector<Piece> pieces;
    isDate = false;
    percents = 0;
    grouping = false;
    thousands = 0;
    // Neighbouring text merges into one Text piece, so formatting later needs no joining.
    const auto text = [&](const QString& t) {
        if (!pieces.empty() && pieces.back().kind == Piece::Kind::Text)
            pieces.back().text += t;
        else
            pieces.push_back(Piece{Piece::Kind::Text, t, {}});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            // A quote with no closing quote takes the rest of the section as text.
            const qsizetype end = section.indexOf(u'"', i + 1);
            text(section.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? section.size() : end;
        } else if (c == u'\\' && i + 1 < section.size()) {
            // The escaped character is shown literally, even a digit placeholder or date letter.
            text(section.mid(++i, 1));
        } else if (c == u'_' && i + 1 < section.size()) {
            // "_x" leaves room as wide as x; in text that is one space.
            ++i;
            text(QStringLiteral(" "));   // the width of the next character
        } else if (c == u'*' && i + 1 < section.size()) {
            // "*x" repeats x to fill a cell's width, which text has no use for, so both characters
            // are dropped.
            ++i;                         // fills the column: nothing in a text
        } else if (c == u'[') {
            // A bracket with no closing one takes the rest of the section.
            const qsizetype end = section.indexOf(u']', i + 1);
            const QString inside = section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? section.size() : end;
            // [$€-407] shows its symbol; [h] counts hours past a day; colours and conditions show nothing.
            if (inside.startsWith(u'$'))
                text(inside.mid(1).section(u'-', 0, 0));
            else if (!inside.isEmpty() && isDateLetter(inside[0]) && inside.count(inside[0]) == inside.size()
                     && inside[0].toLower() != u'y' && inside[0].toLower() != u'd') {
                // Only a bracket holding a single repeated h, m or s is elapsed time: "[mm]"
                // passes, "[Magenta]" does not because its letters differ.
                isDate = true;
                // The "[" stays in the text, so formatDate can tell elapsed parts ("[h", "[mm")
                // from clock parts.
                pieces.push_back(Piece{Piece::Kind::DatePart, QLatin1Char('[') + inside.toLower(), {}});
            }
        } else if (section.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            pieces.push_back(Piece{Piece::Kind::AmPm, QStringLiteral("AM/PM"), {}});
            i += 4;
        } else if (section.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            pieces.push_back(Piece{Piece::Kind::AmPm, QStringLiteral("A/P"), {}});
            i += 2;
        } else if (section.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            // Character 1 marks where the number is written; the text formatters replace it with
            // plainNumber.
            pieces.push_back(Piece{Piece::Kind::Text, QStringLiteral("\x01"), {}});   // the number as General shows it
            i += 6;
        } else if (isDateLetter(c) && c.toLower() != u'e') {
            qsizetype run = 1;
            while (i + run < section.size() && section[i + run].toLower() == c.toLower())
                ++run;
            isDate = true;
            // A run of one letter in any case is one lower-cased part: "YYYY" gives "yyyy" and
            // "MMM" gives "mmm".
            pieces.push_back(Piece{Piece::Kind::DatePart, QString(run, c.toLower()), {}});
            i += run - 1;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            pieces.push_back(Piece{Piece::Kind::Digit, {}, c});
        } else if (c == u'.') {
            // In a time, ".0" after seconds would be tenths; shown as a point.
            pieces.push_back(Piece{Piece::Kind::Point, {}, {}});
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // An exponent needs a following sign, which the piece keeps: "0.00E+00" gives Exponent
            // "+" followed by two exponent digits.
            pieces.push_back(Piece{Piece::Kind::Exponent, section.mid(i + 1, 1), {}});
            ++i;
        } else if (c == u',') {
            // Between digits it groups thousands; after the last one it divides by a thousand.
            const bool digitBefore = !pieces.empty() && pieces.back().kind == Piece::Kind::Digit;
            // "#,##0" sets grouping. With "0,", 1234567 is divided by 1000 and shows 1235; in
            // "0,," the second comma still follows the digit and divides again.
            const bool digitAfter = i + 1 < section.size()
                                    && (section[i + 1] == u'0' || section[i + 1] == u'#' || section[i + 1] == u'?');
            if (digitBefore && digitAfter)
                grouping = true;
            else if (digitBefore || (!pieces.empty() && thousands > 0 && pieces.back().kind != Piece::Kind::Text))
                ++thousands;
            else
                text(QStringLiteral(","));
        } else if (c == u'@') {
            // "@" writes the value through the same marker as "General".
            text(QStringLiteral("\x01"));
        } else {
            // Each "%" is shown and also multiplies the value by 100 in formatDigits.
            if (c == u'%')
                ++percents;
            text(QString(c));
        }
    }
    return pieces;
}

struct DayParts
{
    int year = 0, month = 0, day = 0, weekday = 0;   // weekday 1 Monday .. 7 Sunday
};

// The calendar day of a serial. The 1900 system counts 29 February 1900, a day that never was,
// as day 60: days before it are one off from an ordinary count.
std::optional<DayParts> dayOf(std::int64_t serial, bool date1904)
{
    // The 1900 system's day 60 is given directly as 29 February 1900, which QDate has no day for.
    if (!date1904 && serial == 60)
        return DayParts{1900, 2, 29, 3};
    // Serial 0 in the 1900 system is shown as day 0 of January 1900.
    if (!date1904 && serial == 0)
        return DayParts{1900, 1, 0, 6};
    // Before day 60 the count starts one day later: serial 59 gives 28 February 1900 and serial 61
    // gives 1 March 1900.
    const QDate base = date1904 ? QDate(1904, 1, 1) : (serial < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const QDate d = base.addDays(serial);
    // A date QDate cannot hold or a year past 9999 gives nothing, and the caller writes a plain
    // number instead.
    if (!d.isValid() || d.year() > 9999)
        return std::nullopt;
    return DayParts{d.year(), d.month(), d.day(), d.dayOfWeek()};
}

QString formatDate(double value, const std::vector<Piece>& pieces, bool date1904)
{
    static const std::array<const char*, 12> months = {"January", "February", "March",     "April",   "May",      "June",
                                                       "July",    "August",   "September", "October", "November", "December"};
    static const std::array<const char*, 7> days = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                                    "Sunday"};
    // Values outside 0 to 2958466 are written as plain numbers, not as dates.
    if (value < 0 || value > 2958466.0)
        return plainNumber(value);
    std::int64_t serial = std::int64_t(std::floor(value));
    // The fraction of the day is rounded to whole seconds; 0.99999999 gives 86400 s, which carries
    // into the next day at 00:00:00.
    std::int64_t seconds = std::llround((value - double(serial)) * 86400.0);
    if (seconds >= 86400) {
        ++serial;
        seconds -= 86400;
    }
    const std::optional<DayParts> day = dayOf(serial, date1904);
    if (!day)
        return plainNumber(value);
    // Any AM/PM part switches every hour part to the 12-hour clock.
    const bool twelveHours = std::any_of(pieces.begin(), pieces.end(),
                                         [](const Piece& p) { return p.kind == Piece::Kind::AmPm; });
    const int hour = int(seconds / 3600), minute = int(seconds / 60 % 60), second = int(seconds % 60);
    const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };

    QString out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind != Piece::Kind::DatePart) {
            // Non-date pieces in a date section show fixed text: a "0" placeholder gives "0", so
            // "mm:ss.0" always ends in ".0".
            if (p.kind == Piece::Kind::AmPm)
                out += p.text == QLatin1String("A/P") ? (hour < 12 ? u"A" : u"P") : (hour < 12 ? u"AM" : u"PM");
            else if (p.kind == Piece::Kind::Point)
                out += u'.';
            else if (p.kind == Piece::Kind::Digit)
                out += p.digit == u'#' ? QString() : QStringLiteral("0");
            else if (p.kind == Piece::Kind::Text)
                out += QString(p.text).replace(QChar(1), plainNumber(value));
            continue;
        }
        const QString& t = p.text;
        const QChar letter = t.startsWith(u'[') ? t[1] : t[0];
        if (t.startsWith(u'[')) {
            // Elapsed parts count from serial 0: 1.5 with "[h]:mm:ss" is 129600 s, so [h] gives 36
            // and the whole shows "36:00:00".
            const std::int64_t total = serial * 86400 + seconds;
            const std::int64_t n = letter == u'h' ? total / 3600 : letter == u'm' ? total / 60 : total;
            // "[hh]" and "[mm]" are padded to two digits; "[h]" is not.
            out += t.size() > 2 ? two(n) : QString::number(n);
            continue;
        }
        // "m" is minutes after an hour or before seconds, months otherwise.
        bool minutes = false;
        // Only "m" and "mm" can mean minutes; "mmm" and longer are always months. "h:mm" and
        // "mm:ss" give minutes, "yyyy-mm-dd" gives the month.
        if (letter == u'm' && t.size() <= 2) {
            for (std::size_t j = i; j-- > 0;)
                if (pieces[j].kind == Piece::Kind::DatePart) {
                    minutes = pieces[j].text.startsWith(u'h') || pieces[j].text.startsWith(QLatin1String("[h"));
                    break;
                }
            for (std::size_t j = i + 1; !minutes && j < pieces.size(); ++j)
                if (pieces[j].kind == Piece::Kind::DatePart) {
                    minutes = pieces[j].text.startsWith(u's');
                    break;
                }
        }
        if (letter == u'y') {
            // "y" and "yy" both give the last two digits of the year.
            out += t.size() <= 2 ? two(day->year % 100) : QString::number(day->year);
        } else if (letter == u'm' && minutes) {
            out += t.size() == 2 ? two(minute) : QString::number(minute);
        } else if (letter == u'm') {
            const QString name = QString::fromLatin1(months[std::size_t(day->month - 1)]);
            // For March this gives "3", "03", "Mar", "M" for five letters, or "March" for four or
            // more than five, always in English.
            out += t.size() == 1 ? QString::number(day->month)
                   : t.size() == 2 ? two(day->month)
                   : t.size() == 3 ? name.left(3)
                   : t.size() == 5 ? name.left(1)
                                   : name;
        } else if (letter == u'd') {
            const QString name = QString::fromLatin1(days[std::size_t(day->weekday - 1)]);
            // "d" and "dd" give the day of the month; "ddd" and longer give the English weekday
            // name.
            out += t.size() == 1 ? QString::number(day->day) : t.size() == 2 ? two(day->day) : t.size() == 3 ? name.left(3) : name;
        } else if (letter == u'h') {
            // On the 12-hour clock, hour 0 shows as 12 and hour 13 as 1.
            const int h = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += t.size() >= 2 ? two(h) : QString::number(h);
        } else if (letter == u's') {
            out += t.size() >= 2 ? two(second) : QString::number(second);
        }
    }
    return out;
}

QString formatDigits(double value, const std::vector<Piece>& pieces, bool negativeSign, int percents, bool grouping,
                     int thousands)
{
    // The sign is dropped here; the caller's negativeSign or the section's own text writes it.
    double v = std::fabs(value);
    for (int i = 0; i < percents; ++i)
        v *= 100.0;
    for (int i = 0; i < thousands; ++i)
        v /= 1000.0;

    // Where the integer digits, the point, the decimals and the exponent lie among the pieces.
    std::vector<std::size_t> intDigits, fracDigits, expDigits;
    std::optional<std::size_t> point, exponent;
    // Only the first point before the exponent separates decimals; digits after an Exponent are
    // exponent digits.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.kind == Piece::Kind::Exponent)
            exponent = i;
        else if (p.kind == Piece::Kind::Point && !point && !exponent)
            point = i;
        else if (p.kind == Piece::Kind::Digit)
            (exponent ? expDigits : point ? fracDigits : intDigits).push_back(i);
    }
    if (intDigits.empty() && fracDigits.empty())
        return QString();   // no number in the section: its text alone

    int exp10 = 0;
    // The value is scaled so the integer placeholders hold the mantissa: 12345 with "0.00E+00"
    // gives exp10 4 and 1.2345, shown as "1.23E+04".
    if (exponent && v != 0.0) {
        const int shown = std::max<int>(1, int(intDigits.size()));
        exp10 = int(std::floor(std::log10(v))) - (shown - 1);
        v /= std::pow(10.0, exp10);
    }
    QString fixed = QString::number(v, 'f', int(fracDigits.size()));
    if (exponent && fixed.section(u'.', 0, 0).size() > std::max<int>(1, int(intDigits.size()))) {
        // Rounding carried into another digit: 9.999 as 0.00E+00 is 1.00E+01.
        ++exp10;
        fixed = QString::number(v / 10.0, 'f', int(fracDigits.size()));
    }
    QString intText = fixed.section(u'.', 0, 0);
    QString fracText = fixed.section(u'.', 1, 1);
    // A lone zero integer is cleared, so "#.00" shows 0.5 as ".50", while "0.00" puts its zero
    // back as "0.50".
    if (intText == QLatin1String("0"))
        intText.clear();
    // Digits beyond the placeholders go to the first one.
    std::vector<QString> fill(pieces.size());
    {
        // Digits fill from the right: "000" with 7 gives "007", and missing "?" places become
        // spaces.
        qsizetype at = intText.size();
        for (std::size_t k = intDigits.size(); k-- > 0;) {
            const Piece& p = pieces[intDigits[k]];
            if (at > 0)
                fill[intDigits[k]] = intText.mid(--at, 1);
            else
                fill[intDigits[k]] = p.digit == u'0' ? QStringLiteral("0") : p.digit == u'?' ? QStringLiteral(" ") : QString();
            // Extra digits go to the first placeholder: "0" with 1234 gives the whole "1234".
            if (k == 0 && at > 0)
                fill[intDigits[0]] = intText.left(at) + fill[intDigits[0]];
        }
        // "#,##0" with 1234567 fills "1234", "5", "6" and "7". Joined and grouped this is
        // "1,234,567", placed at the last placeholder.
        if (grouping && !intDigits.empty()) {
            // Group the whole integer as it was filled in: placeholders are contiguous where
            // a format groups.
            QString whole;
            for (std::size_t k : intDigits)
                whole += fill[k];
            const QString trimmed = whole.trimmed();
            QString grouped;
            for (qsizetype i = 0; i < trimmed.size(); ++i) {
                if (i > 0 && (trimmed.size() - i) % 3 == 0)
                    grouped += u',';
                grouped += trimmed[i];
            }
            for (std::size_t k : intDigits)
                fill[k].clear();
            fill[intDigits.back()] = grouped;
        }
    }
    {
        // Decimals: '#' drops trailing zeros, '?' shows them as spaces.
        bool trailing = true;
        // Decimals are checked right to left, so only trailing zeros are dropped: "0.0#" shows 1.5
        // as "1.5" and 1.25 as "1.25".
        for (std::size_t k = fracDigits.size(); k-- > 0;) {
            const QChar d = fracText.size() > qsizetype(k) ? fracText[k] : QChar(u'0');
            const QChar placeholder = pieces[fracDigits[k]].digit;
            if (trailing && d == u'0' && placeholder != u'0') {
                fill[fracDigits[k]] = placeholder == u'?' ? QStringLiteral(" ") : QString();
            } else {
                trailing = false;
                fill[fracDigits[k]] = d;
            }
        }
    }
    if (exponent) {
        // The exponent is padded to its number of placeholders ("E+00" with 4 gives "04"), and the
        // whole string goes into the first of them.
        const QString e = QString::number(std::abs(exp10)).rightJustified(qsizetype(expDigits.size()), u'0');
        for (std::size_t k : expDigits)
            fill[k].clear();
        if (!expDigits.empty())
            fill[expDigits.front()] = e;
    }

    // The minus comes first, before a currency sign too: -$1,234.
    QString out = negativeSign ? QStringLiteral("-") : QString();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        switch (p.kind) {
        case Piece::Kind::Text: out += QString(p.text).replace(QChar(1), plainNumber(value)); break;
        case Piece::Kind::Digit:
        case Piece::Kind::Point: out += p.kind == Piece::Kind::Point ? QStringLiteral(".") : fill[i]; break;
        case Piece::Kind::Exponent:
            out += u'E';
            // A minus is always written for a negative exponent; a plus only for "E+", so "E-"
            // shows no sign for a positive exponent.
            out += exp10 < 0 ? u"-" : p.text == QLatin1String("+") ? u"+" : u"";
            break;
        default: break;
        }
    }
    return out;
}

} // namespace

QString plainNumber(double value)
{
    // Infinity and NaN are written as "#NUM!".
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0.0)
        return QStringLiteral("0");
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    // Between 1e-9 and 1e15 the value is written as a plain decimal, otherwise in exponent form;
    // without a precision to_chars gives the shortest text that reads back the same, such as 0.1
    // as "0.1".
    const bool fixed = magnitude >= 1e-9 && magnitude < 1e15;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (!fixed) {
        // 1e+21 as a spreadsheet writes it: 1E+21.
        text.replace(u'e', u'E');
        const qsizetype e = text.indexOf(u'E');
        // A zero right after the exponent's sign is removed when more digits follow it.
        if (e >= 0 && e + 2 < text.size() && text[e + 2] == u'0' && e + 3 < text.size())
            text.remove(e + 2, 1);
    }
    return text;
}

// Maps a workbook's built-in number-format id to a code that formatNumber reads. An id not listed
// gives an empty code, which formatNumber writes as a plain number.
QString builtInNumberFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    // The workbook's "short date" follows the reader's locale; the one unambiguous form stands in.
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;(#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

QString formatNumber(double value, const QString& code, bool date1904)
{
    if (!std::isfinite(value))
        return plainNumber(value);
    const QStringList sections = sectionsOf(code);
    qsizetype which = 0;
    // A negative value uses the second section and a zero the third, but only when that section is
    // present and non-empty.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        which = 1;
    else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        which = 2;
    // sectionsOf always returns at least one section, so index 0 is valid.
    const QString& section = sections[which];
    bool isDate = false, grouping = false;
    int percents = 0, thousands = 0;
    const std::vector<Piece> pieces = piecesOf(section, isDate, percents, grouping, thousands);
    // An empty section or a section that is just "General" writes the plain number with its sign.
    if (section.trimmed().isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return plainNumber(value);
    if (isDate)
        return formatDate(value, pieces, date1904);
    const bool hasDigits = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) {
        return p.kind == Piece::Kind::Digit;
    });
    // A section with no digit placeholders is text only. In the negative or zero section the
    // absolute value fills the marker, so 0;"minus "General shows -3 as "minus 3".
    if (!hasDigits) {
        QString out;
        for (const Piece& p : pieces)
            if (p.kind == Piece::Kind::Text)
                out += QString(p.text).replace(QChar(1), plainNumber(which == 0 ? value : std::fabs(value)));
        return out;
    }
    // A section of its own for negative numbers writes its own sign, as its brackets or minus say.
    return formatDigits(value, pieces, which == 0 && value < 0, percents, grouping, thousands);
}

} // namespace quillmark::merge
