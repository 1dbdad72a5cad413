#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace quillmark::merge {

// The characters that separate the fields of a line.
enum class Delimiter : std::uint8_t { Comma = 1, Semicolon = 2, Tab = 3 };
char delimiterChar(Delimiter delimiter);
// "Comma", "Semicolon", "Tab".
QString delimiterName(Delimiter delimiter);

// What a field, a record and a line may hold. A field beyond the first is not data for a label
// (a whole letter is a few kilobytes); the bounds keep a hostile or mistaken file (a picture, a
// database dump) from costing more memory than one record of them.
inline constexpr std::int64_t kMaxFieldBytes = std::int64_t(1) << 20;      // 1 MiB
inline constexpr std::int64_t kMaxRecordBytes = std::int64_t(4) << 20;     // 4 MiB, fields together
inline constexpr std::int32_t kMaxFields = 16384;                          // a spreadsheet's columns

// Why reading stopped before the end of the file.
struct CsvProblem
{
    enum class Kind {
        CannotRead,          // the device failed
        NotUtf8,             // bytes that are not UTF-8
        ZeroByte,            // binary data
        Utf16,               // a UTF-16 byte-order mark
        UnterminatedQuote,   // a quoted field that runs to the end of the file
        FieldTooLong,
        RecordTooLong,
        TooManyFields,
    };
    Kind kind = Kind::CannotRead;
    std::int64_t line = 1;       // from 1; for an unterminated quote the line it opened on
    std::int64_t offset = 0;     // bytes from the start of the file
    QString detail;              // the device's own message, for CannotRead

    // What went wrong, as a sentence that names the line.
    QString text() const;
};

// One record: its fields as they were written (quotes taken off, "" made ", line breaks inside
// quotes made LF), and where it starts.
struct CsvRecord
{
    std::vector<QString> fields;
    std::int64_t line = 0;
    std::int64_t offset = 0;
};

// A reader of comma- or tab-separated text as spreadsheets write it (RFC 4180): fields in double
// quotes may hold the delimiter, line breaks and quotes written twice. It reads a record at a
// time from a device in chunks, so a file of any length costs one record and one chunk of memory.
//
// Rules for what a spreadsheet would not write:
// - a quote inside a field that does not start with one is an ordinary character;
// - characters after a closing quote and before the next delimiter are kept as they stand;
// - lines with nothing on them are not records;
// - CR LF, LF and CR alone all end a line;
// - a UTF-8 byte-order mark at the start is skipped.
// Invalid UTF-8, a zero byte, a UTF-16 byte-order mark, a quote left open at the end of the file
// and fields or records beyond the bounds above stop the reading with a CsvProblem naming the
// line. Records can be read from any record boundary (an offset an earlier read reported).
class CsvReader
{
public:
    CsvReader(QIODevice& device, Delimiter delimiter, std::int64_t startOffset = 0, std::int64_t startLine = 1);

    // The next record; false at the end of the file or when a problem stopped the reading.
    bool next(CsvRecord& record);
    // The same without making strings of the fields: only their number (an index of the file).
    bool skip(std::int64_t& fieldCount, std::int64_t& line, std::int64_t& offset);

    const std::optional<CsvProblem>& problem() const { return m_problem; }
    // Where the next record would start, and its line.
    std::int64_t offset() const { return m_offset; }
    std::int64_t line() const { return m_line; }

private:
    bool read(bool keep, std::int64_t& fieldCount, std::int64_t& recordLine, std::int64_t& recordOffset);
    bool fill();
    void fail(CsvProblem::Kind kind, std::int64_t line);
    void endField(bool keep);
    bool checkUtf8(const unsigned char* bytes, std::size_t count);

    QIODevice& m_device;
    char m_delimiter;
    QByteArray m_chunk;
    std::size_t m_at = 0;             // next byte of the chunk
    std::size_t m_stopAt = std::size_t(-1);   // the chunk's first byte that is not UTF-8 text
    CsvProblem::Kind m_stopKind = CsvProblem::Kind::NotUtf8;
    std::int64_t m_offset = 0;        // file offset of m_chunk[m_at]
    std::int64_t m_line = 1;
    bool m_atStart = true;            // nothing read yet from the start of the file
    bool m_eof = false;
    bool m_afterCr = false;           // the last byte was a CR: an LF next belongs to it
    std::optional<CsvProblem> m_problem;

    // UTF-8 checking across chunk boundaries.
    int m_utf8Need = 0;               // continuation bytes still due
    unsigned char m_utf8Low = 0x80, m_utf8High = 0xBF;   // the range the next one must lie in

    QByteArray m_field;
    std::vector<QString> m_fields;
    std::int64_t m_recordBytes = 0;
    std::int64_t m_fieldCount = 0;
};

} // namespace quillmark::merge
