// Workbooks (.xlsx, .ods) and address books (.vcf) as data files: written here by a small ZIP
// writer of the test's own, read record for record equal to the CSV they stand for, number
// formats shown as the spreadsheet shows them, and hostile archives refused within a stated
// memory bound.
#include "merge/MergeSource.h"
#include "merge/NumberFormat.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace quillmark::merge;

// Lets gtest print a QString in a failed expectation as quoted UTF-8 text rather than as a dump of
// the object's bytes.
static void PrintTo(const QString& s, std::ostream* out)
{
    *out << '"' << s.toStdString() << '"';
}

namespace {

using Entries = std::vector<std::pair<QString, QByteArray>>;

// Writes the entries deflated into a ZIP archive at `path`.
void writeZip(const QString& path, const Entries& entries)
{
    int code = 0;
    // ZIP_TRUNCATE makes writing to an existing path replace the earlier archive, so each case
    // starts from an empty file.
    zip* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // ASSERT_* inside a helper only returns from this helper, so a failed open leaves nothing
    // written and the calling test goes on to fail at its own checks.
    ASSERT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // With 0 as its last argument the buffer is not handed to libzip to free; libzip reads it
        // only when zip_close writes the archive, so `entries` must outlive that call, which it
        // does as the caller's reference.
        zip_source_t* source = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // The index zip_file_add returns is needed to choose this entry's compression below.
        ASSERT_GE(index, 0) << zip_strerror(z);
        // "mimetype" is stored as the OpenDocument rules say; everything else deflated.
        zip_set_file_compression(z, zip_uint64_t(index), name == QLatin1String("mimetype") ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is only written here; a non-zero result means the file on disk is incomplete.
    ASSERT_EQ(zip_close(z), 0);
}

// toHtmlEscaped replaces &, <, > and the double quote, so the text fits both element content and
// the double-quoted attributes used below.
QByteArray xmlEscape(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// An .xlsx workbook: sheets as (name, the rows inside <sheetData>), its shared strings, and
// cell styles 1 "00000", 2 "dd.mm.yyyy", 3 "0.00".
Entries xlsx(const std::vector<std::pair<QString, QByteArray>>& sheets, const QStringList& shared,
             const QByteArray& afterSheetData = {})
{
    // Holds only the parts a reader needs to find the workbook: content types, the package
    // relationships, the workbook, its relationships, each sheet, the shared strings and the
    // styles.
    Entries e;
    e.emplace_back(QStringLiteral("[Content_Types].xml"),
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
    e.emplace_back(QStringLiteral("_rels/.rels"),
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                   "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // Gathers one <sheet> element per sheet, closed off after the loop.
    QByteArray book = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    // The shared-strings and styles relations use the fixed ids rS and rY, which cannot clash with
    // the rId1, rId2, … of the sheets; the styles target is absolute, the others relative.
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                      "<Relationship Id=\"rY\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "styles\" Target=\"/xl/styles.xml\"/>";
    // Sheet i gets the number n = i + 1: the second sheet becomes sheetId 2, relation rId2 and the
    // entry xl/worksheets/sheet2.xml.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        book += "<sheet name=\"" + xmlEscape(sheets[i].first) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        // `afterSheetData` is placed after </sheetData> in every sheet, not only the one it is
        // meant for.
        e.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                       "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<cols><col min=\"1\" max=\"7\" width=\"12\"/></cols><sheetData>"
                           + sheets[i].second + "</sheetData>" + afterSheetData + "</worksheet>");
    }
    e.emplace_back(QStringLiteral("xl/workbook.xml"), book + "</sheets></workbook>");
    e.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>");
    // Shared strings are numbered by their order here: a cell with t="s" and <v>k</v> refers to
    // `shared[k]`.
    QByteArray strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& s : shared)
        strings += "<si><t xml:space=\"preserve\">" + xmlEscape(s) + "</t></si>";
    e.emplace_back(QStringLiteral("xl/sharedStrings.xml"), strings + "</sst>");
    // Cell style s="k" picks the k-th <xf> of cellXfs, so their order matters: 0 is plain, 1 uses
    // format 164, 2 uses 165 and 3 the built-in format 2.
    e.emplace_back(QStringLiteral("xl/styles.xml"),
                   "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                   "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"00000\"/>"
                   "<numFmt numFmtId=\"165\" formatCode=\"dd\\.mm\\.yyyy\"/></numFmts>"
                   "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\"/></cellStyleXfs>"
                   "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                   "<xf numFmtId=\"2\"/></cellXfs></styleSheet>");
    return e;
}

// An .ods spreadsheet whose tables are (name, the rows inside <table:table>).
Entries ods(const std::vector<std::pair<QString, QByteArray>>& tables)
{
    // The dc namespace is declared for the annotation's creator in peopleOds.
    QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:body><office:spreadsheet>";
    for (const auto& [name, rows] : tables)
        content += "<table:table table:name=\"" + xmlEscape(name) + "\">" + rows + "</table:table>";
    // The mimetype entry comes first in the archive, and writeZip stores it uncompressed.
    return {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
            {QStringLiteral("content.xml"), content + "</office:spreadsheet></office:body></office:document-content>"}};
}

// Builds a cell element; `attributes` and `inner` are inserted as they are, without escaping.
QByteArray xc(const char* ref, const char* attributes, const QByteArray& inner)
{
    return QByteArray("<c r=\"") + ref + "\" " + attributes + ">" + inner + "</c>";
}

// A cell holding its own text instead of an index into the shared strings.
QByteArray inlineCell(const char* ref, const QString& text)
{
    return xc(ref, "t=\"inlineStr\"", "<is><t>" + xmlEscape(text) + "</t></is>");
}

// The rows of tests/data/merge/people.csv as a workbook writes them: shared and inline strings,
// a postcode and a date as formatted numbers, a merged cell, a hidden row, rows left out
// between, a formula's text and a truth value.
Entries peopleXlsx()
{
    // Indices 0 to 6 are the header names, 7 to 10 the values of rows 2 and 3, and 11 the single
    // cell of the Cover sheet.
    const QStringList shared = {QStringLiteral("Name"),     QStringLiteral("Street"),  QStringLiteral("Postcode"),
                                QStringLiteral("City"),     QStringLiteral("Joined"),  QStringLiteral("Balance"),
                                QStringLiteral("Note"),     QStringLiteral("Zoë Ångström"), QStringLiteral("Besançon"),
                                QStringLiteral("山田 太郎"), QStringLiteral("東京"),     QStringLiteral("Cover")};
    QByteArray rows = "<row r=\"1\">";
    const char* heads[] = {"A1", "B1", "C1", "D1", "E1", "F1", "G1"};
    for (int i = 0; i < 7; ++i)
        rows += xc(heads[i], "t=\"s\"", "<v>" + QByteArray::number(i) + "</v>");
    // Row 2 mixes shared and inline strings; the postcode 1234 in style 1 must read "01234", the
    // serial 45351 in style 2 "29.02.2024" and 1234.5 in style 3 "1234.50", while G2 is an empty
    // styled cell.
    rows += "</row><row r=\"2\">" + xc("A2", "t=\"s\"", "<v>7</v>") + inlineCell("B2", QStringLiteral("Rue de l'Église 3"))
            + xc("C2", "s=\"1\"", "<v>1234</v>") + xc("D2", "t=\"s\"", "<v>8</v>") + xc("E2", "s=\"2\"", "<v>45351</v>")
            + xc("F2", "s=\"3\"", "<v>1234.5</v>") + "<c r=\"G2\" s=\"3\"/></row>";
    // B3's two runs, with a line feed written as a character reference, must read as the two
    // paragraphs the .ods gives for the same cell; the rPh text is in neither. G3 holds a formula
    // whose cached <v> is what must be read.
    rows += "<row r=\"3\">" + xc("A3", "t=\"s\"", "<v>9</v>")
            + xc("B3", "t=\"inlineStr\"", "<is><r><t>1-2-3 Shinjuku&#10;</t></r><r><rPr><b/></rPr><t>Building 5</t></r>"
                                          "<rPh sb=\"0\" eb=\"1\"><t>reading aid</t></rPh></is>")
            + xc("C3", "s=\"1\"", "<v>1</v>") + xc("D3", "t=\"s\"", "<v>10</v>") + xc("E3", "s=\"2\"", "<v>36526</v>")
            + xc("F3", "s=\"3\"", "<v>-0.25</v>")
            + xc("G3", "t=\"str\"", "<f>\"Says \"\"hi\"\", twice\"</f><v>Says \"hi\", twice</v>") + "</row>";
    // Since the CSV has five records, this hidden row must still count as one, while the empty row
    // 5 and the absent rows 6 and 7 give none.
    rows += "<row r=\"4\" hidden=\"1\">" + inlineCell("A4", QStringLiteral("Bo Ek")) + inlineCell("B4", QStringLiteral("Storgatan 1"))
            + xc("C4", "s=\"1\"", "<v>100</v>") + inlineCell("D4", QStringLiteral("Helsinki"))
            + xc("E4", "s=\"2\"", "<v>36525</v>") + inlineCell("F4", QStringLiteral("on request")) + "<c r=\"G4\" s=\"3\"/></row>";
    // A row whose only cell has a style but no value counts as empty.
    rows += "<row r=\"5\"><c r=\"A5\" s=\"1\"/></row>";
    // Rows 8 and 9 are the same; they end with a truth value stored as 1.
    for (const char* r : {"8", "9"}) {
        const QByteArray n(r);
        rows += "<row r=\"" + n + "\">" + inlineCell(("A" + n).constData(), QStringLiteral("Cy Dee"))
                + inlineCell(("B" + n).constData(), QStringLiteral("Main St 1")) + xc(("C" + n).constData(), "s=\"1\"", "<v>90210</v>")
                + inlineCell(("D" + n).constData(), QStringLiteral("Springfield"))
                + xc(("E" + n).constData(), "s=\"2\"", "<v>45351</v>") + xc(("F" + n).constData(), "s=\"3\"", "<v>0</v>")
                + xc(("G" + n).constData(), "t=\"b\"", "<v>1</v>") + "</row>";
    }
    // Cover comes first, so it is the sheet opened when none is named.
    return xlsx({{QStringLiteral("Cover"), "<row r=\"1\">" + xc("A1", "t=\"s\"", "<v>11</v>") + "</row>"},
                 {QStringLiteral("Addresses"), rows}},
                shared, "<mergeCells count=\"1\"><mergeCell ref=\"F4:G4\"/></mergeCells>");
}

// Builds an .ods cell; the attributes and the inner paragraphs are inserted as they are.
QByteArray oc(const QByteArray& attributes, const QByteArray& paragraphs)
{
    return "<table:table-cell " + attributes + ">" + paragraphs + "</table:table-cell>";
}

// One paragraph of escaped text.
QByteArray op(const QString& text)
{
    return "<text:p>" + xmlEscape(text) + "</text:p>";
}

// Gives the same records as peopleXlsx, in the forms this format uses: repeated rows and cells,
// spans, covered cells, annotations and whitespace elements.
Entries peopleOds()
{
    // The header row sits inside table-header-rows and must still give the field names.
    QByteArray rows = "<table:table-column table:number-columns-repeated=\"7\"/><table:table-header-rows><table:table-row>";
    for (const char* name : {"Name", "Street", "Postcode", "City", "Joined", "Balance", "Note"})
        rows += oc("office:value-type=\"string\"", op(QString::fromLatin1(name)));
    // The annotation's text must stay out of the value, <text:s/> stands for one space, and
    // numbers and dates carry their shown text next to their value. The trailing million repeated
    // empty cells must cause neither a refusal nor a warning.
    rows += "</table:table-row></table:table-header-rows><table:table-row>"
            + oc("office:value-type=\"string\"", "<office:annotation><dc:creator>Ann</dc:creator><text:p>not shown</text:p>"
                                                 "</office:annotation>" + op(QStringLiteral("Zoë Ångström")))
            + oc("office:value-type=\"string\"", "<text:p>Rue de l'<text:span>Église</text:span><text:s/>3</text:p>")
            + oc("office:value-type=\"float\" office:value=\"1234\"", op(QStringLiteral("01234")))
            + oc("office:value-type=\"string\"", op(QStringLiteral("Besançon")))
            + oc("office:value-type=\"date\" office:date-value=\"2024-02-29\"", op(QStringLiteral("29.02.2024")))
            + oc("office:value-type=\"float\" office:value=\"1234.5\"", op(QStringLiteral("1234.50")))
            + "<table:table-cell/><table:table-cell table:number-columns-repeated=\"1000000\"/></table:table-row>";
    // In the last cell, the line break and following spaces within a paragraph must collapse to
    // one space to match the cached value of G3 in the .xlsx.
    rows += "<table:table-row>" + oc("office:value-type=\"string\"", op(QStringLiteral("山田 太郎")))
            + oc("office:value-type=\"string\"", op(QStringLiteral("1-2-3 Shinjuku")) + op(QStringLiteral("Building 5")))
            + oc("office:value-type=\"float\" office:value=\"1\"", op(QStringLiteral("00001")))
            + oc("office:value-type=\"string\"", op(QStringLiteral("東京")))
            + oc("office:value-type=\"date\" office:date-value=\"2000-01-01\"", op(QStringLiteral("01.01.2000")))
            + oc("office:value-type=\"float\" office:value=\"-0.25\"", op(QStringLiteral("-0.25")))
            + oc("office:value-type=\"string\"", "<text:p>Says \"hi\",\n   twice</text:p>") + "</table:table-row>";
    // Cells without a value type are still read as text. The covered cell's text must not reach
    // the record, since the .xlsx gives G4 no value.
    rows += "<table:table-row table:visibility=\"collapse\">" + oc("", op(QStringLiteral("Bo Ek")))
            + oc("", op(QStringLiteral("Storgatan 1"))) + oc("office:value-type=\"float\" office:value=\"100\"", op(QStringLiteral("00100")))
            + oc("", op(QStringLiteral("Helsinki"))) + oc("office:value-type=\"date\" office:date-value=\"1999-12-31\"", op(QStringLiteral("31.12.1999")))
            + oc("table:number-columns-spanned=\"2\"", op(QStringLiteral("on request")))
            + "<table:covered-table-cell><text:p>under the merge</text:p></table:covered-table-cell></table:table-row>";
    // Three empty rows in one element, matching rows 5 to 7 of the .xlsx.
    rows += "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"7\"/>"
            "</table:table-row>";
    // One element stands for rows 8 and 9; the 1,048,000 empty rows of 1,024 cells after it must
    // add no record.
    rows += "<table:table-row table:number-rows-repeated=\"2\">" + oc("", op(QStringLiteral("Cy Dee")))
            + oc("", op(QStringLiteral("Main St 1"))) + oc("office:value-type=\"float\" office:value=\"90210\"", op(QStringLiteral("90210")))
            + oc("", op(QStringLiteral("Springfield"))) + oc("office:value-type=\"date\" office:date-value=\"2024-02-29\"", op(QStringLiteral("29.02.2024")))
            + oc("office:value-type=\"float\" office:value=\"0\"", op(QStringLiteral("0.00")))
            + oc("office:value-type=\"boolean\" office:boolean-value=\"true\"", op(QStringLiteral("TRUE")))
            + "</table:table-row><table:table-row table:number-rows-repeated=\"1048000\">"
              "<table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>";
    // The Cover table comes first, as in peopleXlsx.
    return ods({{QStringLiteral("Cover"), "<table:table-row>" + oc("", op(QStringLiteral("Cover"))) + "</table:table-row>"},
                {QStringLiteral("Addresses"), rows}});
}

// Collects each record the cursor gives until next() returns false; a null cursor records a
// failure and the list comes back empty.
std::vector<RecordValues> allRecords(const MergeSource& source)
{
    SourceError error;
    std::vector<RecordValues> records;
    // The cursor is asked for with 0 as its first argument.
    auto cursor = source.cursor(0, error);
    EXPECT_NE(cursor, nullptr) << error.text().toStdString();
    RecordValues values;
    while (cursor && cursor->next(values))
        records.push_back(values);
    return records;
}

// An empty `sheet` leaves the choice to the source; without an `error` given, the message goes
// into a local and is dropped.
std::unique_ptr<MergeSource> openSource(const QString& path, const QString& sheet = {}, SourceError* error = nullptr)
{
    SourceOptions options;
    options.sheet = sheet;
    SourceError ignored;
    return MergeSource::open(path, options, error ? *error : ignored);
}

// QUILLMARK_TEST_DATA must be a string literal, as it is joined to the one after it inside
// QStringLiteral.
QString data(const char* name)
{
    return QStringLiteral(QUILLMARK_TEST_DATA "/merge/") + QLatin1String(name);
}

// Reads a line such as "VmRSS:   123456 kB" from the Linux process status and returns its number;
// stoll skips the blanks and stops at " kB".
std::int64_t statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size() + 1));
    // Without the key, or without the file, the result is 0, and then a difference of two such
    // readings is 0 as well.
    return 0;
}

} // namespace

