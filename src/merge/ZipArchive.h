#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct zip;
struct zip_file;

namespace quillmark::merge {

class ZipEntryDevice;

// A ZIP archive a workbook comes in, opened for reading with libzip and treated as hostile: it
// may list thousands of entries, declare sizes that are not true, or expand a few kilobytes into
// gigabytes. The archive is refused when it lists more entries than a workbook has; an entry is
// refused when it is encrypted, packed with a method other than stored or deflated, declares
// more than a workbook part holds or expands more than text does. What an entry really holds is
// counted as it is read (ZipEntryDevice), never taken from its header.
class ZipArchive
{
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Null with `problem` set (a sentence) when the file is not a ZIP archive or breaks a bound.
    static std::unique_ptr<ZipArchive> open(const QString& path, QString& problem);

    bool contains(const QString& name) const;
    // An entry to read as a stream; null with `problem` set.
    std::unique_ptr<ZipEntryDevice> entry(const QString& name, QString& problem) const;
    // A small entry (a few kilobytes: "mimetype", relationships) whole, at most `maxBytes`.
    std::optional<QByteArray> small(const QString& name, std::int64_t maxBytes, QString& problem) const;

    static constexpr std::int64_t kMaxEntries = 4096;
    static constexpr std::int64_t kMaxEntryBytes = std::int64_t(2) << 30;   // 2 GiB of XML
    // Deflated XML of a real sheet shrinks to between a fifth and a fiftieth; a thousandfold is
    // a bomb. Small entries are let through whatever their ratio.
    static constexpr std::int64_t kMaxRatio = 250;
    static constexpr std::int64_t kRatioFreeBytes = std::int64_t(1) << 20;

private:
    ZipArchive() = default;
    zip* m_zip = nullptr;
};

// An entry of a ZipArchive as a sequential device. It reads at most what the entry declares
// and at most ZipArchive::kMaxEntryBytes, and stops with problem() set when the bytes go beyond
// either, or when a stretch of the XML without a '<' grows beyond kMaxRunBytes: a single text or
// tag that long is no cell a spreadsheet writes, and refusing it here keeps the XML reader from
// gathering it in memory.
class ZipEntryDevice : public QIODevice
{
public:
    ZipEntryDevice(zip_file* file, QString name, std::int64_t declaredBytes);
    ~ZipEntryDevice() override;

    bool isSequential() const override { return true; }
    const QString& name() const { return m_name; }
    // Why reading stopped early, or empty.
    const QString& problem() const { return m_problem; }
    // The stretch without a tag was too long: the caller names the cell it was in.
    bool runTooLong() const { return m_runTooLong; }
    std::int64_t bytesRead() const { return m_read; }

    static constexpr std::int64_t kMaxRunBytes = std::int64_t(2) << 20;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file* m_file;
    QString m_name;
    std::int64_t m_declared;
    std::int64_t m_read = 0;
    std::int64_t m_run = 0;
    bool m_runTooLong = false;
    QString m_problem;
};

} // namespace quillmark::merge
