#pragma once

#include "settings/SettingsStore.h"

#include <map>
#include <memory>
#include <set>

class QSettings;

namespace quillmark::settings {

// Settings kept by QSettings: the user's own store (on Windows the registry keys
// "Software\Quillmark Toolbox\<key>" of the current user, elsewhere one file per key in the
// user's configuration folder), or INI files in a chosen folder.
class QSettingsStore : public SettingsStore
{
public:
    QSettingsStore();                                 // the user's own store
    explicit QSettingsStore(const QString& folder);   // "<folder>/<key>.ini"
    ~QSettingsStore() override;

    bool readable(const QString& key) override;
    std::optional<QVariant> value(const QString& key, const QString& name) override;
    bool writable(const QString& key) override;
    bool setValue(const QString& key, const QString& name, const QVariant& value) override;
    void remove(const QString& key, const QString& name) override;
    bool commit() override;

    // The file behind a key; empty for the registry.
    QString filePath(const QString& key) const;

    // A settings file is a few kilobytes; one far beyond that is not ours and is not read.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

private:
    struct Key
    {
        std::unique_ptr<QSettings> settings;
        bool readable = false;
    };
    Key& open(const QString& key);

    QString m_folder;          // empty: the registry
    QString m_suffix;
    std::map<QString, Key> m_keys;
};

} // namespace quillmark::settings
