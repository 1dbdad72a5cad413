/*
 * Provides the page-setup panel: a help column, a stack holding the design-type list and the value
 * form, and a scaled sample. All setup state lives in m_form. Widget handlers pass each change to
 * m_form and then refresh from it through fillForm, edited or redrawSample. m_filling silences
 * those handlers while fillForm writes the widgets. The stock search lists catalogue matches, and
 * picking one hands its page setup to m_form. performAction checks the values and applies them to
 * the design's window or, with no window, to the program's page setups.
 */
#include "panels/pagesetup/TPage.h"

#include "shell/Accessible.h"
#include "shell/Messages.h"
#include "document/itemList.h"
#include "output/PageSample.h"
#include "output/PageSetup.h"
#include "panels/ShellServices.h"
#include "panels/pagesetup/DesignTypePicture.h"
#include "settings/TParams.h"
#include "stock/StockCatalog.h"
#include "stock/StockPageSetup.h"
#include "stock/StockSheetPicture.h"
#include "stock/StockTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;
namespace designType = settings::designType;
namespace units = settings::units;

namespace {

// Only the type buttons carry this property; eventFilter reads it on Enter, and any other widget
// gives an invalid QVariant and is ignored.
const char* const kTypeProperty = "designType";

// The stock list shows at most this many matches: a word of one letter matches most of the
// catalogue, and nobody reads past the first screens.
constexpr std::size_t kMaxStockMatches = 300;
// This is also the stock list's minimum height, so the results row is never shorter than the sheet
// picture.
constexpr QSize kStockSheetSize(120, 150);

// helpText is set to rich text, so the <b> tags in the texts render rather than showing as text.
QString paragraphs(std::initializer_list<const char*> texts)
{
    QString html;
    for (const char* text : texts)
        html += QStringLiteral("<p>") + QString::fromUtf8(text) + QStringLiteral("</p>");
    return html;
}

// Types that use the sheet the same way share one text. An unknown type gets an empty string,
// which blanks the help column.
QString helpFor(std::int32_t type)
{
    switch (type) {
    case designType::kNone:
        return paragraphs({"Highlight the type of your design in the left menu (move the mouse to place the cursor "
                           "over the menu).",
                           "If you are not sure what you want to design, select <b>Illustrations</b>. You will be "
                           "able to redefine the page setup later.",
                           "Then, click on the highlighted button in the left menu to proceed."});
    case designType::kIllustrations:
    case designType::kBrochures:
        return paragraphs({"On your screen, you can draw beyond the paper edges or margins, but your printer will "
                           "only print what fits on your paper.",
                           "You will see the margins drawn in dotted lines around your art.",
                           "Also, you will see the outline of your paper drawn in solid lines around your art when "
                           "you enlarge the canvas area by dragging the ruler ends."});
    case designType::kPostcards:
    case designType::kGreetingCards:
    case designType::kBusinessCards:
    case designType::kLabels:
    case designType::kTentCards:
        return paragraphs({"Before printing, the software will copy your design to all the cards in the rows and "
                           "columns that you set up.",
                           "The size of your canvas equals the size of one card. You will see the outline of your "
                           "card drawn in solid lines when you enlarge the canvas area by dragging the ruler ends."});
    case designType::kDigitalImages:
        return paragraphs({"Digital images, for instance in Web sites or photo-albums, have their sizes specified in "
                           "pixels.",
                           "A pixel is one color dot on your screen. The screen has several hundred pixels in each "
                           "direction, horizontal and vertical."});
    default: return {};
    }
}

} // namespace

