/*
 * Keeps per-printer print offsets in a list ordered most recently calibrated first and capped at
 * kMaxCalibratedPrinters. set handles user edits: it clamps, rounds and moves the printer to the
 * front. The stored form goes out through entryText and comes back through parseEntry then append,
 * in stored order, where values are checked rather than clamped.
 */
#include "settings/PrinterCalibration.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillmark::settings {

namespace {

// A name must hold something besides blanks, must not exceed kMaxPrinterNameChars counted before
// trimming, and must contain no line break.
bool isName(const QString& printer)
{
    return !printer.trimmed().isEmpty() && printer.size() <= kMaxPrinterNameChars && !printer.contains(u'\n');
}

// A tenth of a micrometre is finer than any printer; it keeps typed values as typed.
double tidy(double mm)
{
    // Rounds to four decimals: 1.23456 becomes 12345.6, rounds to 12346, then gives 1.2346.
    return std::round(mm * 10000) / 10000;
}

} // namespace

PrinterOffset PrinterCalibration::offsetFor(const QString& printer) const
{
    // Names match only exactly, case included.
    const auto it = std::find_if(m_offsets.begin(), m_offsets.end(), [&](const PrinterOffset& o) { return o.printer == printer; });
    return it != m_offsets.end() ? *it : PrinterOffset{printer, 0, 0};
}

bool PrinterCalibration::set(const QString& printer, double xMm, double yMm)
{
    if (!isName(printer) || !std::isfinite(xMm) || !std::isfinite(yMm))
        return false;
    // Removing the old entry first makes a re-calibrated printer move to the front instead of
    // appearing twice, and keeps the trim below from dropping it. Values are clamped, then
    // rounded, so 25.3 becomes 20.
    std::erase_if(m_offsets, [&](const PrinterOffset& o) { return o.printer == printer; });
    const PrinterOffset offset{printer, tidy(std::clamp(xMm, kCalibrationMm.lowest, kCalibrationMm.highest)),
                               tidy(std::clamp(yMm, kCalibrationMm.lowest, kCalibrationMm.highest))};
    // Anything that rounds to 0, 0, such as 0.00004, leaves the printer forgotten, since it was
    // erased above.
    if (offset.xMm == 0 && offset.yMm == 0)
        return true;
    m_offsets.insert(m_offsets.begin(), offset);
    // The new entry sits first, so trimming drops the oldest entries at the end.
    if (m_offsets.size() > std::size_t(kMaxCalibratedPrinters))
        m_offsets.resize(std::size_t(kMaxCalibratedPrinters));
    return true;
}

QString PrinterCalibration::entryText(const PrinterOffset& o)
{
    // QString::number writes a point and up to ten significant digits, so {"Front", -1.5, 0.25}
    // gives "-1.5 0.25 Front".
    return QStringLiteral("%1 %2 %3").arg(QString::number(o.xMm, 'g', 10), QString::number(o.yMm, 'g', 10), o.printer);
}

std::optional<PrinterOffset> PrinterCalibration::parseEntry(const QString& text)
{
    // Names may hold blanks; the two numbers come first.
    const qsizetype first = text.indexOf(u' ');
    // Both blanks must exist: "0.5 -2" is rejected, while "0.5 -2 Front Desk" gives x 0.5, y -2
    // and the name "Front Desk".
    const qsizetype second = first < 0 ? -1 : text.indexOf(u' ', first + 1);
    if (second < 0)
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = text.left(first).toDouble(&okX);
    const double y = text.mid(first + 1, second - first - 1).toDouble(&okY);
    const QString name = text.mid(second + 1);
    // Out-of-range numbers reject the whole entry instead of being clamped as set does.
    if (!okX || !okY || !kCalibrationMm.contains(x) || !kCalibrationMm.contains(y) || !isName(name))
        return std::nullopt;
    return PrinterOffset{name, x, y};
}

bool PrinterCalibration::append(const PrinterOffset& o)
{
    // For a repeated printer the first entry read is kept, which is the most recent one. Pushing
    // to the back preserves the stored order. Values are not rounded here.
    const bool known = std::any_of(m_offsets.begin(), m_offsets.end(), [&](const PrinterOffset& p) { return p.printer == o.printer; });
    if (known || (o.xMm == 0 && o.yMm == 0) || m_offsets.size() >= std::size_t(kMaxCalibratedPrinters) || !isName(o.printer)
        || !kCalibrationMm.contains(o.xMm) || !kCalibrationMm.contains(o.yMm))
        return false;
    m_offsets.push_back(o);
    return true;
}

} // namespace quillmark::settings