// Each case turns a value and a format code into the text shown.
TEST(NumberFormat, ShowsNumbersAsTheSpreadsheetDoes)
{
    // With date1904 the day count starts in 1904: the serial 45351 lands 1462 days later than in
    // the 1900 system. 60 gives 29 February 1900 and 61 gives 1 March; ",," scales 1,500,000 down
    // to 1.5, and "[h]" counts 1.25 days as 30 hours.
    const struct
    {
        double value;
        const char* code;
        bool date1904;
        const char* shown;
    } cases[] = {
        {1234, "00000", false, "01234"},
        {1234.5, "0.00", false, "1234.50"},
        {1234567.891, "#,##0.00", false, "1,234,567.89"},
        {0.256, "0%", false, "26%"},
        {-5, "0.00", false, "-5.00"},
        {-5, "0.00;(0.00)", false, "(5.00)"},
        {0, "0.00;-0.00;\"nil\"", false, "nil"},
        {12345, "[$€-407]#,##0", false, "€12,345"},
        {-12345, "\\$#,##0", false, "-$12,345"},
        {5551234, "000-0000", false, "555-1234"},
        {42, "\"No. \"0", false, "No. 42"},
        {0.5, "#.00", false, ".50"},
        {1234.5, "0.0E+00", false, "1.2E+03"},
        {1500000, "0.0,,\" M\"", false, "1.5 M"},
        {45351, "dd.mm.yyyy", false, "29.02.2024"},
        {45351, "yyyy-mm-dd", true, "2028-03-01"},
        {60, "yyyy-mm-dd", false, "1900-02-29"},     // the day the 1900 system counts that never was
        {61, "d mmm yy", false, "1 Mar 00"},
        {45351.75, "dddd d mmmm yyyy h:mm AM/PM", false, "Thursday 29 February 2024 6:00 PM"},
        {0.5 + 1.0 / 86400 * 61, "hh:mm:ss", false, "12:01:01"},
        {1.25, "[h]:mm", false, "30:00"},
        {0.1, "General", false, "0.1"},
        {1e21, "", false, "1E+21"},
        {123456.789, "@", false, "123456.789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The code is traced so a failing case names its format.
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.code), c.date1904).toStdString(), c.shown);
    }
}