// The lambda runs at once and yields the active design's header, or null when the panel serves the
// program's defaults, so m_form starts either from that design or from the stored pageSetups
// alone.
TPage::TPage(ShellServices& shell, bool forActiveDesign, QWidget* parent)
    : HostedPanel(parent), m_shell(shell),
      m_form(shell.params().pageSetups, [&]() -> const document::itemRec_t* {
          const document::itemList_t* design = forActiveDesign ? shell.activeDesign() : nullptr;
          return design ? design->header() : nullptr;
      }())
{
    nameControl(this, QStringLiteral("TPage"));
    // m_windowId stays -1 unless the panel is for an active design that has a header, and
    // performAction then takes the program-wide branch.
    if (forActiveDesign)
        if (const document::itemList_t* design = shell.activeDesign())
            if (const document::itemRec_t* header = design->header())
                m_windowId = header->header.windowId;

    auto* layout = new QHBoxLayout(this);

    auto* helpColumn = new QVBoxLayout;
    helpText = new QLabel(this);
    nameControl(helpText, QStringLiteral("helpText"));
    helpText->setWordWrap(true);
    helpText->setTextFormat(Qt::RichText);
    helpText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    helpText->setMinimumWidth(180);
    Back = new QPushButton(QStringLiteral("Back"), this);
    nameControl(Back, QStringLiteral("Back"));
    Back->setFlat(true);
    Back->setCursor(Qt::PointingHandCursor);
    Back->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; text-align: left;"));
    // The form decides where "back" leads; showPage then picks the page and help to match.
    connect(Back, &QPushButton::clicked, this, [this] {
        m_form.back();
        showPage();
    });
    helpColumn->addWidget(helpText, 1);
    helpColumn->addWidget(Back);
    layout->addLayout(helpColumn, 1);

    pages = new QStackedWidget(this);
    nameControl(pages, QStringLiteral("pages"));
    // showPage switches pages by widget, not by index, so the order here only decides which page
    // the stack shows before showPage runs.
    pages->addWidget(buildList());
    pages->addWidget(buildForm());
    layout->addWidget(pages, 2);

    sampleArea = new QScrollArea(this);
    nameControl(sampleArea, QStringLiteral("sampleArea"));
    sample = new QLabel(sampleArea);
    nameControl(sample, QStringLiteral("sample"));
    sample->setAlignment(Qt::AlignCenter);
    sampleArea->setWidget(sample);
    sampleArea->setWidgetResizable(true);
    sampleArea->setAlignment(Qt::AlignCenter);
    sampleArea->setMinimumSize(260, 260);
    // The sample is scaled to the room it has, which is known only once the scroll area has laid
    // out its viewport: before that it is a default size about 20 pixels tall.
    sampleArea->viewport()->installEventFilter(this);
    layout->addWidget(sampleArea, 2);

    // This runs last because showPage touches every widget built above.
    showPage();
}

QWidget* TPage::buildList()
{
    TPagebox = new QWidget(this);
    nameControl(TPagebox, QStringLiteral("TPagebox"));
    auto* layout = new QVBoxLayout(TPagebox);
    // Hovering a button shows its picture through eventFilter, and clicking it chooses the type
    // and moves to the form.
    for (const std::int32_t type : output::offeredDesignTypes()) {
        auto* button = new QPushButton(output::designTypeName(type), TPagebox);
        nameControl(button, QStringLiteral("type") + QString::number(type));
        button->setProperty(kTypeProperty, type);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, type] {
            m_form.chooseType(type);
            showPage();
        });
        layout->addWidget(button);
    }
    description = new QLabel(TPagebox);
    nameControl(description, QStringLiteral("description"));
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addStretch(1);
    return TPagebox;
}

