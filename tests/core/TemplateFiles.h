#pragma once

// The installed database of the label-template format, read here the way a person reads its
// files, without the catalogue: what the stock tests compare the catalogue, its page setups and
// the printed sheets with. The tests that need it skip when it is absent.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark::testing {

inline const QString kTemplateDatabase = QStringLiteral("/usr/share/libglabels-3.0/templates");

inline bool templateDatabaseInstalled() { return QFile::exists(kTemplateDatabase + QStringLiteral("/paper-sizes.xml")); }

#define SKIP_WITHOUT_DATABASE()                                                                    \
    if (!::quillmark::testing::templateDatabaseInstalled())                                        \
    GTEST_SKIP() << "the label-template database is not installed (" << qPrintable(::quillmark::testing::kTemplateDatabase) << ")"

using Attributes = QHash<QString, QString>;

inline Attributes attributesOf(const QXmlStreamReader& xml)
{
    Attributes a;
    for (const QXmlStreamAttribute& attribute : xml.attributes())
        a.insert(attribute.name().toString(), attribute.value().toString());
    return a;
}

// A Template element as written, with its label element and layouts, an `equiv` followed to
// the sheet it names.
struct RawSheet
{
    Attributes sheet;
    QString labelKind;
    Attributes label;
    std::vector<Attributes> layouts;
};

// Lengths in millimetres, with the units the format documents; a bare number is in points.
inline double mmOf(QString text)
{
    text = text.trimmed();
    const struct { const char* unit; double mm; } units[] = {
        {"pt", 25.4 / 72}, {"in", 25.4}, {"mm", 1}, {"cm", 10}, {"pc", 25.4 / 6},
    };
    for (const auto& u : units)
        if (text.endsWith(QLatin1String(u.unit)))
            return text.chopped(2).trimmed().toDouble() * u.mm;
    return text.toDouble() * 25.4 / 72;
}

// Every sheet of every template file by "brand\npart", the first definition winning as in the
// catalogue, each `equiv` followed (within its brand) to the sheet it names.
inline const std::map<QString, RawSheet>& rawSheets()
{
    static const std::map<QString, RawSheet> sheets = [] {
        std::map<QString, RawSheet> defined;
        std::vector<std::pair<QString, QString>> equivalents;   // key, key of the sheet named
        const auto key = [](const QString& brand, const QString& part) { return brand + u'\n' + part; };
        for (const QString& name : QDir(kTemplateDatabase).entryList({QStringLiteral("*-templates.xml")}, QDir::Files, QDir::Name)) {
            QFile file(kTemplateDatabase + u'/' + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader xml(&file);
            RawSheet* current = nullptr;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const QString element = xml.name().toString();
                if (element == u"Template") {
                    current = nullptr;
                    const Attributes a = attributesOf(xml);
                    // Names are read trimmed, as the catalogue reads them.
                    const QString brand = a.value("brand").trimmed();
                    const QString k = key(brand, a.value("part").trimmed());
                    if (defined.count(k) || std::any_of(equivalents.begin(), equivalents.end(),
                                                        [&](const auto& e) { return e.first == k; }))
                        continue;
                    if (a.contains("equiv"))
                        equivalents.emplace_back(k, key(brand, a.value("equiv").trimmed()));
                    else
                        current = &defined.emplace(k, RawSheet{a, {}, {}, {}}).first->second;
                } else if (current && element.startsWith(u"Label-") && current->labelKind.isEmpty()) {
                    current->labelKind = element;
                    current->label = attributesOf(xml);
                } else if (current && element == u"Layout" && current->layouts.size() < 16) {
                    current->layouts.push_back(attributesOf(xml));
                }
            }
        }
        std::map<QString, RawSheet> all = defined;
        for (const auto& [k, named] : equivalents) {
            // Equivalents may name equivalents; a chain ends at a definition.
            QString at = named;
            for (int hops = 0; hops < 16 && !defined.count(at); ++hops) {
                const auto next = std::find_if(equivalents.begin(), equivalents.end(), [&](const auto& e) { return e.first == at; });
                if (next == equivalents.end())
                    break;
                at = next->second;
            }
            if (const auto found = defined.find(at); found != defined.end())
                all.emplace(k, found->second);
        }
        return all;
    }();
    return sheets;
}

inline std::optional<RawSheet> rawSheet(const QString& brand, const QString& part)
{
    const auto found = rawSheets().find(brand + u'\n' + part);
    return found == rawSheets().end() ? std::nullopt : std::optional<RawSheet>(found->second);
}

// A paper of the reference file by its id, in millimetres; an empty size when it has none.
inline QSizeF paperMm(const QString& id)
{
    static const QHash<QString, QSizeF> papers = [] {
        QHash<QString, QSizeF> found;
        QFile file(kTemplateDatabase + QStringLiteral("/paper-sizes.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return found;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().hasAttribute("id"))
                found.insert(xml.attributes().value("id").toString(),
                             QSizeF(mmOf(xml.attributes().value("width").toString()),
                                    mmOf(xml.attributes().value("height").toString())));
        return found;
    }();
    return papers.value(id);
}

} // namespace quillmark::testing
