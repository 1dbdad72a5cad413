#pragma once

#include "merge/Workbook.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quillmark::merge {

// An Office Open XML workbook: the sheets its workbook part lists, each found through the
// part's relationships inside the archive (a target outside it, or reaching up with "..", is
// refused; nothing outside the file is fetched). Its shared strings and the number formats of
// its cell styles are read once, before the first sheet; a number is shown in its cell's format.
class XlsxWorkbook : public Workbook
{
public:
    static std::unique_ptr<Workbook> open(std::unique_ptr<ZipArchive> archive, QString& problem);

    QStringList sheetNames() override;
    bool readSheet(const QString& sheet, const SheetRowTaker& take, QString& problem) override;

    // Shared strings a workbook may hold, by count and by UTF-16 characters together.
    static constexpr std::int64_t kMaxSharedStrings = 4 << 20;
    static constexpr std::int64_t kMaxSharedChars = std::int64_t(64) << 20;

private:
    using Workbook::Workbook;
    struct Sheet
    {
        QString name;
        QString part;            // entry name in the archive
    };
    struct Relationship
    {
        QString type;
        QString target;
        bool external = false;
    };
    // The relationships of a part: id to type and target.
    bool readRelationships(const QString& part, std::map<QString, Relationship>& out, QString& problem) const;
    bool readWorkbook(QString& problem);
    bool readShared(QString& problem);
    bool readStyles(QString& problem);
    QString cellText(const QString& type, const QString& style, const QString& value, const QString& inlineText,
                     bool& badIndex) const;

    std::vector<Sheet> m_sheets;
    QString m_sharedPart, m_stylesPart;
    bool m_date1904 = false;
    bool m_sharedRead = false;
    std::vector<QString> m_shared;
    std::vector<QString> m_styleFormats;     // per cell style: its format code
};

} // namespace quillmark::merge
