// The customization dialogs: each edits a copy until Save; what Save makes of typed values; the
// light direction, the design's grid and the speed options reaching the design windows; the
// colour dialog's custom colours.
#include "ShellFixture.h"

#include "app/HostCaptions.h"
#include "document/History.h"
#include "output/Export.h"
#include "panels/custom/CustomListPanel.h"
#include "shell/DialogColors.h"
#include "render/PaintPipeline.h"
#include "settings/DropDownLists.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <numbers>

namespace quillmark::test {

using app::TSandbox;
using document::itemList_t;
using document::itemRec_t;
using settings::TParams;
namespace kind = document::kind;

// Fixture for the customization dialogs. open() triggers a menu action and finds which host window
// the dialog code was given to; control(), type(), check() and chooseSlot() then work on widgets
// inside that host's panel, and save() or cancel() closes it.
class CustomizeTest : public ShellTest
{
protected:
    // Opens a dialog from its menu entry, as the user does.
    void open(const char* menuEntry, int code)
    {
        action(menuEntry)->trigger();
        // The dialog code is looked up to learn whether it opens in host X or host Y; the ASSERTs
        // then check that the dialog is showing, has that code, and has a panel.
        const auto entry = app::hostCode(code, QString());
        ASSERT_TRUE(entry);
        host = entry->host == shell::HostId::X ? form->hostX() : form->hostY();
        ASSERT_TRUE(host->isVisible()) << menuEntry;
        ASSERT_EQ(host->code(), code);
        ASSERT_NE(host->panel(), nullptr);
    }
    template<typename Widget>
    Widget* control(const QString& name) { return panelControl<Widget>(host, name); }
    // Slot buttons are named "slot" plus a letter, so 'A' selects the first entry of the list,
    // which is index 0 in the settings arrays.
    void chooseSlot(char letter) { control<QPushButton>(QStringLiteral("slot") + QLatin1Char(letter))->click(); }
    void type(const char* box, const QString& text) { control<QLineEdit>(QString::fromLatin1(box))->setText(text); }
    void check(const char* box, bool on) { control<QCheckBox>(QString::fromLatin1(box))->setChecked(on); }
    void save() { host->findChild<QPushButton*>(QStringLiteral("Image1"))->click(); }
    void cancel() { host->findChild<QPushButton*>(QStringLiteral("Image2"))->click(); }
    TParams& params() { return form->params(); }

    // The host of the dialog opened last; each call to open() replaces it.
    app::HostWindow* host = nullptr;
};

TEST_F(CustomizeTest, AWeightWithAnInchMarkIsSavedInInchesWhateverUnitWasShown)
{
    start();
    QSignalSpy listsChanged(form.get(), &app::TForm1::listsChanged);
    open("customizeWeights", 9);
    chooseSlot('C');
    type("nameEdit", QStringLiteral("Half & half"));
    // The slot's button follows the name as it is typed, ampersand and all.
    EXPECT_EQ(control<QPushButton>(QStringLiteral("slotC"))->text(), QStringLiteral("Half && half"));
    control<QComboBox>(QStringLiteral("unitsBox"))->setCurrentIndex(1);   // Millimeters
    // The padded text and the inch mark override the Millimeters unit chosen above: the weight is
    // saved in inches as "1/2", which is 0.5 × 25.4 = 12.7 mm.
    type("valueEdit", QStringLiteral(" 1/2\" "));
    save();

    EXPECT_FALSE(host->isVisible());
    const settings::custThicknessRec_t& w = params().custom.weights[2];
    EXPECT_EQ(w.name, QStringLiteral("Half & half"));
    EXPECT_EQ(w.units, settings::units::kInches);
    EXPECT_EQ(w.valueText, QStringLiteral("1/2"));
    EXPECT_DOUBLE_EQ(w.weightMm, 12.7);
    EXPECT_EQ(w.inUse, 1);
    EXPECT_EQ(w.justCreated, 1);
    EXPECT_EQ(params().custom.weights[0].inUse, 0);
    // A single save emits listsChanged exactly once.
    EXPECT_EQ(listsChanged.count(), 1);

    // The next list of weights opens on it.
    const settings::DropDownList list = settings::fillList(settings::ListKind::LineWeight, params().custom, 0);
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.selected, 7);
    EXPECT_DOUBLE_EQ(settings::valueOf(list, 7), 12.7);
}

