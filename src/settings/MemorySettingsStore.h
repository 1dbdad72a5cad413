#pragma once

#include "settings/SettingsStore.h"

#include <map>
#include <set>

namespace quillmark::settings {

// Settings held in memory, with switches that make a key unreadable or a value fail to write,
// so that tests can reach the failure paths a real store rarely shows.
class MemorySettingsStore : public SettingsStore
{
public:
    bool readable(const QString& key) override;
    std::optional<QVariant> value(const QString& key, const QString& name) override;
    bool writable(const QString& key) override;
    bool setValue(const QString& key, const QString& name, const QVariant& value) override;
    void remove(const QString& key, const QString& name) override;
    bool commit() override { return true; }

    // Everything stored under a key, by name.
    const std::map<QString, QVariant>& values(const QString& key) { return m_keys[key]; }
    void markUnreadable(const QString& key) { m_unreadable.insert(key); }
    void markReadOnly(const QString& key) { m_readOnly.insert(key); }
    void failWritesOf(const QString& name) { m_failingNames.insert(name); }

private:
    std::map<QString, std::map<QString, QVariant>> m_keys;
    std::set<QString> m_unreadable;
    std::set<QString> m_readOnly;
    std::set<QString> m_failingNames;
};

} // namespace quillmark::settings
