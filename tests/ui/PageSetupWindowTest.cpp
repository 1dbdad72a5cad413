// The Page Setup window: units and orientation as the form shows them, the quick-select entry
// following edits, and Apply reaching a design's window or the settings of new files.
#include "ShellFixture.h"

#include "shell/HostCodes.h"
#include "document/StockRecord.h"
#include "panels/pagesetup/TPage.h"
#include "render/CanvasView.h"
#include "settings/TParams.h"
#include "stock/StockCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeWidget>

namespace quillmark::test {

using app::TSandbox;
namespace designType = settings::designType;
namespace units = settings::units;
namespace pageValue = settings::pageValue;

class PageSetupWindowTest : public ShellTest
{
protected:
    void open(const char* menuEntry)
    {
        action(menuEntry)->trigger();
        host = form->hostX();
        ASSERT_TRUE(host->isVisible()) << menuEntry;
        ASSERT_EQ(host->code(), shell::code(shell::HostPanel::PageSetup));
        ASSERT_NE(host->panel(), nullptr);
    }
    template<typename Widget>
    Widget* control(const QString& name) { return panelControl<Widget>(host, name); }
    QLineEdit* box(int index) { return control<QLineEdit>(QStringLiteral("value") + QString::number(index)); }
    void chooseType(std::int32_t type)
    {
        auto* back = control<QPushButton>(QStringLiteral("Back"));
        if (back->isVisible())
            back->click();
        control<QPushButton>(QStringLiteral("type") + QString::number(type))->click();
    }
    void unitsShown(std::int32_t unitCode) { control<QComboBox>(QStringLiteral("unitsBox"))->setCurrentIndex(unitCode - 1); }
    int presetShown() { return control<QComboBox>(QStringLiteral("presetBox"))->currentIndex(); }
    void apply() { host->findChild<QPushButton*>(QStringLiteral("Image1"))->click(); }
    const QImage sample() { return control<QLabel>(QStringLiteral("sample"))->pixmap().toImage(); }

    app::HostWindow* host = nullptr;
};

// The inch and millimetre entries keep separate values: 111 mm would be about 4.37 in, yet inches
// shows 4 1/4. Switching units leaves the other unit's text alone and does not redraw the sample.
TEST_F(PageSetupWindowTest, EachUnitKeepsItsOwnValuesAndLandscapeTwiceTurnsOnce)
{
    start(false);
    open("pageSetupNew");
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Page Setup - New Files"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("Greeting Cards"));

    // Unit changes go through unitsShown, so the combo's index is the unit code minus one.
    unitsShown(units::kMillimeters);
    box(2)->setText(QStringLiteral("111"));
    const QImage before = sample();
    unitsShown(units::kInches);
    EXPECT_EQ(box(2)->text(), QStringLiteral("4 1/4"));
    // 0 is the first quick-select entry. Under inches the untouched values still match it.
    EXPECT_EQ(presetShown(), 0);
    unitsShown(units::kPixels);
    // In pixels, box 2 is hidden while box 0 stays shown. The pixel entry does not use every box.
    EXPECT_FALSE(box(2)->isVisible());
    EXPECT_TRUE(box(0)->isVisible());
    unitsShown(units::kMillimeters);
    EXPECT_EQ(box(2)->text(), QStringLiteral("111"));
    // 111 matches no quick-select entry, so the box shows no entry (-1) rather than keeping the
    // last one.
    EXPECT_EQ(presetShown(), -1);
    EXPECT_EQ(sample(), before);

    // Typing the entry's own value back (105) is enough for the box to find entry 0 again. The
    // matching reruns on each edit.
    box(2)->setText(QStringLiteral("105"));
    EXPECT_EQ(presetShown(), 0);
    auto* landscape = control<QRadioButton>(QStringLiteral("landscapeButton"));
    // The second click on an already checked radio button changes nothing, so the paper is turned
    // once: 210 and 297 swap between boxes 0 and 1, and the folds move from columns to rows.
    landscape->click();
    landscape->click();
    EXPECT_EQ(box(0)->text(), QStringLiteral("297"));
    EXPECT_EQ(box(1)->text(), QStringLiteral("210"));
    EXPECT_EQ(box(2)->text(), QStringLiteral("148"));
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("rowFoldBox"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("columnFoldBox"))->isChecked());
    EXPECT_EQ(presetShown(), 1);   // turned, it is the horizontal entry
    control<QRadioButton>(QStringLiteral("portraitButton"))->click();
    EXPECT_EQ(box(0)->text(), QStringLiteral("210"));
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("columnFoldBox"))->isChecked());
    EXPECT_EQ(presetShown(), 0);
}