TEST_F(CustomizeTest, AnEmptiedFontSizeLeavesTheList)
{
    start();
    settings::custDirectionRec_t& big = params().custom.sizes[0];
    big.valueText = QStringLiteral("14");
    big.value = 14;
    big.inUse = 1;
    open("customizeFontSizes", 41);
    EXPECT_EQ(host->panel()->findChild<QComboBox*>(QStringLiteral("unitsBox")), nullptr);   // sizes have no unit
    // Per slot: what is typed and whether the size should be offered. An empty box, "12.5" (not
    // whole) and "abc" are dropped from the list, while "-30" is taken as 30 points.
    const struct { char slot; const char* typed; bool offered; double points; } cases[] = {
        {'A', "", false, 0}, {'B', "1", true, 1}, {'C', "-30", true, 30}, {'D', "12.5", false, 0}, {'E', "abc", false, 0},
    };
    for (const auto& c : cases) {
        chooseSlot(c.slot);
        type("valueEdit", QString::fromLatin1(c.typed));
    }
    save();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const settings::custDirectionRec_t& size = params().custom.sizes[c.slot - 'A'];
        EXPECT_EQ(size.inUse, c.offered ? 1 : 0);
        EXPECT_EQ(size.valueText, QString::fromLatin1(c.typed));   // kept as typed for next time
        if (c.offered) {
            // For offered sizes the stored value is the parsed number of points, for example "-30"
            // gives 30.
            EXPECT_EQ(size.value, c.points);
        }
    }
    const settings::DropDownList list = settings::fillList(settings::ListKind::FontSize, params().custom, 0);
    ASSERT_EQ(list.size(), 19);   // sixteen sizes, "Customize...", then B and C
    // Slots are numbered from 1 here, so entry 17 with slot 2 is size B, with value 1.
    EXPECT_EQ(list.entries[17].slot, 2);
    EXPECT_DOUBLE_EQ(settings::valueOf(list, 17), 1);
}

