/*
 * Tests how a TParams set is loaded from and saved to a key/value store: mostly an in-memory
 * store, and a QSettingsStore over a real .ini file for round trips and damaged or unopenable
 * files. The helper `stored` turns parameters into the map a save would leave behind, so two sets
 * compare equal when they would persist the same values; `loaded` runs loadSettings over a fresh
 * TParams. The tests cover the defaults, the names and kinds written, tolerant parsing of text,
 * values that keep their defaults, printer offsets, how the unit spreads, grid switches, and how
 * failed reads and writes behave.
 */
#include "settings/MemorySettingsStore.h"
#include "settings/QSettingsStore.h"
#include "settings/StoredSettings.h"
#include "settings/PrinterCalibration.h"
#include "settings/TParams.h"
#include "settings/ValueRanges.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quillmark;
using namespace quillmark::settings;

namespace {

// Every TParams here is built for a 96 dpi screen, which is why the inch scale in the defaults is
// 96 and the millimetre scale 96 / 25.4.
const document::ScreenMetrics kScreen{96.0, 96.0};
const QString& kKey = storeKey::kSettings;

// Everything a TParams would store, by name: two parameter sets are equal here when they would
// leave the same settings behind.
std::map<QString, QVariant> stored(const TParams& params)
{
    MemorySettingsStore store;
    // The "." argument fixes the decimal separator the save writes with, so the map does not
    // depend on the locale; the file test passes "," and sees "0,75".
    saveSettings(params, store, QStringLiteral("."));
    return store.values(kKey);
}

TParams loaded(MemorySettingsStore& store)
{
    TParams params(kScreen);
    // A failed load fails the calling test, but the parameters are returned all the same, so later
    // checks still run.
    EXPECT_TRUE(loadSettings(params, store));
    return params;
}

// Every name of the settings key with its kind (true = integer), as another installation would
// read them.
std::map<QString, bool> expectedNames()
{
    // Integers are marked true; the first list is stored as numbers, the second as text.
    std::map<QString, bool> names;
    for (const char* n : {"units", "angles", "lineColor", "linePattern", "linePatternTab", "lineFill",
                          "lineWidthTab", "lineOutlineTab", "lineDirectionTab", "grid", "tcolor",
                          "tcharset", "tsize", "tsizetab", "tbold", "toptions", "tangle", "tangletab",
                          "tdir", "polycolor", "polyfill", "polytab", "polysides", "polyshape",
                          "polystate", "bpolyshape", "bpolystate", "picndx", "expndx", "pdfkind", "pdfpix", "clframe",
                          "clshadw", "frcolor", "shpict", "shtext", "shpoly", "lgtdir", "frplas",
                          "liplas", "txplas", "poplas", "smartguides", "recovery", "recoverymin", "pspage", "setupdone",
                          "ddeins"})
        names[QString::fromLatin1(n)] = true;
    for (const char* n : {"hints", "lineWidth", "frwidth", "lineDirection", "lineOutline", "tfont",
                          "polywidth", "docdir", "expdir", "picidr", "pressprofile"})
        names[QString::fromLatin1(n)] = false;
    // Units 1 to 3 each have their own grid steps and four canvas values, all kept as text.
    for (int u = 1; u <= 3; ++u) {
        names[QStringLiteral("gridx%1").arg(u)] = false;
        names[QStringLiteral("gridy%1").arg(u)] = false;
        for (int k = 1; k <= 4; ++k)
            names[QStringLiteral("canvas%1%2").arg(u).arg(k)] = false;
    }
    // Sixteen recent-file slots and sixteen printer-calibration slots, all text.
    for (int i = 1; i <= 16; ++i) {
        names[QStringLiteral("reopen%1").arg(i)] = false;
        names[QStringLiteral("prncal%1").arg(i)] = false;
    }
    // Design types 1 to 11: two integer page-setup entries per type, then one set of entries per
    // unit and type.
    for (int t = 1; t <= 11; ++t) {
        names[QStringLiteral("pgseta%1").arg(t)] = true;
        names[QStringLiteral("pgsetb%1").arg(t)] = true;
        for (int u = 1; u <= 3; ++u) {
            // Letters 'c' through 's' give 17 entries per unit and type; only c, d and e are
            // integers, so "2pgsete3" is an integer and "2pgsetp3" is text.
            for (char letter = 'c'; letter <= 's'; ++letter)
                names[QStringLiteral("%1pgset%2%3").arg(u).arg(QLatin1Char(letter)).arg(t)] = letter <= 'e';
        }
    }
    return names;
}

} // namespace