// The sample fills its area from the first look, for a design and for new files alike: it was
// drawn for the scroll area's size before layout, about 20 pixels tall, until a field changed.
TEST_F(PageSetupWindowTest, TheSampleIsScaledToItsAreaFromTheStart)
{
    // start() takes its default here, unlike the tests that pass false.
    start();
    // The current design's window is opened twice, so the scale is also checked on a second
    // showing.
    for (const char* entry : {"pageSetupCurrent", "pageSetupNew", "pageSetupCurrent"}) {
        SCOPED_TRACE(entry);
        open(entry);
        // A null image means no pixmap has been drawn yet. The wait holds until both the window is
        // visible and a sample exists.
        ASSERT_TRUE(waitUntil([&] { return host->isVisible() && !sample().isNull(); }));
        spin(50);
        // The viewport is measured only after the wait and spin, so the sample is compared with
        // the laid-out size. For a 400 × 300 area the expected height is 270, give or take 3.
        const QSize area = control<QScrollArea>(QStringLiteral("sampleArea"))->viewport()->size();
        // Portrait paper: its height is 0.9 of the area's shorter side.
        EXPECT_NEAR(sample().height(), 0.9 * std::min(area.width(), area.height()), 3)
            << area.width() << "x" << area.height();
        // Each pass hides the window so the next open shows it from hidden.
        host->hideHost();
    }
}

// Apply hides the window it was pressed in: the design's window is the active one again, and the
// program's title names the type the design has now.
TEST_F(PageSetupWindowTest, AfterApplyTheDesignsWindowIsActiveAndTheTitleNamesItsType)
{
    start();
    // Taken before newDesign below, so the variable keeps pointing at the first design.
    TSandbox* window = form->sandboxes().front();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmark Greeting Cards"));
    // The main form is made active first, so the later return to it after Apply is a change the
    // wait can see.
    form->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == form.get(); }));
    open("pageSetupCurrent");
    ASSERT_TRUE(waitUntil([this] { return QApplication::activeWindow() == host; }));
    chooseType(designType::kBusinessCards);
    apply();
    EXPECT_TRUE(waitUntil([this] { return QApplication::activeWindow() == form.get(); }));
    // The design sits in an MDI subwindow that is its parent widget. That subwindow must be the
    // active one again.
    EXPECT_EQ(form->mdiArea()->activeSubWindow(), window->parentWidget());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmark Business Cards"));

    // The title follows the active design, not the first one.
    form->newDesign();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmark Greeting Cards"));
    form->windows().bringToFront(*window);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmark Business Cards"));
}

TEST_F(PageSetupWindowTest, APresetEditedAwayIsMatchedAgain)
{
    // The form is opened for new files, so nothing here touches a design.
    start(false);
    open("pageSetupNew");
    chooseType(designType::kBusinessCards);
    EXPECT_EQ(control<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("Business Cards"));
    unitsShown(units::kMillimeters);
    // Entry 7 writes its values into the boxes: 85 in box 2 and 20 in box 4.
    control<QComboBox>(QStringLiteral("presetBox"))->setCurrentIndex(7);
    EXPECT_EQ(box(2)->text(), QStringLiteral("85"));
    EXPECT_EQ(box(4)->text(), QStringLiteral("20"));
    box(2)->setText(QStringLiteral("86"));
    EXPECT_EQ(presetShown(), -1);
    box(2)->setText(QStringLiteral("85"));
    EXPECT_EQ(presetShown(), 7);
    // Nothing reached the settings before Apply.
    EXPECT_NE(form->params().pageSetups.entry(designType::kBusinessCards).forUnit(units::kMillimeters).presetIndex, 7);
}

