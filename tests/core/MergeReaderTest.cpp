// The reader of data files: comma-, semicolon- and tab-separated text as spreadsheets export
// it, the delimiter found from the first lines, field names, ragged rows and the bounds.
#include "merge/CsvReader.h"
#include "merge/MergeSource.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quillmark::merge;

namespace {

using Rows = std::vector<std::vector<QString>>;

// What one reading pass gives: each record's fields, the line each record starts on, and the
// problem that stopped reading, if any.
struct Read
{
    Rows rows;
    std::vector<std::int64_t> lines;
    std::optional<CsvProblem> problem;
};

// Reads records until next returns false, then takes the reader's problem; when a problem stops
// reading, the rows read before it stay in the result.
Read readAll(const QByteArray& bytes, Delimiter delimiter = Delimiter::Comma)
{
    // QBuffer takes a pointer to a byte array it can change, so the const input is copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer, delimiter);
    Read out;
    CsvRecord record;
    // The reader refills one record object each time, so its fields and line are copied out on
    // every pass.
    while (reader.next(record)) {
        out.rows.push_back(record.fields);
        out.lines.push_back(record.line);
    }
    out.problem = reader.problem();
    return out;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // The QFile closes when the function returns, so the bytes are on disk before the caller opens
    // the path.
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(MergeReader, ReadsWhatSpreadsheetsWrite)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        Delimiter delimiter;
        Rows rows;
    };
    // Among the cases: inside quotes a CRLF becomes a single newline, a quote inside an unquoted
    // field stays as typed, text after a closing quote joins the same field, and a leading
    // byte-order mark is dropped.
    const std::vector<Case> cases = {
        {"plain, CRLF", "Name,City\r\nAnn,Oslo\r\n", Delimiter::Comma, {{"Name", "City"}, {"Ann", "Oslo"}}},
        {"quoted comma", "\"Smith, Ann\",Oslo\n", Delimiter::Comma, {{"Smith, Ann", "Oslo"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", Delimiter::Comma, {{"say \"hi\"", "x"}}},
        {"line breaks inside quotes", "\"a\r\nb\nc\",d\n", Delimiter::Comma, {{"a\nb\nc", "d"}}},
        {"no newline at the end", "a,b", Delimiter::Comma, {{"a", "b"}}},
        {"empty fields", ",,\n", Delimiter::Comma, {{"", "", ""}}},
        {"blank lines are no records", "a\n\n\r\nb\n", Delimiter::Comma, {{"a"}, {"b"}}},
        {"CR alone ends a line", "a\rb\r", Delimiter::Comma, {{"a"}, {"b"}}},
        {"byte-order mark", "\xEF\xBB\xBFName\nAnn\n", Delimiter::Comma, {{"Name"}, {"Ann"}}},
        {"semicolon", "a;\"b;c\";d,e\n", Delimiter::Semicolon, {{"a", "b;c", "d,e"}}},
        {"tab", "a\tb c\t\"d\te\"\n", Delimiter::Tab, {{"a", "b c", "d\te"}}},
        {"quote inside an unquoted field", "5\" disk,x\n", Delimiter::Comma, {{"5\" disk", "x"}}},
        {"text after a closing quote", "\"a\"b,c\n", Delimiter::Comma, {{"ab", "c"}}},
        {"UTF-8 text", "Zo\xC3\xAB,\xE6\x97\xA5\n", Delimiter::Comma, {{QString::fromUtf8("Zo\xC3\xAB"), QString::fromUtf8("\xE6\x97\xA5")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readAll(c.bytes, c.delimiter);
        // The streamed message is built only when the expectation fails, which is when the problem
        // holds a value.
        EXPECT_FALSE(r.problem.has_value()) << qPrintable(r.problem->text());
        EXPECT_EQ(r.rows, c.rows);
    }
}

TEST(MergeReader, RecordsKnowTheirLines)
{
    const Read r = readAll("a\n\"b\nc\"\n\nd\n");
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.lines, (std::vector<std::int64_t>{1, 2, 5}));
}

TEST(MergeReader, BadInputStopsWithTheLine)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        CsvProblem::Kind kind;
        std::int64_t line;
        std::size_t rowsBefore;
    };
    const std::vector<Case> cases = {
        {"Latin-1 on line 3", "a\nb\nZo\xEB\n", CsvProblem::Kind::NotUtf8, 3, 2},
        {"overlong form", "a\n\xC0\xAF\n", CsvProblem::Kind::NotUtf8, 2, 1},
        {"character cut off at the end", "a\n\xE6\x97", CsvProblem::Kind::NotUtf8, 2, 1},
        {"unterminated quote at the end", "a\nb,\"open\nmore\n", CsvProblem::Kind::UnterminatedQuote, 2, 1},
        {"zero byte", QByteArrayLiteral("a\nb\0c\n"), CsvProblem::Kind::ZeroByte, 2, 1},
        {"UTF-16", QByteArrayLiteral("\xFF\xFEN\0a\0"), CsvProblem::Kind::Utf16, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = readAll(c.bytes);
        ASSERT_TRUE(r.problem.has_value());
        EXPECT_EQ(r.problem->kind, c.kind);
        EXPECT_EQ(r.problem->line, c.line);
        EXPECT_EQ(r.rows.size(), c.rowsBefore);
        // The UTF-16 problem is the only kind whose text is not checked for the line number.
        if (c.kind != CsvProblem::Kind::Utf16) {
            EXPECT_TRUE(r.problem->text().contains(QStringLiteral("line %1").arg(c.line), Qt::CaseInsensitive))
                << qPrintable(r.problem->text());
        }
    }
}

TEST(MergeReader, AFieldBeyondTheBoundStopsWithoutHoldingIt)
{
    // Larger than a chunk, so the bound is met while reading, not after.
    QByteArray bytes = "Name\n\"";
    bytes += QByteArray(kMaxFieldBytes + 10, 'x');
    bytes += "\"\n";
    const Read r = readAll(bytes);
    ASSERT_TRUE(r.problem.has_value());
    EXPECT_EQ(r.problem->kind, CsvProblem::Kind::FieldTooLong);
    EXPECT_EQ(r.problem->line, 2);

    QByteArray wide = "a";
    // "a" followed by kMaxFields commas makes kMaxFields + 1 fields, one more than the bound
    // allows.
    for (int i = 0; i < kMaxFields; ++i)
        wide += ",";
    const Read w = readAll(wide + "\n");
    ASSERT_TRUE(w.problem.has_value());
    EXPECT_EQ(w.problem->kind, CsvProblem::Kind::TooManyFields);
}

TEST(MergeReader, DetectsTheDelimiter)
{
    struct Case
    {
        const char* name;
        QByteArray sample;
        QString fileName;
        Delimiter expected;
    };
    // Semicolon wins over commas in decimals because every line has exactly one semicolon but a
    // varying number of commas; quoted commas are skipped; with a single column, a .tsv name gives
    // tab and any other name gives comma.
    const std::vector<Case> cases = {
        {"comma", "Name,City\nAnn,Oslo\nBo,Rome\n", "a.csv", Delimiter::Comma},
        {"semicolon with decimal commas", "Name;Price\nAnn;1,50\nBo;2,75\n", "a.csv", Delimiter::Semicolon},
        {"tab", "Name\tCity\nAnn, Jr\tOslo\n", "a.txt", Delimiter::Tab},
        {"quoted commas do not count", "\"a,b\";c\n\"d,e\";f\n", "a.csv", Delimiter::Semicolon},
        {"one column: the name decides", "Name\nAnn\n", "list.tsv", Delimiter::Tab},
        {"one column: comma otherwise", "Name\nAnn\n", "list.csv", Delimiter::Comma},
        // Lines of every length: no delimiter splits them alike, but the names are split by one.
        {"ragged rows: the first line decides", "Name,City\nAnn,Oslo,extra,more\nBob\n", "a.csv", Delimiter::Comma},
        {"the first line and most lines agree", "Name;Note\nAnn;a, b\nBo;c, d, e\nCy;f\n", "a.csv",
         Delimiter::Semicolon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectDelimiter(c.sample, true, c.fileName), c.expected);
    }
}

TEST(MergeReader, FieldNamesThatNoTokenCanHoldAreNumbered)
{
    std::vector<int> renamed;
    // Surrounding spaces are trimmed; an empty name, a repeated name, and names such as "a}b", "#"
    // and "date:yy" become "Field N", with N the 1-based column; renamed lists those columns, 2 to
    // 6.
    const QStringList names =
        fieldNamesFrom({" Name ", "", "Name", "a}b", "#", "date:yy", "City"}, &renamed);
    EXPECT_EQ(names, (QStringList{"Name", "Field 2", "Field 3", "Field 4", "Field 5", "Field 6", "City"}));
    EXPECT_EQ(renamed, (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST(MergeSource, OpensCountsAndReadsAnyRecord)
{
    QTemporaryDir dir;
    QByteArray bytes = "\xEF\xBB\xBFName;Number\n";
    const int count = 3000;   // beyond the kept places, so that a record is found from one
    for (int i = 1; i <= count; ++i)
        bytes += "\"Person\n" + QByteArray::number(i) + "\";" + QByteArray::number(i * 2) + "\n";
    const QString path = writeFile(dir, "people.csv", bytes);

    SourceError error;
    const auto source = MergeSource::open(path, {}, error);
    ASSERT_TRUE(source) << qPrintable(error.text());
    EXPECT_EQ(source->delimiter(), Delimiter::Semicolon);
    EXPECT_EQ(source->fieldNames(), (QStringList{"Name", "Number"}));
    EXPECT_EQ(source->recordCount(), count);
    EXPECT_TRUE(source->warnings().isEmpty());

    // Indexes on both sides of 1024 and the last one; worked: index 1023 is "Person\n1024" with
    // number 2048.
    for (int index : {0, 1023, 1024, 2999}) {
        const std::optional<RecordValues> r = source->record(index, error);
        ASSERT_TRUE(r) << index << qPrintable(error.text());
        EXPECT_EQ(*r, (RecordValues{QStringLiteral("Person\n%1").arg(index + 1), QString::number((index + 1) * 2)}));
    }
    // An index equal to the record count is past the end and gives no record.
    EXPECT_FALSE(source->record(count, error));

    // Reading on from a record goes front to back.
    auto cursor = source->cursor(2047, error);
    ASSERT_TRUE(cursor);
    RecordValues v;
    ASSERT_TRUE(cursor->next(v));
    EXPECT_EQ(v[1], "4096");
    ASSERT_TRUE(cursor->next(v));
    EXPECT_EQ(v[1], "4098");
}

TEST(MergeSource, RaggedRowsAndNoHeaderFollowTheStatedRules)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "r.csv", "A,B,C\n1,2,3\n4\n5,6,7,8\n9,10\n");
    SourceError error;
    const auto source = MergeSource::open(path, {}, error);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->recordCount(), 4);
    // Short rows get empty values; fields beyond the names go. Both are said once, with lines.
    EXPECT_EQ(*source->record(1, error), (RecordValues{"4", "", ""}));
    EXPECT_EQ(*source->record(2, error), (RecordValues{"5", "6", "7"}));
    ASSERT_EQ(source->warnings().size(), 2);
    // Short rows are reported in one warning that lists their lines, long rows in another, so
    // there are two warnings in all.
    EXPECT_TRUE(source->warnings()[0].startsWith("Lines 3 and 5 have fewer fields")) << qPrintable(source->warnings()[0]);
    EXPECT_TRUE(source->warnings()[1].startsWith("Line 4 has more fields")) << qPrintable(source->warnings()[1]);

    SourceOptions noHeader;
    noHeader.firstRowNames = false;
    noHeader.delimiter = Delimiter::Comma;
    // Without a header row every one of the 5 rows is a record, the widest row (4 fields) sets the
    // number of names, and narrower rows are padded with empty values.
    const auto plain = MergeSource::open(path, noHeader, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->recordCount(), 5);
    EXPECT_EQ(plain->fieldNames(), (QStringList{"Field 1", "Field 2", "Field 3", "Field 4"}));
    EXPECT_EQ(*plain->record(0, error), (RecordValues{"A", "B", "C", ""}));
}

TEST(MergeSource, UnusableFilesSayWhy)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        QString path;
        QString says;
    };
    const std::vector<Case> cases = {
        {"missing", dir.filePath("none.csv"), "none.csv: "},
        {"folder", dir.path(), "folder"},
        {"empty", writeFile(dir, "empty.csv", ""), "empty"},
        {"binary", writeFile(dir, "pic.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "Line 1 is not UTF-8"},
        {"binary, ASCII head", writeFile(dir, "gif.csv", QByteArray("GIF89a\x01\0\x01\0", 10)), "zero byte"},
        {"Latin-1", writeFile(dir, "latin.csv", "Name\nAnn\nZo\xEB\n"), "Line 3 is not UTF-8"},
        {"open quote", writeFile(dir, "q.csv", "Name\n\"Ann\n"), "opens on line 2"},
        {"only a byte-order mark", writeFile(dir, "bom.csv", "\xEF\xBB\xBF"), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each unusable file must fail, with the same reason, whether or not the first row is read
        // as names.
        for (const bool names : {true, false}) {
            SourceOptions options;
            options.firstRowNames = names;
            SourceError error;
            EXPECT_FALSE(MergeSource::open(c.path, options, error));
            EXPECT_TRUE(error.text().contains(c.says)) << qPrintable(error.text());
        }
    }
    // The mark is skipped, never read past: nothing, or exactly what follows it.
    for (const QByteArray& bytes : {QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBB\xBF\n\n")}) {
        const Read read = readAll(bytes);
        EXPECT_TRUE(read.rows.empty());
        EXPECT_FALSE(read.problem);
    }
    // A mark followed by text without a newline still gives that text as one record.
    EXPECT_EQ(readAll("\xEF\xBB\xBF" "Ann").rows, (Rows{{"Ann"}}));
}

TEST(MergeSource, AFileChangedAfterReadingIsNotReadAsIfItWereTheSame)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "n.csv", "Name\nAnn\nBo\n");
    SourceError error;
    const auto source = MergeSource::open(path, {}, error);
    ASSERT_TRUE(source);
    // The file is rewritten with a single record after opening, so index 1, which was Bo, no
    // longer exists; the read fails with a message that contains "changed" instead of reading the
    // new contents.
    writeFile(dir, "n.csv", "Name\nCarl\n");
    EXPECT_FALSE(source->record(1, error));
    EXPECT_TRUE(error.message.contains("changed")) << qPrintable(error.text());
}
