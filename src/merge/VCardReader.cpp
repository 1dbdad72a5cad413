/*
 * Reads a vCard address book from a QIODevice and makes each card one row of ten values, in the
 * order fieldNames lists. next drives the reading: logicalLine joins folded and soft-broken lines,
 * drawing on physicalLine, which pulls 64 KiB chunks into m_buffer through fill and caps each line
 * at kMaxLineBytes. take then splits each property, decodes its value and stores it in its field.
 * m_pending holds the one line read ahead, m_line counts physical lines for messages, and once
 * m_problem is set no further card is read.
 */
#include "merge/VCardReader.h"

#include "merge/CsvReader.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace quillmark::merge {

namespace {

// These are column indexes of a row and must keep the order fieldNames returns; FieldCount sizes
// every row.
enum Field { Name, Organisation, Title, Street, City, Region, Postcode, Country, Email, Phone, FieldCount };

constexpr qint64 kChunkBytes = 64 * 1024;

// Splits at `separator` where it is not escaped with a backslash (and, for the parts of a
// property's head, not inside double quotes).
QList<QByteArray> splitUnescaped(const QByteArray& text, char separator, bool quotes)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Without quote handling, a backslash and the next byte are copied together, so "\;"
        // neither splits nor loses its backslash; unescape removes it later.
        if (c == '\\' && !quotes && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (quotes && c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last part is always added, so a text without the separator, or an empty one, gives one
    // part.
    parts << current;
    return parts;
}

QString unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escaped character stands for itself, except n or N, which becomes a line break:
        // "a\,b\nc" gives "a,b", a new line, then "c". A trailing lone backslash is kept.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar c = text[++i];
            out += (c == u'n' || c == u'N') ? QChar(u'\n') : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

QByteArray quotedPrintable(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "=" followed by two hex digits becomes one byte; an "=" without two valid digits after
        // it is copied as it stands.
        if (text[i] == '=' && i + 2 < text.size()) {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Blank parts are dropped and the rest trimmed, so ";;Sales;" as ORG gives just "Sales".
QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(separator);
}

} // namespace

VCardReader::VCardReader(QIODevice& device) : m_device(device) {}

QStringList VCardReader::fieldNames()
{
    return {QStringLiteral("Name"),   QStringLiteral("Organisation"), QStringLiteral("Title"),
            QStringLiteral("Street"), QStringLiteral("City"),         QStringLiteral("Region"),
            QStringLiteral("Postcode"), QStringLiteral("Country"),    QStringLiteral("Email"),
            QStringLiteral("Phone")};
}

bool VCardReader::fill()
{
    // fill runs only after every buffered byte is consumed, so the buffer never holds more than
    // one chunk.
    m_buffer.remove(0, m_at);
    m_at = 0;
    if (m_eof)
        return false;
    const QByteArray chunk = m_device.read(kChunkBytes);
    if (chunk.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buffer += chunk;
    return true;
}

bool VCardReader::physicalLine(QByteArray& line, bool& cut)
{
    line.clear();
    cut = false;
    bool any = false;
    for (;;) {
        if (m_at >= m_buffer.size() && !fill())
            break;
        any = true;
        const qsizetype newline = m_buffer.indexOf('\n', m_at);
        const qsizetype end = newline < 0 ? m_buffer.size() : newline;
        // The extra byte lets a line of exactly kMaxLineBytes followed by a CR fit until the CR is
        // chopped; anything longer is marked cut, and its remaining bytes are consumed but
        // dropped.
        const qsizetype room = std::max<qsizetype>(0, kMaxLineBytes + 1 - line.size());
        if (end - m_at > room)
            cut = true;
        line.append(m_buffer.constData() + m_at, std::min(end - m_at, room));
        m_at = newline < 0 ? m_buffer.size() : newline + 1;
        if (newline >= 0)
            break;
    }
    // False only when no byte at all was left, so a final newline adds no empty line.
    if (!any)
        return false;
    ++m_line;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > kMaxLineBytes) {
        line.truncate(kMaxLineBytes);
        cut = true;
    }
    return true;
}

bool VCardReader::logicalLine(QByteArray& line, std::int64_t& lineNumber, bool& cut)
{
    if (m_pending) {
        line = std::move(*m_pending);
        cut = m_pendingCut;
        lineNumber = m_pendingNumber;
        m_pending.reset();
    } else if (physicalLine(line, cut)) {
        lineNumber = m_line;
    } else {
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    const bool quoted = colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
    QByteArray next;
    bool nextCut = false;
    while (physicalLine(next, nextCut)) {
        // A line starting with a space or tab continues the previous one without that character:
        // "NOTE:ab" then " cd" give "NOTE:abcd".
        const bool folded = !next.isEmpty() && (next[0] == ' ' || next[0] == '\t');
        // Quoted-printable breaks its own lines with a trailing '=', whatever starts the next one.
        const bool soft = quoted && line.endsWith('=');
        if (!folded && !soft) {
            // The first line that continues nothing waits in m_pending for the next call; m_line
            // already counts it, so its number is kept alongside.
            m_pending = std::move(next);
            m_pendingCut = nextCut;
            m_pendingNumber = m_line;
            break;
        }
        if (soft)
            line.chop(1);
        const QByteArray rest = folded && !soft ? next.mid(1) : next;
        // Once the joined line would pass kMaxLineBytes, nothing more is appended and it is marked
        // cut, though its continuation lines are still consumed.
        if (line.size() + rest.size() > kMaxLineBytes || nextCut)
            cut = true;
        else
            line += rest;
    }
    return true;
}

void VCardReader::take(const QByteArray& line, std::int64_t lineNumber, std::vector<QString>& values,
                       std::vector<bool>& seen, QStringList& nameParts)
{
    const QList<QByteArray> headAndValue = [&] {
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == ':' && !quoted)
                return QList<QByteArray>{line.left(i), line.mid(i + 1)};
        }
        return QList<QByteArray>{line};
    }();
    if (headAndValue.size() < 2)
        return;
    const QList<QByteArray> params = splitUnescaped(headAndValue[0], ';', true);
    const QByteArray groupName = params.front().trimmed().toUpper();
    // A group prefix up to the last dot is dropped, so "x.EMAIL" counts as EMAIL.
    const QByteArray name = groupName.mid(groupName.lastIndexOf('.') + 1);
    const std::vector<int> fields = name == "FN"      ? std::vector<int>{Name}
                                    : name == "N"     ? std::vector<int>{-1}
                                    : name == "ORG"   ? std::vector<int>{Organisation}
                                    : name == "TITLE" ? std::vector<int>{Title}
                                    : name == "ADR"   ? std::vector<int>{Street, City, Region, Postcode, Country}
                                    : name == "EMAIL" ? std::vector<int>{Email}
                                    : name == "TEL"   ? std::vector<int>{Phone}
                                                      : std::vector<int>{};
    // The first occurrence wins: a later EMAIL, or an N once nameParts is set, is ignored. For ADR
    // only Street's flag is checked, since all five flags are set together.
    if (fields.empty() || (fields.front() >= 0 && seen[std::size_t(fields.front())])
        || (fields.front() < 0 && !nameParts.isEmpty()))
        return;
    if (m_problem)
        return;

    QByteArray charset;
    bool quoted = false, base64 = false;
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed().toUpper();
        if (p == "QUOTED-PRINTABLE" || p == "ENCODING=QUOTED-PRINTABLE")
            quoted = true;
        else if (p == "ENCODING=B" || p == "ENCODING=BASE64" || p == "BASE64")
            base64 = true;
        else if (p.startsWith("CHARSET="))
            charset = params[i].trimmed().mid(8);
    }
    QByteArray bytes = headAndValue[1];
    // The length is checked on the still-encoded value, before decoding.
    if (bytes.size() > kMaxFieldBytes) {
        m_problem = QStringLiteral("Line %1 holds a value longer than %2 MiB; a field holds at most that.")
                        .arg(lineNumber)
                        .arg(kMaxFieldBytes >> 20);
        return;
    }
    if (quoted)
        bytes = quotedPrintable(bytes);
    else if (base64)
        bytes = QByteArray::fromBase64(bytes);
    QString text;
    // Stateless: a value cut inside a character is an error, not the start of the next value.
    QStringDecoder decoder = charset.isEmpty() ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                                               : QStringDecoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid()) {
        m_problem = QStringLiteral("Line %1 is in the character set \"%2\", which cannot be read.")
                        .arg(lineNumber)
                        .arg(QString::fromLatin1(charset.left(40)));
        return;
    }
    text = decoder.decode(bytes);
    if (decoder.hasError()) {
        m_problem = charset.isEmpty()
            ? QStringLiteral("Line %1 is not UTF-8 text; save the address book as UTF-8 and choose it again.").arg(lineNumber)
            : QStringLiteral("Line %1 is not text in its character set %2.").arg(lineNumber).arg(QString::fromLatin1(charset));
        return;
    }
    if (name == "TEL" && text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        text = text.mid(4);

    // Only N, ADR and ORG are split at unescaped semicolons; other values form one part that is
    // only unescaped.
    const QList<QByteArray> rawParts = fields.size() > 1 || fields.front() < 0 || fields.front() == Organisation
        ? splitUnescaped(text.toUtf8(), ';', false)
        : QList<QByteArray>{text.toUtf8()};
    QStringList parts;
    for (const QByteArray& raw : rawParts)
        parts << unescape(QString::fromUtf8(raw));
    if (fields.front() < 0) {
        // N: family; given; additional; prefixes; suffixes. Written as a person's name reads.
        parts.resize(5);
        // Example: N:Smith;Ann;;Dr.; gives Name "Dr. Ann Smith" when the card has no FN.
        nameParts = {parts[3], parts[1], parts[2], parts[0], parts[4]};
        nameParts.removeAll(QString());
        // A single empty part keeps nameParts non-empty, which marks N as taken even when every
        // part is blank.
        if (nameParts.isEmpty())
            nameParts << QString();
        return;
    }
    if (fields.front() == Organisation) {
        values[Organisation] = joined(parts, QStringLiteral(", "));
        seen[Organisation] = true;
        return;
    }
    if (fields.size() > 1) {
        // ADR: post office box; extended address; street; locality; region; postal code; country.
        parts.resize(7);
        // Street is the street line, then the extended address on a new line; only when both are
        // blank does the post office box stand in. ADR:;Flat 2;1 High St;Town;;AB1;UK gives "1
        // High St", a new line, then "Flat 2".
        values[Street] = joined({parts[2], parts[1]}, QStringLiteral("\n"));
        if (values[Street].isEmpty())
            values[Street] = parts[0].trimmed();
        values[City] = parts[3].trimmed();
        values[Region] = parts[4].trimmed();
        values[Postcode] = parts[5].trimmed();
        values[Country] = parts[6].trimmed();
        for (int f : fields)
            seen[std::size_t(f)] = true;
        return;
    }
    values[std::size_t(fields.front())] = parts.join(QLatin1Char(';')).trimmed();
    seen[std::size_t(fields.front())] = true;
}

