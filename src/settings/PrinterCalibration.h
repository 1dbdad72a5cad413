#pragma once

#include "settings/ValueRanges.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillmark::settings {

// How far one printer's prints must be moved to land where the design puts them: the user
// prints a test sheet on plain paper, measures the shift and types it in. Printing moves the
// drawing by this much; export and PDF files do not.
struct PrinterOffset
{
    QString printer;                // the print queue's name
    double xMm = 0;                 // positive moves the drawing right
    double yMm = 0;                 // positive moves the drawing down
    friend bool operator==(const PrinterOffset&, const PrinterOffset&) = default;
};

// A printer that is further off than this needs repair, not calibration.
inline constexpr ValueRange kCalibrationMm{-20, 20};
// Offsets are kept for this many printers, the most recently calibrated first.
inline constexpr int kMaxCalibratedPrinters = 16;
// Longer queue names are not kept (no print system makes them).
inline constexpr int kMaxPrinterNameChars = 255;

// The printers' offsets, as TParams keeps them.
class PrinterCalibration
{
public:
    // The offset of `printer`; 0, 0 for one never calibrated.
    PrinterOffset offsetFor(const QString& printer) const;
    // Sets a printer's offset (within the range) and makes it the most recent; an offset of
    // 0, 0 forgets the printer. False for an empty or overlong name, or offsets not a number.
    bool set(const QString& printer, double xMm, double yMm);
    const std::vector<PrinterOffset>& offsets() const { return m_offsets; }

    // The stored form of one entry: "x y name", the numbers with a point; and back, checked.
    static QString entryText(const PrinterOffset& offset);
    static std::optional<PrinterOffset> parseEntry(const QString& text);
    // An entry read from the store, after those read before it: false (and nothing kept) for a
    // printer already there, an offset of 0, 0, or when kMaxCalibratedPrinters are kept.
    bool append(const PrinterOffset& offset);

private:
    std::vector<PrinterOffset> m_offsets;
};

} // namespace quillmark::settings