QWidget* TPage::buildForm()
{
    TPagedim = new QWidget(this);
    nameControl(TPagedim, QStringLiteral("TPagedim"));
    auto* layout = new QVBoxLayout(TPagedim);
    heading = new QLabel(TPagedim);
    nameControl(heading, QStringLiteral("heading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 4);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    unitsBox = new QComboBox(TPagedim);
    nameControl(unitsBox, QStringLiteral("unitsBox"));
    unitsBox->addItems({QStringLiteral("Pixels"), QStringLiteral("Millimeters"), QStringLiteral("Inches")});
    // The index maps to a unit code by offset from kPixels, in the order the items were added, so
    // index 2 is inches. The size column of every listed match is rewritten too, because stockSize
    // depends on the form's unit.
    connect(unitsBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_form.setUnits(index + units::kPixels);
        fillForm();
        redrawSample();
        for (std::size_t i = 0; i < m_matches.size(); ++i)
            if (QTreeWidgetItem* item = stockList->topLevelItem(int(i)))
                item->setText(3, stockSize(*m_matches[i]));
    });
    form->addRow(QStringLiteral("Measuring Units"), unitsBox);

    auto* orientation = new QHBoxLayout;
    portraitButton = new QRadioButton(QStringLiteral("Portrait"), TPagedim);
    nameControl(portraitButton, QStringLiteral("portraitButton"));
    landscapeButton = new QRadioButton(QStringLiteral("Landscape"), TPagedim);
    nameControl(landscapeButton, QStringLiteral("landscapeButton"));
    for (QRadioButton* button : {portraitButton, landscapeButton}) {
        const bool portrait = button == portraitButton;
        // Checking one radio button toggles both, and the !on test drops the one being unchecked,
        // so setOrientation runs once per change.
        connect(button, &QRadioButton::toggled, this, [this, portrait](bool on) {
            if (m_filling || !on)
                return;
            m_form.setOrientation(portrait);
            fillForm();
            redrawSample();
        });
        orientation->addWidget(button);
    }
    form->addRow(orientation);

    auto* stockRow = new QHBoxLayout;
    stockBox = new QLineEdit(TPagedim);
    nameControl(stockBox, QStringLiteral("stockBox"), QStringLiteral("Stock"));
    stockBox->setPlaceholderText(QStringLiteral("Part number, brand or words"));
    stockBox->setClearButtonEnabled(true);
    // Every keystroke runs a new search, which the match cap keeps short.
    connect(stockBox, &QLineEdit::textChanged, this, &TPage::searchStock);
    stockImport = new QPushButton(QStringLiteral("Import..."), TPagedim);
    nameControl(stockImport, QStringLiteral("stockImport"));
    connect(stockImport, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> path = m_shell.chooseFileToOpen(
                QStringLiteral("Import Templates"), {QStringLiteral("Label templates (*.xml)"), QStringLiteral("All files (*)")}))
            importStock(*path);
    });
    stockRow->addWidget(stockBox, 1);
    stockRow->addWidget(stockImport);
    auto* stockLabel = new QLabel(QStringLiteral("Stock"), TPagedim);
    stockLabel->setBuddy(stockBox);
    form->addRow(stockLabel, stockRow);
    form->addRow(buildStockSearch());
    stockName = new QLabel(TPagedim);
    nameControl(stockName, QStringLiteral("stockName"));
    // One line, whatever its length (the tooltip has it whole): a label that wraps makes the
    // form lay its rows out by width, and it then squeezed the top margin's row to nothing while
    // the stock list showed.
    stockName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    form->addRow(stockName);

    presetBox = new QComboBox(TPagedim);
    nameControl(presetBox, QStringLiteral("presetBox"));
    presetBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    presetBox->setMinimumContentsLength(30);
    // The box reports -1 while fillForm clears it, and such calls must not reach choosePreset.
    connect(presetBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        m_form.choosePreset(index);
        fillForm();
        redrawSample();
    });
    form->addRow(QStringLiteral("Quick select"), presetBox);

    for (int i = 0; i < static_cast<int>(valueEdits.size()); ++i) {
        valueLabels[i] = new QLabel(TPagedim);
        valueEdits[i] = new QLineEdit(TPagedim);
        nameControl(valueEdits[i], QStringLiteral("value") + QString::number(i));
        // Each edit writes only its own slot. edited refreshes the preset, stock text and sample
        // without refilling the boxes, so the caret stays where the user is typing.
        connect(valueEdits[i], &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (m_filling)
                return;
            m_form.setValue(i, text);
            edited();
        });
        form->addRow(valueLabels[i], valueEdits[i]);
    }

    rowFoldBox = new QCheckBox(QStringLiteral("Row fold"), TPagedim);
    nameControl(rowFoldBox, QStringLiteral("rowFoldBox"));
    columnFoldBox = new QCheckBox(QStringLiteral("Column fold"), TPagedim);
    nameControl(columnFoldBox, QStringLiteral("columnFoldBox"));
    // The fold boxes go through edited as well, because a fold can change which preset matches and
    // how the sample looks.
    connect(rowFoldBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_form.setRowFold(on);
        edited();
    });
    connect(columnFoldBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_form.setColumnFold(on);
        edited();
    });
    auto* folds = new QHBoxLayout;
    folds->addWidget(rowFoldBox);
    folds->addWidget(columnFoldBox);
    form->addRow(folds);

    layout->addLayout(form);
    layout->addStretch(1);
    return TPagedim;
}