TEST_F(PageSetupWindowTest, ApplyGivesTheDesignItsCardAndLeavesNewFilesAlone)
{
    start();
    TSandbox* window = form->sandboxes().front();
    // A copy of the new-file settings. Applying to a design must leave them equal.
    const settings::pagesetArr_t settingsBefore = form->params().pageSetups;
    open("pageSetupCurrent");
    // The window title names the design, here the first untitled one.
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Page Setup - Untitled 1"));
    chooseType(designType::kIllustrations);
    unitsShown(units::kMillimeters);
    // Index 5 gives portrait A5, so the card becomes 148 wide and 210 high in millimetres.
    control<QComboBox>(QStringLiteral("presetBox"))->setCurrentIndex(5);   // A5
    apply();
    EXPECT_FALSE(host->isVisible());

    const document::headerBlock_t& h = window->design().header()->header;
    EXPECT_EQ(h.pageSetupType, designType::kIllustrations);
    EXPECT_EQ(h.unitsMode, units::kMillimeters);
    EXPECT_DOUBLE_EQ(h.cardWidth, 148);
    EXPECT_DOUBLE_EQ(h.cardHeight, 210);
    // Apply marks the design as modified.
    EXPECT_NE(h.modified, 0);
    // The window laid itself out for the new card: the scroll range follows the header.
    const render::WindowLayout& l = window->view().layout();
    // The client widget's size feeds the same layoutWindow the window uses. The test computes the
    // expected scroll maxima independently and compares them.
    const QWidget* client = window->findChild<QWidget*>(QStringLiteral("base0"));
    ASSERT_NE(client, nullptr);
    const render::WindowLayout expected = render::layoutWindow(client->size(), h.maxX, h.maxY);
    EXPECT_EQ(l.scrollX.maximum, expected.scrollX.maximum);
    EXPECT_EQ(l.scrollY.maximum, expected.scrollY.maximum);
    EXPECT_EQ(form->params().pageSetups, settingsBefore);

    // Opened again, the form shows what the design holds now.
    open("pageSetupCurrent");
    EXPECT_EQ(control<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("Illustrations"));
    // Box 0 shows the design's 148 mm width, not the quick-select default.
    EXPECT_EQ(box(0)->text(), QStringLiteral("148"));

    // A design closed while its page setup was open takes nothing, and nothing breaks.
    box(0)->setText(QStringLiteral("100"));
    // Any message the closing design shows is answered No.
    MessageAnswers answers{QMessageBox::No};
    window->parentWidget()->close();
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    // Apply on a window whose design is gone only hides the window and writes nothing into the
    // settings.
    apply();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(form->params().pageSetups, settingsBefore);
}

TEST_F(PageSetupWindowTest, ApplyRefusesALayoutThatCannotBePrintedAndChangesNothing)
{
    start();
    TSandbox* window = form->sandboxes().front();
    // A reference, so the checks after each refused Apply read the live header, not a copy.
    const document::itemRec_t& header = *window->design().header();
    // A byte copy of the whole header block plus its wide text. Any change a refused Apply made
    // would show in the later comparison.
    const QByteArray before(reinterpret_cast<const char*>(header.block), document::kBlockSize);
    const std::u16string textBefore = header.wideText;
    const settings::pagesetArr_t settingsBefore = form->params().pageSetups;
    // Each case pairs a box index, the typed text and the exact warning. Boxes 8 and 9 take whole
    // numbers from 1 to 100, and box 2 takes a positive number.
    const struct { int index; const char* typed; const char* says; } cases[] = {
        {2, "-50", "\"Card width\" must be a number above 0 and at most 5080 millimeters, not \"-50\"."},
        {8, "0", "\"Rows\" must be a whole number from 1 to 100, not \"0\"."},
        {9, "1000", "\"Columns\" must be a whole number from 1 to 100, not \"1000\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open("pageSetupCurrent");
        chooseType(designType::kBusinessCards);
        unitsShown(units::kMillimeters);
        box(c.index)->setText(QString::fromLatin1(c.typed));
        {
            // The answers object clicks Ok on the warning and records its text and icon. Its scope
            // ends before the checks below.
            MessageAnswers answers{QMessageBox::Ok};
            apply();
            ASSERT_EQ(answers.texts(), QStringList{QString::fromLatin1(c.says)});
            EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
        }
        // The window stays on the box to correct, and neither the design nor the settings changed.
        EXPECT_TRUE(host->isVisible());
        // After the warning the typed text is selected, so the user can retype it at once.
        EXPECT_EQ(box(c.index)->selectedText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(header.block), document::kBlockSize), before);
        EXPECT_EQ(header.wideText, textBefore);
        EXPECT_EQ(form->params().pageSetups, settingsBefore);
        // The window is left through Image2 before the next case opens it again.
        host->findChild<QPushButton*>(QStringLiteral("Image2"))->click();
    }

    // Corrected, it applies.
    open("pageSetupCurrent");
    chooseType(designType::kBusinessCards);
    unitsShown(units::kMillimeters);
    box(2)->setText(QStringLiteral("50"));
    // No answers are queued, and no message may appear. An empty text list proves Apply raised no
    // warning.
    MessageAnswers none;
    apply();
    EXPECT_TRUE(none.texts().isEmpty());
    EXPECT_FALSE(host->isVisible());
    // The live header now holds the corrected 50.
    EXPECT_DOUBLE_EQ(header.header.cardWidth, 50);
}

