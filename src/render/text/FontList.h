#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render::text {

// A character set that the text panel offers: its name, its code (what a text item's `charset`
// stores) and the bit of a font's code-page bitfield that says the font supports it.
struct CharsetEntry
{
    const char* name;
    std::int32_t code;
    std::int32_t bit;          // -1: always offered
    std::int32_t codePage;     // for the reader; 0 for "n/a"
};
// In the order they are offered.
const std::array<CharsetEntry, 14>& charsetTable();

// The character sets a font offers, in table order, with their codes in a parallel array of 21
// slots as the panel's drop-down keeps them: slot i holds the code of names[i], slots without
// an entry hold -1.
struct CharsetChoices
{
    std::vector<QString> names;
    std::array<std::int32_t, 21> codes;
    CharsetChoices() { codes.fill(-1); }
    bool empty() const { return names.empty(); }
    // The entry whose code equals `code`, else the first.
    int indexOfCode(std::int32_t code) const;
};
CharsetChoices charsetsOfBitfield(std::uint32_t codePages);

// The code-page bitfield of a font from its OS/2 table: `ulCodePageRange1` (big-endian at byte
// 78). Tables of version 0 end before it and give 0.
std::uint32_t codePageRangeOfOs2Table(const QByteArray& os2);

struct FontListEntry
{
    QString name;                       // family name, at most 32 characters, trimmed
    std::uint32_t codePages = 0;        // first 32 bits of the code-page signature
    std::int32_t rememberedCharset = 0; // the character set last chosen for new text in it
};

// The installed scalable fonts the text panel offers, sorted by name in the user's locale.
class FontList
{
public:
    // Every installed family with a TrueType/OpenType outline font behind it: fontconfig's
    // aliases ("Sans Serif") and fonts without an OS/2 table (Type 1) are left out, and a
    // family that several foundries provide appears once.
    void rebuild();
    // For tests and for callers that enumerate fonts elsewhere; sorts what it is given.
    void setEntries(std::vector<FontListEntry> entries);

    const std::vector<FontListEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    // By name, ignoring case; a name that this desktop replaces by a metric-compatible family
    // ("Arial") finds that family. Null when missing.
    const FontListEntry* find(QStringView name) const;
    FontListEntry* find(QStringView name);

    // The entry that stands for a text naming `name`: found by find(), else the family the
    // desktop draws it with (drawnFamily()). Null when even that is not in the list.
    const FontListEntry* shownFor(QStringView name) const;

    // The character sets a font offers; none when the font is not in the list.
    CharsetChoices charsets(QStringView fontName) const;

private:
    std::vector<FontListEntry> m_entries;
};

// A family name cut as the list keeps it: at most 32 characters, up to the first zero, spaces
// trimmed at both ends, without the foundry in brackets that Qt appends to duplicate families.
QString fontListName(const QString& family);

} // namespace quillmark::render::text