QWidget* TPage::buildStockSearch()
{
    // This box holds the match list and the sheet picture, and it stays hidden until there are
    // words to search for.
    auto* box = new QWidget(TPagedim);
    nameControl(box, QStringLiteral("stockResults"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    stockList = new QTreeWidget(box);
    nameControl(stockList, QStringLiteral("stockList"), QStringLiteral("Stock matches"));
    stockList->setHeaderLabels({QStringLiteral("Brand"), QStringLiteral("Part"), QStringLiteral("Description"),
                                QStringLiteral("Label size"), QStringLiteral("Per sheet"), QStringLiteral("Paper")});
    stockList->setRootIsDecorated(false);
    stockList->setUniformRowHeights(true);
    stockList->setAllColumnsShowFocus(true);
    stockList->setMinimumSize(360, kStockSheetSize.height());
    stockList->header()->setStretchLastSection(false);
    stockList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A null item comes when the list empties and is skipped; the return value of chooseStock is
    // not used here.
    connect(stockList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            chooseStock(stockList->indexOfTopLevelItem(item));
    });
    stockSheet = new QLabel(box);
    nameControl(stockSheet, QStringLiteral("stockSheet"), QStringLiteral("Sheet of the chosen stock"));
    stockSheet->setFixedSize(kStockSheetSize);
    stockSheet->setAlignment(Qt::AlignCenter);
    row->addWidget(stockList, 1);
    row->addWidget(stockSheet);
    box->hide();
    return box;
}

void TPage::searchStock(const QString& words)
{
    // The results box is the list's parent, so showing or hiding it also covers the sheet picture.
    QWidget* results = stockList->parentWidget();
    {
        // Blocking while clearing keeps currentItemChanged from reaching chooseStock while
        // m_matches still holds the old rows.
        const QSignalBlocker block(stockList);
        stockList->clear();
    }
    m_matches.clear();
    stockSheet->clear();
    // Words of only spaces count as empty and hide the results.
    if (words.trimmed().isEmpty()) {
        results->hide();
        return;
    }
    stock::StockCatalog& catalog = m_shell.stockCatalog();
    // The first search reads the catalogue; the ones after cost a pass over it in memory.
    const bool reading = !catalog.isLoaded();
    if (reading)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_matches = catalog.search(words, kMaxStockMatches);
    if (reading)
        QApplication::restoreOverrideCursor();

    // Filling the list sends no selection signal, so a stock is chosen only by a later pick.
    const QSignalBlocker block(stockList);
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_matches.size()));
    for (const stock::StockTemplate* t : m_matches) {
        const stock::StockSummary s = stock::summarize(*t);
        items << new QTreeWidgetItem({s.brand, s.part, s.description, stockSize(*t), QString::number(s.labelsPerSheet), s.paper});
        // Column 4 holds the per-sheet count, which is right-aligned like a number.
        items.back()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
    stockList->addTopLevelItems(items);
    results->show();
}

// For example, a form in inches shows sizes in inches, while a form in pixels, or the list page,
// shows each sheet in its own units.
QString TPage::stockSize(const stock::StockTemplate& sheet) const
{
    // In the unit the form shows; pixels say nothing of a label, which then keeps its maker's.
    const std::int32_t shown = m_form.showsList() ? units::kPixels : m_form.entry().units;
    return stock::labelSizeText(sheet, shown == units::kPixels ? sheet.units : shown);
}

bool TPage::chooseStock(int row)
{
    if (row < 0 || std::size_t(row) >= m_matches.size())
        return false;
    const stock::StockTemplate& sheet = *m_matches[std::size_t(row)];
    // The unit shown stays, unless it is pixels, which say nothing of a sheet: then the sheet's own.
    const std::int32_t shown = m_form.showsList() ? units::kPixels : m_form.entry().units;
    const stock::StockPageSetup setup = stock::toPageSetup(sheet, shown == units::kPixels ? 0 : shown);
    // When the form refuses the setup, nothing on screen changes and the false return reports it.
    if (!m_form.chooseStock(setup.designType, setup.setup, setup.record))
        return false;
    // Selection is set only when the row differs, and with signals blocked, so a pick made in code
    // does not call chooseStock again.
    if (stockList->currentItem() != stockList->topLevelItem(row)) {
        const QSignalBlocker block(stockList);
        stockList->setCurrentItem(stockList->topLevelItem(row));
    }
    stockSheet->setPixmap(QPixmap::fromImage(stock::stockSheetPicture(sheet, kStockSheetSize)));
    stockSheet->setToolTip(QStringLiteral("%1 %2: %3").arg(sheet.brand, sheet.part, sheet.description));
    // A stock can change the design type as well as the values, so the whole page is rebuilt, not
    // just the form.
    showPage();
    return true;
}