TEST_F(PageSetupWindowTest, ApplyForNewFilesChangesTheSettings)
{
    // No design is involved, so Apply can only reach the new-file settings.
    start(false);
    open("pageSetupNew");
    chooseType(designType::kDigitalImages);
    box(0)->setText(QStringLiteral("640"));
    box(1)->setText(QStringLiteral("480"));
    // For this type, the sample is drawn at exactly the typed pixel size.
    EXPECT_EQ(sample().size(), QSize(640, 480));
    apply();

    const settings::TParams& p = form->params();
    // Apply records the chosen type as the default for new files.
    EXPECT_EQ(p.pspage, designType::kDigitalImages);
    // The per-type entry keeps the typed text as a string, while the defaults hold the number.
    EXPECT_EQ(p.pageSetups.entry(designType::kDigitalImages).forUnit(units::kPixels).values[0], QStringLiteral("640"));
    EXPECT_EQ(p.defaults.units, units::kPixels);
    EXPECT_DOUBLE_EQ(p.defaults.forUnit(units::kPixels).canvas.value[2], 640);

    // A new design starts from them.
    action("fileNew")->trigger();
    ASSERT_TRUE(waitUntil([this] { return !form->sandboxes().isEmpty(); }));
    // back() is the design fileNew just created. Its header starts from the saved type and width.
    const document::headerBlock_t& h = form->sandboxes().back()->design().header()->header;
    EXPECT_EQ(h.pageSetupType, designType::kDigitalImages);
    EXPECT_DOUBLE_EQ(h.cardWidth, 640);
}