TEST_F(CustomizeTest, ValuesOutOfRangeAndUnnamedEntriesAreRefusedOnSave)
{
    start();
    // Everything the lists would leave in the store.
    const auto storedLists = [](const TParams& p) {
        settings::MemorySettingsStore lists;
        settings::saveCustomLists(p.custom, lists);
        std::vector<std::map<QString, QVariant>> values;
        for (const QString& key : {settings::storeKey::kWidths, settings::storeKey::kPatterns, settings::storeKey::kShadows,
                                   settings::storeKey::kDirections, settings::storeKey::kAngles, settings::storeKey::kSizes})
            values.push_back(lists.values(key));
        return values;
    };
    const struct
    {
        const char* menu;
        int code;
        char slot;
        const char* name;
        // Box name and text pairs typed after the name; the shadows case types nothing, so only
        // the empty name is at fault.
        std::vector<std::pair<const char*, const char*>> typed;   // box, text
        const char* says;
    } cases[] = {
        {"customizeWeights", 9, 'C', "Huge", {{"valueEdit", "99999999"}}, "The thickness must be at most 3.93 inches"},
        {"customizeWeights", 9, 'B', " ", {{"valueEdit", "1"}}, "Enter a name for this entry"},
        {"customizePatterns", 10, 'D', "", {{"segmentEdit1", "4"}, {"segmentEdit2", "2"}}, "Enter a name"},
        {"customizePatterns", 10, 'A', "Long", {{"segmentEdit1", "4"}, {"segmentEdit2", "50"}},
         "A dash or space must be at most 39.37 inches"},
        {"customizeTextAngles", 40, 'E', "Spin", {{"valueEdit", "1e12"}}, "The angle must be from -720 to 720 degrees"},
        {"customizeAlignments", 11, 'F', "", {{"valueEdit", "45"}}, "Enter a name"},
        {"customizeFontSizes", 41, 'G', "Nothing", {{"valueEdit", "0"}}, "The font size must be a whole number of points from 1 to 1638"},
        {"customizeShadows", 63, 'H', "", {}, "Enter a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.slot);
        const TParams paramsBefore = params();
        open(c.menu, c.code);
        chooseSlot(c.slot);
        type("nameEdit", QString::fromLatin1(c.name));
        for (const auto& [box, text] : c.typed)
            type(box, QString::fromLatin1(text));
        // A different slot is on show when Save is pressed, so the test also checks that the
        // dialog jumps back to the slot at fault.
        chooseSlot('A' == c.slot ? 'B' : 'A');   // another slot on show when Save is pressed
        {
            // Answers every message box with Ok and records its text; exactly one message is
            // expected for each refused save.
            MessageAnswers answers{QMessageBox::Ok};
            save();
            ASSERT_EQ(answers.texts().size(), 1);
            EXPECT_TRUE(answers.texts()[0].startsWith(QString::fromLatin1(c.says))) << answers.texts()[0].toStdString();
        }
        // Nothing saved; the dialog stays open on the entry to correct.
        EXPECT_TRUE(host->isVisible());
        // selectedSlot is numbered from 1, so slot C is expected as 3.
        EXPECT_EQ(dynamic_cast<panels::CustomListPanel*>(host->panel())->selectedSlot(), c.slot - 'A' + 1);
        // Comparing the stored form of every list before and after proves that a refused Save
        // wrote nothing to any list.
        EXPECT_EQ(storedLists(params()), storedLists(paramsBefore));
        cancel();
    }

    // The grid density in its unit's range, in both grid dialogs.
    for (const char* menu : {"gridSnapNew", "gridSnapCurrent"}) {
        SCOPED_TRACE(menu);
        const double before = params().defaults.forUnit(3).gridX;
        open(menu, std::string(menu) == "gridSnapNew" ? 27 : 26);
        // "0,01" has a comma for the decimal point and is refused; the message repeats the text as
        // typed.
        type("horizontalDensity", QStringLiteral("0,01"));
        {
            MessageAnswers answers{QMessageBox::Ok};
            save();
            EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("The grid density must be from 0.05 to 200 inches, not 0,01.")});
        }
        EXPECT_TRUE(host->isVisible());
        // "1e9" reads as a number but lies far above the range, so it is refused as well.
        type("horizontalDensity", QStringLiteral("1e9"));
        {
            MessageAnswers answers{QMessageBox::Ok};
            save();
            EXPECT_EQ(answers.texts().size(), 1);
        }
        cancel();
        // After cancelling, grid X for unit 3 is unchanged in the settings whichever grid dialog
        // was used.
        EXPECT_EQ(params().defaults.forUnit(3).gridX, before);
    }
}

