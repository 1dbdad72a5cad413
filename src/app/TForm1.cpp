/*
 * Builds the main window and routes commands between its controls and the open document windows.
 * The left column, the MDI area for the document windows, the menus built from menuTable and the
 * one-shot timers are set up in the constructor, along with helper objects that take over files,
 * pages, printing, merging, pictures, clipboard, grids, arranging and recovery copies. Menu
 * actions and tool-strip buttons pass through runMenuCommand and toolStripClicked to the active
 * TSandbox or a helper. Document windows report back through designTouched, commandsChanged,
 * pointerMoved and similar calls, and the enabled commands and selection buttons are then
 * refreshed from the active editor's CommandState. An application-wide event filter offers keys to
 * the clip editor or the active design before any control.
 */
#include "app/TForm1.h"

#include "app/FileDialogs.h"
#include "app/HostWindow.h"
#include "app/KeyRouter.h"
#include "app/NextActionPanel.h"
#include "app/OneShotTimer.h"
#include "app/PositionStrip.h"
#include "app/RecoveryCopies.h"
#include "app/TProcs.h"
#include "app/ToolPictures.h"
#include "app/ToolSettingsOf.h"
#include "panels/FineTunePanel.h"
#include "panels/HostedPanel.h"
#include "render/RulerScale.h"
#include "render/Zoom.h"
#include "settings/StoredSettings.h"
#include "shell/Accessible.h"
#include "shell/DialogColors.h"
#include "shell/ImageButton.h"
#include "shell/Messages.h"
#include "stock/StockCatalog.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;
using shell::HostId;

namespace {

// Intervals of the main window's one-shot timers.
constexpr int kPlainLookMs = 5000;      // Timer3
// Timer5 is started at the end of the constructor and fills m_fontFamilies after this delay, not
// inside the constructor.
constexpr int kFontListMs = 200;        // Timer5
// Each lightDirectionChanged restarts Timer7, so a burst of changes within 200 ms ends in a single
// applyLightDirection call.
constexpr int kLightDirectionMs = 200;  // Timer7

// Tool-strip buttons that switch to a page.
const std::map<int, PageCode> kPageOfButton = {
    {9, PageCode::Pointer}, {17, PageCode::LineTool}, {18, PageCode::TextTool}, {21, PageCode::TriangleTool},
    {22, PageCode::SquareTool}, {23, PageCode::RectangleTool}, {24, PageCode::CircleTool},
    {25, PageCode::EllipseTool}, {26, PageCode::PolygonTool}, {28, PageCode::ArcTool}, {29, PageCode::SplineTool},
    {30, PageCode::CurveTool}, {31, PageCode::PieTool}, {32, PageCode::StarTool}, {33, PageCode::SolidTool},
    {34, PageCode::OblongTool}, {37, PageCode::BarcodeTool},
};

} // namespace

