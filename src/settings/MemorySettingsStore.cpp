/*
 * Keeps settings in nested maps by key and name, with three sets that make reads of a key fail,
 * writes to a key fail, or writes of a name fail under any key.
 */
#include "settings/MemorySettingsStore.h"

namespace quillmark::settings {

bool MemorySettingsStore::readable(const QString& key)
{
    return !m_unreadable.contains(key);
}

std::optional<QVariant> MemorySettingsStore::value(const QString& key, const QString& name)
{
    if (!readable(key))
        return std::nullopt;
    // operator[] inserts an empty map for an unknown key, so reading a readable key creates it.
    const auto& values = m_keys[key];
    const auto found = values.find(name);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

bool MemorySettingsStore::writable(const QString& key)
{
    if (m_readOnly.contains(key))
        return false;
    // Making a key writable clears its unreadable mark and drops its old values, so it is
    // rewritten from empty.
    if (m_unreadable.erase(key))
        m_keys[key].clear();
    return true;
}

bool MemorySettingsStore::setValue(const QString& key, const QString& name, const QVariant& value)
{
    if (m_readOnly.contains(key) || m_failingNames.contains(name))
        return false;
    m_keys[key][name] = value;
    return true;
}

void MemorySettingsStore::remove(const QString& key, const QString& name)
{
    if (!m_readOnly.contains(key))
        m_keys[key].erase(name);
}

} // namespace quillmark::settings