TEST_F(CustomizeTest, ShadowsWithEveryBoxClearedLeaveTheListsButAreAllKept)
{
    start();
    params().custom.shadows[0].showInMenu = 1;
    params().custom.shadows[5].showInMenu = 1;
    params().custom.shadows[5].name = QStringLiteral("Soft");
    open("customizeShadows", 63);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("fromTopLeft"))->isChecked());
    // Clears the show-in-menu box in all twelve slots, A through L.
    for (char slot = 'A'; slot <= 'L'; ++slot) {
        chooseSlot(slot);
        check("showInMenuBox", false);
    }
    // The sample's shadow falls away from the light: of two points placed symmetrically about
    // the box, the one away from the light is the darker.
    const auto shadeAt = [&](QPoint p) {
        return qGray(control<QLabel>(QStringLiteral("sampleImage"))->pixmap().toImage().pixel(p));
    };
    const QPoint awayFromTopLeft(140, 95), awayFromBottomRight(40, 25);
    chooseSlot('B');
    // With the light at the top left, the point toward the bottom right lies in shadow and is the
    // darker of the two.
    EXPECT_LT(shadeAt(awayFromTopLeft), shadeAt(awayFromBottomRight));
    chooseSlot('A');
    // Slider values map to their labels: elevation 0 shows "None", fade 255 is 100%, and lightness
    // 128 is 128/255 ≈ 50.2%, shown as 50%.
    control<QSlider>(QStringLiteral("elevationSlider"))->setValue(0);
    control<QSlider>(QStringLiteral("fadeSlider"))->setValue(255);
    control<QSlider>(QStringLiteral("lightnessSlider"))->setValue(128);
    EXPECT_EQ(control<QLabel>(QStringLiteral("elevationPercent"))->text(), QStringLiteral("None"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("fadePercent"))->text(), QStringLiteral("100%"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("lightnessPercent"))->text(), QStringLiteral("50%"));
    // The two light-direction boxes exclude each other, so checking bottom right clears top left,
    // and the sample's darker side flips.
    control<QCheckBox>(QStringLiteral("fromBottomRight"))->click();
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("fromTopLeft"))->isChecked());
    chooseSlot('B');
    EXPECT_GT(shadeAt(awayFromTopLeft), shadeAt(awayFromBottomRight));
    save();

    // Every slot's show-in-menu flag is saved as 0, yet named slot F keeps its name and slot A
    // keeps its slider values.
    for (const settings::custShadowRec_t& s : params().custom.shadows)
        EXPECT_EQ(s.showInMenu, 0);
    EXPECT_EQ(params().custom.shadows[5].name, QStringLiteral("Soft"));
    EXPECT_EQ(params().custom.shadows[0].elevation, 0);
    EXPECT_EQ(params().custom.shadows[0].fade, 255);
    EXPECT_EQ(params().custom.shadows[0].lightness, 128);
    EXPECT_EQ(settings::fillList(settings::ListKind::Shadow, params().custom, 0).size(), 5);   // four and "Customize..."
    EXPECT_EQ(params().lgtdir, 3);
    // The open design takes the light shortly after.
    TSandbox* window = form->sandboxes().front();
    // The light direction reaches the open design asynchronously, so the test polls for up to 1000
    // ms.
    EXPECT_TRUE(waitUntil([window] { return window->design().header()->header.lightDirection == 3; }, 1000));

    // Stopping the shell writes the settings to the store. All twelve names must be present, so a
    // cleared slot is kept, not dropped.
    stop();
    const auto& stored = store.values(settings::storeKey::kShadows);
    for (char slot = 'A'; slot <= 'L'; ++slot)
        EXPECT_TRUE(stored.count(QStringLiteral("name") + QLatin1Char(slot))) << slot;
    EXPECT_EQ(stored.at(QStringLiteral("nameF")).toString(), QStringLiteral("Soft"));
    // Slot A's packed value holds fade in bits 8–15 and lightness in bits 16–23: 255<<8 | 128<<16
    // = 65280 + 8388608 = 8453888.
    EXPECT_EQ(stored.at(QStringLiteral("valueA")).toInt(), 255 << 8 | 128 << 16);
}

