// Data files for a merge on arbitrary bytes: the reader with each delimiter straight from
// memory, then the file opened as the program opens it (delimiter found, names from the first
// row or numbered, as the first byte says), every record read back, and the bytes as a text
// whose tokens are filled in with the first record.
#include "merge/CsvReader.h"
#include "merge/MergeSource.h"
#include "merge/Tokens.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace quillmark::merge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t how = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    for (Delimiter d : {Delimiter::Comma, Delimiter::Semicolon, Delimiter::Tab}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer, d);
        CsvRecord record;
        std::int64_t previous = -1;
        while (reader.next(record)) {
            // Every record starts after the one before.
            if (record.offset <= previous)
                __builtin_trap();
            previous = record.offset;
        }
        if (reader.problem())
            (void)reader.problem()->text();
    }

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    SourceOptions options;
    options.firstRowNames = (how & 1) == 0;
    if (const int d = (how >> 1) & 3; d != 0)
        options.delimiter = static_cast<Delimiter>(d);
    SourceError error;
    const auto source = MergeSource::open(path, options, error);
    if (!source) {
        (void)error.text();
        return 0;
    }
    (void)source->warnings();
    const auto cursor = source->cursor(0, error);
    if (!cursor)
        __builtin_trap();
    RecordValues values, first;
    std::int64_t read = 0;
    while (cursor->next(values)) {
        if (values.size() != std::size_t(source->fieldNames().size()))
            __builtin_trap();
        if (read++ == 0)
            first = values;
    }
    if (read != source->recordCount() || cursor->error())
        __builtin_trap();
    if (read > 0 && !source->record(read - 1, error))
        __builtin_trap();

    const FieldTable fields(source->fieldNames());
    const ExpansionContext context{&fields, QDate(2024, 2, 29), QLocale::c()};
    std::set<QString> missing;
    const std::u16string text = QString::fromUtf8(bytes).toStdU16String();
    (void)expandTokens(text, context, {read > 0 ? &first : nullptr, 1}, &missing);
    (void)missingFieldsWarning(missing, true);
    return 0;
}
