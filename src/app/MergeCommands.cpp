// The Merge menu, Insert > Field and the record navigator of the main window.
#include "app/MergeCommands.h"

#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "document/MergeRecord.h"
#include "editing/DesignEditor.h"
#include "merge/RecordCheck.h"
#include "merge/TableText.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "shell/Accessible.h"
#include "shell/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace quillmark::app {

namespace {

// Adds a text-only action to the bar and names both the action and, through shell::nameControl,
// the button the bar made for it. If widgetForAction returns null, only the action is named.
QAction* barAction(QToolBar* bar, const QString& name, const QString& text, const QString& tip)
{
    QAction* a = bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    if (QWidget* button = bar->widgetForAction(a))
        shell::nameControl(button, name, tip);
    return a;
}

} // namespace

// Builds two hidden top toolbars: the record navigator and, on a row of its own, the notice bar
// for data-file problems. Parenting everything to the form ties their lifetime to the window.
// updateNavigator later decides which bars are visible.
MergeCommands::MergeCommands(TForm1& form) : QObject(&form), m_form(form)
{
    m_bar = new QToolBar(QStringLiteral("Record"), &form);
    m_bar->setObjectName(QStringLiteral("mergeNavigator"));
    m_bar->setAccessibleName(QStringLiteral("Record"));
    m_bar->setMovable(false);
    m_first = barAction(m_bar, QStringLiteral("mergeFirst"), QStringLiteral("|<"), QStringLiteral("First record"));
    m_previous = barAction(m_bar, QStringLiteral("mergePrevious"), QStringLiteral("<"), QStringLiteral("Previous record"));
    m_position = new QLabel(m_bar);
    shell::nameControl(m_position, QStringLiteral("mergeRecord"), QStringLiteral("Record"));
    m_position->setMinimumWidth(80);
    m_position->setAlignment(Qt::AlignCenter);
    m_bar->addWidget(m_position);
    m_next = barAction(m_bar, QStringLiteral("mergeNext"), QStringLiteral(">"), QStringLiteral("Next record"));
    m_last = barAction(m_bar, QStringLiteral("mergeLast"), QStringLiteral(">|"), QStringLiteral("Last record"));
    m_bar->addSeparator();
    m_tokens = barAction(m_bar, QStringLiteral("mergeTokens"), QStringLiteral("${ }"), QStringLiteral("Show tokens"));
    m_tokens->setCheckable(true);
    // step() takes 0 for first, 1 for previous, 2 for next and 3 for last; any other value is
    // treated as last.
    connect(m_first, &QAction::triggered, this, [this] { step(0); });
    connect(m_previous, &QAction::triggered, this, [this] { step(1); });
    connect(m_next, &QAction::triggered, this, [this] { step(2); });
    connect(m_last, &QAction::triggered, this, [this] { step(3); });
    // toggled also fires when the check changes in code, so updateNavigator blocks this action's
    // signals while it syncs the check.
    connect(m_tokens, &QAction::toggled, this, [this](bool on) { showTokens(on); });
    // The bar's own button for what does not fit, shown when the window is narrow.
    if (auto* more = m_bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The extension button is found by object name; when no such child exists, its accessible
        // names are simply not set.
        more->setAccessibleName(QStringLiteral("More record controls"));
        more->setAccessibleDescription(more->objectName());
    }
    form.addToolBar(Qt::TopToolBarArea, m_bar);
    // Hidden until updateNavigator finds a merged window or a notice to show.
    m_bar->hide();
    // What went wrong with the data file gets a row of its own under the bar, whatever its width.
    m_noticeBar = new QToolBar(QStringLiteral("Data file"), &form);
    m_noticeBar->setObjectName(QStringLiteral("mergeNoticeBar"));
    m_noticeBar->setMovable(false);
    m_notice = new QLabel(m_noticeBar);
    shell::nameControl(m_notice, QStringLiteral("mergeNotice"), QStringLiteral("Data file"));
    m_notice->setStyleSheet(QStringLiteral("QLabel { color: #a00000; padding: 2px 8px; }"));
    m_notice->setWordWrap(true);
    m_noticeBar->addWidget(m_notice);
    // The break starts a new toolbar row, so the notice bar sits below the navigator and its
    // wrapping text gets the full width.
    form.addToolBarBreak(Qt::TopToolBarArea);
    form.addToolBar(Qt::TopToolBarArea, m_noticeBar);
    m_noticeBar->hide();
}

