/*
 * Gives per-unit grid density limits and unit names, and turns a refused density into the grid
 * dialog's message, formatting the limits with rangeNumber.
 */
#include "settings/ValueRanges.h"

#include "settings/Codes.h"
#include "settings/NumberText.h"

#include <cmath>

namespace quillmark::settings {

ValueRange gridDensityRange(std::int32_t unitCode)
{
    switch (unitCode) {
    case units::kPixels: return {2, 20000};
    case units::kMillimeters: return {1, 5080};
    // Every other code, invalid ones included, is treated as inches.
    default: return {0.05, 200};
    }
}

QString unitName(std::int32_t unitCode)
{
    switch (unitCode) {
    case units::kPixels: return QStringLiteral("Pixels");
    case units::kMillimeters: return QStringLiteral("Millimeters");
    default: return QStringLiteral("Inches");
    }
}

QString rangeNumber(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The value is truncated, not rounded: 0.056 with two decimals reads "0.05". Trailing zeros
    // then go, so 200 shows as "200".
    QString text = QString::number(std::trunc(value * scale) / scale, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString gridDensityProblem(const QString& text, std::int32_t unitCode)
{
    const auto typed = parseFractionNumber(text);
    const ValueRange range = gridDensityRange(unitCode);
    // Text that is no number, or a number inside the range, yields no message.
    if (!typed || range.contains(*typed))
        return {};
    return QStringLiteral("The grid density must be from %1 to %2 %3, not %4.")
        .arg(rangeNumber(range.lowest), rangeNumber(range.highest), unitName(unitCode).toLower(), text.trimmed());
}

} // namespace quillmark::settings