TEST_F(CustomizeTest, TheListDialogsChangeNothingBeforeSave)
{
    start();
    const struct
    {
        const char* menu;
        int code;
        // A captureless lambda converts to this function pointer, which gives back a reference to
        // slot A's name in whichever list the case covers.
        QString& (*nameOfSlotA)(TParams&);
    } cases[] = {
        {"customizeWeights", 9, [](TParams& p) -> QString& { return p.custom.weights[0].name; }},
        {"customizePatterns", 10, [](TParams& p) -> QString& { return p.custom.patterns[0].name; }},
        {"customizeAlignments", 11, [](TParams& p) -> QString& { return p.custom.directions[0].name; }},
        {"customizeTextAngles", 40, [](TParams& p) -> QString& { return p.custom.angles[0].name; }},
        {"customizeFontSizes", 41, [](TParams& p) -> QString& { return p.custom.sizes[0].name; }},
        {"customizeShadows", 63, [](TParams& p) -> QString& { return p.custom.shadows[0].name; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        const QString before = c.nameOfSlotA(params());
        open(c.menu, c.code);
        EXPECT_EQ(control<QPushButton>(QStringLiteral("slotA"))->text(), before);
        chooseSlot('A');
        type("nameEdit", QStringLiteral("Edited"));
        cancel();
        EXPECT_EQ(c.nameOfSlotA(params()), before);

        // Opened again, it starts from the settings, not from what was cancelled.
        open(c.menu, c.code);
        EXPECT_EQ(control<QPushButton>(QStringLiteral("slotA"))->text(), before);
        chooseSlot('A');
        EXPECT_EQ(control<QLineEdit>(QStringLiteral("nameEdit"))->text(), before);
        type("nameEdit", QStringLiteral("Edited"));
        save();
        EXPECT_EQ(c.nameOfSlotA(params()), QStringLiteral("Edited"));
    }
}

TEST_F(CustomizeTest, AnglesAreSavedInDegreesOrRadiansAsChosen)
{
    start();
    // Slot B starts with a unit outside the angle units; after Save it holds radians because that
    // unit is chosen below.
    params().custom.angles[1].units = 9;   // an angle unit the settings should not have held
    open("customizeTextAngles", 40);
    chooseSlot('A');
    type("valueEdit", QStringLiteral("-90"));
    chooseSlot('B');
    type("valueEdit", QStringLiteral("7"));
    control<QComboBox>(QStringLiteral("unitsBox"))->setCurrentIndex(1);   // Radians
    chooseSlot('C');
    type("valueEdit", QStringLiteral("45"));
    save();

    const auto& angles = params().custom.angles;
    // -90 degrees is stored as 270, brought into the range from 0 to 360.
    EXPECT_DOUBLE_EQ(angles[0].value, 270);
    EXPECT_EQ(angles[0].units, settings::angleUnits::kDegrees);
    // 7 radians is stored in degrees as 7 × 180/π ≈ 401.07, less 360, which gives about 41.07,
    // while the slot keeps radians as its unit.
    EXPECT_NEAR(angles[1].value, 7 * 180 / std::numbers::pi - 360, 1e-9);
    EXPECT_EQ(angles[1].units, settings::angleUnits::kRadians);
    EXPECT_EQ(angles[2].units, settings::angleUnits::kDegrees);
    // Only slot C, which had no value before, is flagged as just created; A already existed.
    EXPECT_EQ(angles[2].justCreated, 1);
    EXPECT_EQ(angles[0].justCreated, 0);
    // Line directions are a list of their own.
    EXPECT_EQ(params().custom.directions[0].inUse, 0);
}

TEST_F(CustomizeTest, APatternNeedsADashAndASpace)
{
    start();
    open("customizePatterns", 10);
    chooseSlot('A');
    // The inch mark on the first segment makes the whole pattern inches: "4" is kept as text, and
    // 4 × 25.4 = 101.6 mm.
    type("segmentEdit1", QStringLiteral("4\""));
    type("segmentEdit2", QStringLiteral("2"));
    type("segmentEdit4", QStringLiteral("1"));
    chooseSlot('B');
    type("segmentEdit1", QStringLiteral("3"));
    save();

    const settings::custPatternRec_t& a = params().custom.patterns[0];
    EXPECT_EQ(a.inUse, 1);
    EXPECT_EQ(a.units, settings::units::kInches);
    EXPECT_EQ(a.segmentTexts[0], QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(a.segmentMm[0], 101.6);
    // Box 3 was left empty, so the segment count is 2 and the 1 typed in box 4 is not counted.
    EXPECT_EQ(a.segmentCount, 2);
    // Slot B has a dash but no space, so it is not put in use.
    EXPECT_EQ(params().custom.patterns[1].inUse, 0);
}

TEST_F(CustomizeTest, GridOfNewDesignsChangesTheSettingsOnSaveOnly)
{
    start();
    const settings::defaults_t before = params().defaults;
    open("gridSnapNew", 27);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Grid and Snap - New Files"));
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("horizontalAnchors"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("horizontalGridlines"))->isChecked());
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("horizontalDensity"))->accessibleName(),
              QStringLiteral("Grid Density (Inches)"));
    check("horizontalGridlines", true);
    type("horizontalDensity", QStringLiteral("1/2"));
    cancel();
    EXPECT_EQ(params().defaults.grid, before.grid);
    EXPECT_EQ(params().defaults.forUnit(3).gridXText, before.forUnit(3).gridXText);

    open("gridSnapNew", 27);
    check("horizontalGridlines", true);
    check("verticalAnchors", false);
    type("horizontalDensity", QStringLiteral("1/2"));
    type("verticalDensity", QStringLiteral("abc"));
    save();
    // After Save, only horizontal anchors and horizontal gridlines are set in the defaults' grid
    // bits; vertical anchors were cleared.
    EXPECT_EQ(params().defaults.grid, settings::gridBit::kHorizontalAnchors | settings::gridBit::kHorizontalGridlines);
    EXPECT_DOUBLE_EQ(params().defaults.forUnit(3).gridX, 0.5);
    EXPECT_EQ(params().defaults.forUnit(3).gridYText, QStringLiteral("abc"));
    // "abc" cannot be read as a number, so its text is stored while the number keeps its earlier
    // value.
    EXPECT_DOUBLE_EQ(params().defaults.forUnit(3).gridY, before.forUnit(3).gridY);   // unreadable: kept
    // The open design keeps its own grid.
    EXPECT_EQ(form->sandboxes().front()->design().header()->header.gridFlags[0], 0);
}