// The result is compared with State::loadedFrom in stateOf, so every caller must build the
// absolute path this same way, or an unchanged file would be read again.
QString MergeCommands::absoluteDataPath(TSandbox& window, const QString& stored) const
{
    // Relative to the design's folder; a design never saved has none, so the working folder.
    return document::absoluteDataPath(stored, designFolder(window));
}

QString MergeCommands::designFolder(TSandbox& window) const
{
    // An unsaved design gives an empty folder. Otherwise the result is the folder alone: a design
    // saved as C:/work/badge gives C:/work.
    return window.fileName().isEmpty() ? QString() : QFileInfo(window.fileName()).absolutePath();
}

// Reads the data file with the design's own read options and fills State, or clears it and records
// a notice. Returns false only when the file cannot be opened. tellProblems decides whether the
// user also gets message boxes.
bool MergeCommands::loadSource(TSandbox& window, State& state, const QString& absolutePath, bool tellProblems)
{
    const std::optional<document::MergeSettings> settings = document::designMerge(window.design());
    merge::SourceOptions options;
    if (settings) {
        options.firstRowNames = settings->firstRowNames;
        // Delimiter values 1 to 3 match the options dialog's Comma, Semicolon and Tab. A 0 ("Found
        // from the file") or any larger value leaves the options at their default.
        if (settings->delimiter >= 1 && settings->delimiter <= 3)
            options.delimiter = static_cast<merge::Delimiter>(settings->delimiter);
        options.sheet = settings->sheet;
    }
    merge::SourceError error;
    // The wait cursor covers only the blocking open and is restored straight after, before any
    // message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<merge::MergeSource> source = merge::MergeSource::open(absolutePath, options, error);
    QApplication::restoreOverrideCursor();
    // The path is recorded even when opening fails, so stateOf does not retry the same path on
    // every call. A retry needs loadedFrom cleared first, as planRun and editOptions do.
    state.loadedFrom = absolutePath;
    // Clearing first means a successful reload drops any notice left by an earlier failure.
    state.notice.clear();
    const QString shownPath = QDir::toNativeSeparators(absolutePath);
    // Failure empties source and fields together, so show() falls back to tokens. The notice tells
    // a missing file apart from one that exists but cannot be read.
    if (!source) {
        state.source.reset();
        state.fields = {};
        if (tellProblems)
            QMessageBox::warning(&m_form, QStringLiteral("Merge"),
                                 QStringLiteral("The data file cannot be used. %1").arg(error.text()));
        // A design opened again says why it shows its tokens where it showed a record.
        state.notice = QFileInfo::exists(absolutePath)
            ? QStringLiteral("The data file %1 cannot be read (%2): the values last shown are not shown.")
                  .arg(shownPath, error.message)
            : QStringLiteral("The data file %1 is missing: the values last shown are not shown. Choose it again with "
                             "Merge > Choose Data File...")
                  .arg(shownPath);
        // The notice stays in State, where updateNavigator shows it in the notice bar and the
        // status bar.
        return false;
    }
    // Source warnings are only shown when the user asked for the load. Automatic loads skip them.
    if (tellProblems && !source->warnings().isEmpty())
        QMessageBox::information(&m_form, QStringLiteral("Merge"), source->warnings().join(QLatin1Char('\n')));
    // Collects the fields the design's tokens name that the source no longer has.
    const std::set<QString> missing = merge::missingFields(window.design(), source->fieldNames());
    const QFileInfo file(absolutePath);
    // Missing fields take priority over the size and date check. That check runs only when the
    // settings recorded a size above 0: saved at 1200 bytes and now 1250, or the same size with a
    // different modification time, gives the notice.
    if (!missing.empty()) {
        state.notice = QStringLiteral("The data file %1 has changed: %2 The values last shown are not shown.")
                           .arg(shownPath, merge::missingFieldsWarning(missing, true));
    } else if (settings && settings->dataBytes > 0
               && (file.size() != settings->dataBytes
                   || file.lastModified().toMSecsSinceEpoch() != settings->dataModifiedMs)) {
        state.notice = QStringLiteral("The data file %1 has changed since the design was saved: its records are shown "
                                      "as they are now, not the values last shown.")
                           .arg(shownPath);
    }
    state.source = std::move(source);
    state.fields = merge::FieldTable(state.source->fieldNames());
    // Keeps the current record inside the new file: index 40 in a file of 10 records becomes 9,
    // and an empty file gives 0.
    state.record = std::clamp<std::int64_t>(state.record, 0, std::max<std::int64_t>(0, state.source->recordCount() - 1));
    return true;
}

