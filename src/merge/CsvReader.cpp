/*
 * Reads delimited text from a QIODevice one record at a time, in 64 KiB chunks. fill pulls each
 * chunk, skips a UTF-8 byte-order mark at offset zero, refuses UTF-16 marks, and has checkUtf8
 * note the first bad byte as the chunk's stop. read walks the bytes with a small quote state
 * machine, keeping the line and byte offset, and ends at a record's line break or the end of
 * input. next keeps the field text and skip only counts fields, both under the same bounds. Once a
 * CsvProblem is recorded, every later read returns false.
 */
#include "merge/CsvReader.h"

#include <QIODevice>

namespace quillmark::merge {

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

} // namespace

// A value outside the three enumerators falls back to a comma.
char delimiterChar(Delimiter delimiter)
{
    switch (delimiter) {
    case Delimiter::Comma: return ',';
    case Delimiter::Semicolon: return ';';
    case Delimiter::Tab: return '\t';
    }
    return ',';
}

QString delimiterName(Delimiter delimiter)
{
    switch (delimiter) {
    case Delimiter::Comma: return QStringLiteral("Comma");
    case Delimiter::Semicolon: return QStringLiteral("Semicolon");
    case Delimiter::Tab: return QStringLiteral("Tab");
    }
    return {};
}

QString CsvProblem::text() const
{
    switch (kind) {
    case Kind::CannotRead: return QStringLiteral("The file could not be read: %1.").arg(detail);
    case Kind::NotUtf8:
        return QStringLiteral("Line %1 is not UTF-8 text. Save the file as UTF-8 text (\"CSV UTF-8\") and choose it "
                              "again.")
            .arg(line);
    case Kind::ZeroByte: return QStringLiteral("Line %1 holds a zero byte: this is not a text file.").arg(line);
    case Kind::Utf16:
        return QStringLiteral("The file is UTF-16 text. Save it as UTF-8 text (\"CSV UTF-8\") and choose it again.");
    case Kind::UnterminatedQuote:
        return QStringLiteral("The quoted field that opens on line %1 is never closed: a double quote is missing.")
            .arg(line);
    case Kind::FieldTooLong:
        return QStringLiteral("A field on line %1 is longer than %2 bytes, more than a label can hold.")
            .arg(line)
            .arg(kMaxFieldBytes);
    case Kind::RecordTooLong:
        return QStringLiteral("The record on line %1 is longer than %2 bytes.").arg(line).arg(kMaxRecordBytes);
    case Kind::TooManyFields:
        return QStringLiteral("The record on line %1 has more than %2 fields.").arg(line).arg(kMaxFields);
    }
    return {};
}

// A seekable device is moved to startOffset and a sequential one is read from where it stands. The
// byte-order-mark check runs only when reading starts at offset zero, and a failed seek leaves the
// reader failed from the start.
CsvReader::CsvReader(QIODevice& device, Delimiter delimiter, std::int64_t startOffset, std::int64_t startLine)
    : m_device(device), m_delimiter(delimiterChar(delimiter)), m_offset(startOffset), m_line(startLine),
      m_atStart(startOffset == 0)
{
    if (!m_device.isSequential() && m_device.pos() != startOffset && !m_device.seek(startOffset))
        m_problem = CsvProblem{CsvProblem::Kind::CannotRead, startLine, startOffset, m_device.errorString()};
}

// The offset recorded is wherever reading stands when the bound is passed or the bad byte is
// reached.
void CsvReader::fail(CsvProblem::Kind kind, std::int64_t line)
{
    m_problem = CsvProblem{kind, line, m_offset, {}};
}

// Checks bytes as UTF-8, the state carried from the chunk before; the index of the first byte
// that breaks it (or a zero byte) becomes the chunk's stop, which the parser reports when it
// gets there and so knows the line.
bool CsvReader::checkUtf8(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        // m_utf8Need counts the continuation bytes still owed, and it carries over chunk
        // boundaries. m_utf8Low and m_utf8High bound only the next continuation byte.
        if (m_utf8Need == 0) {
            if (b >= 0x01 && b < 0x80)
                continue;
            if (b == 0) {
                m_stopAt = m_at + i;
                m_stopKind = CsvProblem::Kind::ZeroByte;
                return false;
            }
            // C0 and C1 are excluded because they could only start overlong two-byte forms.
            if (b >= 0xC2 && b < 0xE0) {
                m_utf8Need = 1;
                m_utf8Low = 0x80;
                m_utf8High = 0xBF;
            } else if (b >= 0xE0 && b < 0xF0) {
                // No overlong forms, no surrogates.
                m_utf8Need = 2;
                // E0 needs A0..BF next and ED needs 80..9F. So E0 80 80 is rejected at its second
                // byte.
                m_utf8Low = b == 0xE0 ? 0xA0 : 0x80;
                m_utf8High = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b < 0xF5) {
                // Nothing beyond U+10FFFF.
                m_utf8Need = 3;
                m_utf8Low = b == 0xF0 ? 0x90 : 0x80;
                m_utf8High = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                m_stopAt = m_at + i;
                m_stopKind = CsvProblem::Kind::NotUtf8;
                return false;
            }
            continue;
        }
        if (b < m_utf8Low || b > m_utf8High) {
            m_stopAt = m_at + i;
            m_stopKind = CsvProblem::Kind::NotUtf8;
            return false;
        }
        // Only the first continuation byte has a narrowed range; the rest take 80..BF.
        m_utf8Low = 0x80;
        m_utf8High = 0xBF;
        --m_utf8Need;
    }
    return true;
}

