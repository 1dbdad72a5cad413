/*
 * Implements SettingsStore with one QSettings object per key, created on first use and cached in
 * m_keys for the store's lifetime. open decides once per key whether it is readable, and value,
 * setValue and remove all go through it. writable may replace an unreadable key's file with a
 * fresh one, and commit syncs every key that has an object. Without a folder the Windows default
 * store uses the registry; otherwise each key is a file in m_folder.
 */
#include "settings/QSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quillmark::settings {

QSettingsStore::QSettingsStore()
{
#ifndef Q_OS_WIN
    // What QSettings' native format does on these systems, spelt out so that the file can be
    // checked before it is read.
    m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
               + kSettingsOrganisation;
    m_suffix = QStringLiteral(".conf");
#endif
}

QSettingsStore::QSettingsStore(const QString& folder)
    : m_folder(folder)
    , m_suffix(QStringLiteral(".ini"))
{
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::filePath(const QString& key) const
{
    // For example, folder "/tmp/s" and key "CustomSettings" give "/tmp/s/CustomSettings.ini"; an
    // empty folder means no file.
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + key + m_suffix;
}

QSettingsStore::Key& QSettingsStore::open(const QString& key)
{
    // A cached entry is returned as first opened; later changes to the file are not rechecked.
    auto found = m_keys.find(key);
    if (found != m_keys.end())
        return found->second;
    Key& k = m_keys[key];
    const QString path = filePath(key);
    // With no file, the registry is used, named by the organisation and the key.
    if (path.isEmpty()) {
        k.settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 kSettingsOrganisation, key);
        k.readable = k.settings->status() == QSettings::NoError;
        return k;
    }
    const QFileInfo info(path);
    // A missing file is fine and opens as empty. Something at the path that is not a regular file,
    // is unreadable or exceeds kMaxFileBytes leaves settings null.
    if (info.exists() && (!info.isFile() || !info.isReadable() || info.size() > kMaxFileBytes)) {
        k.readable = false;   // not opened at all: QSettings would read it whole
        return k;
    }
    k.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    k.readable = k.settings->status() == QSettings::NoError;
    return k;
}

bool QSettingsStore::readable(const QString& key)
{
    return open(key).readable;
}

std::optional<QVariant> QSettingsStore::value(const QString& key, const QString& name)
{
    Key& k = open(key);
    // readable is set true only where a QSettings was made, so the pointer is valid here.
    // contains() makes an absent name return nullopt rather than an empty QVariant.
    if (!k.readable || !k.settings->contains(name))
        return std::nullopt;
    return k.settings->value(name);
}

bool QSettingsStore::writable(const QString& key)
{
    // The folder may not exist yet, and without it no file could be created.
    if (!m_folder.isEmpty())
        QDir().mkpath(m_folder);
    Key& k = open(key);
    if (k.readable)
        return k.settings->isWritable();
    const QString path = filePath(key);
    if (path.isEmpty())
        return false;
    // Start the key afresh, but keep what was there beside it rather than overwrite it: it may
    // be the user's file damaged by something else, and it cannot be read anyway.
    const QFileInfo info(path);
    if (info.exists()) {
        if (!info.isFile())
            return false;
        // QFile::rename does not replace an existing file, so an older aside copy is removed
        // first. The object bound to the old path is dropped before the move.
        const QString aside = path + QStringLiteral(".unreadable");
        QFile::remove(aside);
        k.settings.reset();
        if (!QFile::rename(path, aside))
            return false;
    }
    k.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    k.readable = k.settings->status() == QSettings::NoError;
    return k.readable && k.settings->isWritable();
}

bool QSettingsStore::setValue(const QString& key, const QString& name, const QVariant& value)
{
    Key& k = open(key);
    // This is null only when open skipped the file and writable has not replaced it. Otherwise the
    // value is held in memory until commit syncs it.
    if (!k.settings)
        return false;
    k.settings->setValue(name, value);
    return true;
}

void QSettingsStore::remove(const QString& key, const QString& name)
{
    Key& k = open(key);
    if (k.settings)
        k.settings->remove(name);
}

bool QSettingsStore::commit()
{
    bool ok = true;
    // Every key is synced even after one fails; ok only records whether all of them succeeded.
    for (auto& [name, k] : m_keys) {
        if (!k.settings)
            continue;
        k.settings->sync();
        ok = ok && k.settings->status() == QSettings::NoError;
    }
    return ok;
}

} // namespace quillmark::settings