// The "Stock" box lists the sheets of the catalogue; choosing one fills the form with its page,
// Apply gives the design that page and the stock, and the window shows it when opened again.
// "Import..." adds a file to the user's folder and says what was wrong in it.
TEST_F(PageSetupWindowTest, AStockChosenInTheSearchFillsTheFormAndTheDesignRemembersIt)
{
    const QString userFolder = path(QStringLiteral("templates"));
    // The catalogue is pointed at the test's own folder, so the sheets come from the file written
    // below.
    environment.stockSources = [userFolder] {
        stock::CatalogSources s;
        s.userFolder = userFolder;
        return s;
    };
    // The folder is created before the file is written into it, since QFile does not create
    // missing folders.
    QDir().mkpath(userFolder);
    QFile file(QDir(userFolder).filePath(QStringLiteral("shop.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?><Templates>
<Template brand="Papier Co" part="BC-10" size="A4" _description="Business cards"><Meta category="business-card"/>
<Label-rectangle width="85mm" height="54mm" round="3mm"><Layout nx="2" ny="5" x0="15mm" y0="13.5mm" dx="95mm" dy="54mm"/></Label-rectangle></Template>
<Template brand="Papier Co" part="RD-40" size="A4" _description="Round labels">
<Label-round radius="20mm"><Layout nx="4" ny="6" x0="10mm" y0="13.5mm" dx="50mm" dy="45mm"/></Label-round></Template>
</Templates>)");
    file.close();

    start();
    TSandbox* window = form->sandboxes().front();
    open("pageSetupCurrent");
    chooseType(designType::kLabels);
    unitsShown(units::kMillimeters);
    auto* stockBox = control<QLineEdit>(QStringLiteral("stockBox"));
    auto* list = control<QTreeWidget>(QStringLiteral("stockList"));
    EXPECT_EQ(stockBox->accessibleName(), QStringLiteral("Stock"));
    // The catalogue is read lazily: neither the list nor the loading happens until something is
    // typed.
    EXPECT_FALSE(list->isVisible()) << "nothing listed before anything is typed";
    EXPECT_FALSE(form->stockCatalog().isLoaded()) << "nor read";

    // Lower-case "bc-10" finds "BC-10", so the search ignores case. The round-label sheet RD-40
    // does not match.
    stockBox->setText(QStringLiteral("bc-10"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3), row->text(4), row->text(5)}),
              (QStringList{"Papier Co", "BC-10", "Business cards", "85 × 54 mm", "10", "A4"}));
    // Label sizes follow the unit the form shows.
    unitsShown(units::kInches);
    // 85 mm / 25.4 = 3.346 in and 54 mm / 25.4 = 2.126 in, rounded to three places. Only the units
    // combo changed.
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("3.346 × 2.126 in"));
    unitsShown(units::kMillimeters);
    // Choosing a row switches the type from Labels to Business Cards and fills the boxes from the
    // sheet.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(control<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("Business Cards"));
    EXPECT_EQ(box(2)->text(), QStringLiteral("85"));
    EXPECT_EQ(box(11)->text(), QStringLiteral("10"));
    EXPECT_FALSE(control<QLabel>(QStringLiteral("stockSheet"))->pixmap().isNull()) << "the sheet drawn beside the list";
    EXPECT_EQ(control<QLabel>(QStringLiteral("stockName"))->text(), QStringLiteral("Made for: Papier Co BC-10"));
    apply();
    const document::headerBlock_t& h = window->design().header()->header;
    EXPECT_EQ(h.pageSetupType, designType::kBusinessCards);
    EXPECT_DOUBLE_EQ(h.cardWidth, 85);
    ASSERT_TRUE(document::designStock(window->design()));
    EXPECT_EQ(document::designStock(window->design())->part, QStringLiteral("BC-10"));

    open("pageSetupCurrent");
    EXPECT_EQ(control<QLabel>(QStringLiteral("stockName"))->text(), QStringLiteral("Made for: Papier Co BC-10"));
    // A quick-select entry is another sheet: Apply forgets the stock.
    control<QComboBox>(QStringLiteral("presetBox"))->setCurrentIndex(1);
    EXPECT_FALSE(control<QLabel>(QStringLiteral("stockName"))->isVisible());
    apply();
    // After Apply the design holds no stock record at all.
    EXPECT_EQ(document::findStockRecord(window->design()), nullptr);

    // Import: the sheets come into the list at once; what was skipped is said with file and line.
    const QString bought = path(QStringLiteral("bought.xml"));
    QFile boughtFile(bought);
    ASSERT_TRUE(boughtFile.open(QIODevice::WriteOnly));
    boughtFile.write(R"(<Templates>
<Template brand="Shop" part="SQ-1" size="A4"><Label-rectangle width="50mm" height="50mm"><Layout nx="3" ny="5"/></Label-rectangle></Template>
<Template brand="Shop" part="SQ-2" size="A4"><Label-rectangle width="50mm"><Layout nx="3" ny="5"/></Label-rectangle></Template>
</Templates>)");
    boughtFile.close();
    open("pageSetupCurrent");
    control<QLineEdit>(QStringLiteral("stockBox"))->setText(QStringLiteral("shop"));
    // Neither the existing Papier Co sheet nor anything else matches "shop" before the import.
    EXPECT_EQ(control<QTreeWidget>(QStringLiteral("stockList"))->topLevelItemCount(), 0);
    {
        // The file dialog is answered with the path of bought.xml.
        DialogAnswers dialogs;
        dialogs.add(bought);
        MessageAnswers answers{QMessageBox::Ok};
        control<QPushButton>(QStringLiteral("stockImport"))->click();
        ASSERT_EQ(answers.texts().size(), 1);
        // The warning names the copy in the user folder, not the path that was picked.
        EXPECT_TRUE(answers.texts()[0].contains(QDir(userFolder).filePath(QStringLiteral("bought.xml")) + QStringLiteral(":3:")))
            << answers.texts()[0].toStdString();
    }
    EXPECT_TRUE(QFile::exists(QDir(userFolder).filePath(QStringLiteral("bought.xml"))));
    // The list refreshes after the import without retyping, and it shows SQ-1 only.
    EXPECT_EQ(control<QTreeWidget>(QStringLiteral("stockList"))->topLevelItemCount(), 1);
}