void TPage::importStock(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const stock::ImportResult result = m_shell.stockCatalog().importFile(path);
    QApplication::restoreOverrideCursor();
    // The catalogue was read again: the sheets listed are gone with it.
    searchStock(stockBox->text());

    QStringList problems;
    for (const stock::StockProblem& p : result.problems)
        problems << p.text();
    // For example, 15 problems show as 12 lines plus "... and 3 more".
    constexpr int kShownProblems = 12;
    if (problems.size() > kShownProblems) {
        const qsizetype more = problems.size() - kShownProblems;
        problems = problems.mid(0, kShownProblems);
        problems << QStringLiteral("... and %1 more").arg(more);
    }
    const QString details = problems.join(QLatin1Char('\n'));
    // On failure the error comes first and the problem list, if any, follows after a blank line. A
    // success with skipped sheets is shown as a warning rather than as information.
    if (!result.ok()) {
        shell::showMessage(this, shell::MessageKind::Warning,
                           QStringLiteral("The templates were not imported: %1.%2")
                               .arg(result.error, details.isEmpty() ? QString() : QStringLiteral("\n\n") + details),
                           QMessageBox::Ok);
        return;
    }
    const QString imported = QStringLiteral("%1 sheet(s) imported into %2.")
                                 .arg(result.sheets)
                                 .arg(QDir::toNativeSeparators(result.copiedTo));
    if (details.isEmpty())
        shell::showMessage(this, shell::MessageKind::Information, imported, QMessageBox::Ok);
    else
        shell::showMessage(this, shell::MessageKind::Warning,
                           imported + QStringLiteral(" Some sheets of the file were skipped:\n\n") + details,
                           QMessageBox::Ok);
}

void TPage::showStock()
{
    // With no stock text the label is hidden instead of showing an empty "Made for:".
    const QString text = m_form.stockText();
    stockName->setText(text.isEmpty() ? QString() : QStringLiteral("Made for: %1").arg(text));
    stockName->setToolTip(stockName->text());
    stockName->setVisible(!text.isEmpty());
}

void TPage::showPage()
{
    // The help follows the current type even on the list page, where the type may still be kNone.
    const std::int32_t type = m_form.designType();
    helpText->setText(helpFor(type));
    Back->setVisible(!m_form.showsList());
    if (m_form.showsList()) {
        pages->setCurrentWidget(TPagebox);
        description->clear();
        sample->clear();
        return;
    }
    pages->setCurrentWidget(TPagedim);
    heading->setText(output::designTypeName(type));
    fillForm();
    redrawSample();
}

void TPage::fillForm()
{
    if (m_form.showsList())
        return;
    // Every widget setter below would fire a handler that writes back into m_form, and m_filling
    // makes those handlers return at once.
    m_filling = true;
    const settings::pageset_t& setup = m_form.entry();
    // This is the inverse of the units handler's index + kPixels.
    unitsBox->setCurrentIndex(setup.units - units::kPixels);
    portraitButton->setChecked(setup.orientation == settings::orientation::kPortrait);
    landscapeButton->setChecked(setup.orientation != settings::orientation::kPortrait);
    // The captions can differ per type and unit, so the list is rebuilt each time, and its current
    // index is set afterwards by showPreset.
    presetBox->clear();
    presetBox->addItems(m_form.presetCaptions());

    // Everything is hidden first, and only the boxes m_form lists come back, so boxes from an
    // earlier type do not linger. Each box.index must be below valueEdits.size().
    for (int i = 0; i < static_cast<int>(valueEdits.size()); ++i) {
        valueLabels[i]->hide();
        valueEdits[i]->hide();
    }
    for (const output::PageSetupForm::Box& box : m_form.boxes()) {
        valueLabels[box.index]->setText(box.label);
        valueLabels[box.index]->show();
        valueEdits[box.index]->show();
    }
    const settings::miry_t& values = setup.current();
    for (int i = 0; i < static_cast<int>(valueEdits.size()); ++i)
        if (valueEdits[i]->text() != values.values[i])
            valueEdits[i]->setText(values.values[i]);   // unchanged text keeps the caret where it is
    // toggled fires here, but m_filling is still set, so the fold handlers drop it.
    rowFoldBox->setChecked(values.rowFold != 0);
    columnFoldBox->setChecked(values.columnFold != 0);
    rowFoldBox->setVisible(m_form.showsFolds());
    columnFoldBox->setVisible(m_form.showsFolds());
    // The flag is cleared before showPreset and showStock because neither writes to m_form;
    // showPreset blocks its own signals.
    m_filling = false;
    showPreset();
    showStock();
}

