#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace quillmark::settings {

// Where settings live between runs: named keys ("CustomSettings", "CustomWidths", ...), each a
// flat set of named values that are integers or texts. The program uses QSettingsStore; tests
// may use MemorySettingsStore. Everything read from a store is untrusted: callers check the
// kind and range of every value.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // False when the key exists but cannot be read (unreadable, corrupted, absurdly large);
    // a key that does not exist yet reads as empty and is readable.
    virtual bool readable(const QString& key) = 0;
    // The stored value, or nullopt when absent or when the key is not readable.
    virtual std::optional<QVariant> value(const QString& key, const QString& name) = 0;

    // Prepares the key for writing; false when nothing can be written to it. A key that could
    // not be read is started afresh.
    virtual bool writable(const QString& key) = 0;
    // An integer is stored as one, anything else as text. False when this value failed.
    virtual bool setValue(const QString& key, const QString& name, const QVariant& value) = 0;
    virtual void remove(const QString& key, const QString& name) = 0;
    // Makes the written values permanent; false when some key could not be saved.
    virtual bool commit() = 0;
};

// The names of the keys, siblings under the product's settings.
namespace storeKey {
inline const QString kSettings = QStringLiteral("CustomSettings");
inline const QString kWidths = QStringLiteral("CustomWidths");
inline const QString kPatterns = QStringLiteral("CustomPatterns");
inline const QString kShadows = QStringLiteral("CustomShadows");
inline const QString kDirections = QStringLiteral("CustomDirections");
inline const QString kAngles = QStringLiteral("CustomAngles");
inline const QString kSizes = QStringLiteral("CustomSizes");
inline const QString kDialogColors = QStringLiteral("DialogColors");
} // namespace storeKey

inline const QString kSettingsOrganisation = QStringLiteral("Quillmark Toolbox");

// Reading helpers shared by the settings and the custom lists. A value of the wrong kind is
// treated as absent.
//
// Integers: an integer value, or a text of plain digits (per-user files keep no kinds). The
// 32-bit unsigned range is accepted and wrapped, as colours and -2 fills are stored that way.
std::optional<std::int32_t> readInteger(SettingsStore& store, const QString& key, const QString& name);
// Texts: a text value (a comma-split list from a hand-edited file is joined again); nullopt for
// an integer where text belongs, or for a text longer than kMaxSettingText.
std::optional<QString> readText(SettingsStore& store, const QString& key, const QString& name);

// No setting needs more; a longer text is somebody else's data.
inline constexpr qsizetype kMaxSettingText = 4096;

} // namespace quillmark::settings
