// Workbooks and address books as data files on arbitrary bytes. The first byte says where the
// rest goes: the whole file as it is (a ZIP archive or a vCard file), or one part of a small
// valid workbook (an .xlsx sheet, its shared strings, its styles or its workbook part, or an
// .ods content part), so that the XML readers see the bytes rather than a broken archive.
// Every sheet is then opened as the program opens it and every record read back.
#include "merge/MergeSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace quillmark::merge;

namespace {

using Entries = std::vector<std::pair<const char*, QByteArray>>;

// Builds a small valid workbook with shared and inline strings, a skipped column (C1 right after
// A1), a skipped row (row 3 after row 1), a date style and a number style, and two sheets that
// both point at one sheet part, one by a relative target and one by an absolute target.
Entries xlsxParts()
{
    return {
        {"[Content_Types].xml", "<Types>spreadsheetml</Types>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><workbookPr date1904=\"0\"/><sheets><sheet name=\"A\" r:id=\"r1\"/>"
                            "<sheet name=\"B\" r:id=\"r2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"r1\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"r2\" "
         "Target=\"/xl/worksheets/sheet1.xml\"/><Relationship Id=\"r3\" Type=\"x/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/><Relationship Id=\"r4\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>B</t></is></c></row>"
         "<row r=\"3\"><c s=\"1\"><v>45351.5</v></c><c s=\"2\"><v>12</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst><si><t>Name</t></si><si><r><t>a</t></r><rPh><t>b</t></rPh></si></sst>"},
        {"xl/styles.xml", "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy h:mm\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"3\"/></cellXfs></styleSheet>"},
    };
}

// Builds a valid OpenDocument spreadsheet whose content part holds a row repeated twice, a cell
// repeated over two columns and a run of three spaces inside one cell's text.
Entries odsParts()
{
    return {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml",
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"A\"><table:table-row><table:table-cell><text:p>Name</text:p></table:table-cell>"
         "</table:table-row><table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
         "table:number-columns-repeated=\"2\"><text:p>x<text:s text:c=\"3\"/>y</text:p></table:table-cell>"
         "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>"},
    };
}

// Writes the entries as a ZIP archive at path, replacing any file already there; returns false if
// libzip cannot open the archive, add an entry or close it.
bool writeZip(const QString& path, const Entries& entries)
{
    int code = 0;
    zip* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    for (const auto& [name, bytes] : entries) {
        // With freep 0 the source does not take the bytes, and libzip reads them only when the
        // archive closes, so the entries must outlive zip_close.
        zip_source_t* source = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // A source that failed to be added still belongs to the caller, so it is freed here, and
        // zip_discard drops the unwritten archive.
        if (zip_file_add(z, name, source, 0) < 0) {
            zip_source_free(source);
            zip_discard(z);
            return false;
        }
    }
    // zip_close is where the file is actually written, so its result decides whether the archive
    // exists.
    return zip_close(z) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // For example, a first byte of 0x83 is 131, and 131 % 6 is 5, so the bytes replace content.xml
    // of the ODS archive; its set top bit also turns off first-row names below.
    const int how = data[0] % 6;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.data"));
    if (how == 0) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    } else {
        // Indexed by how; slot 0 stays unused because how 0 writes the raw bytes instead.
        const char* part[] = {nullptr, "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                              "xl/workbook.xml", "content.xml"};
        Entries entries = how == 5 ? odsParts() : xlsxParts();
        // Only the part named by how is replaced, so the rest of the archive stays valid and the
        // reader gets as far as that part.
        for (auto& [name, content] : entries)
            if (QByteArray(name) == part[how])
                content = bytes;
        if (!writeZip(path, entries))
            return 0;
    }

    const QStringList sheets = workbookSheets(path);
    // The empty sheet name comes first, then at most two listed sheets, so each input opens the
    // file up to three times.
    QStringList tried = sheets.mid(0, 2);
    tried.prepend(QString());
    for (const QString& sheet : tried) {
        SourceOptions options;
        options.sheet = sheet;
        options.firstRowNames = (data[0] & 0x80) == 0;
        SourceError error;
        const auto source = MergeSource::open(path, options, error);
        if (!source) {
            (void)error.text();
            continue;
        }
        const auto cursor = source->cursor(0, error);
        // A source that opened must also give a cursor from record 0; failing that is treated as a
        // fault.
        if (!cursor)
            __builtin_trap();
        RecordValues values;
        std::int64_t read = 0;
        while (cursor->next(values)) {
            if (values.size() != std::size_t(source->fieldNames().size()))
                __builtin_trap();
            ++read;
        }
        // The records read must match the count the source reported, and the last one must also be
        // reachable directly by its index.
        if (read != source->recordCount() || cursor->error())
            __builtin_trap();
        if (read > 0 && !source->record(read - 1, error))
            __builtin_trap();
    }
    return 0;
}