TForm1::TForm1(AppEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      m_env(std::move(environment))
{
    // The settings are loaded from this store here and saved to it in the destructor, so it must
    // be set.
    Q_ASSERT(m_env.store);
    nameControl(this, QStringLiteral("TForm1"));

    // Keys reach the picture editor or the active design before any control sees them.
    m_keyRouter = new KeyRouter([this](QWindow* w, QKeyEvent& e) { return routeKey(w, e); }, this);
    // The filter sits on the application, so it sees key events for every window before their
    // targets do; the destructor removes it first.
    qApp->installEventFilter(m_keyRouter);
    setWindowTitle(kProgramTitle);
    setWindowIcon(programIcon());
    // Design files dropped here open; pictures go into the clip editor.
    setAcceptDrops(true);

    // Typed numbers follow the user's locale.
    const QLocale locale;
    // The first character of the locale's decimal point and group separator, with '.' and ',' when
    // the locale gives an empty string. A German locale, for example, gives ',' and '.'.
    m_decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().front();
    m_thousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().front();

    // The settings come first: the menus, the tool strip and the Reopen list show them.
    settings::loadSettings(m_params, *m_env.store);
    settings::loadCustomLists(m_params, *m_env.store);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    buildLeftColumn(central);
    // buildLeftColumn must run first: WindowList needs m_mdi, and PageSwitcher needs Panel3 and
    // the next-action panel.
    m_windows = new WindowList(*this, *m_mdi);
    m_files = new FileCommands(*this);
    m_pages = new PageSwitcher(*this, *Panel3, *m_nextActionPanel);
    m_printing = new PrintCommands(*this);
    m_merge = new MergeCommands(*this);
    m_pictures = new PictureInsertion(*this);
    m_clipboard = new ClipboardCommands(*this);
    m_gridMenus = new GridMenus(*this);
    m_arrange = new ArrangeCommands(*this);
    // An empty recovery folder means no copies are kept.
    m_recovery = new RecoveryCopies(*this, m_env.recoveryFolder);
    // The helpers are created before the menus because the generated entries call into m_files,
    // m_gridMenus and m_windows.
    buildMenus();
    m_canvasMenu = new CanvasMenu(*this);
    // The timers come after m_windows because Timer7 connects to it.
    buildTimers();

    // No design is open yet, so there is nothing to undo.
    QFont uiFont = font();
    uiFont.setFamily(QStringLiteral("Verdana"));
    uiFont.setPointSize(8);
    // The font set on the main window propagates to child widgets that do not set their own.
    setFont(uiFont);
    // Without a design the grid menus show the plain state, and there is no page to go back to.
    m_gridMenus->showPlain();
    switchPage(code(PageCode::Pointer), false, true);
    m_nextActionPanel->showBackLabel(false);
    refreshCommands();
    m_windows->checkEntry();

    // The host windows.
    m_hostX = new TFormX(*this, this);
    m_hostY = new TFormY(*this, this);
    connect(m_hostX, &HostWindow::hostHidden, this, &TForm1::hostHidden);
    connect(m_hostY, &HostWindow::hostHidden, this, &TForm1::hostHidden);
    m_firstTimeSetup = new FirstTimeSetup(*this, m_env);

    // The first-time setup is shown in host X; while it is there, openPageSetup refuses.
    m_firstTimeSetup->start();
    Timer5->start();

    m_windows->showProgramTitle();
    // The height adds the menu bar's hint to 637, and the window is then centred on the screen's
    // available area.
    resize(936, 637 + menuBar()->sizeHint().height());
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

stock::StockCatalog& TForm1::stockCatalog()
{
    // Built on the first call and reused for the rest of the run. The environment's stockSources
    // function picks the folders when it is given; otherwise the standard sources are used.
    if (!m_stockCatalog)
        m_stockCatalog = std::make_unique<stock::StockCatalog>(m_env.stockSources ? m_env.stockSources()
                                                                                   : stock::CatalogSources::standard());
    return *m_stockCatalog;
}

std::optional<QString> TForm1::chooseFileToOpen(const QString& title, const QStringList& filters)
{
    FileDialogRequest request;
    request.title = title;
    request.filters = filters;
    // The result is whatever runFileDialog returns; no open happens here.
    return runFileDialog(this, request);
}

TForm1::~TForm1()
{
    // m_destroying makes pointerMoved, documentDestroyed and closeEvent return at once while the
    // window is being torn down.
    m_destroying = true;
    // The filter is removed first, so no key is routed into a window that is half destroyed.
    qApp->removeEventFilter(m_keyRouter);
    // The hosted panels and the left column's panels talk to this window: free them first.
    delete m_hostX;
    delete m_hostY;
    m_hostX = m_hostY = nullptr;
    m_pages->freePanels();

    // The custom lists and the settings are written back to the store that the constructor read
    // them from.
    settings::saveCustomLists(m_params, *m_env.store);
    settings::saveSettings(m_params, *m_env.store);
    // A normal end: nothing of this run is left to recover.
    m_recovery->quit();

    // Each document window closes without asking to save, and its sub-window is then deleted.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (auto* window = qobject_cast<TSandbox*>(sub->widget()))
            window->closeWithoutQuestions();
        delete sub;
    }
    // Sub-windows that are closing but not yet deleted are not in the list; they go with the
    // area, here, while this window can still take their last call (QWidget's destructor would
    // delete them after this object has stopped being a DocumentHost).
    delete m_mdi;
    m_mdi = nullptr;
}

// --- construction -------------------------------------------------------------------------------

void TForm1::buildLeftColumn(QWidget* central)
{
    // The layout is a vertical splitter. Its top holds Panel5, with the tool strip over the
    // position strip. Its bottom is a horizontal splitter with the left column (the page panel
    // Panel3 above the next-action panel) beside the MDI area.
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter3 = new QSplitter(Qt::Vertical, central);
    nameControl(Splitter3, QStringLiteral("Splitter3"));
    Splitter3->setChildrenCollapsible(false);
    layout->addWidget(Splitter3);

    Panel5 = new QWidget(Splitter3);
    nameControl(Panel5, QStringLiteral("Panel5"));
    auto* stripLayout = new QVBoxLayout(Panel5);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_procs = new TProcs(Panel5);
    stripLayout->addWidget(m_procs);
    // Tool buttons go to toolStripClicked, and a zoom picked on the strip goes straight to
    // setZoom.
    connect(m_procs, &TProcs::buttonClicked, this, &TForm1::toolStripClicked);
    connect(m_procs, &TProcs::zoomChosen, this, &TForm1::setZoom);
    // Under the tool strip: where the selection is and how big, to read and to type.
    m_position = new PositionStrip(Panel5);
    stripLayout->addWidget(m_position);
    // A typed placement becomes an edit of the active design's selection. The selection state is
    // refreshed even without a design, so the strip shows the actual state.
    connect(m_position, &PositionStrip::placementTyped, this, [this](editing::PlacementField field, double value) {
        if (TSandbox* active = activeSandbox())
            active->applyEdit(active->editor().placeSelection(field, value));
        showSelectionState();
    });
    // Like Enter in the canvas's own panels: the next keys are the design's again.
    connect(m_position, &PositionStrip::entered, this, [this] {
        if (TSandbox* active = activeSandbox())
            active->canvas()->setFocus();
    });
    connect(m_position, &PositionStrip::angleTyped, this, [this](double degrees) {
        if (TSandbox* active = activeSandbox())
            active->applyEdit(active->editor().setSelectionAngle(degrees));
        showSelectionState();
    });
    // Panel5 is the position strip's height plus 24 to 30 pixels for the tool strip.
    Panel5->setMinimumHeight(24 + m_position->sizeHint().height());
    Panel5->setMaximumHeight(30 + m_position->sizeHint().height());

    Splitter2 = new QSplitter(Qt::Horizontal, Splitter3);
    nameControl(Splitter2, QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    auto* leftColumn = new QWidget(Splitter2);
    auto* leftLayout = new QVBoxLayout(leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    Panel3 = new QWidget(leftColumn);
    nameControl(Panel3, QStringLiteral("Panel3"));
    auto* panelLayout = new QVBoxLayout(Panel3);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(Panel3, 1);
    m_nextActionPanel = new NextActionPanel(leftColumn);
    leftLayout->addWidget(m_nextActionPanel);
    leftColumn->setMinimumWidth(120);
    // The panel reports an action id; it is turned into its index among the shown actions, and ids
    // not shown are ignored.
    connect(m_nextActionPanel, &NextActionPanel::actionChosen, this, [this](int action) {
        const auto& shown = m_nextActionPanel->shownActions();
        const auto at = std::find(shown.begin(), shown.end(), action);
        if (at != shown.end())
            chooseNextAction(int(at - shown.begin()));
    });
    connect(m_nextActionPanel, &NextActionPanel::backChosen, this, [this] { goBack(); });
    connect(m_nextActionPanel, &NextActionPanel::forwardChosen, this, [this] { goForward(); });
    // Every raised button restarts Timer3, so the buttons flatten 5 s after the last one was
    // raised.
    connect(m_nextActionPanel, &NextActionPanel::buttonRaised, this, &TForm1::restartPlainLookTimer);

    m_mdi = new QMdiArea(Splitter2);
    nameControl(m_mdi, QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Extra width goes to the MDI area and the left column keeps its size; its starting width of
    // 120 equals its minimum, and 120 + 816 is the window's width of 936.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({120, 816});
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);

    // The status bar shows where the pointer is on the card while it is over the canvas.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(true);
    // The label is cleared and filled by pointerMoved.
    m_pointerPosition = new QLabel(statusBar());
    // Its text is what assistive technology reads; the object name is its description.
    nameControl(m_pointerPosition, QStringLiteral("pointerPosition"));
    statusBar()->addWidget(m_pointerPosition);
}

void TForm1::toolStripClicked(int n)
{
    // Buttons that open a page are looked up first; every other number goes through the switch
    // below.
    const auto page = kPageOfButton.find(n);
    if (page != kPageOfButton.end()) {
        switchPage(code(page->second), false, true);
        return;
    }
    TSandbox* active = m_windows->active();
    // Commands that need a design do nothing when no window is active; new, open, export, print,
    // paste and copy go to their helpers either way.
    switch (n) {
    case 1: m_files->newDesign(); break;
    case 2: m_files->openWithDialog(); break;
    case 3:
        if (active)
            m_files->save(*active);
        break;
    case 4: m_printing->exportActive(); break;
    case 5: m_printing->printActive(); break;
    case 6:
    case 7:
        if (active)
            stepHistory(*active, n == 7);
        break;
    case 14:
        if (active)
            active->eraseSelection();
        break;
    case 12:
    case 13:
        // Button 13 passes true and button 12 passes false to restackSelection.
        if (active)
            active->applyEdit(active->editor().restackSelection(n == 13));
        break;
    case 15: m_clipboard->paste(); break;
    case 16: m_clipboard->copySelection(); break;
    case 35:
        if (active)
            active->applyEdit(active->editor().joinSelection());
        break;
    // Button 8 clears the selection and repaints the design, then goes to the Pointer page even
    // when no design is open.
    case 8:
        if (active) {
            active->editor().clearSelection();
            active->repaintDesign();
        }
        switchPage(code(PageCode::Pointer), false, true);
        break;
    case TProcs::kZoomOut: setZoom(render::zoomOut(m_zoom)); break;
    case TProcs::kZoomIn: setZoom(render::zoomIn(m_zoom)); break;
    case 27: deferCommand(code(PageCode::Pointer)); break;
    case 36:
        if (active)
            active->applyEdit(active->editor().splitSelection());
        break;
    case TProcs::kGridlines:
    case TProcs::kSnap: m_gridMenus->toggleButton(n); break;
    case TProcs::kSideSwitch:
        if (active)
            active->showSide(active->editor().shownSide() == document::Side::Front ? document::Side::Back
                                                                                  : document::Side::Front);
        refreshCommands();
        break;
    default: break;   // buttons without a command of their own do nothing
    }
}

void TForm1::fitLeftColumn(const QWidget& panel)
{
    // The column takes the width of the page it shows, so that no label or list of the panel is
    // cut, and gives it back when a narrower page follows: a wide page must not keep the design
    // beside it narrow for the rest of the run. Its edge stays the user's to move meanwhile.
    const int needed = std::max(panel.sizeHint().width(), m_nextActionPanel->sizeHint().width());
    const QList<int> sizes = Splitter2->sizes();
    // The total width is kept and the design pane takes the rest. For example, sizes {120, 816}
    // with 200 needed become {200, 736}. max(0, ...) keeps the design pane from going negative
    // when the page is wider than the whole splitter.
    if (sizes.size() == 2 && sizes[0] != needed)
        Splitter2->setSizes({needed, std::max(0, sizes[0] + sizes[1] - needed)});
}

void TForm1::buildMenus()
{
    std::map<QString, QMenu*> menus;
    for (const MenuEntry& entry : menuTable()) {
        // Entries are read in table order, so a parent must come before its children; std::map::at
        // throws for a parent name not built yet.
        QMenu* parent = entry.parent ? menus.at(QString::fromLatin1(entry.parent)) : nullptr;
        const QString name = entry.name ? QString::fromLatin1(entry.name) : QString();
        switch (entry.kind) {
        case MenuEntry::Kind::Menu: {
            // Entries without a parent become top-level menus on the menu bar.
            QMenu* menu = parent ? parent->addMenu(QString::fromLatin1(entry.caption))
                                 : menuBar()->addMenu(QString::fromLatin1(entry.caption));
            menu->setObjectName(name);
            menus[name] = menu;
            m_menuEntries.push_back({&entry, menu->menuAction()});
            break;
        }
        case MenuEntry::Kind::Separator: {
            QAction* separator = parent->addSeparator();
            if (!name.isEmpty())
                separator->setObjectName(name);
            break;
        }
        case MenuEntry::Kind::Generated:
            buildGeneratedMenu(name, parent);
            break;
        case MenuEntry::Kind::Action: {
            QAction* a = parent->addAction(QString::fromLatin1(entry.caption));
            a->setObjectName(name);
            // The program's own shortcut first, then the platform's usual ones for the command.
            QList<QKeySequence> keys;
            if (!entry.shortcut.isEmpty())
                keys << entry.shortcut;
            if (entry.standard != QKeySequence::UnknownKey)
                for (const QKeySequence& k : QKeySequence::keyBindings(entry.standard))
                    if (!keys.contains(k))
                        keys << k;
            if (!entry.habit.isEmpty() && !keys.contains(entry.habit))
                keys << entry.habit;
            if (!keys.isEmpty())
                a->setShortcuts(keys);
            a->setCheckable(entry.checkable);
            m_actions[name] = a;
            m_menuEntries.push_back({&entry, a});
            // The lambda and m_menuEntries keep a reference to the table's entry, so the menu
            // table must outlive these actions.
            connect(a, &QAction::triggered, this, [this, &entry] { runMenuCommand(entry); });
            break;
        }
        }
    }
    // These submenus go into m_actions by their menu actions; the table must hold menus with these
    // names, or at throws.
    m_actions["fileExport"] = menus.at(QStringLiteral("fileExport"))->menuAction();
    m_actions["gridReset"] = menus.at(QStringLiteral("gridReset"))->menuAction();
    m_actions["anchors"] = menus.at(QStringLiteral("anchors"))->menuAction();
    // Both help menus refresh the hint checks just before they open, and Arrange refreshes the
    // smart-guides check the same way.
    connect(menus.at(QStringLiteral("Help1")), &QMenu::aboutToShow, this, &TForm1::showHintChecks);
    connect(menus.at(QStringLiteral("helpHints")), &QMenu::aboutToShow, this, &TForm1::showHintChecks);
    connect(menus.at(QStringLiteral("Arrange1")), &QMenu::aboutToShow, this,
            [this] { m_arrange->showSmartGuides(m_actions["smartGuides"]); });
}

void TForm1::buildGeneratedMenu(const QString& name, QMenu* parent)
{
    // Generated entries are built by name; a name not handled here adds nothing.
    if (name == QLatin1String("fileReopen")) {
        m_files->buildReopenMenu(parent);
    } else if (name == QLatin1String("zoomLevels")) {
        m_zoomGroup = new QActionGroup(this);
        // One checkable action per zoom level, named "zoomN" after its percent; each captures its
        // level index for setZoom.
        for (int level = 0; level < int(render::kZoomPercents.size()); ++level) {
            const int percent = render::kZoomPercents[level];
            QAction* a = parent->addAction(QStringLiteral("%1%").arg(percent));
            a->setObjectName(QStringLiteral("zoom%1").arg(percent));
            a->setCheckable(true);
            m_zoomGroup->addAction(a);
            m_zoomActions.push_back(a);
            m_actions[a->objectName()] = a;
            connect(a, &QAction::triggered, this, [this, level] { setZoom(render::zoomOfLevel(level)); });
        }
        // A zoom between the levels (from the slider) leaves every level unchecked.
        m_zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        // The starting check is the level that checkedZoomLevel gives for a zoom of 1.0.
        m_zoomActions[render::checkedZoomLevel(1.0)]->setChecked(true);
    } else if (name == QLatin1String("grid") || name == QLatin1String("anchors") || name == QLatin1String("snap")) {
        m_gridMenus->buildMenu(name, parent);
    } else if (name == QLatin1String("windows")) {
        m_windows->buildMenu(parent);
    }
}

void TForm1::showHintChecks()
{
    const auto& h = m_params.hints;
    // Show All is checked only when every hint is on and Show None only when none is; a mix checks
    // neither.
    m_actions["hintsShowAll"]->setChecked(std::all_of(h.begin(), h.end(), [](bool on) { return on; }));
    m_actions["hintsShowNone"]->setChecked(std::none_of(h.begin(), h.end(), [](bool on) { return on; }));
}

void TForm1::runMenuCommand(const MenuEntry& entry)
{
    // Looked up once; commands that need a design do nothing without an active window.
    TSandbox* active = m_windows->active();
    switch (entry.command) {
    case MenuCommand::None: break;
    case MenuCommand::FileNew: m_files->newDesign(); break;
    case MenuCommand::FileOpen: m_files->openWithDialog(); break;
    case MenuCommand::FileSave:
        if (active)
            m_files->save(*active);
        break;
    case MenuCommand::FileSaveAs:
        if (active)
            m_files->saveAs(*active);
        break;
    case MenuCommand::FileClose:
        if (active)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(active->parentWidget()))
                sub->close();
        break;
    case MenuCommand::PageSetupCurrent:
        if (active)
            showHost(HostId::X, code(HostPanel::PageSetup), kPageSetupOfActiveDesign, active->title());
        break;
    case MenuCommand::PageSetupNew: showHost(HostId::X, code(HostPanel::PageSetup), 0, QStringLiteral("New Files")); break;
    case MenuCommand::GridSnapCurrent:
        if (active)
            showHost(HostId::X, code(HostPanel::GridSnapCurrent), 0, active->title());
        break;
    case MenuCommand::GridSnapNew: showHost(HostId::X, code(HostPanel::GridSnapNew), 0, QString()); break;
    case MenuCommand::PrintPreview: m_printing->previewActive(false); break;
    case MenuCommand::Print: m_printing->printActive(); break;
    // -1 is passed when no design window is active.
    case MenuCommand::PrinterCalibration: m_printing->calibrate(m_windows->active() ? m_windows->active()->windowId() : -1); break;
    case MenuCommand::ExportExact: m_printing->exportActive(); break;
    case MenuCommand::ExportSmooth: m_printing->previewActive(true); break;
    case MenuCommand::ExportPrintShop: m_printing->exportForPrintShop(); break;
    case MenuCommand::Exit: close(); break;
    case MenuCommand::InsertField: m_merge->insertField(); break;
    case MenuCommand::MergeChooseData: m_merge->chooseDataFile(); break;
    case MenuCommand::MergeOptions: m_merge->editOptions(); break;
    case MenuCommand::MergeRemove: m_merge->removeDataFile(); break;
    // The merge steps are numbered 0 to 3: first, previous, next and last.
    case MenuCommand::MergeFirst: m_merge->step(0); break;
    case MenuCommand::MergePrevious: m_merge->step(1); break;
    case MenuCommand::MergeNext: m_merge->step(2); break;
    case MenuCommand::MergeLast: m_merge->step(3); break;
    // QAction has already toggled its check when triggered fires, so this passes the new state.
    case MenuCommand::MergeShowTokens: m_merge->showTokens(m_actions["mergeShowTokens"]->isChecked()); break;
    case MenuCommand::Undo:
    case MenuCommand::Redo:
        if (active)
            stepHistory(*active, entry.command == MenuCommand::Redo);
        break;
    case MenuCommand::Erase:
        if (active)
            active->eraseSelection();
        break;
    case MenuCommand::Copy: m_clipboard->copySelection(); break;
    case MenuCommand::ResetGrid: m_gridMenus->resetAsked(entry.code); break;
    case MenuCommand::Paste: m_clipboard->paste(); break;
    case MenuCommand::SelectAll:
        if (active)
            active->applyEdit(active->editor().selectAll());
        break;
    case MenuCommand::Join:
        if (active)
            active->applyEdit(active->editor().joinSelection());
        break;
    case MenuCommand::Split:
        if (active)
            active->applyEdit(active->editor().splitSelection());
        break;
    case MenuCommand::ClearUndo:
        if (active)
            active->clearHistory();
        break;
    case MenuCommand::Page: runCommand(entry.code); break;
    case MenuCommand::Speed:
        if (active)
            showHost(HostId::Y, code(HostPanel::Speed), 0, active->title());
        break;
    case MenuCommand::CustomizeColors: customizeColors(); break;
    case MenuCommand::HostX: showHost(HostId::X, entry.code, 0, QString()); break;
    case MenuCommand::HostY: showHost(HostId::Y, entry.code, 0, QString()); break;
    case MenuCommand::HintsShowAll:
        m_params.hints.fill(true);
        showHintChecks();
        break;
    case MenuCommand::HintsShowNone:
        m_params.hints.fill(false);
        showHintChecks();
        break;
    // The entry's code is cast straight to ArrangeCommand, so the table's codes must be values of
    // that enum.
    case MenuCommand::Arrange: m_arrange->run(static_cast<editing::ArrangeCommand>(entry.code)); break;
    case MenuCommand::SmartGuides: m_arrange->toggleSmartGuides(m_actions["smartGuides"]); break;
    case MenuCommand::ShowSide:
        if (active)
            active->showSide(entry.code == 1 ? document::Side::Back : document::Side::Front);
        // The checks follow the side shown, also when there was nothing to show.
        refreshCommands();
        break;
    }
}

void TForm1::refreshCommands()
{
    TSandbox* active = m_windows->active();
    // Without an active design, a default CommandState stands for nothing to undo, redo or select.
    refreshCommands(active ? active->editor().commands() : editing::CommandState{});
}

void TForm1::refreshCommands(const editing::CommandState& s)
{
    MenuState state;
    // A design counts as open only with both an active window and at least one document window.
    state.designOpen = m_windows->active() != nullptr && !sandboxes().isEmpty();
    state.canUndo = s.canUndo;
    state.canRedo = s.canRedo;
    state.anySelected = s.anySelected;
    state.canPaste = m_clipboard->canPaste();
    state.twoOrMoreUnits = s.twoOrMoreUnits;
    state.threeOrMoreUnits = s.threeOrMoreUnits;
    state.groupedSelected = s.groupedSelected;
    // Each recorded menu entry, submenus included, is enabled by its own rule against this state.
    for (const auto& [entry, action] : m_menuEntries)
        action->setEnabled(menuEntryEnabled(entry->enabling, state));
    // The tool strip's undo and redo buttons use the same rules as the menu entries.
    m_procs->showHistoryButtons(menuEntryEnabled(MenuEnabling::CanUndo, state),
                                menuEntryEnabled(MenuEnabling::CanRedo, state));
    showPlacement();
    // Back is checked only with a design open that shows its back side; otherwise Front is
    // checked.
    const bool back = state.designOpen && s.shownSide == document::Side::Back;
    m_actions["zoomFront"]->setChecked(!back);
    m_actions["zoomBack"]->setChecked(back);
    m_procs->showBackSide(back);
}

void TForm1::showSelectionState()
{
    // Skipped while m_merge is not yet set.
    if (m_merge)
        m_merge->activeChanged();
    // One look at the design serves the selection buttons and the commands.
    TSandbox* active = m_windows->active();
    // One call to commands() serves both the selection buttons and the menu refresh.
    const editing::CommandState state = active ? active->editor().commands() : editing::CommandState{};
    TProcs::SelectionState s;
    s.anySelected = state.anySelected;
    s.twoOrMoreUnits = state.twoOrMoreUnits;
    s.groupedSelected = state.groupedSelected;
    s.clipboardHasItem = m_clipboard->canPaste();
    m_procs->showSelectionButtons(s);
    refreshCommands(state);
}

void TForm1::showPlacement()
{
    // Works before m_windows exists. Without a design header, the strip gets no placement and
    // units mode 2.
    TSandbox* active = m_windows ? m_windows->active() : nullptr;
    const document::itemRec_t* header = active ? active->design().header() : nullptr;
    m_position->showPlacement(header ? active->editor().selectionPlacement() : std::nullopt,
                              header ? header->header.unitsMode : 2);
}

void TForm1::pointerMoved(TSandbox& window, const std::optional<QPointF>& position)
{
    // Ignored during destruction, when the label may already be gone.
    if (m_destroying)
        return;
    const document::itemRec_t* header = window.design().header();
    // The label is cleared when the pointer left the canvas (no position), when the window is not
    // the active one, or when the design has no header.
    if (&window != activeSandbox() || !position || !header) {
        m_pointerPosition->clear();
        return;
    }
    m_pointerPosition->setText(render::pointerPositionText(*position, header->header.unitsMode));
}

void TForm1::buildTimers()
{
    Timer3 = oneShotTimer(this, "Timer3", kPlainLookMs);
    Timer5 = oneShotTimer(this, "Timer5", kFontListMs);
    Timer7 = oneShotTimer(this, "Timer7", kLightDirectionMs);
    connect(Timer3, &QTimer::timeout, this, [this] {
        flattenButtons();
    });
    // The list of font families is read once, when Timer5 fires.
    connect(Timer5, &QTimer::timeout, this, [this] { m_fontFamilies = QFontDatabase::families(); });
    connect(Timer7, &QTimer::timeout, m_windows, &WindowList::applyLightDirection);
}

// --- services for the panels --------------------------------------------------------------------

itemList_t* TForm1::activeDesign() { return activeSandbox() ? &activeSandbox()->design() : nullptr; }

void TForm1::repaintActiveDesign()
{
    // These panel services act on the active design and do nothing when none is open.
    if (TSandbox* active = activeSandbox())
        active->repaintDesign();
}

editing::DesignEditor* TForm1::activeEditor() { return activeSandbox() ? &activeSandbox()->editor() : nullptr; }

void TForm1::applyEdit(const editing::EditOutcome& outcome)
{
    if (TSandbox* active = activeSandbox())
        active->applyEdit(outcome);
}

bool TForm1::openPageSetup()
{
    // Refuses, returning false, while host X shows the first-time setup, so the page setup does
    // not replace it.
    if (m_hostX && m_hostX->isVisible() && m_hostX->code() == kFirstTimeSetupCode)
        return false;
    // The design's own page setup, as File > Page Setup > (the design) opens it: Apply changes
    // that design, not the page setups of new files.
    if (TSandbox* active = activeSandbox())
        showHost(HostId::X, code(HostPanel::PageSetup), kPageSetupOfActiveDesign, active->title());
    else
        showHost(HostId::X, code(HostPanel::PageSetup), 0, QStringLiteral("New Files"));
    return true;
}

void TForm1::restartPlainLookTimer() { Timer3->start(); }

void TForm1::raiseNextActionButton(int position)
{
    // Positions outside the shown actions are ignored. A raised button flattens again 5 s later
    // through Timer3.
    if (position < 0 || position >= int(m_nextActionPanel->shownActions().size()))
        return;
    m_nextActionPanel->actionButton(position)->setRaised(true);
    restartPlainLookTimer();
}

void TForm1::raiseToolButton(int number)
{
    // Null for an unknown number; hidden buttons are left alone.
    if (ImageButton* button = m_procs->button(number); button && button->isVisible()) {
        button->setRaised(true);
        restartPlainLookTimer();
    }
}

void TForm1::flattenButtons()
{
    m_procs->flattenButtons();
    m_nextActionPanel->flattenButtons();
}

void TForm1::undoActiveDesign()
{
    if (TSandbox* active = activeSandbox())
        stepHistory(*active, false);
}

void TForm1::redoActiveDesign()
{
    if (TSandbox* active = activeSandbox())
        stepHistory(*active, true);
}

void TForm1::stepHistory(TSandbox& window, bool forward)
{
    // undo or redo of this window, even when it is not the active one.
    forward ? window.redo() : window.undo();
    // A step leaves nothing selected: a page of selected items would go on showing, and
    // changing, what is no longer there.
    if (&window == activeSandbox() && shell::isItemPage(currentPage()) && !window.design().firstSelected())
        switchPage(code(PageCode::Pointer), true, true);
}

void TForm1::lightDirectionChanged() { Timer7->start(); }

void TForm1::customizeColors()
{
    // The dialog edits the stored dialog colours in place, so they are saved with the settings at
    // exit.
    shell::runCustomColorDialog(this, m_params.custom.dialogColors);
}

void TForm1::showHost(HostId host, int code, int value, const QString& text)
{
    HostWindow* window = host == HostId::X ? m_hostX : m_hostY;
    // The host can be null after the destructor freed it.
    if (window)
        window->showCode({code, value, text});
}

// --- what the document windows ask ----------------------------------------------------------------

void TForm1::documentDestroyed(TSandbox* window, std::int32_t windowId)
{
    // Skipped during destruction, where the destructor itself closes the windows.
    if (m_destroying)
        return;
    // The recovery copy goes before WindowList forgets the window.
    m_recovery->closed(window);
    m_windows->windowDestroyed(window, windowId);
}

void TForm1::designTouched(TSandbox& window) { m_recovery->designTouched(window); }

void TForm1::recoverySettingsChanged() { m_recovery->settingsChanged(); }

void TForm1::commandsChanged(TSandbox& window)
{
    // Recovery is told about every window, but the display follows only the active one.
    m_recovery->designTouched(window);
    if (&window != activeSandbox())
        return;
    showSelectionState();
    m_pages->designStateChanged();
}

void TForm1::contextMenuAsked(TSandbox& window, QPoint globalPosition)
{
    // Context menus, page requests and zoom steps from windows that are not active are ignored.
    if (&window == activeSandbox())
        m_canvasMenu->popup(globalPosition);
}

void TForm1::gestureChanged(TSandbox& window)
{
    if (&window == activeSandbox())
        m_pages->designStateChanged();
}

editing::ToolSettings TForm1::toolSettings() { return toolSettingsOf(m_params); }

bool TForm1::hintEnabled(int page)
{
    // 0 means the page has no hint switch and always shows its hint; otherwise switch n reads
    // hints[n - 1], so switch 3 reads hints[2].
    const int n = hintSwitchOfPage(page);
    return n == 0 || m_params.hints[n - 1];
}

void TForm1::pageAsked(TSandbox& window, int page)
{
    if (&window == activeSandbox())
        switchPage(page, false, true);
}

void TForm1::zoomStepAsked(TSandbox& window, bool in)
{
    if (&window != activeSandbox())
        return;
    setZoom(in ? render::zoomIn(m_zoom) : render::zoomOut(m_zoom));
}

// --- zoom -------------------------------------------------------------------------------------------

void TForm1::setZoom(double zoom)
{
    // showZoom clamps m_zoom through validZoom first, so the active window gets the clamped value.
    showZoom(zoom);
    if (TSandbox* active = activeSandbox())
        active->applyZoom(m_zoom);
}

void TForm1::showZoom(double zoom)
{
    m_zoom = render::validZoom(zoom);
    // Only the action at this level is checked; a level that matches no index leaves all
    // unchecked, as for a zoom between levels.
    const int level = render::checkedZoomLevel(m_zoom);
    for (int i = 0; i < int(m_zoomActions.size()); ++i)
        m_zoomActions[i]->setChecked(i == level);
    m_procs->showZoom(m_zoom);
}

// --- keys, drops and the host windows ---------------------------------------------------------------

bool TForm1::routeKey(QWindow* window, QKeyEvent& event)
{
    // The clip editor takes every key first, unless a customization window stands above it.
    if (m_hostX && m_hostX->isVisible() && m_hostX->panel() && !(m_hostY && m_hostY->isVisible())) {
        // With host X showing the insert-picture, edit-clip or multiply-clips panel, that panel
        // decides about every key; a visible host Y above it stops this.
        const int shown = m_hostX->code();
        if (shown == kInsertPictureCode || shown == code(HostPanel::EditClip) || shown == code(HostPanel::MultiplyClips))
            return m_hostX->panel()->routeKey(event);
    }
    TSandbox* active = activeSandbox();
    // Other keys go to the active design only when they come to the main window's own QWindow;
    // returning false lets Qt deliver the key as usual.
    if (window != windowHandle() || !active)
        return false;
    return active->routeKey(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // The drag is accepted only when FileCommands accepts the dragged data.
    if (m_files->acceptsDrop(*event->mimeData()))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    // The drop counts as accepted only when FileCommands opened something.
    if (m_files->openDropped(event->mimeData()->urls()))
        event->acceptProposedAction();
}

void TForm1::hostHidden(int code, bool completed)
{
    // Page Setup may have given the design, or new designs, another type.
    m_windows->showProgramTitle();
    // Page Setup or a customization window may have changed the lists that the fine-tune panel
    // shows.
    if (panels::FineTunePanel* panel = m_pages->panel())
        panel->reloadLists();
    const bool clipEditor = code == kInsertPictureCode || code == app::code(HostPanel::EditClip)
        || code == app::code(HostPanel::MultiplyClips);
    if (clipEditor) {
        // Nothing of the clip editor outlives its window but what Insert wrote.
        m_hostX->discardPanel();
    } else if (m_hostX && m_hostX->isVisible() && m_hostX->panel()) {
        // A customization window above the clip editor may have changed its lists.
        m_hostX->panel()->reloadLists();
    }
    if (code == kFirstTimeSetupCode && m_firstTimeSetup->hidden(completed)) {
        // m_exiting is set first, so the close that follows the quit is accepted without asking
        // about unsaved designs.
        m_exiting = true;
        m_env.quit();
    }
}

// --- shutdown ---------------------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    // During destruction or after an exit has begun, the close is accepted without asking again.
    if (m_destroying || m_exiting) {
        event->accept();
        return;
    }
    // When FileCommands::mayExit says no, the close is ignored and the window stays open.
    if (!m_files->mayExit()) {
        event->ignore();
        return;
    }
    m_exiting = true;
    event->accept();
    // The host windows are hidden before quitting, and quit is called only when the environment
    // supplies it.
    for (HostWindow* host : {m_hostX, m_hostY})
        if (host)
            host->hide();
    if (m_env.quit)
        m_env.quit();
}

} // namespace quillmark::app