bool CsvReader::fill()
{
    if (m_eof || m_problem)
        return false;
    m_chunk.resize(kChunkBytes);
    const qint64 n = m_device.read(m_chunk.data(), kChunkBytes);
    if (n < 0) {
        m_chunk.clear();
        m_problem = CsvProblem{CsvProblem::Kind::CannotRead, m_line, m_offset, m_device.errorString()};
        return false;
    }
    m_chunk.resize(n);
    m_at = 0;
    // The largest size_t never equals a real index, so it means that the chunk has no stop.
    m_stopAt = std::size_t(-1);
    // At the end of the file, a character still owing continuation bytes is reported on the
    // current line.
    if (n == 0) {
        m_eof = true;
        // A character cut off by the end of the file.
        if (m_utf8Need > 0)
            fail(CsvProblem::Kind::NotUtf8, m_line);
        return false;
    }
    if (m_atStart) {
        m_atStart = false;
        const auto starts = [&](const char* mark, qsizetype length) {
            return m_chunk.size() >= length && std::equal(mark, mark + length, m_chunk.constData());
        };
        // m_offset counts the mark's three bytes, so offsets stay positions in the file.
        if (starts("\xEF\xBB\xBF", 3)) {
            m_at = 3;
            m_offset += 3;
            // A chunk that was only the mark has nothing for the parser: the next one is read,
            // so that "filled" always means a byte is there to read.
            if (m_at == std::size_t(n))
                return fill();
        } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
            fail(CsvProblem::Kind::Utf16, 1);
            return false;
        }
    }
    // The return value is not needed, since a failure shows up as m_stopAt and read reports it
    // when it reaches that index.
    checkUtf8(reinterpret_cast<const unsigned char*>(m_chunk.constData()) + m_at, std::size_t(n) - m_at);
    return true;
}

void CsvReader::endField(bool keep)
{
    // The field is counted even when its text is not kept, so skip reports the same field counts
    // as next.
    if (keep)
        m_fields.push_back(QString::fromUtf8(m_field));
    m_field.clear();
    ++m_fieldCount;
}

bool CsvReader::next(CsvRecord& record)
{
    std::int64_t count = 0;
    if (!read(true, count, record.line, record.offset))
        return false;
    // Moving out leaves m_fields unspecified, so it is reset before the next record.
    record.fields = std::move(m_fields);
    m_fields = {};
    return true;
}

bool CsvReader::skip(std::int64_t& fieldCount, std::int64_t& line, std::int64_t& offset)
{
    // Parses exactly as next does, with the same bounds, but builds no strings. This gives a
    // record's field count, line and offset cheaply.
    return read(false, fieldCount, line, offset);
}