// The CSV is the reference; each workbook written from the helpers must give the same field names
// and records, with no warnings.
TEST(Workbook, EveryRecordEqualsTheCsvItCameFrom)
{
    QTemporaryDir dir;
    const auto csv = openSource(data("people.csv"));
    ASSERT_NE(csv, nullptr);
    const std::vector<RecordValues> expected = allRecords(*csv);
    // Five records: the test relies on this count when it reads record 3 again below.
    ASSERT_EQ(expected.size(), 5u);

    // The third archive has a .csv name but .xlsx content, and must still be read as a workbook.
    const struct
    {
        const char* name;
        Entries entries;
        DataFileType type;
    } books[] = {
        {"people.xlsx", peopleXlsx(), DataFileType::Xlsx},
        {"people.ods", peopleOds(), DataFileType::Ods},
        {"people-named-as.csv", peopleXlsx(), DataFileType::Xlsx},   // the content decides, not the name
    };
    for (const auto& b : books) {
        SCOPED_TRACE(b.name);
        const QString path = dir.filePath(QString::fromLatin1(b.name));
        writeZip(path, b.entries);
        SourceError error;
        // The records are in the second sheet, so it is named.
        const auto source = openSource(path, QStringLiteral("Addresses"), &error);
        ASSERT_NE(source, nullptr) << error.text().toStdString();
        EXPECT_EQ(source->type(), b.type);
        EXPECT_EQ(source->sheetNames(), (QStringList{QStringLiteral("Cover"), QStringLiteral("Addresses")}));
        EXPECT_EQ(source->fieldNames(), csv->fieldNames());
        EXPECT_EQ(source->warnings(), QStringList());
        // After the full read, record 3 is asked for alone to show that a source reads a record on
        // demand, not only in order.
        EXPECT_EQ(allRecords(*source), expected);
        // Any record again from the middle, as the navigator asks.
        EXPECT_EQ(source->record(3, error), expected[3]);

        // Without a sheet name the first sheet is opened, and its first row names its one field.
        const auto first = openSource(path);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->sheet(), QStringLiteral("Cover"));
        EXPECT_EQ(first->fieldNames(), QStringList{QStringLiteral("Cover")});

        const auto missing = openSource(path, QStringLiteral("Sheet9"), &error);
        EXPECT_EQ(missing, nullptr);
        // The message names the file, uses "spreadsheet" for .ods and "workbook" for .xlsx, and
        // lists the sheets in their order.
        EXPECT_EQ(error.text().toStdString(),
                  std::string(b.name) + ": The " + (b.type == DataFileType::Ods ? "spreadsheet" : "workbook")
                      + " has no sheet \"Sheet9\"; its sheets are: Cover, Addresses.");
    }
}