TEST(Settings, AnEmptyStoreLeavesEveryDefault)
{
    MemorySettingsStore store;
    const TParams params = loaded(store);
    // Comparing the stored maps checks every saved name at once; the checks below pin a few
    // defaults by value.
    EXPECT_EQ(stored(params), stored(TParams(kScreen)));

    EXPECT_EQ(params.defaults.units, units::kInches);
    EXPECT_EQ(params.defaults.scaleX, 96);
    EXPECT_EQ(params.pspage, designType::kGreetingCards);
    EXPECT_EQ(params.defaults.grid, 18);
    EXPECT_EQ(params.defaults.forUnit(units::kInches).gridXText, "0.25");
    EXPECT_EQ(params.defaults.forUnit(units::kInches).canvas.value[2], 8.5);
    EXPECT_EQ(params.defaults.forUnit(units::kPixels).canvas.text[3], "200");
    EXPECT_EQ(params.lineFill, -2);
    EXPECT_EQ(params.toptions, 16777216);
    EXPECT_EQ(params.tangle, -10);
    EXPECT_EQ(params.tsizetab, 4);
    EXPECT_EQ(params.tfont, "Arial");
    EXPECT_EQ(params.docdir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(params.expdir, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Every hint is on by default.
    EXPECT_EQ(std::count(params.hints.begin(), params.hints.end(), true), kHintCount);
    // Each design type starts from its own default page setup in inches.
    for (std::int32_t t = 1; t <= designType::kCount; ++t)
        EXPECT_EQ(params.pageSetups.entry(t), defaultPageSetup(t, units::kInches)) << t;
}

TEST(Settings, SavingWritesEveryNameWithItsKind)
{
    MemorySettingsStore store;
    ASSERT_TRUE(saveSettings(TParams(kScreen), store));
    std::map<QString, bool> kinds;
    for (const auto& [name, value] : store.values(kKey))
        kinds[name] = value.typeId() == QMetaType::Int;
    EXPECT_EQ(kinds, expectedNames());
    // The hints are stored as one string with a '1' for each hint that is on.
    EXPECT_EQ(store.values(kKey).at("hints").toString(), QString(kHintCount, u'1'));
    EXPECT_EQ(store.values(kKey).at("2pgsetp3").toString(), "105");   // card width comes after the gaps
    EXPECT_EQ(store.values(kKey).at("3pgsetl4").toString(), "5");     // rows
    EXPECT_EQ(store.values(kKey).at("2pgsete3").toInt(), 1);          // column fold
}

TEST(Settings, TheUnitReachesEveryDesignTypeButDigitalImages)
{
    MemorySettingsStore store;
    // Units 2 reads as millimetres, and the pixel scale follows: 96 pixels per inch becomes 96 /
    // 25.4 per millimetre.
    store.setValue(kKey, "units", 2);
    TParams params = loaded(store);
    EXPECT_EQ(params.defaults.units, units::kMillimeters);
    EXPECT_DOUBLE_EQ(params.defaults.scaleX, 96 / 25.4);
    // The application unit reaches the page setup of every design type except digital images,
    // which stay at units 1.
    for (std::int32_t t = 1; t <= designType::kCount; ++t)
        EXPECT_EQ(params.pageSetups.entry(t).units, t == designType::kDigitalImages ? 1 : 2) << t;

    // An explicit pgseta entry overrides the application unit for that one type only: greeting
    // cards read back in inches while postcards keep millimetres.
    store.setValue(kKey, "pgseta3", 3);
    params = loaded(store);
    EXPECT_EQ(params.pageSetups.entry(designType::kGreetingCards).units, units::kInches);
    EXPECT_EQ(params.pageSetups.entry(designType::kPostcards).units, units::kMillimeters);
}

TEST(Settings, FractionalTextsReadWithPointOrComma)
{
    const struct { const char* text; double value; } cases[] = {
        {"0,5", 0.5}, {"0.5", 0.5}, {"abc", 0}, {"", 0}, {" 1 000,25 ", 1000.25}, {"-1", -1},
        {"1/2", 0}, {"inf", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh store for each case, so no value carries over from the one before.
        MemorySettingsStore store;
        store.setValue(kKey, "lineWidth", QString::fromLatin1(c.text));
        store.setValue(kKey, "lineDirection", QString::fromLatin1(c.text));
        const TParams params = loaded(store);
        // A weight outside its range keeps the default, 0.
        EXPECT_EQ(params.lineWidth, kLineWeightMm.contains(c.value) ? c.value : 0);
        EXPECT_EQ(params.lineDirection, c.value);   // even the default -1 gives way to 0
    }
}

TEST(Settings, ValuesOutOfRangeOrOfTheWrongKindKeepTheirDefaults)
{
    MemorySettingsStore store;
    // Each entry is outside its range, of the wrong type (a number where text is expected, text
    // that is not a plain integer, a byte array), too long, or too large for 32 bits.
    const struct { const char* name; QVariant value; } ignored[] = {
        {"picndx", 10}, {"lgtdir", 4}, {"expndx", 5}, {"units", 4}, {"pspage", 12}, {"pgseta2", 0},
        {"pgsetb1", 3}, {"2pgsetd3", 2}, {"liplas", 256}, {"clframe", -1}, {"pdfkind", 0}, {"pdfpix", 65},
        {"recoverymin", 0}, {"recovery", 2},
        {"tsize", QStringLiteral("abc")}, {"polysides", QStringLiteral("0x10")},
        {"tbold", QStringLiteral(" 700")}, {"tfont", 17}, {"gridx1", 5},
        {"docdir", QString(kMaxSettingText + 1, u'x')}, {"lineColor", QStringLiteral("4294967296")},
        {"tcolor", QVariant::fromValue(QByteArray("12"))},
    };
    for (const auto& c : ignored)
        store.setValue(kKey, QString::fromLatin1(c.name), c.value);
    // Equal maps show that none of these values was taken.
    EXPECT_EQ(stored(loaded(store)), stored(TParams(kScreen)));
}

TEST(Settings, SpecialValuesReadTheirOwnWay)
{
    MemorySettingsStore store;
    // The hints text is read position by position: here only the first hint ends up off and the
    // rest keep their default.
    store.setValue(kKey, "hints", QStringLiteral(" 01"));
    // Only the three low bytes are kept, one per shadow field, low byte first: 0x01030201 gives
    // {1, 2, 3}.
    store.setValue(kKey, "shpict", 0x01030201);
    // Only the low six bits survive, one for each grid switch, so 0xFF reads as 0x3F.
    store.setValue(kKey, "grid", 0xFF);
    // 4294967294 is 2^32 − 2, read back as the signed value −2.
    store.setValue(kKey, "lineColor", QStringLiteral("4294967294"));   // stored unsigned
    store.setValue(kKey, "polyfill", QStringLiteral("-1"));            // integers come back as text
    // Grid steps accept a fraction written with a slash: 5/2 reads as 2.5.
    store.setValue(kKey, "gridx2", QStringLiteral("5/2"));
    store.setValue(kKey, "gridy3", QStringLiteral("0,125"));
    store.setValue(kKey, "gridx1", QStringLiteral("abc"));
    store.setValue(kKey, "gridy1", QStringLiteral("0"));
    // A trailing inch mark is ignored; an empty canvas text reads as 0.
    store.setValue(kKey, "canvas34", QStringLiteral("14\""));
    store.setValue(kKey, "canvas21", QStringLiteral(""));
    // Page-setup values are kept as text exactly as stored, even when they do not read as a
    // number.
    store.setValue(kKey, "2pgsetf3", QStringLiteral("148 mm?"));
    const TParams params = loaded(store);

    EXPECT_FALSE(params.hints[0]);
    EXPECT_EQ(std::count(params.hints.begin(), params.hints.end(), false), 1);
    EXPECT_EQ(params.shpict, (shadowSetting_t{1, 2, 3}));
    EXPECT_EQ(stored(params).at("shpict").toInt(), 0x030201);          // byte 3 written as 0
    EXPECT_EQ(params.defaults.grid, 0x3F);
    EXPECT_EQ(params.lineColor, -2);
    EXPECT_EQ(params.polyfill, -1);
    EXPECT_EQ(params.defaults.forUnit(units::kMillimeters).gridX, 2.5);
    EXPECT_EQ(params.defaults.forUnit(units::kInches).gridY, 0.125);
    EXPECT_EQ(params.defaults.forUnit(units::kPixels).gridX, 25);      // unreadable: old number
    EXPECT_EQ(params.defaults.forUnit(units::kPixels).gridXText, "abc");   // but the text as given
    EXPECT_EQ(params.defaults.forUnit(units::kPixels).gridY, 25);      // a zero step is no grid
    EXPECT_EQ(params.defaults.forUnit(units::kInches).canvas.value[3], 14);
    EXPECT_EQ(params.defaults.forUnit(units::kMillimeters).canvas.value[0], 0);
    EXPECT_EQ(params.pageSetups.entry(3).forUnit(2).values[pageValue::kPaperWidth], "148 mm?");
}

TEST(Settings, TypedValuesOutsideTheirRangesKeepTheirDefaults)
{
    // Each would be refused by the dialog where it is typed; from the store it is not taken either.
    const struct { const char* name; QVariant value; double (*read)(const TParams&); double expected; } cases[] = {
        {"gridx2", QStringLiteral("0,01"), [](const TParams& p) { return p.defaults.forUnit(2).gridX; }, 10},
        {"gridy2", QStringLiteral("1e9"), [](const TParams& p) { return p.defaults.forUnit(2).gridY; }, 10},
        {"gridx1", QStringLiteral("1"), [](const TParams& p) { return p.defaults.forUnit(1).gridX; }, 25},
        {"gridy3", QStringLiteral("1/20"), [](const TParams& p) { return p.defaults.forUnit(3).gridY; }, 0.05},
        {"tsize", 0, [](const TParams& p) { return double(p.tsize); }, 12},
        {"tsize", 1639, [](const TParams& p) { return double(p.tsize); }, 12},
        {"tsize", 1, [](const TParams& p) { return double(p.tsize); }, 1},
        {"lineOutline", QStringLiteral("99999999"), [](const TParams& p) { return p.lineOutline; }, 0},
        {"frwidth", QStringLiteral("-0,5"), [](const TParams& p) { return p.frwidth; }, 0},
        {"polywidth", QStringLiteral("100"), [](const TParams& p) { return p.polywidth; }, 100},
    };
    // SCOPED_TRACE names the setting, since tsize appears in three cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore store;
        store.setValue(kKey, QString::fromLatin1(c.name), c.value);
        EXPECT_DOUBLE_EQ(c.read(loaded(store)), c.expected);
    }
}

// Each printer's offset is one value: one that does not read, lies outside the range, repeats a
// printer or moves nothing is dropped alone, and what is kept comes back from the store as it was.
TEST(Settings, PrinterOffsetsKeepEachPrinterAndDropABadEntryAlone)
{
    MemorySettingsStore store;
    // Each entry is the horizontal offset, the vertical offset, then the printer name as the rest
    // of the text.
    const struct { const char* name; const char* value; } entries[] = {
        {"prncal1", "2 -1.5 Office Laser 2"},       // a name with blanks
        {"prncal2", "25 0 Too Far"},
        {"prncal3", "abc 1 Unreadable"},
        {"prncal4", "1 1"},                         // no name
        {"prncal5", "1 1 Office Laser 2"},          // the same printer again
        {"prncal6", "0 0 Nothing To Move"},
        {"prncal7", "nan 1 Not A Number"},
        {"prncal8", "0.25 3 Print to File (PDF)"},
    };
    for (const auto& e : entries)
        store.setValue(kKey, QString::fromLatin1(e.name), QString::fromLatin1(e.value));
    const TParams params = loaded(store);
    // Only entries 1 and 8 survive, in the order they were stored; the second "Office Laser 2" is
    // dropped because the first one already holds that printer.
    const std::vector<PrinterOffset> expected = {{QStringLiteral("Office Laser 2"), 2, -1.5},
                                                 {QStringLiteral("Print to File (PDF)"), 0.25, 3}};
    EXPECT_EQ(params.calibration.offsets(), expected);
    // A printer with no entry gets a zero offset under its own name.
    EXPECT_EQ(params.calibration.offsetFor(QStringLiteral("Another")), (PrinterOffset{QStringLiteral("Another"), 0, 0}));

    const std::map<QString, QVariant> saved = stored(params);
    EXPECT_EQ(saved.at("prncal1").toString(), "2 -1.5 Office Laser 2");
    // The kept offsets are written back from slot 1 on, so slot 3 and after are written empty.
    EXPECT_EQ(saved.at("prncal3").toString(), "");
    // Copying the saved values into another store and loading them again gives the same list: the
    // round trip loses nothing.
    MemorySettingsStore again;
    for (const auto& [name, value] : saved)
        again.setValue(kKey, name, value);
    EXPECT_EQ(loaded(again).calibration.offsets(), expected);
}

// Typed offsets are held to the range, 0, 0 forgets a printer, and the most recent printers are kept.
TEST(Settings, PrinterOffsetsAreBoundedAndTheMostRecentKept)
{
    PrinterCalibration c;
    // An x of 50 is held to the highest calibration value, and y is rounded to four decimals, so
    // −0.123456789 becomes −0.1235.
    EXPECT_TRUE(c.set(QStringLiteral("A"), 50, -0.123456789));
    EXPECT_EQ(c.offsetFor(QStringLiteral("A")), (PrinterOffset{QStringLiteral("A"), kCalibrationMm.highest, -0.1235}));
    // An empty or blank name, a name over the length limit and a NaN offset are each refused.
    EXPECT_FALSE(c.set(QString(), 1, 1));
    EXPECT_FALSE(c.set(QStringLiteral(" "), 1, 1));
    EXPECT_FALSE(c.set(QString(kMaxPrinterNameChars + 1, u'p'), 1, 1));
    EXPECT_FALSE(c.set(QStringLiteral("B"), std::nan(""), 1));
    // Setting 0, 0 succeeds and forgets the printer, so the list is left empty.
    EXPECT_TRUE(c.set(QStringLiteral("A"), 0, 0));
    EXPECT_TRUE(c.offsets().empty());

    // One printer more than the limit; each newer one goes to the front of the list.
    for (int i = 0; i <= kMaxCalibratedPrinters; ++i)
        EXPECT_TRUE(c.set(QStringLiteral("P%1").arg(i), 1, i));
    ASSERT_EQ(c.offsets().size(), std::size_t(kMaxCalibratedPrinters));
    EXPECT_EQ(c.offsets().front().printer, QStringLiteral("P%1").arg(kMaxCalibratedPrinters));
    EXPECT_EQ(c.offsetFor(QStringLiteral("P0")).yMm, 0);      // the oldest went
    // Setting a printer already in the list moves it to the front without making the list longer.
    EXPECT_TRUE(c.set(QStringLiteral("P5"), 2, 2));           // set again: the most recent
    EXPECT_EQ(c.offsets().front(), (PrinterOffset{QStringLiteral("P5"), 2, 2}));
    EXPECT_EQ(c.offsets().size(), std::size_t(kMaxCalibratedPrinters));
}

TEST(Settings, TheUnitChosenReachesTheCustomSlotsNotInUse)
{
    // What the first-time setup does: the customization dialogs offer the chosen unit at once.
    TParams params(kScreen);
    // Slots marked in use keep the unit they were typed in; only the slots not in use take the new
    // unit.
    params.custom.weights[1].inUse = 1;           // typed in inches, and kept so
    params.custom.patterns[2].inUse = 1;
    params.setApplicationUnits(units::kMillimeters);
    for (int i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(params.custom.weights[i].units, i == 1 ? units::kInches : units::kMillimeters);
        EXPECT_EQ(params.custom.patterns[i].units, i == 2 ? units::kInches : units::kMillimeters);
    }
    // As they would after the next start.
    MemorySettingsStore store;
    ASSERT_TRUE(saveSettings(params, store));
    // Loading into a fresh TParams, then the custom lists, gives back the units
    // setApplicationUnits chose.
    TParams restarted = loaded(store);
    ASSERT_TRUE(loadCustomLists(restarted, store));
    EXPECT_EQ(restarted.custom.weights[0].units, params.custom.weights[0].units);
    EXPECT_EQ(restarted.custom.patterns[0].units, params.custom.patterns[0].units);
}

TEST(Settings, GridSwitchesMapToTheHeaderOrder)
{
    // 18 sets two switches, which land at positions 1 and 4 of the header order.
    EXPECT_EQ(gridFlagsFromSetting(18), (std::array<std::uint8_t, 6>{0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(gridFlagsFromSetting(gridBit::kVerticalSnap), (std::array<std::uint8_t, 6>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(gridFlagsFromSetting(gridBit::kHorizontalGridlines), (std::array<std::uint8_t, 6>{1, 0, 0, 0, 0, 0}));
    // Every six-bit value goes through the header flags and back unchanged.
    for (std::int32_t grid = 0; grid < 64; ++grid) {
        std::uint8_t flags[6];
        const auto a = gridFlagsFromSetting(grid);
        std::copy(a.begin(), a.end(), flags);
        EXPECT_EQ(gridSettingFromFlags(flags), grid);
    }
}

TEST(Settings, AnUnreadableKeyLeavesTheDefaultsAndAFailedWriteTheOthers)
{
    MemorySettingsStore store;
    store.setValue(kKey, "units", 2);
    // Although units=2 is stored, the unreadable key makes the load fail and leaves every default.
    store.markUnreadable(kKey);
    TParams params(kScreen);
    EXPECT_FALSE(loadSettings(params, store));
    EXPECT_EQ(stored(params), stored(TParams(kScreen)));

    MemorySettingsStore failing;
    // Only tsize fails: the save reports failure, yet every other name is still written, and the
    // changed tbold lands with its new value.
    failing.failWritesOf("tsize");
    params.tbold = 700;
    EXPECT_FALSE(saveSettings(params, failing));
    EXPECT_FALSE(failing.values(kKey).contains("tsize"));
    EXPECT_EQ(failing.values(kKey).size(), expectedNames().size() - 1);
    EXPECT_EQ(failing.values(kKey).at("tbold").toInt(), 700);

    MemorySettingsStore readOnly;
    // A read-only key makes the whole save fail.
    readOnly.markReadOnly(kKey);
    EXPECT_FALSE(saveSettings(params, readOnly));
}

TEST(Settings, ImmediateWritesOfSetupAndRegistration)
{
    MemorySettingsStore store;
    TParams params(kScreen);
    // Each of these two calls writes straight to the store; together they leave exactly three
    // values.
    ASSERT_TRUE(storeFirstTimeSetup(params, store, units::kMillimeters));
    ASSERT_TRUE(storeRegistrationResult(params, store, 33));
    EXPECT_EQ(store.values(kKey).size(), 3u);
    const TParams again = loaded(store);
    EXPECT_EQ(again.setupdone, 1);
    EXPECT_EQ(again.ddeins, 33);
    EXPECT_EQ(again.defaults.units, units::kMillimeters);
    // The unit from the first-time setup reaches the label page setup as well.
    EXPECT_EQ(again.pageSetups.entry(designType::kLabels).units, units::kMillimeters);
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp stops the test when the temporary folder could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // The settings file lives in the temporary folder, named after the settings key.
    QString path() const { return folder.filePath(kKey + QStringLiteral(".ini")); }

    QTemporaryDir folder;
};

TEST_F(SettingsFileTest, RoundTripThroughARealFile)
{
    // The changes include non-ASCII letters, commas, quotes, semicolons and an '@' in file paths,
    // which the .ini file has to keep intact.
    TParams changed(kScreen);
    changed.setApplicationUnits(units::kMillimeters);
    changed.lineWidth = 0.75;
    changed.lineColor = -2;
    changed.tfont = QStringLiteral("Liberation Serif");
    changed.hints[5] = false;
    changed.reopen[0] = QStringLiteral("/home/ann/cards, 2024/Grüße.qlmk");
    changed.reopen[1] = QStringLiteral("@odd;name=with\"quotes\"");
    changed.pspage = designType::kLabels;
    changed.pageSetups.entry(designType::kGreetingCards).forUnit(2).values[pageValue::kCellWidth] = "100";
    changed.pageSetups.entry(designType::kGreetingCards).forUnit(2).rowFold = 1;
    changed.defaults.grid = 63;
    changed.defaults.forUnit(units::kInches).gridXText = QStringLiteral("0,5");
    changed.shpoly = {70, 30, 120};
    {
        // The first store lives only in this block, so the raw read below and the second store see
        // the file once it is gone.
        QSettingsStore store(folder.path());
        ASSERT_TRUE(saveSettings(changed, store, QStringLiteral(",")));
    }
    // Reading the file straight with QSettings shows the stored form: values come back as text.
    QSettings raw(path(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("lineWidth").toString(), "0,75");   // the user's separator
    EXPECT_EQ(raw.value("units").toString(), "2");

    QSettingsStore store(folder.path());
    TParams back(kScreen);
    ASSERT_TRUE(loadSettings(back, store));
    // Every name read back matches what was saved, and the inch grid text "0,5" reads as 0.5.
    EXPECT_EQ(stored(back), stored(changed));
    EXPECT_EQ(back.defaults.forUnit(units::kInches).gridX, 0.5);

    // Load, change, save, load again.
    back.tsize = 36;
    // The same store that loaded the values saves them again; a third store reads the change back.
    ASSERT_TRUE(saveSettings(back, store));
    QSettingsStore third(folder.path());
    TParams last(kScreen);
    ASSERT_TRUE(loadSettings(last, third));
    EXPECT_EQ(last.tsize, 36);
    EXPECT_EQ(stored(last), stored(back));
}

TEST_F(SettingsFileTest, ADamagedFileLeavesTheDefaultsAndIsSetAsideOnSave)
{
    // Unbalanced brackets followed by arbitrary bytes: a file QSettings cannot read, though it
    // starts with a units line.
    QByteArray junk("[General\nunits=2\n[[[\n");
    for (int i = 0; i < 2000; ++i)
        junk.append(char((i * 37) % 256));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();

    QSettingsStore store(folder.path());
    TParams params(kScreen);
    // The load fails, and the units=2 inside the junk is not taken.
    EXPECT_FALSE(loadSettings(params, store));
    EXPECT_EQ(stored(params), stored(TParams(kScreen)));

    params.tsize = 20;
    // Saving over the damaged file first sets the old bytes aside, unchanged, next to it.
    ASSERT_TRUE(saveSettings(params, store));
    QFile aside(path() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), junk);

    QSettingsStore again(folder.path());
    TParams back(kScreen);
    ASSERT_TRUE(loadSettings(back, again));
    EXPECT_EQ(back.tsize, 20);
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNotRead)
{
    // A folder where the file should be: neither readable nor writable.
    ASSERT_TRUE(QDir(folder.path()).mkdir(kKey + QStringLiteral(".ini")));
    QSettingsStore store(folder.path());
    TParams params(kScreen);
    EXPECT_FALSE(loadSettings(params, store));
    EXPECT_FALSE(saveSettings(params, store));
    EXPECT_EQ(stored(params), stored(TParams(kScreen)));

    // A file far larger than settings ever are is not even opened.
    QTemporaryDir other;
    QFile big(other.filePath(kKey + QStringLiteral(".ini")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[General]\nunits=2\n");
    // Resizing pads the file just past the limit, after the readable units line.
    ASSERT_TRUE(big.resize(QSettingsStore::kMaxFileBytes + 1));
    big.close();
    QSettingsStore bigStore(other.path());
    EXPECT_FALSE(loadSettings(params, bigStore));
    // The units line is never read, so the default unit stays.
    EXPECT_EQ(params.defaults.units, units::kInches);
}