TEST_F(CustomizeTest, GridOfTheCurrentDesignLaysItsGridlinesOutAgainAsOneUndoStep)
{
    start();
    TSandbox* window = form->sandboxes().front();
    itemList_t& design = window->design();
    const std::size_t gridlinesBefore = design.findLiveByKind(kind::kGrid)->gridlinesX.size();
    const double stepBefore = design.header()->header.gridStepX;
    const std::int32_t defaultGrid = params().defaults.grid;

    open("gridSnapCurrent", 26);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Grid and Snap - Untitled 1"));
    check("verticalSnap", true);
    type("horizontalDensity", QStringLiteral("1"));
    cancel();
    // Cancel leaves the design's header untouched: flag 5 is still 0 and the X step is unchanged.
    EXPECT_EQ(design.header()->header.gridFlags[5], 0);
    EXPECT_EQ(design.header()->header.gridStepX, stepBefore);

    open("gridSnapCurrent", 26);
    check("verticalSnap", true);
    check("horizontalGridlines", true);
    type("horizontalDensity", QStringLiteral("1"));
    save();
    const document::headerBlock_t& h = design.header()->header;
    EXPECT_EQ(h.gridFlags[0], 1);
    EXPECT_EQ(h.gridFlags[5], 1);
    EXPECT_DOUBLE_EQ(h.gridStepX, 1.0);
    const itemRec_t* grid = design.findLiveByKind(kind::kGrid);
    // With a step of 1, the design gets one vertical gridline for each whole unit of card width,
    // trunc(cardWidth).
    ASSERT_EQ(grid->gridlinesX.size(), std::size_t(std::trunc(h.cardWidth)));
    // A zoom of zero or less counts as 1, so the division below never divides by zero.
    const double zoom = h.zoom > 0 ? h.zoom : 1.0;
    // The first gridline sits at round(minX / zoom) + round(scaleX).
    EXPECT_EQ(grid->gridlinesX.front().position, std::lround(h.minX / zoom) + std::lround(h.scaleX));
    EXPECT_TRUE(action("gridHorizontal")->isChecked());
    EXPECT_TRUE(action("snapVertical")->isChecked());
    EXPECT_EQ(params().defaults.grid, defaultGrid);   // new designs keep theirs

    // One undo restores the earlier gridline count, so the whole regridding is a single undo step.
    action("editUndo")->trigger();
    EXPECT_EQ(design.findLiveByKind(kind::kGrid)->gridlinesX.size(), gridlinesBefore);

    // A design closed while its dialog was open takes nothing, and nothing breaks.
    open("gridSnapCurrent", 26);
    check("horizontalSnap", true);
    // Answers No to any message box raised when the window is closed; the dialog's Save then runs
    // with no design to apply to and simply closes.
    MessageAnswers answers{QMessageBox::No};
    window->parentWidget()->close();
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    save();
    EXPECT_FALSE(host->isVisible());
}

