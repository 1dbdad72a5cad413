/*
 * Splits a text item's characters into literal pieces and ${...} tokens, then fills the tokens in
 * for one label. splitTokens makes one left-to-right pass and hands the inside of each closed
 * brace pair to tokenOf, which decides between a number, a date and a field. expandTokens walks
 * those pieces, finds field values through FieldTable and the label's record, and appends each
 * result through append, which holds the output to document::kMaxTextUnits. holdsTokens reuses the
 * split to learn whether expansion could change a text.
 */
#include "merge/Tokens.h"

#include "document/itemRec.h"

namespace quillmark::merge {

namespace {

// Widths beyond this are not counters anyone prints, and a 64-bit number has 19 digits.
constexpr int kMaxNumberWidth = 18;

std::u16string_view trimmed(std::u16string_view s)
{
    // Only spaces and tabs are trimmed, so "${ Name }" names the field Name.
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t'))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::u16string_view s, std::u16string_view prefix)
{
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// What the inside of "${...}" stands for, or nothing when it is no token.
std::optional<TextPiece> tokenOf(std::u16string_view inside)
{
    const std::u16string_view t = trimmed(inside);
    if (t.empty())
        return std::nullopt;
    // The checks run in this order, so no token can name a field called "#" or "date", or one
    // starting with "#:" or "date:".
    if (t == u"#")
        return TextPiece{TextPiece::Kind::Number, {}, 0};
    if (startsWith(t, u"#:")) {
        const std::u16string_view zeros = t.substr(2);
        // The width is the count of zeros, from 1 to 18: "#:000" gives width 3, while "#:" or
        // "#:007" is no token and stays as typed.
        if (zeros.empty() || zeros.size() > std::size_t(kMaxNumberWidth)
            || zeros.find_first_not_of(u'0') != std::u16string_view::npos)
            return std::nullopt;
        return TextPiece{TextPiece::Kind::Number, {}, int(zeros.size())};
    }
    if (t == u"date")
        return TextPiece{TextPiece::Kind::Date, {}, 0};
    if (startsWith(t, u"date:"))
        return TextPiece{TextPiece::Kind::Date, std::u16string(t.substr(5)), 0};
    return TextPiece{TextPiece::Kind::Field, std::u16string(t), 0};
}

QString toQString(std::u16string_view s)
{
    return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

// Appends up to the length a text may have.
void append(std::u16string& out, std::u16string_view s)
{
    // Clamped so that output already at or past the limit gets room 0 instead of wrapping the
    // unsigned subtraction.
    const std::size_t room = document::kMaxTextUnits - std::min(out.size(), document::kMaxTextUnits);
    out.append(s.substr(0, std::min(room, s.size())));
}

} // namespace

std::vector<TextPiece> splitTokens(std::u16string_view text)
{
    std::vector<TextPiece> pieces;
    std::u16string literal;
    const auto flush = [&] {
        if (!literal.empty())
            pieces.push_back(TextPiece{TextPiece::Kind::Text, std::move(literal), 0});
        // Clearing after the move leaves literal empty and reusable, since a moved-from string's
        // contents are unspecified.
        literal.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        // A lone dollar sign at the very end is kept as an ordinary character, and so is one
        // before anything but "$" or "{".
        if (c != u'$' || i + 1 >= text.size()) {
            literal += c;
            ++i;
            continue;
        }
        // "$$" yields one dollar sign, so "$${Name}" prints "${Name}" as typed.
        if (text[i + 1] == u'$') {
            literal += u'$';
            i += 2;
            continue;
        }
        if (text[i + 1] == u'{') {
            // A token lies on one line, and braces do not nest: the look ahead stops at the first
            // brace or line break, so it never passes the next "${" and the whole split stays
            // one pass over the text, however many "${" are left open.
            const std::size_t stop = text.find_first_of(u"{}\n\r" u"\u07EC", i + 2);
            // The token closes only when "}" comes first. If "{" or a line break comes first, or
            // tokenOf refuses the inside, "$" stays text and scanning resumes at the "{". Example:
            // "Dear ${Name}," gives Text "Dear ", Field "Name", Text ",".
            if (stop != std::u16string_view::npos && text[stop] == u'}') {
                if (std::optional<TextPiece> token = tokenOf(text.substr(i + 2, stop - i - 2))) {
                    flush();
                    pieces.push_back(std::move(*token));
                    i = stop + 1;
                    continue;
                }
            }
        }
        literal += c;
        ++i;
    }
    flush();
    return pieces;
}

bool holdsTokens(std::u16string_view text)
{
    if (text.find(u'$') == std::u16string_view::npos)
        return false;
    const std::vector<TextPiece> pieces = splitTokens(text);
    // Tokens, or a "$$" (split to a single "$"), make the pieces differ from one piece equal to
    // the input; "$5" or an unclosed "${" gives one identical piece and so false.
    return pieces.size() != 1 || pieces.front().kind != TextPiece::Kind::Text || pieces.front().text != text;
}

QString fieldToken(const QString& name)
{
    return QStringLiteral("${%1}").arg(name);
}

FieldTable::FieldTable(const QStringList& names) : m_names(names)
{
    // Inserting only when absent keeps the first column for a repeated name: the names A, B, A map
    // A to 0.
    for (int i = 0; i < names.size(); ++i)
        if (!m_index.contains(names[i]))
            m_index.insert(names[i], i);
}

std::u16string expandTokens(std::u16string_view text, const ExpansionContext& context, const LabelValues& label,
                            std::set<QString>* missing)
{
    std::u16string out;
    for (const TextPiece& piece : splitTokens(text)) {
        switch (piece.kind) {
        case TextPiece::Kind::Text: append(out, piece.text); break;
        case TextPiece::Kind::Field: {
            const QString name = toQString(piece.text);
            const int column = context.fields ? context.fields->indexOf(name) : -1;
            if (column < 0 || !label.record) {
                if (missing)
                    missing->insert(name);
                break;
            }
            // A record shorter than the names list gives an empty value for the missing columns
            // instead of reading past its end.
            const QString& value = column < int(label.record->size()) ? (*label.record)[std::size_t(column)] : QString();
            std::u16string v = value.toStdU16String();
            // A line break inside a value is a line of the text.
            std::u16string lines;
            lines.reserve(v.size());
            for (std::size_t k = 0; k < v.size(); ++k) {
                // A CR followed by LF is skipped so that the LF alone makes the break; "a\r\nb",
                // "a\nb" and "a\rb" each give one separator.
                if (v[k] == u'\r') {
                    if (k + 1 < v.size() && v[k + 1] == u'\n')
                        continue;
                    lines += document::kTextSeparator;
                } else if (v[k] == u'\n') {
                    lines += document::kTextSeparator;
                } else {
                    lines += v[k];
                }
            }
            append(out, lines);
            break;
        }
        case TextPiece::Kind::Number: {
            QString n = QString::number(label.number);
            // Negative numbers are left unpadded, since padding would put zeros before the minus
            // sign. With ${#:000}, 7 gives "007" and 1234 stays "1234", because rightJustified
            // does not cut.
            if (label.number >= 0)
                n = n.rightJustified(piece.width, QLatin1Char('0'));
            append(out, n.toStdU16String());
            break;
        }
        case TextPiece::Kind::Date: {
            const QString date = piece.text.empty() ? context.locale.toString(context.date, QLocale::ShortFormat)
                                                    : context.locale.toString(context.date, toQString(piece.text));
            append(out, date.toStdU16String());
            break;
        }
        }
        if (out.size() >= document::kMaxTextUnits)
            break;
    }
    return out;
}

QString missingFieldsWarning(const std::set<QString>& missing, bool dataFile)
{
    if (missing.empty())
        return {};
    QStringList names;
    // The set keeps names sorted and unique, so {"Nmae", "Tilte"} gives "The data file has no
    // field "Nmae", "Tilte"; they print empty."
    for (const QString& name : missing)
        names << QStringLiteral("\"%1\"").arg(name);
    if (!dataFile)
        return QStringLiteral("The design has no data file, so %1 %2 empty.")
            .arg(names.join(QLatin1String(", ")), names.size() == 1 ? QStringLiteral("prints") : QStringLiteral("print"));
    return QStringLiteral("The data file has no field %1; %2 empty.")
        .arg(names.join(QLatin1String(", ")), names.size() == 1 ? QStringLiteral("it prints") : QStringLiteral("they print"));
}

} // namespace quillmark::merge