TEST(Workbook, ValuesBeyondTheNamedColumnsAreStated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
    // The rows carry no r attribute, so they are taken in order: the second is row 2, and the
    // third's cell, lacking r, is column A.
    writeZip(path, xlsx({{QStringLiteral("S"), "<row>" + inlineCell("A1", QStringLiteral("Name")) + "</row><row>"
                                                   + inlineCell("A2", QStringLiteral("Ann")) + inlineCell("C2", QStringLiteral("x"))
                                                   + "</row><row><c><v>7</v></c></row>"}},
                        {}));
    const auto source = openSource(path);
    ASSERT_NE(source, nullptr);
    // Only column A is named, so C2's "x" is dropped and the number 7 reads as "7".
    EXPECT_EQ(allRecords(*source), (std::vector<RecordValues>{{QStringLiteral("Ann")}, {QStringLiteral("7")}}));
    // A dropped value gives one warning naming its row and sheet instead of a refusal.
    EXPECT_EQ(source->warnings(),
              QStringList{QStringLiteral("Row 2 of sheet \"S\" has values beyond the columns the first row names; they "
                                         "are not used.")});
}

// Each card must give the same fields and records as the CSV beside it.
TEST(VCard, CardsAreRecordsOfTheirFirstValues)
{
    const auto csv = openSource(data("cards.csv"));
    SourceError error;
    const auto cards = openSource(data("cards.vcf"), {}, &error);
    ASSERT_NE(csv, nullptr);
    ASSERT_NE(cards, nullptr) << error.text().toStdString();
    EXPECT_EQ(cards->type(), DataFileType::VCard);
    EXPECT_EQ(cards->fieldNames(), csv->fieldNames());
    EXPECT_EQ(allRecords(*cards), allRecords(*csv));
}