TEST_F(CustomizeTest, PdfOptionsChangeTheSettingsOnSaveOnly)
{
    start();
    open("exportPdfOptions", 68);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("PDF Options"));
    auto* vector = control<QRadioButton>(QStringLiteral("pdfVector"));
    auto* picture = control<QRadioButton>(QStringLiteral("pdfPicture"));
    auto* limit = control<QSpinBox>(QStringLiteral("pdfPictureLimit"));
    EXPECT_TRUE(vector->isChecked());
    EXPECT_EQ(limit->value(), 40);
    EXPECT_EQ(limit->accessibleName(), QStringLiteral("Largest picture (megapixels)"));
    picture->setChecked(true);
    // Choosing picture disables the limit box; Cancel then leaves pdfkind at 1.
    EXPECT_FALSE(limit->isEnabled()) << "the limit is the vector PDF's";
    cancel();
    EXPECT_EQ(params().pdfkind, 1);

    open("exportPdfOptions", 68);
    control<QSpinBox>(QStringLiteral("pdfPictureLimit"))->setValue(12);
    control<QRadioButton>(QStringLiteral("pdfPicture"))->setChecked(true);
    save();
    EXPECT_EQ(params().pdfkind, 2);
    EXPECT_EQ(params().pdfpix, 12);
    EXPECT_EQ(output::pdfChoice(params()).kind, output::PdfKind::Picture);
    // The limit is entered in megapixels, so 12 becomes 12,000,000 pixels.
    EXPECT_EQ(output::pdfChoice(params()).pictureLimit, 12'000'000);
    // Shown again as saved.
    open("exportPdfOptions", 68);
    EXPECT_TRUE(control<QRadioButton>(QStringLiteral("pdfPicture"))->isChecked());
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("pdfPictureLimit"))->value(), 12);
    cancel();
}

TEST_F(CustomizeTest, PrintColoursKeepAPressProfileAndRefuseAnyOther)
{
    const QString cmyk = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const QString rgb = QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc");
    // The test needs both profile files on disk and is skipped when either is missing.
    if (!QFile::exists(cmyk) || !QFile::exists(rgb))
        GTEST_SKIP() << "Ghostscript's profiles are not installed (libgs-common)";
    start();
    open("customizePrintColours", 69);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Customize Print Colours"));
    auto* path = control<QLineEdit>(QStringLiteral("profilePath"));
    EXPECT_TRUE(path->text().isEmpty());
    // A screen's profile is no press's: Save stays, says why and keeps the setting.
    path->setText(rgb);
    save();
    EXPECT_TRUE(host->isVisible());
    // A refused profile keeps the dialog open and the reason in the name label; the setting stays
    // empty.
    EXPECT_TRUE(control<QLabel>(QStringLiteral("profileName"))->text().endsWith(QLatin1String("it is not a CMYK profile")));
    EXPECT_TRUE(params().pressprofile.isEmpty());

    path->setText(cmyk);
    save();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(params().pressprofile, cmyk);
    open("customizePrintColours", 69);
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("profilePath"))->text(), cmyk);
    // Once accepted, the label shows the description read from the chosen profile.
    EXPECT_EQ(control<QLabel>(QStringLiteral("profileName"))->text(), QStringLiteral("Artifex CMYK SWOP Profile"));
    // Emptied, the system's is used again.
    control<QLineEdit>(QStringLiteral("profilePath"))->clear();
    save();
    EXPECT_TRUE(params().pressprofile.isEmpty());
}

TEST_F(CustomizeTest, SpeedRepaintsOnlyWhenASwitchChanged)
{
    start();
    TSandbox* window = form->sandboxes().front();
    touchDesign(*window);
    window->repaintDesign();
    // Waits for progressive painting to finish and then lets events settle, so the bitmap's cache
    // key is stable before it is compared.
    ASSERT_TRUE(waitUntil([window] { return !window->pipeline().progressivePaintRunning(); }));
    spin(300);

    open("toolsSpeed", 64);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("showShadows"))->isChecked());
    // A Qt cache key changes when the bitmap is modified or replaced, so an equal key after Save
    // means no repaint took place.
    const qint64 unchanged = window->view().bitmap().cacheKey();
    save();
    EXPECT_EQ(window->view().bitmap().cacheKey(), unchanged);

    open("toolsSpeed", 64);
    check("showShadows", false);
    cancel();
    EXPECT_TRUE(window->pipeline().speedOptions().showShadows);

    open("toolsSpeed", 64);
    check("showShadows", false);
    save();
    const render::SpeedOptions now = window->pipeline().speedOptions();
    EXPECT_FALSE(now.showShadows);
    EXPECT_TRUE(now.showPictures);
    EXPECT_TRUE(now.show3DEffects);
    // Turning shadows off changes the switch, so this Save repaints and the key differs; the other
    // switches stay on.
    EXPECT_NE(window->view().bitmap().cacheKey(), unchanged);

    // The dialog shows the window's switches.
    open("toolsSpeed", 64);
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("showShadows"))->isChecked());
    cancel();
}

