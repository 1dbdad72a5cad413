/*
 * Builds the program's default parameters and converts two stored forms of them. The constructor
 * writes each unit's grid and card-area texts together with their numbers, sets folders and hints,
 * and creates the page setups. It then makes inches the application unit, which also rewrites the
 * unit of those page setups, and finally builds the custom lists in that unit.
 * gridFlagsFromSetting and gridSettingFromFlags move the six grid switches between the packed
 * setting and the header's byte order, and parseUnitDefaults turns the per-unit texts back into
 * numbers.
 */
#include "settings/TParams.h"

#include "document/NewDesign.h"
#include "settings/NumberText.h"
#include "settings/ValueRanges.h"

#include <QLocale>
#include <QStandardPaths>

namespace quillmark::settings {

// Bit 5 lands in the first byte and bit 0 in the last, so the default grid 0x12 (both anchor bits)
// gives {0,1,0,0,1,0}. Bits above the sixth are dropped.
std::array<std::uint8_t, 6> gridFlagsFromSetting(std::int32_t grid)
{
    std::array<std::uint8_t, 6> flags{};
    for (int i = 0; i < 6; ++i)
        flags[i] = static_cast<std::uint8_t>((grid >> (5 - i)) & 1);
    return flags;
}

// Any nonzero byte sets its bit, so the result stays within 0..0x3F.
std::int32_t gridSettingFromFlags(const std::uint8_t (&flags)[6])
{
    std::int32_t grid = 0;
    for (int i = 0; i < 6; ++i) {
        if (flags[i])
            grid |= 1 << (5 - i);
    }
    return grid;
}

void parseUnitDefaults(defaults_t& defaults)
{
    for (std::int32_t u = units::kPixels; u <= units::kInches; ++u) {
        defaultsRec_t& d = defaults.forUnit(u);
        const ValueRange range = gridDensityRange(u);
        if (const auto v = parseFractionNumber(d.gridXText); v && range.contains(*v))
            d.gridX = *v;
        if (const auto v = parseFractionNumber(d.gridYText); v && range.contains(*v))
            d.gridY = *v;
        // Canvas numbers have no range check: any text that parses replaces the number.
        for (int k = 0; k < 4; ++k) {
            if (const auto v = parseFractionNumber(d.canvas.text[k]))
                d.canvas.value[k] = *v;
        }
    }
}

defaultsRec_t& defaults_t::forUnit(std::int32_t u)
{
    // A code outside the valid units uses the inch record, so the index never leaves the
    // three-element array.
    return perUnit[units::isValid(u) ? u - 1 : units::kInches - 1];
}

const defaultsRec_t& defaults_t::forUnit(std::int32_t u) const
{
    return perUnit[units::isValid(u) ? u - 1 : units::kInches - 1];
}

namespace {

void setUnitDefaults(defaultsRec_t& d, const QString& gridX, const QString& gridY,
                     std::array<QString, 4> canvas, std::array<double, 4> values, double step)
{
    d.gridXText = gridX;
    d.gridYText = gridY;
    d.gridX = d.gridY = step;
    d.canvas.text = std::move(canvas);
    d.canvas.value = values;
}

} // namespace

TParams::TParams(const document::ScreenMetrics& screen)
    : metrics(screen)
{
    // Fractional defaults are written the way the user writes numbers.
    const QString sep = QLocale().decimalPoint();
    // With a comma as separator, decimal("8", "5") gives "8,5". The numbers passed beside each
    // text are what it reads as, so a later parse finds the same values.
    auto decimal = [&](const char* whole, const char* fraction) {
        return QString::fromLatin1(whole) + sep + QString::fromLatin1(fraction);
    };
    setUnitDefaults(defaults.forUnit(units::kPixels), QStringLiteral("25"), QStringLiteral("25"),
                    {QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("400"), QStringLiteral("200")},
                    {50, 50, 400, 200}, 25);
    setUnitDefaults(defaults.forUnit(units::kMillimeters), QStringLiteral("10"), QStringLiteral("10"),
                    {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("210"), QStringLiteral("297")},
                    {10, 10, 210, 297}, 10);
    setUnitDefaults(defaults.forUnit(units::kInches), decimal("0", "25"), decimal("0", "25"),
                    {decimal("0", "2"), decimal("0", "2"), decimal("8", "5"), QStringLiteral("11")},
                    {0.2, 0.2, 8.5, 11}, 0.25);

    docdir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    picidr = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    expdir = picidr;
    hints.fill(true);

    // Page setups must exist before setApplicationUnits, which writes the unit into each of them.
    pageSetups = defaultPageSetups(units::kInches);
    setApplicationUnits(units::kInches);
    custom = defaultCustomLists(defaults.units, defaults.angles);
}

void TParams::setApplicationUnits(std::int32_t u)
{
    // An invalid code changes nothing, scales included.
    if (!units::isValid(u))
        return;
    defaults.units = u;
    document::unitScales(u, metrics, defaults.scaleX, defaults.scaleY);
    for (std::int32_t t = 1; t <= designType::kCount; ++t) {
        if (t != designType::kDigitalImages)
            pageSetups.entry(t).units = u;
    }
    // The customization dialogs offer new entries in the unit chosen, now rather than after
    // the next start.
    useUnitInUnusedSlots(custom, u);
}

} // namespace quillmark::settings