// Returns the window's state, creating an empty one on first use, so the result is never null.
// With loadFromDesign, the source follows the design's merge settings: no data path drops it, a
// new path reads it, and the same path keeps what is loaded.
MergeCommands::State* MergeCommands::stateOf(TSandbox& window, bool loadFromDesign)
{
    auto it = m_states.find(&window);
    if (it == m_states.end()) {
        it = m_states.emplace(&window, std::make_unique<State>()).first;
        // The entry is erased when the window object is destroyed, so the map never keeps a
        // dangling key.
        connect(&window, &QObject::destroyed, this, [this, w = &window] { m_states.erase(w); });
    }
    State& state = *it->second;
    if (loadFromDesign) {
        const std::optional<document::MergeSettings> settings = document::designMerge(window.design());
        const QString path = settings ? absoluteDataPath(window, settings->dataPath) : QString();
        // No merge or no data path: source, path and notice all go, so the navigator and notice
        // bars hide.
        if (path.isEmpty()) {
            state.source.reset();
            state.loadedFrom.clear();
            state.notice.clear();
        } else if (path != state.loadedFrom) {
            loadSource(window, state, path, false);
        }
    }
    return &state;
}

// Lets the user pick a data file (and a sheet, for a workbook with several), stores it in the
// design's merge settings, then loads and shows it. Cancelling either dialog leaves the design
// untouched.
void MergeCommands::chooseDataFile()
{
    TSandbox* window = m_form.activeSandbox();
    if (!window)
        return;
    // Starts in the design's folder. An unsaved design passes an empty folder and leaves the start
    // to the dialog.
    const QString start = window->fileName().isEmpty() ? QString() : QFileInfo(window->fileName()).absolutePath();
    QFileDialog dialog(&m_form, QStringLiteral("Choose Data File"), start);
    dialog.setObjectName(QStringLiteral("mergeDataDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Data files (*.csv *.tsv *.tab *.txt *.xlsx *.ods *.vcf)"),
                           QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    // loadFromDesign is false so the old file is not read again just before it is replaced.
    State& state = *stateOf(*window, false);
    state.record = 0;
    document::MergeSettings settings = document::designMerge(window->design()).value_or(document::MergeSettings{});
    // A new file is read afresh: its own delimiter, its own first row, the sheet chosen now.
    settings.delimiter = 0;
    settings.firstRowNames = true;
    settings.sheet.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // More than one sheet asks the user which sheet to use. A single sheet or a plain text file
    // leaves sheet empty.
    const QStringList sheets = merge::workbookSheets(path);
    QApplication::restoreOverrideCursor();
    if (sheets.size() > 1) {
        QInputDialog picker(&m_form);
        picker.setObjectName(QStringLiteral("mergeSheetDialog"));
        picker.setWindowTitle(QStringLiteral("Choose Sheet"));
        picker.setLabelText(QStringLiteral("The workbook %1 has several sheets. Merge from:").arg(QFileInfo(path).fileName()));
        picker.setComboBoxItems(sheets);
        picker.setComboBoxEditable(false);
        if (auto* list = picker.findChild<QComboBox*>())
            shell::nameControl(list, QStringLiteral("mergeSheet"), QStringLiteral("Sheet"));
        picker.setAccessibleName(QStringLiteral("Choose Sheet"));
        picker.setAccessibleDescription(picker.objectName());
        if (picker.exec() != QDialog::Accepted)
            return;
        settings.sheet = picker.textValue();
    }
    // A design never saved keeps the whole path until it is saved somewhere.
    settings.dataPath = document::storedDataPath(path, designFolder(*window), settings.absolutePath);
    const QFileInfo chosen(path);
    // Size and modification time are saved so that loadSource can later say the file changed since
    // the design was saved.
    settings.dataBytes = chosen.size();
    settings.dataModifiedMs = chosen.lastModified().toMSecsSinceEpoch();
    if (const QString problem = document::mergeSettingsProblem(settings); !problem.isEmpty()) {
        QMessageBox::warning(&m_form, QStringLiteral("Merge"), problem);
        return;
    }
    // The settings must be in the design before loadSource runs, because loadSource reads the
    // delimiter, first row and sheet back from the design.
    document::setDesignMerge(window->design(), settings);
    window->design().setModified(1);
    // tellProblems is true: the user chose this file and sees its errors and warnings at once.
    loadSource(*window, state, path, true);
    show(*window, state);
    m_form.commandsChanged(*window);
}

// Does nothing without a merge record. After removal, stateOf with loadFromDesign finds no path
// and clears source and notice, and show() then returns the design to its tokens.
void MergeCommands::removeDataFile()
{
    TSandbox* window = m_form.activeSandbox();
    if (!window || !document::findMergeRecord(window->design()))
        return;
    document::removeDesignMerge(window->design());
    window->design().setModified(1);
    State& state = *stateOf(*window, true);
    show(*window, state);
    m_form.commandsChanged(*window);
}

void MergeCommands::editOptions()
{
    TSandbox* window = m_form.activeSandbox();
    if (!window)
        return;
    document::MergeSettings s = document::designMerge(window->design()).value_or(document::MergeSettings{});
    QDialog dialog(&m_form);
    dialog.setObjectName(QStringLiteral("mergeOptionsDialog"));
    dialog.setWindowTitle(QStringLiteral("Merge Options"));
    auto* form = new QFormLayout(&dialog);
    // Each spin box is owned by the dialog, named for accessibility and added as a labelled form
    // row.
    const auto spin = [&](const QString& name, const QString& label, int low, int high, int value) {
        auto* box = new QSpinBox(&dialog);
        box->setRange(low, high);
        box->setValue(value);
        shell::nameControl(box, name, label);
        form->addRow(label, box);
        return box;
    };
    QSpinBox* first = spin(QStringLiteral("mergeFirstRecord"), QStringLiteral("First record:"), 1, 999999999, s.firstRecord);
    // A last record of 0 means the file's final record; QSpinBox shows the special text at its
    // minimum.
    QSpinBox* last = spin(QStringLiteral("mergeLastRecord"), QStringLiteral("Last record:"), 0, 999999999, s.lastRecord);
    last->setSpecialValueText(QStringLiteral("The last"));
    QSpinBox* copies = spin(QStringLiteral("mergeCopies"), QStringLiteral("Copies per record:"), 1,
                            document::kMaxMergeCopies, s.copies);
    QSpinBox* start = spin(QStringLiteral("mergeStartLabel"), QStringLiteral("Start at label:"), 1,
                           document::kMaxStartLabel, s.startLabel);
    QSpinBox* number = spin(QStringLiteral("mergeFirstNumber"), QStringLiteral("First number:"), 0,
                            document::kMaxFirstNumber, s.firstNumber);
    auto* delimiter = new QComboBox(&dialog);
    delimiter->addItems({QStringLiteral("Found from the file"), QStringLiteral("Comma"), QStringLiteral("Semicolon"),
                         QStringLiteral("Tab")});
    // Keeps the index inside the four items the combo box holds.
    delimiter->setCurrentIndex(std::min<int>(s.delimiter, 3));
    shell::nameControl(delimiter, QStringLiteral("mergeDelimiter"), QStringLiteral("Delimiter"));
    form->addRow(QStringLiteral("Delimiter:"), delimiter);
    auto* names = new QCheckBox(QStringLiteral("The first row names the fields"), &dialog);
    names->setChecked(s.firstRowNames);
    shell::nameControl(names, QStringLiteral("mergeFirstRowNames"));
    form->addRow(names);
    // Each record's labels from one of its fields (a quantity), in place of the copies above.
    auto* copiesField = new QComboBox(&dialog);
    copiesField->addItem(QStringLiteral("None: the copies above"), QString());
    // The field list comes from the source as loaded now. stateOf may read the data file here
    // first.
    if (const State* state = stateOf(*window, true); state && state->source)
        for (const QString& name : state->source->fieldNames())
            copiesField->addItem(name, name);
    // A stored copies field that the current file lacks is still offered, so that pressing OK
    // keeps it.
    if (!s.copiesField.isEmpty() && copiesField->findData(s.copiesField) < 0)
        copiesField->addItem(s.copiesField, s.copiesField);
    // findData returns -1 when nothing matches, and max turns that into index 0, "None".
    copiesField->setCurrentIndex(std::max(0, copiesField->findData(s.copiesField)));
    shell::nameControl(copiesField, QStringLiteral("mergeCopiesField"), QStringLiteral("Copies from the field"));
    form->addRow(QStringLiteral("Copies from the field:"), copiesField);
    auto* wholePath = new QCheckBox(QStringLiteral("Keep the data file's whole path"), &dialog);
    wholePath->setChecked(s.absolutePath);
    wholePath->setToolTip(QStringLiteral("Otherwise the design finds the data file from its own folder, so that the "
                                         "two can move together"));
    shell::nameControl(wholePath, QStringLiteral("mergeWholePath"));
    form->addRow(wholePath);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    shell::nameControl(buttons->button(QDialogButtonBox::Ok), QStringLiteral("mergeOptionsOk"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    document::MergeSettings changed = s;
    changed.firstRecord = first->value();
    changed.lastRecord = last->value();
    changed.copies = copies->value();
    changed.startLabel = start->value();
    changed.firstNumber = number->value();
    changed.delimiter = static_cast<std::uint8_t>(delimiter->currentIndex());
    changed.firstRowNames = names->isChecked();
    changed.copiesField = copiesField->currentData().toString();
    changed.absolutePath = wholePath->isChecked();
    // Changing the whole-path choice stores the same file again in the other form, resolved
    // against the design's folder first.
    if (changed.absolutePath != s.absolutePath && !s.dataPath.isEmpty())
        changed.dataPath = document::storedDataPath(absoluteDataPath(*window, s.dataPath), designFolder(*window),
                                                    changed.absolutePath);
    if (const QString problem = document::mergeSettingsProblem(changed); !problem.isEmpty()) {
        QMessageBox::warning(&m_form, QStringLiteral("Merge Options"), problem);
        return;
    }
    // Unchanged settings need no write only when a merge record already exists. On a design
    // without one, pressing OK creates a merge with these settings.
    if (changed == s && document::findMergeRecord(window->design()))
        return;
    document::setDesignMerge(window->design(), changed);
    window->design().setModified(1);
    State& state = *stateOf(*window, false);
    // How the file is read may have changed.
    if (changed.delimiter != s.delimiter || changed.firstRowNames != s.firstRowNames)
        state.loadedFrom.clear();
    // Called for its reload; the returned pointer is the same state object already held.
    stateOf(*window, true);
    show(*window, state);
    m_form.commandsChanged(*window);
}

// Moves within the loaded records. Previous stops at 0 and next stops at the last index. With 10
// records, next from index 9 stays at 9, and an empty source gives last 0.
void MergeCommands::step(int where)
{
    TSandbox* window = m_form.activeSandbox();
    if (!window)
        return;
    State& state = *stateOf(*window, true);
    if (!state.source)
        return;
    const std::int64_t last = std::max<std::int64_t>(0, state.source->recordCount() - 1);
    switch (where) {
    case 0: state.record = 0; break;
    case 1: state.record = std::max<std::int64_t>(0, state.record - 1); break;
    case 2: state.record = std::min(last, state.record + 1); break;
    default: state.record = last; break;
    }
    show(*window, state);
}

void MergeCommands::showTokens(bool shown)
{
    TSandbox* window = m_form.activeSandbox();
    if (!window)
        return;
    State& state = *stateOf(*window, true);
    // A repeated request is ignored, so a menu check and a bar check that both report the same
    // change show only once.
    if (state.tokensShown == shown)
        return;
    state.tokensShown = shown;
    show(*window, state);
}

void MergeCommands::show(TSandbox& window, State& state)
{
    if (!state.source || state.tokensShown) {
        window.editor().showStandIns(nullptr);
    } else {
        const document::MergeSettings settings =
            document::designMerge(window.design()).value_or(document::MergeSettings{});
        merge::SourceError error;
        std::optional<merge::RecordValues> values = state.source->record(state.record, error);
        // The label number counts copies from the first merged record. First number 1, first
        // record 3, 2 copies and record index 5 give 1 + (5 - 2) × 2 = 7. Records before the first
        // give 0 offset, and copies below 1 count as 1.
        const std::int64_t number = settings.firstNumber
            + std::max<std::int64_t>(0, state.record - (settings.firstRecord - 1)) * std::max(1, settings.copies);
        // Pictures that fields name lie beside the data file.
        state.standIns.setLabel(merge::ExpansionContext{&state.fields, QDate::currentDate(), QLocale(),
                                                        QFileInfo(state.loadedFrom).absolutePath()},
                                std::move(values), number);
        window.editor().showStandIns(&state.standIns);
        if (!error.message.isEmpty())
            m_form.statusBar()->showMessage(error.text(), 5000);
    }
    // Repaints the window and then brings the navigator in line with the new state.
    window.update();
    updateNavigator();
}

void MergeCommands::activeChanged()
{
    TSandbox* window = m_form.activeSandbox();
    if (window) {
        State& state = *stateOf(*window, true);
        // A design opened with a merge shows its first record; one whose merge went shows itself.
        const bool showing = window->editor().standInsShown();
        if (bool(state.source) != showing || (state.source && showing == state.tokensShown))
            show(*window, state);
    }
    updateNavigator();
}

// Syncs both bars with the active window. stateOf runs without loadFromDesign, so no file is read
// here, although an empty state may be created.
void MergeCommands::updateNavigator()
{
    TSandbox* window = m_form.activeSandbox();
    State* state = window ? stateOf(*window, false) : nullptr;
    const bool merged = state && state->source;
    // A data file that went missing keeps the bar, which says so.
    m_bar->setVisible(merged || (state && !state->notice.isEmpty()));
    m_notice->setText(state ? state->notice : QString());
    m_notice->setAccessibleName(m_notice->text());
    m_noticeBar->setVisible(state && !state->notice.isEmpty());
    if (state && !state->notice.isEmpty())
        m_form.statusBar()->showMessage(state->notice, 10000);
    if (!merged) {
        m_position->setText(QStringLiteral("- / -"));
        m_position->setAccessibleName(QStringLiteral("Record none"));
        for (QAction* a : {m_first, m_previous, m_next, m_last})
            a->setEnabled(false);
        return;
    }
    const std::int64_t count = state->source->recordCount();
    // The label counts from 1: index 4 of 12 records reads "5 / 12".
    m_position->setText(count == 0 ? QStringLiteral("0 / 0") : QStringLiteral("%1 / %2").arg(state->record + 1).arg(count));
    m_position->setAccessibleName(QStringLiteral("Record %1").arg(m_position->text()));
    m_first->setEnabled(state->record > 0);
    m_previous->setEnabled(state->record > 0);
    m_next->setEnabled(state->record + 1 < count);
    m_last->setEnabled(state->record + 1 < count);
    // Signals are blocked on both the bar's button and the menu entry, so syncing their checks
    // does not send toggled back into showTokens.
    const QSignalBlocker block(m_tokens);
    m_tokens->setChecked(state->tokensShown);
    QAction* menuEntry = m_form.action(QStringLiteral("mergeShowTokens"));
    const QSignalBlocker blockMenu(menuEntry);
    menuEntry->setChecked(state->tokensShown);
}

// Offers the data file's fields plus the label number and date tokens in a menu at the mouse. The
// chosen token is typed in at the caret as an edit.
void MergeCommands::insertField()
{
    TSandbox* window = m_form.activeSandbox();
    if (!window)
        return;
    if (!window->editor().acceptsTypedText()) {
        QMessageBox::information(&m_form, QStringLiteral("Insert Field"),
                                 QStringLiteral("Click into a text first: the field goes in at the caret."));
        return;
    }
    State& state = *stateOf(*window, true);
    QMenu menu(&m_form);
    menu.setObjectName(QStringLiteral("insertFieldMenu"));
    if (state.source)
        for (const QString& name : state.source->fieldNames())
            menu.addAction(name)->setData(merge::fieldToken(name));
    else
        menu.addAction(QStringLiteral("(no data file: Merge > Choose Data File...)"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Label Number"))->setData(QStringLiteral("${#}"));
    menu.addAction(QStringLiteral("Date"))->setData(QStringLiteral("${date}"));
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen || chosen->data().toString().isEmpty())
        return;
    // The token goes through the editor's key handling as typed text, so it lands at the caret
    // like any typed characters.
    window->applyEdit(window->editor().key(0, Qt::NoModifier, chosen->data().toString()));
    // A number or date chosen here is a merge asked for: without one the design would print the
    // token as typed.
    if (!document::designMerge(window->design())) {
        document::setDesignMerge(window->design(), document::MergeSettings{});
        window->design().setModified(1);
        m_form.commandsChanged(*window);
    }
}

// Prepares a merge run for printing or export. Returns true with run left null when the design
// prints as typed, and false after telling the user why nothing can run. drawn replaces the
// window's own item list when the caller passes one.
bool MergeCommands::planRun(TSandbox& window, const QString& selection, std::unique_ptr<merge::MergeRun>& run,
                            const document::itemList_t* drawn)
{
    run.reset();
    const document::itemList_t& design = drawn ? *drawn : window.design();
    State& state = *stateOf(window, true);
    // A design without a merge prints its texts as typed.
    if (!merge::fillsInTokens(design) || merge::tokenTexts(design).empty())
        return true;
    const std::optional<document::MergeSettings> settings = document::designMerge(design);
    // A stored path with no loaded source, or a file changed on disk, is read again before
    // printing. loadedFrom is cleared so loadSource does not treat the path as already loaded.
    if (settings && !settings->dataPath.isEmpty() && (!state.source || state.source->changedOnDisk())) {
        state.loadedFrom.clear();
        if (!loadSource(window, state, absoluteDataPath(window, settings->dataPath), true))
            return false;
    }
    merge::MergeRun::Setup setup;
    setup.design = &design;
    setup.source = state.source.get();
    // keptSource takes a second handle on the same source, so the run keeps it even if the
    // window's state later drops or replaces its own.
    setup.keptSource = state.source;
    setup.settings = settings.value_or(document::MergeSettings{});
    QString problem;
    if (state.source && merge::needsRecordCheck(design, setup.settings)) {
        // Every record whose code or picture cannot be printed is named before anything starts.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::optional<merge::RecordCheck> check = merge::checkRecords(setup, problem);
        QApplication::restoreOverrideCursor();
        if (!check) {
            QMessageBox::warning(&m_form, QStringLiteral("Merge"), problem);
            return false;
        }
        // Bad records need the user's consent to be left out; answering No cancels the run.
        if (check->badRecords > 0 && !goOnWithoutBadRecords(*check))
            return false;
        if (check->cutCount > 0)
            reportCutTexts(*check);
        // The checked labels are handed to the run so it works from the same list the user was
        // told about.
        setup.labels = check->labels;
    }
    // The sheet layout at the default PDF resolution gives the number of cards per sheet that the
    // run plans with.
    const output::SheetLayout layout =
        output::layoutSheet(*design.header(), output::exportDevice(*design.header(), output::kDefaultPdfDpi));
    run = merge::MergeRun::plan(setup, layout.cardsOnSheet(), selection, problem);
    if (!run) {
        QMessageBox::warning(&m_form, QStringLiteral("Merge"), problem);
        return false;
    }
    return true;
}

// Shows at most 20 lines. With 25 lines, the first 20 are shown and the 21st reads "... and more:
// 25 records in all." The wording switches between one record and several.
bool MergeCommands::goOnWithoutBadRecords(const merge::RecordCheck& check)
{
    constexpr int kShownLines = 20;
    QStringList lines = check.lines();
    if (lines.size() > kShownLines) {
        lines = lines.mid(0, kShownLines);
        lines << QStringLiteral("... and more: %1 records in all.").arg(check.badRecords);
    }
    const QString text = QStringLiteral("%1\n\n%2\n\nLeave %3 out and print the others?")
                             .arg(check.badRecords == 1 ? QStringLiteral("A record cannot be printed as it is:")
                                                        : QStringLiteral("%1 records cannot be printed as they are:")
                                                              .arg(check.badRecords),
                                  lines.join(QLatin1Char('\n')),
                                  check.badRecords == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    return shell::showMessage(&m_form, shell::MessageKind::Warning, text, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// Informational only: the run goes on. More than 20 lines are cut to 20 with no trailing count.
void MergeCommands::reportCutTexts(const merge::RecordCheck& check)
{
    constexpr int kShownLines = 20;
    QStringList lines = check.cutLines();
    if (lines.size() > kShownLines)
        lines = lines.mid(0, kShownLines);
    shell::showMessage(&m_form, shell::MessageKind::Information,
                       QStringLiteral("Some texts do not fit their width even at their smallest size. They are printed "
                                      "at that size, cut at the width:\n\n%1")
                           .arg(lines.join(QLatin1Char('\n'))),
                       QMessageBox::Ok);
}

// Shows the run's warning, if it has one, after the run.
void MergeCommands::reportRun(const merge::MergeRun& run)
{
    if (!run.warning().isEmpty())
        QMessageBox::information(&m_form, QStringLiteral("Merge"), run.warning());
}

} // namespace quillmark::app