TEST(VCard, ProblemsNameTheLine)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"latin1.vcf", "BEGIN:VCARD\nFN:Zo\xeb\nEND:VCARD\n", "latin1.vcf: Line 2 is not UTF-8 text"},
        {"charset.vcf", "BEGIN:VCARD\nFN;CHARSET=X-NONE:Zo\nEND:VCARD\n", "charset.vcf: Line 2 is in the character set \"X-NONE\""},
        {"long.vcf", "BEGIN:VCARD\nEMAIL:" + QByteArray(600 * 1024, 'a') + "\n " + QByteArray(600 * 1024, 'b') + "\nEND:VCARD\n",
         "long.vcf: Line 2 holds a value longer than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        SourceError error;
        // Only the start of the message is compared; what follows it is not checked.
        EXPECT_EQ(openSource(path, {}, &error), nullptr);
        EXPECT_TRUE(error.text().startsWith(QString::fromUtf8(c.message))) << error.text().toStdString();
    }
    // A photo far beyond a field's bound is read past: it gives no field.
    const QString photo = dir.filePath(QStringLiteral("photo.vcf"));
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two 3 MiB halves of one folded value, 6 MiB in all, are far over the bound that refuses
    // long.vcf, yet here they must be skipped, not refused.
    f.write("BEGIN:VCARD\nPHOTO;ENCODING=b:" + QByteArray(3 << 20, 'A') + "\n " + QByteArray(3 << 20, 'A') + "\nFN:Ann\nEND:VCARD\n");
    f.close();
    const auto source = openSource(photo);
    ASSERT_NE(source, nullptr);
    // The card's name is still read after the skipped photo, as the first value of the first
    // record.
    EXPECT_EQ(allRecords(*source).at(0).at(0), QStringLiteral("Ann"));
}

