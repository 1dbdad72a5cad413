/*
 * Reads integers and texts from any SettingsStore, accepting only the value kinds a store can
 * return for them and treating every other kind as absent.
 */
#include "settings/SettingsStore.h"

#include <QStringList>

#include <limits>

namespace quillmark::settings {

namespace {

std::optional<std::int32_t> wrapped(qlonglong v)
{
    // Accepts int32 min through uint32 max. Values above int32 max keep their bits, so 4294967294
    // becomes -2 and 4294967295 becomes -1.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

std::optional<std::int32_t> readInteger(SettingsStore& store, const QString& key, const QString& name)
{
    const std::optional<QVariant> v = store.value(key, name);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return wrapped(v->toLongLong());
    // The range is checked before the cast, because a qulonglong above qlonglong's range would
    // otherwise turn negative.
    case QMetaType::ULongLong: {
        const qulonglong u = v->toULongLong();
        return u <= std::numeric_limits<std::uint32_t>::max() ? wrapped(qlonglong(u)) : std::nullopt;
    }
    case QMetaType::QString: {
        // Per-user files keep no kinds, so an integer comes back as its digits. Only plain
        // digits count: toLongLong alone would also take blanks and "0x10".
        const QString text = v->toString();
        const qsizetype first = text.startsWith(u'-') ? 1 : 0;
        // Rejects "" and a lone "-", and caps the length before converting. A 20-character number
        // can still overflow, which the ok flag catches. "+5", " 5" and "0x10" fail the digit
        // test.
        if (text.size() == first || text.size() > 20)
            return std::nullopt;
        for (qsizetype i = first; i < text.size(); ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        return ok ? wrapped(n) : std::nullopt;
    }
    // Other kinds, such as a double or a bool, count as absent.
    default:
        return std::nullopt;
    }
}

std::optional<QString> readText(SettingsStore& store, const QString& key, const QString& name)
{
    const std::optional<QVariant> v = store.value(key, name);
    if (!v)
        return std::nullopt;
    QString text;
    if (v->typeId() == QMetaType::QString)
        text = v->toString();
    else if (v->typeId() == QMetaType::QStringList)
        text = v->toStringList().join(u',');
    else
        return std::nullopt;
    // The length limit applies after the join.
    if (text.size() > kMaxSettingText)
        return std::nullopt;
    return text;
}

} // namespace quillmark::settings
