// A sheet of 100,000 addresses read through from an .xlsx workbook (shared strings, formatted
// postcodes, dates and amounts) beside the same rows as CSV: opening (which reads every record
// once) and reading every record back, and the ratio; and the peak memory of the workbook with
// 10,000 and 100,000 rows, which must stay flat: a sheet is streamed a row at a time.
#include "Bench.h"

#include "merge/MergeSource.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>

namespace quillmark::bench {
namespace {

// Paths of the two files written from one set of rows: the workbook and the CSV with the same
// records.
struct Files
{
    QString xlsx, csv;
};

// Builds the sheet XML, the shared strings and the CSV in memory, then zips the workbook. The
// files are named rows-N inside dir, so the 10,000 and 100,000 sets sit side by side.
Files writeRows(const QTemporaryDir& dir, int rows)
{
    const QString stem = dir.filePath(QStringLiteral("rows-%1").arg(rows));
    // Row 1 is the header. Its five cells point at shared strings 0 to 4, which are the header
    // words added just below.
    QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\">"
                       "<v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c></row>";
    QByteArray shared = "<sst><si><t>Name</t></si><si><t>Street</t></si><si><t>Postcode</t></si><si><t>Joined</t></si>"
                        "<si><t>Balance</t></si>";
    QByteArray csv = "Name,Street,Postcode,Joined,Balance\n";
    for (int i = 0; i < rows; ++i) {
        // Data starts at sheet row 2, below the header: i = 0 writes row 2.
        const QByteArray r = QByteArray::number(i + 2);
        const QByteArray name = "Person " + QByteArray::number(i);
        const QByteArray street = QByteArray::number(i % 300 + 1) + " Long Street";
        // Each name is appended after the five header strings. So row i's name has index i + 5,
        // which its A cell references.
        shared += "<si><t>" + name + "</t></si>";
        // For i = 1 the postcode is 7919. Style 1 (format 00000) shows it as 07919, and the CSV
        // pads it the same way to five digits.
        const int postcode = (i * 7919) % 100000;
        // The day serial counts from 30 December 1899, the base the CSV uses below for the same
        // day. Style 2 and the CSV both show it as day.month.year.
        const int serial = 36526 + i % 9000;
        // Balances step in quarters: i = 3 gives 0.75, written as "0.75" in the CSV and stored
        // with style 3.
        const double balance = (i % 10000) / 4.0;
        // The street is an inline string rather than a shared one, so the reader meets both kinds
        // of string cell.
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(i + 5) + "</v></c><c r=\"B" + r
                 + "\" t=\"inlineStr\"><is><t>" + street + "</t></is></c><c r=\"C" + r + "\" s=\"1\"><v>"
                 + QByteArray::number(postcode) + "</v></c><c r=\"D" + r + "\" s=\"2\"><v>" + QByteArray::number(serial)
                 + "</v></c><c r=\"E" + r + "\" s=\"3\"><v>" + QByteArray::number(balance) + "</v></c></row>";
        const QDate day = QDate(1899, 12, 30).addDays(serial);
        csv += name + "," + street + "," + QByteArray::number(postcode).rightJustified(5, '0') + ","
               + day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "," + QByteArray::number(balance, 'f', 2) + "\n";
    }
    sheet += "</sheetData></worksheet>";
    shared += "</sst>";
    const std::vector<std::pair<const char*, QByteArray>> entries = {
        {"[Content_Types].xml", "<Types>spreadsheetml</Types>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Addresses\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"r2\" "
         "Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"r3\" Type=\"x/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml", "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"00000\"/><numFmt numFmtId=\"165\" "
                          "formatCode=\"dd.mm.yyyy\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
                          "<xf numFmtId=\"165\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml", shared},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int code = 0;
    // Passing 0 as freep leaves each buffer owned by its QByteArray. The entries must therefore
    // stay alive until zip_close, which reads them.
    zip* z = zip_open(QFile::encodeName(stem + QStringLiteral(".xlsx")).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& [name, bytes] : entries)
        zip_file_add(z, name, zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
    zip_close(z);
    QFile out(stem + QStringLiteral(".csv"));
    out.open(QIODevice::WriteOnly);
    out.write(csv);
    return {stem + QStringLiteral(".xlsx"), stem + QStringLiteral(".csv")};
}

// Opens the file and reads every record; the number of records read.
std::int64_t readThrough(const QString& path)
{
    // Returns the number of records read. It returns -1 when the file cannot be opened, and 0 when
    // no cursor is returned.
    merge::SourceError error;
    const auto source = merge::MergeSource::open(path, {}, error);
    if (!source) {
        std::printf("cannot open %s: %s\n", qPrintable(path), qPrintable(error.text()));
        return -1;
    }
    const auto cursor = source->cursor(0, error);
    merge::RecordValues values;
    std::int64_t read = 0;
    while (cursor && cursor->next(values))
        ++read;
    return read;
}

} // namespace

QUILLMARK_BENCH_SECTION(workbooks, "workbooks")
{
    QTemporaryDir dir;
    const Files big = writeRows(dir, 100000);
    const Files small = writeRows(dir, 10000);
    std::int64_t rows = 0;
    // Each figure is a median of 3 CPU-time runs. rows keeps the last count, which comes from the
    // workbook.
    const double csvMs = medianCpuMs(3, [&] { rows = readThrough(big.csv); });
    const double xlsxMs = medianCpuMs(3, [&] { rows = readThrough(big.xlsx); });
    std::printf("100,000 rows read through: .xlsx %.0f ms, CSV %.0f ms (%.1f x CSV); %lld records\n", xlsxMs, csvMs,
                xlsxMs / csvMs, static_cast<long long>(rows));
    // The peak mark is reset before each file, so the high-water figure belongs to that read
    // alone. It is read right after the reset to give the baseline.
    for (const Files* files : {&small, &big}) {
        resetPeakMemory();
        const double before = peakMemoryMiB();
        rows = readThrough(files->xlsx);
        std::printf("%lld rows from .xlsx: peak memory %.1f MiB (%.1f MiB above the start)\n",
                    static_cast<long long>(rows), peakMemoryMiB(), peakMemoryMiB() - before);
    }
}

} // namespace quillmark::bench