// Returns true with one record read. It returns false at the end of input with no problem set, or
// with m_problem set.
bool CsvReader::read(bool keep, std::int64_t& fieldCount, std::int64_t& recordLine, std::int64_t& recordOffset)
{
    if (m_problem)
        return false;
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    State state = State::FieldStart;
    bool started = false;             // a line with nothing on it is no record
    std::int64_t quoteLine = 0;
    // fieldLine is the line the current field began on, which FieldTooLong reports.
    std::int64_t fieldLine = m_line;
    std::int64_t fieldBytes = 0;
    m_field.clear();
    m_fields.clear();
    m_recordBytes = 0;
    m_fieldCount = 0;

    // The record's line and offset are taken at its first delimiter, quote or ordinary byte, so
    // skipped blank lines do not count.
    const auto begin = [&] {
        if (!started) {
            started = true;
            recordLine = m_line;
            recordOffset = m_offset;
        }
    };
    const auto advance = [&](std::size_t n) {
        m_at += n;
        m_offset += std::int64_t(n);
    };
    // Adds bytes to the field being read; false when a bound is passed.
    const auto take = [&](const char* bytes, std::size_t n) {
        // Bytes count against the bounds even when they are not kept, so skip fails wherever next
        // would.
        fieldBytes += std::int64_t(n);
        m_recordBytes += std::int64_t(n);
        if (fieldBytes > kMaxFieldBytes) {
            fail(CsvProblem::Kind::FieldTooLong, fieldLine);
            return false;
        }
        if (m_recordBytes > kMaxRecordBytes) {
            fail(CsvProblem::Kind::RecordTooLong, recordLine);
            return false;
        }
        if (keep)
            m_field.append(bytes, qsizetype(n));
        return true;
    };
    const auto finishField = [&] {
        // Once kMaxFields fields are ended, ending one more fails. A record may have exactly
        // kMaxFields fields.
        if (m_fieldCount >= kMaxFields) {
            fail(CsvProblem::Kind::TooManyFields, recordLine);
            return false;
        }
        endField(keep);
        fieldBytes = 0;
        fieldLine = m_line;
        return true;
    };
    const auto lineBreak = [&](unsigned char c) {
        ++m_line;
        // A CR is remembered so that an LF right after it, even at the start of the next chunk, is
        // taken as part of the same break.
        m_afterCr = c == '\r';
        advance(1);
    };

    for (;;) {
        if (m_at >= std::size_t(m_chunk.size()) && !fill()) {
            if (m_problem)
                return false;
            break;
        }
        // Bytes before the stop are parsed normally, so the bad byte is reported with the line it
        // sits on.
        if (m_at == m_stopAt) {
            fail(m_stopKind, m_line);
            return false;
        }
        const char* data = m_chunk.constData();
        const unsigned char c = static_cast<unsigned char>(data[m_at]);
        if (m_afterCr) {
            // The LF of a CR LF went with its CR.
            m_afterCr = false;
            if (c == '\n') {
                advance(1);
                continue;
            }
        }
        const bool newline = c == '\r' || c == '\n';
        if (state == State::Quoted) {
            if (c == '"') {
                state = State::QuoteInQuoted;
                advance(1);
            } else if (newline) {
                // A line break inside quotes is stored as one LF, whether it was CR, LF or CR LF.
                if (!take("\n", 1))
                    return false;
                lineBreak(c);
            } else {
                // The run of ordinary bytes up to the next quote or line break, at once.
                const std::size_t end = std::min<std::size_t>(m_chunk.size(), m_stopAt);
                std::size_t j = m_at + 1;
                while (j < end && data[j] != '"' && data[j] != '\r' && data[j] != '\n')
                    ++j;
                if (!take(data + m_at, j - m_at))
                    return false;
                advance(j - m_at);
            }
            continue;
        }
        if (newline) {
            // A line break before anything else is a blank line and is skipped. A line of spaces
            // counts as a record.
            if (!started) {
                lineBreak(c);
                continue;
            }
            if (!finishField())
                return false;
            lineBreak(c);
            fieldCount = m_fieldCount;
            return true;
        }
        // A delimiter starts the record too. So a line holding only "," gives two empty fields.
        if (c == static_cast<unsigned char>(m_delimiter)) {
            begin();
            if (!finishField())
                return false;
            state = State::FieldStart;
            advance(1);
            continue;
        }
        if (c == '"') {
            begin();
            // A quote opening a field is not stored. Two quotes in a row inside quotes store one,
            // so "a""b" reads as a"b.
            if (state == State::FieldStart) {
                state = State::Quoted;
                quoteLine = m_line;
            } else {
                // A quote inside a field that did not start with one, or the first of two
                // quotes inside a quoted field.
                if (!take("\"", 1))
                    return false;
                if (state == State::QuoteInQuoted)
                    state = State::Quoted;
            }
            advance(1);
            continue;
        }
        begin();
        // Whatever follows a closing quote is kept as it stands.
        state = State::Unquoted;
        const std::size_t end = std::min<std::size_t>(m_chunk.size(), m_stopAt);
        std::size_t j = m_at + 1;
        while (j < end && data[j] != m_delimiter && data[j] != '"' && data[j] != '\r' && data[j] != '\n')
            ++j;
        if (!take(data + m_at, j - m_at))
            return false;
        advance(j - m_at);
    }

    // The end of input inside quotes is reported at the line where the quote opened.
    if (state == State::Quoted) {
        fail(CsvProblem::Kind::UnterminatedQuote, quoteLine);
        return false;
    }
    // Only blank lines were left, so there is no record.
    if (!started)
        return false;
    // The last record may end without a line break.
    if (!finishField())
        return false;
    fieldCount = m_fieldCount;
    return true;
}

} // namespace quillmark::merge
