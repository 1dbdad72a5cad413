/*
 * Builds the list of font families that can be offered, with the code pages each one supports, and
 * looks names up in it. rebuild takes the scalable, non-private families from the font database.
 * It keeps only those whose raw font resolves to the same name and carries an OS/2 table, merges
 * case-insensitive duplicates by OR-ing their code-page bits, and stores the result sorted by
 * locale. find and shownFor match names without regard to case and fall back to other family
 * names. charsets turns an entry's bits into choices from the fixed table.
 */
#include "render/text/FontList.h"

#include "render/text/TextFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>

namespace quillmark::render::text {

namespace {

// Each row holds a name, a code, the bit of the OS/2 code-page range it depends on, and a fourth
// value; the row whose bit is −1 is always offered.
constexpr std::array<CharsetEntry, 14> kCharsets = {{
    {"n/a", 0, -1, 0},
    {"Western", 1, 0, 1252},
    {"Central/Eastern European", 238, 1, 1250},
    {"Cyrillic", 204, 2, 1251},
    {"Greek", 161, 3, 1253},
    {"Turkish", 162, 4, 1254},
    {"Hebrew", 177, 5, 1255},
    {"Arabic", 178, 6, 1256},
    {"Baltic", 186, 7, 1257},
    {"Japanese (shift-jis)", 128, 17, 932},
    {"Thai", 222, 16, 874},
    {"Chinese (simplified)", 134, 18, 936},
    {"Korean (Wansung)", 129, 19, 949},
    {"Chinese (traditional)", 136, 20, 950},
}};

void sortByLocale(std::vector<FontListEntry>& entries)
{
    // The sort is stable, so names that compare equal keep the order the font database gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const FontListEntry& a, const FontListEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
}

} // namespace

const std::array<CharsetEntry, 14>& charsetTable()
{
    return kCharsets;
}

int CharsetChoices::indexOfCode(std::int32_t code) const
{
    for (std::size_t i = 0; i < names.size() && i < codes.size(); ++i)
        if (codes[i] == code)
            return static_cast<int>(i);
    // An unknown code falls back to choice 0, which is always the first table row.
    return 0;
}

CharsetChoices charsetsOfBitfield(std::uint32_t codePages)
{
    CharsetChoices choices;
    // The first table row has bit −1 and is always taken, so index 0 always holds code 0.
    choices.codes[0] = 0;
    // With codePages = 0b11, the choices are the first row, Western (1) and Central/Eastern
    // European (238), in table order.
    for (const CharsetEntry& e : kCharsets) {
        if (e.bit >= 0 && (codePages & (std::uint32_t(1) << e.bit)) == 0)
            continue;
        choices.codes[choices.names.size()] = e.code;
        choices.names.push_back(QString::fromLatin1(e.name));
    }
    return choices;
}

std::uint32_t codePageRangeOfOs2Table(const QByteArray& os2)
{
    // Version 0 of the table is 78 bytes long; from version 1 on the code-page ranges follow.
    if (os2.size() < 86 || qFromBigEndian<quint16>(os2.constData()) < 1)
        return 0;
    // Only the first 32-bit range is read; the 86-byte minimum above covers both ranges.
    return qFromBigEndian<quint32>(os2.constData() + 78);
}

QString fontListName(const QString& family)
{
    QString name = family;
    // Drops a trailing bracketed suffix, so "Serif [Foundry]" becomes "Serif".
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    name.remove(foundry);
    const qsizetype zero = name.indexOf(QChar(0));
    if (zero >= 0)
        name.truncate(zero);
    // Names are cut to 32 characters, then trimmed.
    return name.left(32).trimmed();
}

void FontList::rebuild()
{
    std::vector<FontListEntry> entries;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isPrivateFamily(family))
            continue;
        const QString name = fontListName(family);
        if (name.isEmpty())
            continue;
        QFont font(family);
        // A fixed pixel size is set so that a raw font can be resolved for reading its tables.
        font.setPixelSize(16);
        const QRawFont raw = QRawFont::fromFont(font);
        // An alias resolves to a family of another name; an outline font without an OS/2 table
        // is a Type 1 font, which the panel never offered.
        if (!raw.isValid() || fontListName(raw.familyName()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray os2 = raw.fontTable("OS/2");
        if (os2.isEmpty())
            continue;
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const FontListEntry& e) {
            return e.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != entries.end()) {
            // A family that repeats under the same name adds its code pages to the entry already
            // listed.
            same->codePages |= codePageRangeOfOs2Table(os2);
            continue;
        }
        // The third field starts at 0.
        entries.push_back(FontListEntry{name, codePageRangeOfOs2Table(os2), 0});
    }
    setEntries(std::move(entries));
}

void FontList::setEntries(std::vector<FontListEntry> entries)
{
    m_entries = std::move(entries);
    sortByLocale(m_entries);
}

const FontListEntry* FontList::find(QStringView name) const
{
    // Shares the search with the non-const overload; the result is returned as const.
    return const_cast<FontList*>(this)->find(name);
}

FontListEntry* FontList::find(QStringView name)
{
    const auto byName = [this](QStringView n) -> FontListEntry* {
        for (FontListEntry& e : m_entries)
            if (QStringView(e.name).compare(n, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    };
    const QString trimmed = name.trimmed().toString();
    if (FontListEntry* e = byName(trimmed))
        return e;
    // When no entry matches, the name from metricCompatibleFamily is tried, and a lookup is made
    // only if that name is not empty.
    const QString substitute = metricCompatibleFamily(trimmed);
    return substitute.isEmpty() ? nullptr : byName(substitute);
}

const FontListEntry* FontList::shownFor(QStringView name) const
{
    if (const FontListEntry* e = find(name))
        return e;
    const QString drawn = drawnFamily(name.toString());
    // When nothing is found by name, the family actually drawn for it is looked up, cleaned the
    // same way as listed names.
    return drawn.isEmpty() ? nullptr : find(fontListName(drawn));
}

CharsetChoices FontList::charsets(QStringView fontName) const
{
    const FontListEntry* e = find(fontName);
    // A name that is not listed gives an empty set of choices.
    return e ? charsetsOfBitfield(e->codePages) : CharsetChoices{};
}

} // namespace quillmark::render::text