void TPage::showPreset()
{
    // Without the block, setting the index would call choosePreset and overwrite the values just
    // filled.
    const QSignalBlocker block(presetBox);
    presetBox->setCurrentIndex(m_form.presetIndex());
}

void TPage::edited()
{
    showPreset();
    showStock();
    redrawSample();
}

void TPage::redrawSample()
{
    if (m_form.showsList())
        return;
    // The picture is sized to the viewport, and it is redrawn on each viewport resize through
    // eventFilter.
    const QSize area = sampleArea->viewport()->size();
    // An unreadable paper size leaves the picture that was there.
    if (auto picture = output::drawPageSample(m_form.designType(), m_form.entry(), area))
        sample->setPixmap(QPixmap::fromImage(*picture));
}

void TPage::showTypePicture(std::int32_t type)
{
    description->setText(output::designTypeDescription(type));
    const QSize area = sampleArea->viewport()->size();
    // For example, a 300×260 viewport gives side 130, while a 120×100 one gives side 80, the
    // smallest size allowed.
    const int side = std::max(80, std::min(area.width(), area.height()) / 2);
    sample->setPixmap(QPixmap::fromImage(designTypePicture(type, {side, side})));
}

bool TPage::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes while the list shows reach redrawSample too, which then returns without drawing.
    if (sampleArea && watched == sampleArea->viewport() && event->type() == QEvent::Resize)
        redrawSample();
    // Hover pictures appear only on the list page, and only widgets that carry the type property
    // produce one.
    if (event->type() == QEvent::Enter && m_form.showsList()) {
        const QVariant type = watched->property(kTypeProperty);
        if (type.isValid())
            showTypePicture(type.toInt());
    }
    // The event is never consumed here, so the watched widgets still get it.
    return HostedPanel::eventFilter(watched, event);
}

bool TPage::performAction()
{
    // chosenType is the type to apply, while designType is the page now showing, which is why the
    // two are compared below.
    const std::int32_t type = m_form.chosenType();
    // Apply with no type ever chosen (a design without one, list still showing) changes nothing.
    if (type == designType::kNone)
        return true;
    // A layout that cannot be printed, or whose cards do not fit on its paper, is not applied:
    // the window stays, on the box to correct.
    std::optional<output::PageValueProblem> problem = output::checkPageSetup(m_form.entry(), type);
    if (!problem)
        problem = output::checkCardsOnPaper(m_form.entry(), type, m_form.stock());
    if (problem) {
        shell::showMessage(this, shell::MessageKind::Warning, problem->message, QMessageBox::Ok);
        // Going back to the form may be needed so that the box named by the problem is visible and
        // can take focus.
        if (m_form.designType() != type) {
            m_form.chooseType(type);
            showPage();
        }
        // problem->index names the value box to fix, and selecting its text lets the user type
        // over it.
        QLineEdit* box = valueEdits[problem->index];
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return false;
    }
    // With a window id the panel closes either way, whether or not the design is still open.
    if (m_windowId >= 0) {
        // The design's window may have closed meanwhile; then there is nothing to apply to.
        if (m_shell.designById(m_windowId))
            m_shell.applyPageSetup(m_windowId, m_form.entry(), type, m_form.stock());
        return true;
    }
    // With no design window, the working setup and type go to the program's stored page setups.
    output::confirmApplicationPageSetup(m_shell.params(), m_form.working(), type);
    return true;
}

} // namespace quillmark::panels