// Each hostile file is refused with a message naming the file and, where there is one, the
// sheet and cell, while the reading stays within 64 MiB above what the process held before.
TEST(Workbook, HostileFilesAreRefusedWithinABoundedMemory)
{
    // The hostile files are written here, then opened one by one with the memory peak measured
    // around each opening.
    QTemporaryDir dir;
    // 64 MiB counted in kB, the unit /proc/self/status uses.
    constexpr std::int64_t kBoundKb = 64 * 1024;
    // The address sanitizer keeps freed memory aside for a while: its peak is its own, not the
    // reader's, and only the refusals are checked there.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool kMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool kMeasured = false;
#else
    constexpr bool kMeasured = true;
#endif
#else
    constexpr bool kMeasured = true;
#endif
    // A million cells without r attributes take a million columns in turn, far past the 16,384 a
    // sheet has.
    QByteArray manyColumns = "<row r=\"1\">";
    for (int i = 0; i < 1000000; ++i)
        manyColumns += "<c><v>" + QByteArray::number(i) + "</v></c>";
    manyColumns += "</row>";
    // 3 MiB of random letters, larger than the 2 MiB bound on one text.
    QByteArray randomText(3 << 20, 'a');
    for (char& ch : randomText)
        ch = char('a' + QRandomGenerator::global()->bounded(26));
    // 20,000 runs of 100 letters: 2,000,000 bytes, about 1.9 MiB, under the bound for one text but
    // over the 1 MiB a cell may hold in all.
    QByteArray manyRuns;
    for (int i = 0; i < 20000; ++i)
        manyRuns += "<r><t>" + randomText.mid(i * 100, 100) + "</t></r>";
    // 10,000 open elements without any close, far past the 128 levels allowed.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<x>";
    // 5,000 one-byte entries and nothing else: the count alone must cause the refusal.
    Entries entryBomb;
    for (int i = 0; i < 5000; ++i)
        entryBomb.emplace_back(QStringLiteral("e%1").arg(i), QByteArray("x"));
    // Takes the entries by value and changes only the named one; an empty `from` replaces its
    // whole content with `to`.
    const auto changed = [](Entries entries, const char* entry, const QByteArray& from, const QByteArray& to) {
        for (auto& [name, bytes] : entries)
            if (name == QLatin1String(entry))
                bytes = from.isEmpty() ? to : bytes.replace(from, to);
        return entries;
    };
    // The first sheet's target is made to climb out of the archive.
    const Entries outside = changed(xlsx({{QStringLiteral("S"), ""}}, {}), "xl/_rels/workbook.xml.rels",
                                    "worksheets/sheet1.xml", "../../etc/passwd");
    // Three nested entities expand to 10, 100 and 1,000 letters, so the text is only 3,000
    // letters; it is refused for declaring a document type at all, not for its size.
    const Entries laughs = changed(xlsx({{QStringLiteral("S"), ""}}, {}), "xl/sharedStrings.xml", {},
                                   "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">"
                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                   "<sst><si><t>&c;&c;&c;</t></si></sst>");

    // Each case pairs a file with the start of the message it must be refused with.
    const struct
    {
        const char* name;
        Entries entries;
        const char* message;
    } cases[] = {
        {"bomb.xlsx", xlsx({{QStringLiteral("S"), "<row><c t=\"inlineStr\"><is><t>" + QByteArray(100 << 20, 'x') + "</t></is></c></row>"}}, {}),
         "bomb.xlsx: Sheet \"S\": The entry xl/worksheets/sheet1.xml expands"},
        {"lying.xlsx", xlsx({{QStringLiteral("S"), manyColumns.left(3 << 20) + "</row>"}}, {}),
         "lying.xlsx: Sheet \"S\": The entry xl/worksheets/sheet1.xml holds more than the 1000 bytes it declares"},
        {"entries.xlsx", entryBomb, "entries.xlsx: The archive lists 5000 entries"},
        {"laughs.xlsx", laughs,
         "laughs.xlsx: The entry xl/sharedStrings.xml is not well-formed XML (line 1: it declares a document type"},
        {"deep.xlsx", xlsx({{QStringLiteral("S"), "<row><c><v>1</v>" + deep + "</c></row>"}}, {}),
         "deep.xlsx: Sheet \"S\": The entry xl/worksheets/sheet1.xml is not well-formed XML (line 1: its elements nest "
         "more than 128 deep; refused)."},
        {"cell.xlsx", xlsx({{QStringLiteral("S"), "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>" + randomText + "</t></is></c></row>"}}, {}),
         "cell.xlsx: Sheet \"S\", cell B3 holds a text longer than 2 MiB"},
        {"runs.xlsx", xlsx({{QStringLiteral("S"), "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is>" + manyRuns + "</is></c></row>"}}, {}),
         "runs.xlsx: Sheet \"S\", cell C2 holds more than 1 MiB of text"},
        {"columns.xlsx", xlsx({{QStringLiteral("S"), manyColumns}}, {}),
         "columns.xlsx: Sheet \"S\", cell XFE1 lies beyond column 16384"},
        {"columns.ods", ods({{QStringLiteral("T"), "<table:table-row><table:table-cell table:number-columns-repeated=\"1000000\">"
                                                  "<text:p>x</text:p></table:table-cell></table:table-row>"}}),
         "columns.ods: Sheet \"T\", cell A1 lies beyond column 16384"},
        {"rows.ods", ods({{QStringLiteral("T"), "<table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell>"
                                               "<text:p>x</text:p></table:table-cell></table:table-row>"}}),
         "rows.ods: Sheet \"T\", cell A1 starts more rows than a sheet has"},
        {"index.xlsx", xlsx({{QStringLiteral("S"), "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>99</v></c></row>"}}, {QStringLiteral("a")}),
         "index.xlsx: Sheet \"S\", cell B2 refers to shared string \"99\"; the workbook has 1."},
        {"name.xlsx", xlsx({{QStringLiteral("../../etc"), ""}}, {}), "name.xlsx: Sheet \"../../etc\" has a name no spreadsheet gives"},
        {"name.ods", ods({{QStringLiteral("../../etc"), ""}}), "name.ods: Sheet \"../../etc\" has a name no spreadsheet gives"},
        {"outside.xlsx", outside, "outside.xlsx: Sheet \"S\" lies at \"../../etc/passwd\", outside the workbook"},
        {"old.xls", {}, "old.xls: This is a workbook in the old binary format (.xls)"},
        {"letter.odt", {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"}},
         "letter.odt: This is a ZIP archive, but not a workbook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The sheet is truncated at 3 MiB, possibly in the middle of a cell; its declared size is
        // then made false, and that must be refused before the cut end.
        if (QByteArray(c.name) == "lying.xlsx") {
            writeZip(path, c.entries);
            // Both headers of the sheet say it holds 1,000 bytes; it holds megabytes.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // In a local header the file name starts 30 bytes after the header's start and the
            // uncompressed size sits at 22; in a central directory header these are at 46 and 24.
            QByteArray zipped = f.readAll();
            const QByteArray name = "xl/worksheets/sheet1.xml";
            const char small[4] = {char(0xE8), char(0x03), 0, 0};
            // Every place the name occurs is checked, since it appears once in each of the two
            // headers.
            for (qsizetype at = zipped.indexOf(name); at >= 0; at = zipped.indexOf(name, at + 1)) {
                if (at >= 30 && zipped.mid(at - 30, 4) == "PK\x03\x04")
                    zipped.replace(at - 30 + 22, 4, small, 4);
                else if (at >= 46 && zipped.mid(at - 46, 4) == "PK\x01\x02")
                    zipped.replace(at - 46 + 24, 4, small, 4);
            }
            // The patches keep the length unchanged, so overwriting from the start replaces the
            // whole file.
            f.seek(0);
            f.write(zipped);
        } else if (QByteArray(c.name) == "old.xls") {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The eight bytes of this format's header followed by zeros fill 512 bytes.
            f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
        } else {
            writeZip(path, c.entries);
        }
        // Writing 5 resets the peak resident size to the current one, so VmHWM below counts only
        // the opening that follows.
        std::ofstream("/proc/self/clear_refs") << "5";   // the peak counts from here
        // The files and all cases were built before this point, so they count in `before` and not
        // in the difference.
        const std::int64_t before = statusKb("VmRSS:");
        SourceError error;
        const auto source = openSource(path, {}, &error);
        // The highest resident size since the reset, in kB.
        const std::int64_t peak = statusKb("VmHWM:");
        EXPECT_EQ(source, nullptr);
        EXPECT_TRUE(error.text().startsWith(QString::fromUtf8(c.message))) << error.text().toStdString();
        // Without measurement, as under the address sanitizer, only the refusals and messages are
        // checked.
        if (kMeasured) {
            EXPECT_LT(peak - before, kBoundKb) << "peak " << peak << " kB, before " << before << " kB";
        }
    }
}
