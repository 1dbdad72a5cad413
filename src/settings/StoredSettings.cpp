/*
 * Saves and loads TParams under the CustomSettings key through one table of Value entries, built
 * once; each entry names a stored value and holds the functions that copy it in and out.
 * loadSettings walks the table, asks readInteger or readText according to the entry's kind, and
 * hands any value found to the entry's read function. Values that are absent or rejected leave
 * whatever params held. saveSettings walks the same table and writes every entry, and the
 * remaining functions save custom lists or write single values, each ending with a commit.
 */
#include "settings/StoredSettings.h"

#include "settings/NumberText.h"
#include "settings/SettingsStore.h"
#include "settings/TParams.h"
#include "settings/ValueRanges.h"

#include <QLocale>

#include <functional>
#include <vector>

namespace quillmark::settings {

namespace {

// One stored value: its name and how it moves between TParams and the store. Integers are
// stored as integers, everything else (fractional numbers included) as text. `read` validates
// the value and leaves the default when it is out of range.
struct Value
{
    QString name;
    // Chooses which pair is used: readInt and writeInt when true, readText and writeText when
    // false. The other pair stays empty and is never called.
    bool integer = false;
    std::function<void(TParams&, std::int32_t)> readInt;
    std::function<std::int32_t(const TParams&)> writeInt;
    std::function<void(TParams&, const QString&)> readText;
    // Receives the decimal separator from saveSettings; only fractional entries use it.
    std::function<QString(const TParams&, const QString& decimalSeparator)> writeText;
};

using IntField = std::int32_t TParams::*;

// The general integer entry, with the text pair left empty.
Value integer(const QString& name, std::function<void(TParams&, std::int32_t)> read,
              std::function<std::int32_t(const TParams&)> write)
{
    return Value{name, true, std::move(read), std::move(write), {}, {}};
}

// Any 32-bit value is copied straight into the field.
Value integer(const char* name, IntField field)
{
    return integer(QString::fromLatin1(name), [field](TParams& p, std::int32_t v) { p.*field = v; },
                   [field](const TParams& p) { return p.*field; });
}

// A value outside lowest..highest, both inclusive, is dropped. For example, picndx 12 with the
// range 1..9 leaves picndx as it was.
Value integer(const char* name, IntField field, std::int32_t lowest, std::int32_t highest)
{
    return integer(
        QString::fromLatin1(name),
        [field, lowest, highest](TParams& p, std::int32_t v) {
            if (v >= lowest && v <= highest)
                p.*field = v;
        },
        [field](const TParams& p) { return p.*field; });
}

// Wraps a one-argument writer so that text entries ignore the decimal separator.
Value text(const QString& name, std::function<void(TParams&, const QString&)> read,
           std::function<QString(const TParams&)> write)
{
    return Value{name, false, {}, {}, std::move(read),
                 [write = std::move(write)](const TParams& p, const QString&) { return write(p); }};
}

// Copies the text as read; readText has already rejected non-text values and texts longer than
// kMaxSettingText.
Value text(const char* name, QString TParams::*field)
{
    return text(QString::fromLatin1(name), [field](TParams& p, const QString& v) { p.*field = v; },
                [field](const TParams& p) { return p.*field; });
}

// A fractional number stored as text: an unreadable text reads as 0, which is kept; a number
// outside the range leaves the default.
Value fractional(const char* name, double TParams::*field, ValueRange range = {-1e300, 1e300})
{
    // The default range admits any number within ±1e300.
    return Value{QString::fromLatin1(name), false, {}, {},
                 [field, range](TParams& p, const QString& v) {
                     if (const double n = parseSettingFloat(v); range.contains(n))
                         p.*field = n;
                 },
                 [field](const TParams& p, const QString& sep) { return formatSettingFloat(p.*field, sep); }};
}

// Packs three bytes into one integer: elevation in bits 0–7, fade in 8–15 and lightness in 16–23.
// Elevation 4, fade 50 and lightness 200 are stored as 4 + 12800 + 13107200 = 13120004; reading
// ignores bits 24–31.
Value shadow(const char* name, shadowSetting_t TParams::*field)
{
    return integer(
        QString::fromLatin1(name),
        [field](TParams& p, std::int32_t v) {
            const auto bits = static_cast<std::uint32_t>(v);
            p.*field = {std::uint8_t(bits & 0xFF), std::uint8_t((bits >> 8) & 0xFF),
                        std::uint8_t((bits >> 16) & 0xFF)};
        },
        [field](const TParams& p) {
            const shadowSetting_t& s = p.*field;
            return std::int32_t(s.elevation | s.fade << 8 | s.lightness << 16);
        });
}

// Stored letters of the page values: c preset, d and e the folds, then f.. the values, with the
// card size (p, q) after the gaps.
constexpr int kValueOfLetter[] = {
    pageValue::kPaperWidth, pageValue::kPaperHeight, pageValue::kMarginLeft, pageValue::kMarginTop,
    pageValue::kMarginRight, pageValue::kMarginBottom, pageValue::kRows, pageValue::kColumns,
    pageValue::kRowGap, pageValue::kColumnGap, pageValue::kCellWidth, pageValue::kCellHeight,
    pageValue::kSpare12, pageValue::kSpare13,
};

// Builds names such as "1pgsetf11", for unit 1, letter f and design type 11.
QString pageSetupName(std::int32_t u, char letter, std::int32_t t)
{
    return QString::number(u) + QStringLiteral("pgset") + QLatin1Char(letter) + QString::number(t);
}

// Adds pspage, then for each design type pgseta (units) and pgsetb (orientation), then for each of
// the three units the letters c, d and e and the fourteen letters f to s. That makes 2 + 3 × 17 =
// 53 entries per type.
void addPageSetupValues(std::vector<Value>& table)
{
    table.push_back(integer("pspage", &TParams::pspage, 1, designType::kCount));
    for (std::int32_t t = 1; t <= designType::kCount; ++t) {
        table.push_back(integer(
            QStringLiteral("pgseta") + QString::number(t),
            [t](TParams& p, std::int32_t v) {
                // An invalid unit or orientation code is skipped, keeping the value already there.
                if (units::isValid(v))
                    p.pageSetups.entry(t).units = v;
            },
            [t](const TParams& p) { return p.pageSetups.entry(t).units; }));
        table.push_back(integer(
            QStringLiteral("pgsetb") + QString::number(t),
            [t](TParams& p, std::int32_t v) {
                if (v == orientation::kPortrait || v == orientation::kLandscape)
                    p.pageSetups.entry(t).orientation = v;
            },
            [t](const TParams& p) { return p.pageSetups.entry(t).orientation; }));
        for (std::int32_t u = 1; u <= 3; ++u) {
            // These capture t and u by value and look up the set on every call, so one entry
            // serves whichever TParams it is given.
            auto miry = [t, u](TParams& p) -> miry_t& { return p.pageSetups.entry(t).forUnit(u); };
            auto cmiry = [t, u](const TParams& p) -> const miry_t& { return p.pageSetups.entry(t).forUnit(u); };
            table.push_back(integer(
                pageSetupName(u, 'c', t), [miry](TParams& p, std::int32_t v) { miry(p).presetIndex = v; },
                [cmiry](const TParams& p) { return cmiry(p).presetIndex; }));
            table.push_back(integer(
                pageSetupName(u, 'd', t),
                [miry](TParams& p, std::int32_t v) {
                    // Only 0 or 1 is accepted; on writing, any non-zero fold is stored as 1.
                    if (v == 0 || v == 1)
                        miry(p).rowFold = std::uint8_t(v);
                },
                [cmiry](const TParams& p) { return std::int32_t(cmiry(p).rowFold ? 1 : 0); }));
            table.push_back(integer(
                pageSetupName(u, 'e', t),
                [miry](TParams& p, std::int32_t v) {
                    if (v == 0 || v == 1)
                        miry(p).columnFold = std::uint8_t(v);
                },
                [cmiry](const TParams& p) { return std::int32_t(cmiry(p).columnFold ? 1 : 0); }));
            for (int k = 0; k < pageValue::kCount; ++k) {
                // Letter f + k stores kValueOfLetter[k], so 'f' is paper width and 'p' (k = 10) is
                // cell width.
                const int index = kValueOfLetter[k];
                table.push_back(text(
                    pageSetupName(u, char('f' + k), t),
                    [miry, index](TParams& p, const QString& v) { miry(p).values[index] = v; },
                    [cmiry, index](const TParams& p) { return cmiry(p).values[index]; }));
            }
        }
    }
}

// Every value in the order it is read. Writing follows the same order; nothing depends on
// the order of writes.
const std::vector<Value>& valueTable()
{
    // The table is built on the first call and kept for the program's life; C++ runs that
    // initialisation once, even across threads.
    static const std::vector<Value> table = [] {
        std::vector<Value> t;
        // units is read through setApplicationUnits and written back from defaults.units.
        t.push_back(integer(
            QStringLiteral("units"), [](TParams& p, std::int32_t v) { p.setApplicationUnits(v); },
            [](const TParams& p) { return p.defaults.units; }));
        t.push_back(integer(
            QStringLiteral("angles"), [](TParams& p, std::int32_t v) { p.defaults.angles = v; },
            [](const TParams& p) { return p.defaults.angles; }));
        t.push_back(integer("lineColor", &TParams::lineColor));
        t.push_back(integer("linePattern", &TParams::linePattern));
        t.push_back(integer("linePatternTab", &TParams::linePatternTab));
        t.push_back(integer("lineFill", &TParams::lineFill));
        t.push_back(integer("lineWidthTab", &TParams::lineWidthTab));
        t.push_back(integer("lineOutlineTab", &TParams::lineOutlineTab));
        t.push_back(integer("lineDirectionTab", &TParams::lineDirectionTab));
        // Only the six switches are kept; other bits mean nothing.
        t.push_back(integer(
            QStringLiteral("grid"), [](TParams& p, std::int32_t v) { p.defaults.grid = v & gridBit::kAll; },
            [](const TParams& p) { return p.defaults.grid & gridBit::kAll; }));
        t.push_back(integer("tcolor", &TParams::tcolor));
        t.push_back(integer("tcharset", &TParams::tcharset));
        // The font size bounds are converted from kFontSizePt to whole numbers.
        t.push_back(integer("tsize", &TParams::tsize, static_cast<std::int32_t>(kFontSizePt.lowest),
                            static_cast<std::int32_t>(kFontSizePt.highest)));
        t.push_back(integer("tsizetab", &TParams::tsizetab));
        t.push_back(integer("tbold", &TParams::tbold));
        t.push_back(integer("toptions", &TParams::toptions));
        t.push_back(integer("tangle", &TParams::tangle));
        t.push_back(integer("tangletab", &TParams::tangletab));
        t.push_back(integer("tdir", &TParams::tdir));
        t.push_back(integer("polycolor", &TParams::polycolor));
        t.push_back(integer("polyfill", &TParams::polyfill));
        t.push_back(integer("polytab", &TParams::polytab));
        t.push_back(integer("polysides", &TParams::polysides));
        t.push_back(integer("polyshape", &TParams::polyshape));
        t.push_back(integer("polystate", &TParams::polystate));
        t.push_back(integer("bpolyshape", &TParams::bpolyshape));
        t.push_back(integer("bpolystate", &TParams::bpolystate));
        t.push_back(integer("picndx", &TParams::picndx, 1, 9));
        t.push_back(integer("expndx", &TParams::expndx, 1, 4));
        t.push_back(integer("pdfkind", &TParams::pdfkind, 1, 2));
        t.push_back(integer("pdfpix", &TParams::pdfpix, 1, 64));
        t.push_back(integer("clframe", &TParams::clframe, 0, 1));
        t.push_back(integer("clshadw", &TParams::clshadw, 0, 1));
        t.push_back(integer("frcolor", &TParams::frcolor));
        t.push_back(shadow("shpict", &TParams::shpict));
        t.push_back(shadow("shtext", &TParams::shtext));
        t.push_back(shadow("shpoly", &TParams::shpoly));
        t.push_back(integer("lgtdir", &TParams::lgtdir, 0, 3));
        t.push_back(integer("frplas", &TParams::frplas, 0, 255));
        t.push_back(integer("liplas", &TParams::liplas, 0, 255));
        t.push_back(integer("txplas", &TParams::txplas, 0, 255));
        t.push_back(integer("poplas", &TParams::poplas, 0, 255));
        t.push_back(integer("smartguides", &TParams::smartguides, 0, 1));
        t.push_back(integer("recovery", &TParams::recovery, 0, 1));
        // Minutes outside kMinRecoveryMinutes..kMaxRecoveryMinutes keep the current value.
        t.push_back(integer("recoverymin", &TParams::recoverymin, kMinRecoveryMinutes, kMaxRecoveryMinutes));

        for (const char* axis : {"gridx", "gridy"}) {
            for (std::int32_t u = 1; u <= 3; ++u) {
                // axis[4] is the letter after "grid", so the names run gridx1 to gridx3, then
                // gridy1 to gridy3, one text per unit.
                const bool x = axis[4] == 'x';
                t.push_back(text(
                    QString::fromLatin1(axis) + QString::number(u),
                    [u, x](TParams& p, const QString& v) {
                        (x ? p.defaults.forUnit(u).gridXText : p.defaults.forUnit(u).gridYText) = v;
                    },
                    [u, x](const TParams& p) {
                        return x ? p.defaults.forUnit(u).gridXText : p.defaults.forUnit(u).gridYText;
                    }));
            }
        }
        for (std::int32_t u = 1; u <= 3; ++u) {
            for (int k = 0; k < 4; ++k) {
                // The name joins unit and slot, so "canvas23" is unit 2, canvas.text[2].
                t.push_back(text(
                    QStringLiteral("canvas") + QString::number(u) + QString::number(k + 1),
                    [u, k](TParams& p, const QString& v) { p.defaults.forUnit(u).canvas.text[k] = v; },
                    [u, k](const TParams& p) { return p.defaults.forUnit(u).canvas.text[k]; }));
            }
        }
        // The page setups sit between the canvas texts and hints in the read order.
        addPageSetupValues(t);

        t.push_back(text(
            QStringLiteral("hints"),
            [](TParams& p, const QString& v) {
                const QString h = v.trimmed();
                // Reads at most kHintCount characters, and any character except '0' means on.
                // "10x" turns hints 0 and 2 on and hint 1 off; a shorter text leaves the later
                // hints unchanged.
                for (int i = 0; i < kHintCount && i < h.size(); ++i)
                    p.hints[i] = h[i] != u'0';
            },
            [](const TParams& p) {
                // Writes one '0' or '1' per hint.
                QString h;
                for (bool on : p.hints)
                    h += on ? u'1' : u'0';
                return h;
            }));
        // Line weights are bounded by kLineWeightMm; lineDirection uses the default wide range.
        t.push_back(fractional("lineWidth", &TParams::lineWidth, kLineWeightMm));
        t.push_back(fractional("frwidth", &TParams::frwidth, kLineWeightMm));
        t.push_back(fractional("lineDirection", &TParams::lineDirection));
        t.push_back(fractional("lineOutline", &TParams::lineOutline, kLineWeightMm));
        t.push_back(text("tfont", &TParams::tfont));
        t.push_back(fractional("polywidth", &TParams::polywidth, kLineWeightMm));
        // reopen1, reopen2 and so on up to kReopenCount, one path each.
        for (int i = 0; i < kReopenCount; ++i) {
            t.push_back(text(
                QStringLiteral("reopen") + QString::number(i + 1),
                [i](TParams& p, const QString& v) { p.reopen[i] = v; },
                [i](const TParams& p) { return p.reopen[i]; }));
        }
        t.push_back(text("docdir", &TParams::docdir));
        t.push_back(text("expdir", &TParams::expdir));
        t.push_back(text("pressprofile", &TParams::pressprofile));
        t.push_back(text("picidr", &TParams::picidr));
        // One printer a value, "x y name": a value that does not read, or lies outside the range,
        // costs that printer alone.
        for (int i = 0; i < kMaxCalibratedPrinters; ++i) {
            t.push_back(text(
                QStringLiteral("prncal") + QString::number(i + 1),
                [](TParams& p, const QString& v) {
                    // Entries are appended in the order read, which is the order they were
                    // written, so the most recent printer stays first. An entry that parseEntry or
                    // append rejects is simply skipped.
                    if (const std::optional<PrinterOffset> o = PrinterCalibration::parseEntry(v))
                        p.calibration.append(*o);
                },
                [i](const TParams& p) {
                    const std::vector<PrinterOffset>& all = p.calibration.offsets();
                    // Slots past the end of the list are written empty, which clears entries left
                    // over from a longer list. An empty text has no blank, so parseEntry rejects
                    // it on the next load.
                    return std::size_t(i) < all.size() ? PrinterCalibration::entryText(all[std::size_t(i)]) : QString();
                }));
        }
        t.push_back(integer("setupdone", &TParams::setupdone, 0, 1));
        t.push_back(integer("ddeins", &TParams::ddeins));
        return t;
    }();
    return table;
}

} // namespace

bool loadSettings(TParams& params, SettingsStore& store)
{
    const QString& key = storeKey::kSettings;
    // An unreadable key reports false and leaves params untouched. An absent key is readable and
    // leaves every value as it was.
    if (!store.readable(key))
        return false;
    for (const Value& v : valueTable()) {
        if (v.integer) {
            // A value of the wrong kind reads as absent, so the entry's read function is not
            // called for it.
            if (const auto n = readInteger(store, key, v.name))
                v.readInt(params, *n);
        } else if (const auto s = readText(store, key, v.name)) {
            v.readText(params, *s);
        }
    }
    // This runs only after every value is in, so it works on the defaults as loaded.
    parseUnitDefaults(params.defaults);
    return true;
}

bool saveSettings(const TParams& params, SettingsStore& store, const QString& decimalSeparator)
{
    const QString& key = storeKey::kSettings;
    if (!store.writable(key))
        return false;
    // An empty separator means the current locale's decimal point.
    const QString sep = decimalSeparator.isEmpty() ? QLocale().decimalPoint() : decimalSeparator;
    bool ok = true;
    for (const Value& v : valueTable()) {
        const QVariant value = v.integer ? QVariant(v.writeInt(params)) : QVariant(v.writeText(params, sep));
        // setValue comes first in the &&, so every value is still written after one of them fails.
        ok = store.setValue(key, v.name, value) && ok;
    }
    // commit runs before ok is checked, so the values that were written are saved even when one
    // failed.
    return store.commit() && ok;
}

bool loadCustomLists(TParams& params, SettingsStore& store)
{
    // Starts from the factory lists for the current units and angles, then hands them to the
    // three-argument overload along with params.metrics.
    params.custom = defaultCustomLists(params.defaults.units, params.defaults.angles);
    return loadCustomLists(params.custom, store, params.metrics);
}

bool saveCustomLists(const TParams& params, SettingsStore& store)
{
    // commit runs even when saving the lists failed.
    const bool ok = saveCustomLists(params.custom, store);
    return store.commit() && ok;
}

bool storeFirstTimeSetup(TParams& params, SettingsStore& store, std::int32_t unitCode)
{
    // params changes before the store is checked, so it holds the new units and setupdone even if
    // nothing can be written.
    params.setApplicationUnits(unitCode);
    params.setupdone = 1;
    const QString& key = storeKey::kSettings;
    if (!store.writable(key))
        return false;
    // Only these two values are written, and commit runs only when both writes succeeded.
    const bool ok = store.setValue(key, QStringLiteral("units"), params.defaults.units);
    return store.setValue(key, QStringLiteral("setupdone"), 1) && ok && store.commit();
}

bool storeRegistrationResult(TParams& params, SettingsStore& store, std::int32_t failedStep)
{
    // The value goes into params first; each later step runs only if the one before it succeeded.
    params.ddeins = failedStep;
    const QString& key = storeKey::kSettings;
    return store.writable(key) && store.setValue(key, QStringLiteral("ddeins"), failedStep)
           && store.commit();
}

} // namespace quillmark::settings
