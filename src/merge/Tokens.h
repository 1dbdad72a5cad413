#pragma once

#include "merge/MergeSource.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::merge {

// A piece of a text item's text: characters as they stand, or a token that a label fills in.
//
// Tokens are ordinary characters of the text, so a text keeps them through the file, the
// clipboard and every edit, and a program that does not know them shows them as typed:
//   ${Name}          the field "Name" of the record being printed (spaces inside the braces go)
//   ${#}             the number of the label being printed; ${#:000} at least three digits
//   ${date}          the date of printing in the locale's short form; ${date:d MMMM yyyy} in Qt's
//                    date format
//   $$               a dollar sign
// A "${" that is not closed on the same line, a "#:" form with anything but zeros, and braces
// inside braces are not tokens and stand as typed; so does a dollar sign before anything else.
struct TextPiece
{
    enum class Kind { Text, Field, Number, Date };
    Kind kind = Kind::Text;
    std::u16string text;       // Text: the characters; Field: the name; Date: the format, or empty
    int width = 0;             // Number: digits at least
    friend bool operator==(const TextPiece&, const TextPiece&) = default;
};
std::vector<TextPiece> splitTokens(std::u16string_view text);
// The text fills in differently from how it stands: it holds a token or a "$$".
bool holdsTokens(std::u16string_view text);
// What Insert > Field types for a field.
QString fieldToken(const QString& name);

// Field names to their columns. A name that two columns share is the first one's.
class FieldTable
{
public:
    FieldTable() = default;
    explicit FieldTable(const QStringList& names);
    const QStringList& names() const { return m_names; }
    // The column of a name, or -1.
    int indexOf(const QString& name) const { return m_index.value(name, -1); }

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

// What one label fills in: its record (none without a data file) and its number.
struct LabelValues
{
    const RecordValues* record = nullptr;
    std::int64_t number = 1;
};

// What every label of a run shares: the names of the fields, the date of printing and the
// locale that writes it.
struct ExpansionContext
{
    const FieldTable* fields = nullptr;
    QDate date = QDate::currentDate();
    QLocale locale;
    QString pictureFolder;      // where the picture files that fields name lie, unless whole paths
};

// The text with every token filled in for the label. A field the data file does not have (or
// any field without a data file) fills in nothing and its name goes to `missing`. Line breaks
// inside a value become line breaks of the text. The result stops at the length a text may
// have (document::kMaxTextUnits).
std::u16string expandTokens(std::u16string_view text, const ExpansionContext& context, const LabelValues& label,
                            std::set<QString>* missing = nullptr);

// "The data file has no field "Nmae"; it prints empty." and the like, one sentence for them all.
QString missingFieldsWarning(const std::set<QString>& missing, bool dataFile);

} // namespace quillmark::merge