bool VCardReader::next(std::vector<QString>& values)
{
    // Each call starts fresh values and seen flags, so fields a card lacks come out empty.
    values.assign(FieldCount, QString());
    std::vector<bool> seen(FieldCount, false);
    QStringList nameParts;
    int depth = 0;
    QByteArray line;
    std::int64_t number = 0;
    bool cut = false;
    const auto finish = [&] {
        if (!seen[Name] && !nameParts.isEmpty())
            values[Name] = nameParts.join(QLatin1Char(' ')).trimmed();
        return true;
    };
    while (!m_problem && logicalLine(line, number, cut)) {
        const QByteArray word = line.trimmed().toUpper();
        if (word == "BEGIN:VCARD") {
            ++depth;   // a card inside a card (an agent's) is part of the outer one
            continue;
        }
        if (word == "END:VCARD") {
            // An END at depth 0 is ignored; only the END that closes the outermost card returns
            // the row.
            if (depth > 0 && --depth == 0)
                return finish();
            continue;
        }
        if (depth != 1)
            continue;
        if (cut) {
            // Only a property that gives a field must fit; a long photo is read past.
            std::vector<QString> probe(FieldCount);
            std::vector<bool> none(FieldCount, false);
            QStringList names;
            const QByteArray head = line.left(line.indexOf(':'));
            take(head + ":", number, probe, none, names);
            const bool wanted = std::any_of(none.begin(), none.end(), [](bool b) { return b; }) || !names.isEmpty();
            if (wanted) {
                m_problem = QStringLiteral("Line %1 holds a value longer than %2 MiB; a field holds at most that.")
                                .arg(number)
                                .arg(kMaxFieldBytes >> 20);
                return false;
            }
            continue;
        }
        take(line, number, values, seen, nameParts);
    }
    if (m_problem)
        return false;
    // A file cut short inside its last card: what was read of it is a record.
    return depth > 0 ? finish() : false;
}

} // namespace quillmark::merge