TEST_F(CustomizeTest, SpeedKeepsTheProgramsRecoverySwitchAndInterval)
{
    start();
    open("toolsSpeed", 64);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("keepRecovery"))->isChecked());
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("recoveryMinutes"))->value(), settings::kDefaultRecoveryMinutes);
    check("keepRecovery", false);
    // Clearing the recovery box disables the minutes box; Cancel keeps recovery at 1.
    EXPECT_FALSE(control<QSpinBox>(QStringLiteral("recoveryMinutes"))->isEnabled());
    cancel();
    EXPECT_EQ(params().recovery, 1);

    open("toolsSpeed", 64);
    check("keepRecovery", false);
    control<QSpinBox>(QStringLiteral("recoveryMinutes"))->setValue(10);
    save();
    EXPECT_EQ(params().recovery, 0);
    EXPECT_EQ(params().recoverymin, 10);
    open("toolsSpeed", 64);
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("keepRecovery"))->isChecked());
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("recoveryMinutes"))->value(), 10);
    cancel();
}

TEST_F(CustomizeTest, ColorsKeepTheChosenColourAmongTheCustomOnes)
{
    start();
    shell::DialogColorTexts& colors = params().custom.dialogColors;
    colors[0] = QStringLiteral("FFFFAA");   // blue FF, green FF, red AA
    // Slot 1 holds text that is not a colour, so it counts as free.
    colors[1] = QStringLiteral("not a colour");
    QColor shownFirst;
    int shown = 0;
    std::optional<QColor> answer = QColor(255, 0, 0);
    // Replaces the colour dialog with a responder that counts each showing, records the first
    // custom colour Qt holds at that moment, and returns the prepared answer; an empty answer acts
    // as Cancel.
    shell::setColorDialogResponder([&](QColorDialog&) {
        ++shown;
        shownFirst = QColorDialog::customColor(0);
        return answer;
    });
    action("customizeColors")->trigger();
    EXPECT_EQ(shown, 1);
    // Stored texts hold blue, then green, then red, so "FFFFAA" reaches the dialog as red AA,
    // green FF, blue FF.
    EXPECT_EQ(shownFirst, QColor(0xAA, 0xFF, 0xFF));
    EXPECT_EQ(colors[0], QStringLiteral("FFFFAA"));
    // Red, 255 0 0, is written in that order as "0000FF", placed in slot 1, the first slot with no
    // colour.
    EXPECT_EQ(colors[1], QStringLiteral("0000FF"));   // red, in the first slot that held no colour
    EXPECT_TRUE(colors[2].isEmpty());

    // Once there, or cancelled, it is not added again.
    action("customizeColors")->trigger();
    answer.reset();
    action("customizeColors")->trigger();
    EXPECT_TRUE(colors[2].isEmpty());
    // The default colour dialog is put back so later tests are not answered by this responder.
    shell::setColorDialogResponder({});

    // With every slot used, the oldest makes room and the newest comes last.
    shell::DialogColorTexts full;
    // All 16 slots are filled with reds 0 to 15.
    for (int i = 0; i < 16; ++i)
        full[i] = shell::dialogColorText(QColor(i, 0, 0));
    // Keeping blue 200 drops slot 0's red 0, moves the rest down one place, and writes "C80000"
    // last, since 0xC8 is 200.
    shell::keepDialogColor(full, QColor(0, 0, 200));
    EXPECT_EQ(full[0], shell::dialogColorText(QColor(1, 0, 0)));
    EXPECT_EQ(full[15], QStringLiteral("C80000"));
}

} // namespace quillmark::test