// Every row of the form keeps its height while the stock list shows under the Stock box with the
// chosen sheet's name under it (the top margin's row was squeezed to nothing).
TEST_F(PageSetupWindowTest, TheStockListSqueezesNoRowOfTheForm)
{
    const QString userFolder = path(QStringLiteral("templates"));
    environment.stockSources = [userFolder] {
        stock::CatalogSources s;
        s.userFolder = userFolder;
        return s;
    };
    QDir().mkpath(userFolder);
    QFile file(QDir(userFolder).filePath(QStringLiteral("shop.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?><Templates>
<Template brand="Papier Co" part="AD-88" size="A4" _description="Address labels">
<Label-rectangle width="43.2mm" height="10.3mm"><Layout nx="4" ny="22" x0="18.6mm" y0="10.5mm" dx="43.2mm" dy="12.65mm"/></Label-rectangle></Template>
</Templates>)");
    file.close();

    start();
    open("pageSetupCurrent");
    chooseType(designType::kLabels);
    unitsShown(units::kMillimeters);
    control<QLineEdit>(QStringLiteral("stockBox"))->setText(QStringLiteral("ad-88"));
    auto* list = control<QTreeWidget>(QStringLiteral("stockList"));
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // A sheet chosen: its name shows under the list too.
    list->setCurrentItem(list->topLevelItem(0));
    // Pending layout events are processed so the heights read below are the ones after the list
    // and name appear.
    QApplication::processEvents();
    ASSERT_TRUE(control<QLabel>(QStringLiteral("stockName"))->isVisible());
    // The top margin box is among those checked, together with boxes above and below the list.
    for (int i : {pageValue::kPaperWidth, pageValue::kMarginLeft, pageValue::kMarginTop, pageValue::kRows, pageValue::kColumnGap}) {
        SCOPED_TRACE(i);
        // A box squeezed by the layout would fall below its own minimum size hint.
        EXPECT_GE(box(i)->height(), box(i)->minimumSizeHint().height());
    }
}

// A page whose cards do not fit on its paper is refused with the value to change, and nothing
// is applied; a page that is applied is one step that Edit > Undo takes back, and Redo brings
// again.
TEST_F(PageSetupWindowTest, CardsOffThePaperAreRefusedAndAnAppliedPageIsOneUndoStep)
{
    start();
    TSandbox* window = form->sandboxes().front();
    const document::itemRec_t& header = *window->design().header();
    const QByteArray before(reinterpret_cast<const char*>(header.block), document::kBlockSize);

    open("pageSetupCurrent");
    chooseType(designType::kPostcards);
    unitsShown(units::kMillimeters);
    // A 216 mm paper with a 300 mm card cannot hold one card across.
    box(pageValue::kPaperWidth)->setText(QStringLiteral("216"));
    box(pageValue::kCellWidth)->setText(QStringLiteral("300"));
    {
        MessageAnswers answers{QMessageBox::Ok};
        apply();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].contains(QStringLiteral("a card is 300 millimeters wide. Change the \"Card width\".")))
            << answers.texts()[0].toStdString();
    }
    EXPECT_TRUE(host->isVisible());
    // Either the card width box has focus or its text is selected, ready to correct.
    EXPECT_TRUE(box(pageValue::kCellWidth)->hasFocus() || box(pageValue::kCellWidth)->selectedText() == QStringLiteral("300"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(header.block), document::kBlockSize), before);

    box(pageValue::kCellWidth)->setText(QStringLiteral("100"));
    apply();
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(header.header.pageSetupType, designType::kPostcards);
    EXPECT_DOUBLE_EQ(header.header.cardWidth, 100);
    // The applied card's rectangle is kept so Redo can be checked against it.
    const QRect card(header.header.x1, header.header.y1, header.header.width, header.header.height);

    ASSERT_TRUE(action("editUndo")->isEnabled());
    action("editUndo")->trigger();
    EXPECT_NE(header.header.pageSetupType, designType::kPostcards);
    // From the unit to the folds as they were; only the modified flag between them differs.
    const QByteArray undone(reinterpret_cast<const char*>(header.block), document::kBlockSize);
    EXPECT_EQ(undone.mid(124, 56), before.mid(124, 56));
    EXPECT_EQ(undone.mid(181, 140), before.mid(181, 140));
    // The window reads the header again on opening, so it shows the undone type.
    open("pageSetupCurrent");
    EXPECT_NE(control<QLabel>(QStringLiteral("heading"))->text(), QStringLiteral("Postcards")) << "the window shows it too";
    host->findChild<QPushButton*>(QStringLiteral("Image2"))->click();

    // Redo restores both the type and the same card rectangle as before Undo.
    action("editRedo")->trigger();
    EXPECT_EQ(header.header.pageSetupType, designType::kPostcards);
    EXPECT_EQ(QRect(header.header.x1, header.header.y1, header.header.width, header.header.height), card);
}

} // namespace quillmark::test
