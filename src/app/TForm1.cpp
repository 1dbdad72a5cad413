#include "app/TForm1.h"

#include "app/Accessible.h"
#include "app/FileDialogs.h"
#include "app/HostWindow.h"
#include "app/ImageButton.h"
#include "app/KeyRouter.h"
#include "app/Messages.h"
#include "app/NextActionPanel.h"
#include "app/PictureCommand.h"
#include "app/PageNavigator.h"
#include "app/RecentFiles.h"
#include "app/TInstall.h"
#include "app/TProcs.h"
#include "app/TSandbox.h"
#include "app/ToolSettingsOf.h"
#include "app/ToolPictures.h"
#include "document/DesignFile.h"
#include "document/Identifiers.h"
#include "editing/ClipInsert.h"
#include "output/NewDesignSetup.h"
#include "output/PageSetup.h"
#include "output/SheetLayout.h"
#include "output/ui/OutputCommands.h"
#include "panels/FineTunePanel.h"
#include "output/ClipboardPicture.h"
#include "render/StandardEffects.h"
#include "panels/HostedPanel.h"
#include "panels/custom/DialogColors.h"
#include "render/PaintPipeline.h"
#include "render/Zoom.h"
#include "settings/DropDownLists.h"
#include "settings/StoredSettings.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace quillmark::app {

using namespace quillmark::document;
using panels::HostId;

namespace {

// Intervals of the main window's one-shot timers.
constexpr int kDeferredMs = 100;        // Timer1
constexpr int kNewDesignMs = 500;       // Timer2
constexpr int kPlainLookMs = 5000;      // Timer3
constexpr int kLastClosedMs = 200;      // Timer4
constexpr int kFontListMs = 200;        // Timer5
constexpr int kFirstTimeSetupMs = 1000; // Timer6
constexpr int kLightDirectionMs = 200;  // Timer7
constexpr int kActivationMs = 200;      // page follows a newly active window's tool
constexpr int kInsertedClipsMs = 200;   // new clips are painted once the clip editor has gone
constexpr int kInsertedClipsHint = 1077;   // "The picture or the clips are in the upper left corner..."
constexpr int kPictureOptionsMs = 200; // a hint page sends the picture editor back to its options

// Tool-strip buttons that switch to a page.
const std::map<int, PageCode> kPageOfButton = {
    {9, PageCode::Pointer}, {17, PageCode::LineTool}, {18, PageCode::TextTool}, {21, PageCode::TriangleTool},
    {22, PageCode::SquareTool}, {23, PageCode::RectangleTool}, {24, PageCode::CircleTool},
    {25, PageCode::EllipseTool}, {26, PageCode::PolygonTool}, {28, PageCode::ArcTool}, {29, PageCode::SplineTool},
    {30, PageCode::CurveTool}, {31, PageCode::PieTool}, {32, PageCode::StarTool}, {33, PageCode::SolidTool},
    {34, PageCode::OblongTool},
};

QTimer* oneShot(QObject* parent, const char* name, int ms)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

// Where the n-th new document window goes: cascading from the top left by a title bar's height,
// starting again at the top left before a window would leave the workspace.
QRect cascadePlace(QSize area, int n, int step)
{
    step = std::max(step, 16);
    const QSize size(std::max(420, area.width() * 9 / 10), std::max(320, area.height() * 9 / 10));
    const QSize fitting(std::min(size.width(), std::max(area.width(), 1)), std::min(size.height(), std::max(area.height(), 1)));
    const int room = std::min(area.width() - fitting.width(), area.height() - fitting.height());
    const int places = std::max(1, room / step + 1);
    const int offset = (n % places) * step;
    return {QPoint(offset, offset), fitting};
}

QString menuText(const QString& title)
{
    QString escaped = title;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TForm1::TForm1(AppEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      m_env(std::move(environment)),
      m_navigator(m_params, [this](std::int32_t windowId) -> editing::DesignEditor* {
          TSandbox* window = sandboxById(windowId);
          return window ? &window->editor() : nullptr;
      })
{
    Q_ASSERT(m_env.store);
    nameControl(this, QStringLiteral("TForm1"));

    // Keys reach the picture editor or the active design before any control sees them.
    m_keyRouter = new KeyRouter([this](QWindow* w, QKeyEvent& e) { return routeKey(w, e); }, this);
    qApp->installEventFilter(m_keyRouter);
    setWindowTitle(kProgramTitle);
    setWindowIcon(programIcon());
    // Design files dropped here open; pictures go into the clip editor.
    setAcceptDrops(true);

    // Typed numbers follow the user's locale.
    const QLocale locale;
    m_decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().front();
    m_thousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().front();

    // The settings come first: the menus, the tool strip and the Reopen list show them.
    settings::loadSettings(m_params, *m_env.store);
    settings::loadCustomLists(m_params, *m_env.store);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    buildLeftColumn(central);
    buildMenus();
    buildTimers();
    rebuildReopenMenu();

    // No design is open yet, so there is nothing to undo.
    QFont uiFont = font();
    uiFont.setFamily(QStringLiteral("Verdana"));
    uiFont.setPointSize(8);
    setFont(uiFont);
    // Without a design the grid menus show the plain state, and there is no page to go back to.
    m_actions["gridNone"]->setChecked(true);
    m_actions["anchorsBoth"]->setChecked(true);
    m_actions["snapNone"]->setChecked(true);
    switchPage(code(PageCode::Pointer), false, true);
    m_nextActionPanel->showBackLabel(false);
    refreshCommands();
    checkWindowEntry();

    // The host windows.
    m_hostX = new TFormX(*this, this);
    m_hostY = new TFormY(*this, this);
    connect(m_hostX, &HostWindow::hostHidden, this, &TForm1::hostHidden);
    connect(m_hostY, &HostWindow::hostHidden, this, &TForm1::hostHidden);
    auto& hosted = panels::panelFactories().hosted;
    hosted[kFirstTimeSetupCode] = [](panels::ShellServices& shell, const panels::HostedPanelRequest&, QWidget* parent) {
        auto& form = dynamic_cast<TForm1&>(shell);
        return new TInstall([&form](std::int32_t unit) { form.completeFirstTimeSetup(unit); }, parent);
    };

    // The first run asks for the units before any design opens; a file-type registration that
    // failed last time is tried again.
    if (m_params.setupdone)
        Timer2->start();
    else
        Timer6->start();
    Timer5->start();
    if (m_params.ddeins > 0 && m_env.registerFileType)
        settings::storeRegistrationResult(m_params, *m_env.store, m_env.registerFileType());

    resize(936, 637 + menuBar()->sizeHint().height());
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1()
{
    m_destroying = true;
    qApp->removeEventFilter(m_keyRouter);
    // The hosted panels and the left column's panels talk to this window: free them first.
    delete m_hostX;
    delete m_hostY;
    m_hostX = m_hostY = nullptr;
    delete m_panel;
    if (m_toolbox != m_panel)
        delete m_toolbox;
    m_panel = m_toolbox = nullptr;

    settings::saveCustomLists(m_params, *m_env.store);
    settings::saveSettings(m_params, *m_env.store);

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
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter3 = new QSplitter(Qt::Vertical, central);
    nameControl(Splitter3, QStringLiteral("Splitter3"));
    Splitter3->setChildrenCollapsible(false);
    layout->addWidget(Splitter3);

    Panel5 = new QWidget(Splitter3);
    nameControl(Panel5, QStringLiteral("Panel5"));
    Panel5->setMinimumHeight(24);
    Panel5->setMaximumHeight(30);
    auto* stripLayout = new QHBoxLayout(Panel5);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_procs = new TProcs(Panel5);
    stripLayout->addWidget(m_procs);
    connect(m_procs, &TProcs::buttonClicked, this, [this](int n) {
        const auto page = kPageOfButton.find(n);
        if (page != kPageOfButton.end()) {
            switchPage(code(page->second), false, true);
            return;
        }
        TSandbox* active = m_active;
        switch (n) {
        case 1: newDesign(); break;
        case 2: openWithDialog(); break;
        case 3:
            if (active)
                save(*active);
            break;
        case 4: exportActive(); break;
        case 5: printActive(); break;
        case 6:
            if (active)
                active->undo();
            break;
        case 7:
            if (active)
                active->redo();
            break;
        case 14:
            if (active)
                active->eraseSelection();
            break;
        case 12:
        case 13:
            if (active)
                active->applyEdit(active->editor().restackSelection(n == 13));
            break;
        case 15: pasteClipboard(); break;
        case 16: copySelection(); break;
        case 35:
            if (active)
                active->applyEdit(active->editor().joinSelection());
            break;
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
        case TProcs::kSnap:
            // The buttons turn both directions on, or off when any is on.
            if (active && active->design().header()) {
                const editing::GridMenuState s = editing::gridMenuState(active->design().header()->header.gridFlags);
                const bool on = n == TProcs::kGridlines ? s.gridButtonOn : s.snapButtonOn;
                setGridSwitch(n == TProcs::kGridlines ? editing::GridSwitch::Grid : editing::GridSwitch::Snap,
                              on ? editing::GridAxes::None : editing::GridAxes::Both);
            }
            break;
        default: break;   // buttons without a command of their own do nothing
        }
    });
    connect(m_procs, &TProcs::zoomChosen, this, &TForm1::setZoom);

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
    connect(m_nextActionPanel, &NextActionPanel::actionChosen, this, [this](int action) {
        const auto& shown = m_nextActionPanel->shownActions();
        const auto at = std::find(shown.begin(), shown.end(), action);
        if (at != shown.end())
            chooseNextAction(int(at - shown.begin()));
    });
    connect(m_nextActionPanel, &NextActionPanel::backChosen, this, &TForm1::goBack);
    connect(m_nextActionPanel, &NextActionPanel::forwardChosen, this, &TForm1::goForward);
    connect(m_nextActionPanel, &NextActionPanel::buttonRaised, this, &TForm1::restartPlainLookTimer);

    m_mdi = new QMdiArea(Splitter2);
    nameControl(m_mdi, QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TForm1::subWindowActivated);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({120, 816});
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);

    // The status bar carries no text.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(true);
}

void TForm1::fitLeftColumn()
{
    // The column grows to the widest panel shown so far and never shrinks by itself, so that no
    // panel's labels and lists are cut and the column does not jump at every page.
    QWidget* column = Panel3->parentWidget();
    const int needed = std::max(m_panel->sizeHint().width(), m_nextActionPanel->sizeHint().width());
    if (needed <= column->minimumWidth())
        return;
    column->setMinimumWidth(needed);
    const QList<int> sizes = Splitter2->sizes();
    if (sizes.size() == 2 && sizes[0] < needed)
        Splitter2->setSizes({needed, std::max(0, sizes[0] + sizes[1] - needed)});
}

void TForm1::buildMenus()
{
    std::map<QString, QMenu*> menus;
    for (const MenuEntry& entry : menuTable()) {
        QMenu* parent = entry.parent ? menus.at(QString::fromLatin1(entry.parent)) : nullptr;
        const QString name = entry.name ? QString::fromLatin1(entry.name) : QString();
        switch (entry.kind) {
        case MenuEntry::Kind::Menu: {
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
            if (!keys.isEmpty())
                a->setShortcuts(keys);
            a->setCheckable(entry.checkable);
            m_actions[name] = a;
            m_menuEntries.push_back({&entry, a});
            connect(a, &QAction::triggered, this, [this, &entry] { runMenuCommand(entry); });
            break;
        }
        }
    }
    m_actions["fileExport"] = menus.at(QStringLiteral("fileExport"))->menuAction();
    m_actions["gridReset"] = menus.at(QStringLiteral("gridReset"))->menuAction();
    m_actions["anchors"] = menus.at(QStringLiteral("anchors"))->menuAction();
    connect(menus.at(QStringLiteral("Help1")), &QMenu::aboutToShow, this, &TForm1::showHintChecks);
    connect(menus.at(QStringLiteral("helpHints")), &QMenu::aboutToShow, this, &TForm1::showHintChecks);
}

void TForm1::buildGeneratedMenu(const QString& name, QMenu* parent)
{
    if (name == QLatin1String("fileReopen")) {
        m_reopenMenu = parent->addMenu(QStringLiteral("&Reopen"));
        m_reopenMenu->setObjectName(name);
        for (int i = 0; i < settings::kReopenCount; ++i) {
            QAction* a = m_reopenMenu->addAction(QString());
            a->setObjectName(QStringLiteral("reopen%1").arg(i + 1));
            connect(a, &QAction::triggered, this, [this, i] { reopen(i + 1); });
            m_reopenActions.push_back(a);
        }
        m_reopenMenu->addSeparator();
        m_clearRecent = m_reopenMenu->addAction(QStringLiteral("Clear..."));
        m_clearRecent->setObjectName(QStringLiteral("reopenClear"));
        connect(m_clearRecent, &QAction::triggered, this, &TForm1::clearRecentFilesAsked);
    } else if (name == QLatin1String("zoomLevels")) {
        m_zoomGroup = new QActionGroup(this);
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
        m_zoomActions[render::checkedZoomLevel(1.0)]->setChecked(true);
    } else if (name == QLatin1String("grid") || name == QLatin1String("anchors") || name == QLatin1String("snap")) {
        // Which of the two directions the grid, its anchors or snapping is on for.
        auto* group = new QActionGroup(parent);
        const editing::GridSwitch which = name == QLatin1String("grid")      ? editing::GridSwitch::Grid
                                          : name == QLatin1String("anchors") ? editing::GridSwitch::Anchors
                                                                             : editing::GridSwitch::Snap;
        const std::pair<const char*, editing::GridAxes> entries[] = {{"None", editing::GridAxes::None},
                                                                     {"Horizontal", editing::GridAxes::Horizontal},
                                                                     {"Vertical", editing::GridAxes::Vertical},
                                                                     {"Both", editing::GridAxes::Both}};
        for (const auto& [caption, axes] : entries) {
            QAction* a = parent->addAction(QString::fromLatin1(caption));
            a->setObjectName(name + QString::fromLatin1(caption));
            a->setCheckable(true);
            group->addAction(a);
            m_actions[a->objectName()] = a;
            connect(a, &QAction::triggered, this, [this, which, axes = axes] { setGridSwitch(which, axes); });
        }
    } else if (name == QLatin1String("windows")) {
        m_windowMenu = parent;
        m_windowGroup = new QActionGroup(this);
        m_windowMenu->menuAction()->setVisible(false);
    }
}

void TForm1::showHintChecks()
{
    const auto& h = m_params.hints;
    m_actions["hintsShowAll"]->setChecked(std::all_of(h.begin(), h.end(), [](bool on) { return on; }));
    m_actions["hintsShowNone"]->setChecked(std::none_of(h.begin(), h.end(), [](bool on) { return on; }));
}

void TForm1::runMenuCommand(const MenuEntry& entry)
{
    TSandbox* active = m_active;
    switch (entry.command) {
    case MenuCommand::None: break;
    case MenuCommand::FileNew: newDesign(); break;
    case MenuCommand::FileOpen: openWithDialog(); break;
    case MenuCommand::FileSave:
        if (active)
            save(*active);
        break;
    case MenuCommand::FileSaveAs:
        if (active)
            saveAs(*active);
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
    case MenuCommand::PrintPreview: previewActive(false); break;
    case MenuCommand::Print: printActive(); break;
    case MenuCommand::ExportExact: exportActive(); break;
    case MenuCommand::ExportSmooth: previewActive(true); break;
    case MenuCommand::Exit: close(); break;
    case MenuCommand::Undo:
        if (active)
            active->undo();
        break;
    case MenuCommand::Redo:
        if (active)
            active->redo();
        break;
    case MenuCommand::Erase:
        if (active)
            active->eraseSelection();
        break;
    case MenuCommand::Copy: copySelection(); break;
    case MenuCommand::ResetGrid:
        if (active
            && showMessage(this, MessageKind::Confirmation,
                           QStringLiteral("Make the distances between the gridlines equal?\r\n"
                                          "(Use 'Tools|Grid|Customize...' to set the default distance)."),
                           QMessageBox::Yes | QMessageBox::No)
                   == QMessageBox::Yes)
            active->applyEdit(active->editor().resetGrid(entry.code == 1   ? editing::GridAxes::Horizontal
                                                         : entry.code == 2 ? editing::GridAxes::Vertical
                                                                           : editing::GridAxes::Both));
        break;
    case MenuCommand::Paste: pasteClipboard(); break;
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
    }
}

void TForm1::refreshCommands()
{
    refreshCommands(m_active ? m_active->editor().commands() : editing::CommandState{});
}

void TForm1::refreshCommands(const editing::CommandState& s)
{
    MenuState state;
    state.designOpen = m_active != nullptr && !sandboxes().isEmpty();
    state.canUndo = s.canUndo;
    state.canRedo = s.canRedo;
    state.anySelected = s.anySelected;
    state.canPaste = m_clipboard.canPaste();
    state.twoOrMoreUnits = s.twoOrMoreUnits;
    state.groupedSelected = s.groupedSelected;
    for (const auto& [entry, action] : m_menuEntries)
        action->setEnabled(menuEntryEnabled(entry->enabling, state));
    m_procs->showHistoryButtons(menuEntryEnabled(MenuEnabling::CanUndo, state),
                                menuEntryEnabled(MenuEnabling::CanRedo, state));
}

void TForm1::buildTimers()
{
    Timer1 = oneShot(this, "Timer1", kDeferredMs);
    Timer2 = oneShot(this, "Timer2", kNewDesignMs);
    Timer3 = oneShot(this, "Timer3", kPlainLookMs);
    Timer4 = oneShot(this, "Timer4", kLastClosedMs);
    Timer5 = oneShot(this, "Timer5", kFontListMs);
    Timer6 = oneShot(this, "Timer6", kFirstTimeSetupMs);
    Timer7 = oneShot(this, "Timer7", kLightDirectionMs);
    m_activationTimer = oneShot(this, "activationTimer", kActivationMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::timer1Fired);
    connect(Timer2, &QTimer::timeout, this, &TForm1::timer2Fired);
    connect(Timer3, &QTimer::timeout, this, [this] {
        flattenButtons();
    });
    connect(Timer4, &QTimer::timeout, this, &TForm1::timer4Fired);
    connect(Timer5, &QTimer::timeout, this, [this] { m_fontFamilies = QFontDatabase::families(); });
    connect(Timer6, &QTimer::timeout, this, &TForm1::timer6Fired);
    connect(Timer7, &QTimer::timeout, this, &TForm1::timer7Fired);
    connect(m_activationTimer, &QTimer::timeout, this, [this] {
        if (m_active && (m_active->tool() == code(PageCode::LineTool) || m_active->tool() == code(PageCode::TextTool)))
            switchPage(m_active->tool(), false, false);
    });
}

// --- services for the panels --------------------------------------------------------------------

itemList_t* TForm1::activeDesign() { return m_active ? &m_active->design() : nullptr; }

void TForm1::repaintActiveDesign()
{
    if (m_active)
        m_active->repaintDesign();
}

void TForm1::deferCommand(int code)
{
    m_deferred = code;
    Timer1->start();
}

editing::DesignEditor* TForm1::activeEditor() { return m_active ? &m_active->editor() : nullptr; }

void TForm1::applyEdit(const editing::EditOutcome& outcome)
{
    if (m_active)
        m_active->applyEdit(outcome);
}

bool TForm1::openPageSetup()
{
    if (m_hostX && m_hostX->isVisible() && m_hostX->code() == kFirstTimeSetupCode)
        return false;
    if (m_active)
        showHost(HostId::X, code(HostPanel::PageSetup), 0, m_active->title());
    else
        showHost(HostId::X, code(HostPanel::PageSetup), 0, QStringLiteral("New Files"));
    return true;
}

void TForm1::restartPlainLookTimer() { Timer3->start(); }

void TForm1::raiseNextActionButton(int position)
{
    if (position < 0 || position >= int(m_nextActionPanel->shownActions().size()))
        return;
    m_nextActionPanel->actionButton(position)->setRaised(true);
    restartPlainLookTimer();
}

void TForm1::raiseToolButton(int number)
{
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
    if (m_active)
        m_active->undo();
}

void TForm1::pictureEditorToOptions(bool lastOutline)
{
    // After the hint page's own click has returned, and only while the editor is still open.
    QTimer::singleShot(kPictureOptionsMs, this, [this, lastOutline] {
        const std::optional<HostCode> editor = hostCode(kInsertPictureCode, QString());
        HostWindow* host = editor && editor->host == HostId::Y ? m_hostY : m_hostX;
        const int shown = host ? host->code() : 0;
        const bool clipEditor = shown == kInsertPictureCode || shown == code(HostPanel::EditClip)
            || shown == code(HostPanel::MultiplyClips);
        if (clipEditor && host->isVisible() && host->panel())
            host->panel()->showOptionsPage(lastOutline);
    });
}

void TForm1::customListsChanged() { emit listsChanged(); }

void TForm1::lightDirectionChanged() { Timer7->start(); }

itemList_t* TForm1::designById(std::int32_t windowId)
{
    TSandbox* window = sandboxById(windowId);
    return window ? &window->design() : nullptr;
}

render::SpeedOptions TForm1::speedOptions(std::int32_t windowId)
{
    TSandbox* window = sandboxById(windowId);
    return window ? window->pipeline().speedOptions() : render::SpeedOptions{};
}

void TForm1::applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options)
{
    if (TSandbox* window = sandboxById(windowId))
        window->applySpeedOptions(options);
}

void TForm1::applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType)
{
    if (TSandbox* window = sandboxById(windowId))
        window->applyPageSetup(setup, designType, output::pageSetupContext(m_params));
}

void TForm1::applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX,
                             double stepY)
{
    TSandbox* window = sandboxById(windowId);
    if (!window)
        return;
    window->applyGrid(flags, stepX, stepY);
    if (window == m_active)
        if (const itemRec_t* header = window->design().header())
            showGridMenus(header->header.gridFlags);
}

void TForm1::customizeColors()
{
    panels::runCustomColorDialog(this, m_params.custom.dialogColors);
}

void TForm1::showHost(HostId host, int code, int value, const QString& text)
{
    HostWindow* window = host == HostId::X ? m_hostX : m_hostY;
    if (window)
        window->showCode({code, value, text});
}

// --- pages ----------------------------------------------------------------------------------------

void TForm1::switchPage(int page, bool onlyIfChanged, bool record)
{
    if (onlyIfChanged && page == m_navigator.page())
        return;
    if (m_switching)
        return;
    m_switching = true;

    // Recorded before the page changes, so that Back returns to the state being left.
    if (record)
        m_navigator.record(page, m_active ? m_active->windowId() : -1, m_active ? &m_active->editor() : nullptr);

    // The pointer panel is only hidden, never freed: it is the page shown most often.
    m_navigator.pageShown(page);
    const panels::PanelKind kind = panelOfPage(page);
    if (m_panel) {
        m_panel->hide();
        if (m_panel != m_toolbox)
            m_panel->deleteLater();
        m_panel = nullptr;
    }
    if (kind == panels::PanelKind::Toolbox && m_toolbox) {
        m_panel = m_toolbox;
    } else {
        m_panel = panels::createFineTunePanel(kind, *this, Panel3);
        if (m_panel) {
            Panel3->layout()->addWidget(m_panel);
            if (kind == panels::PanelKind::Toolbox)
                m_toolbox = m_panel;
        }
    }
    m_panelKind = kind;
    if (m_panel) {
        m_panel->showPage(page);
        m_panel->show();
        fitLeftColumn();
    }

    NextActionContext context;
    if (m_active) {
        const itemRec_t* first = m_active->design().firstSelected();
        context.activeHasSelection = first != nullptr;
        context.firstSelectedIsText = first && first->item.kind == kind::kText;
    }
    m_nextActions = nextActionsOfPage(page, context);
    m_nextActionPanel->showActions(m_nextActions);

    // The spline and curve tools start with the closedness last chosen for them.
    if (page == code(PageCode::SplineTool))
        m_params.polyshape = m_params.polystate;
    else if (page == code(PageCode::SolidTool))
        m_params.polyshape = 2;
    else if (page == code(PageCode::CurveTool))
        m_params.bpolyshape = m_params.bpolystate;
    else if (page == code(PageCode::OblongTool))
        m_params.bpolyshape = 2;
    if (m_active)
        m_active->selectTool(page);
    if (isToolPage(page) || page == code(PageCode::Pointer))
        m_procs->showCurrentTool(page);
    if (startsNewDesignTimer(page)) {
        if (sandboxes().isEmpty()) {
            // The design the timer opens starts with this tool.
            if (const int tool = toolForNewDesign(page))
                m_toolForNextDesign = tool;
        }
        Timer2->start();
    }

    // The arrows and the selection buttons depend on the page just recorded.
    updateArrows();
    showSelectionState();
    m_switching = false;
}

void TForm1::runCommand(int command)
{
    switch (command) {
    case code(Command::PageBeforeHint): switchPage(m_navigator.pageBeforeHint(), false, true); break;
    case code(PageCode::SelectedText):
        switchPage(m_active && m_active->design().firstSelected() ? code(PageCode::SelectedText) : code(PageCode::Pointer), false, true);
        break;
    case code(PageCode::InsertPicture): insertPicture(); break;
    case code(HostPanel::EditClip):
    case code(HostPanel::MultiplyClips): {
        // The window is named after the picture the clip was cut from, as when it went in.
        QString pictureFile;
        if (const itemRec_t* first = m_active ? m_active->design().firstSelected() : nullptr;
            first && first->item.kind == kind::kPictureClip)
            if (const itemRec_t* data = m_active->design().findPictureData(first->item.pictureKey))
                pictureFile = QString::fromStdU16String(getText(data));
        showHost(HostId::X, command, 0, pictureFile);
        break;
    }
    // A spline or curve still being drawn keeps its tool's page, unrecorded.
    case code(Command::SplineGoesOn): switchPage(code(PageCode::SplineTool), true, false); break;
    case code(Command::SolidGoesOn): switchPage(code(PageCode::SolidTool), true, false); break;
    case code(Command::CurveGoesOn): switchPage(code(PageCode::CurveTool), true, false); break;
    case code(Command::OblongGoesOn): switchPage(code(PageCode::OblongTool), true, false); break;
    default: switchPage(command, false, true); break;
    }
}

void TForm1::chooseNextAction(int k)
{
    const auto& shown = m_nextActionPanel->shownActions();
    if (k >= 0 && k < int(shown.size()))
        runNextAction(shown[k], false);
}

void TForm1::runNextActionLater(int action) { runNextAction(action, true); }

void TForm1::runNextAction(int action, bool later)
{
    const NextActionTarget target = nextActionTarget(action);
    using Kind = NextActionTarget::Kind;
    const auto run = [this, later](int command) {
        if (later)
            deferCommand(command);
        else
            runCommand(command);
    };
    if (target.kind == Kind::Deferred) {
        deferCommand(target.command);
        return;
    }
    if (target.kind == Kind::Join || target.kind == Kind::Split) {
        // The groups change through the design editor; the page follows.
        if (m_active)
            m_active->applyEdit(target.kind == Kind::Join ? m_active->editor().joinSelection()
                                                          : m_active->editor().splitSelection());
        run(target.command);
        return;
    }
    int command = target.command;
    if (target.selectLast) {
        if (m_active) {
            m_active->editor().selectLast();
            m_active->repaintDesign();
            m_active->restartSelectionTimer();
        }
        if (!m_active || !m_active->design().firstSelected()) {
            run(code(PageCode::Pointer));
            return;
        }
    }
    if (target.hintSwitch > 0 && !m_params.hints[target.hintSwitch - 1])
        command = target.commandWhenHintOff;
    run(command);
}

void TForm1::updateArrows()
{
    const bool back = m_navigator.canGoBack();
    m_nextActionPanel->showArrows(back, m_navigator.canGoForward());
    m_nextActionPanel->showBackLabel(back);
}

void TForm1::moveInHistory(bool forward)
{
    const std::optional<historyEntry_t> entry = forward ? m_navigator.forward() : m_navigator.back();
    if (!entry) {
        if (!forward)
            switchPage(code(PageCode::Pointer), false, false);
        return;
    }
    if (isItemPage(entry->page)) {
        if (TSandbox* window = sandboxById(entry->windowId)) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
                m_mdi->setActiveSubWindow(sub);
            activateSandbox(window);
            window->repaintDesign();
            window->restartSelectionTimer();
        }
    }
    switchPage(entry->page, false, false);
}

void TForm1::goBack() { moveInHistory(false); }
void TForm1::goForward() { moveInHistory(true); }

void TForm1::showSelectionState()
{
    // One look at the design serves the selection buttons and the commands.
    const editing::CommandState state = m_active ? m_active->editor().commands() : editing::CommandState{};
    TProcs::SelectionState s;
    s.anySelected = state.anySelected;
    s.twoOrMoreUnits = state.twoOrMoreUnits;
    s.groupedSelected = state.groupedSelected;
    s.clipboardHasItem = m_clipboard.canPaste();
    m_procs->showSelectionButtons(s);
    refreshCommands(state);
}

// --- zoom -------------------------------------------------------------------------------------------

void TForm1::setZoom(double zoom)
{
    showZoom(zoom);
    if (m_active)
        m_active->applyZoom(m_zoom);
}

void TForm1::showZoom(double zoom)
{
    m_zoom = render::validZoom(zoom);
    const int level = render::checkedZoomLevel(m_zoom);
    for (int i = 0; i < int(m_zoomActions.size()); ++i)
        m_zoomActions[i]->setChecked(i == level);
    m_procs->showZoom(m_zoom);
}

// --- designs ------------------------------------------------------------------------------------------

QList<TSandbox*> TForm1::sandboxes() const
{
    QList<TSandbox*> list;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<TSandbox*>(sub->widget()); window && !window->isClosing())
            list << window;
    return list;
}

QStringList TForm1::windowTitles() const
{
    QStringList titles;
    for (const TSandbox* window : sandboxes())
        titles << window->title();
    return titles;
}

TSandbox* TForm1::sandboxById(std::int32_t windowId) const
{
    for (TSandbox* window : sandboxes())
        if (window->windowId() == windowId)
            return window;
    return nullptr;
}

TSandbox* TForm1::createSandbox()
{
    const int before = int(m_mdi->subWindowList().size());
    auto* window = new TSandbox(*this);
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    const QRect place = cascadePlace(m_mdi->viewport()->size(), before,
                                     sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    sub->resize(place.size());
    // Placed here, the area leaves it alone: its own placement ignores what is visible.
    sub->move(place.topLeft());
    return window;
}

void TForm1::copySelection()
{
    if (!m_active || !m_active->editor().hasSelection())
        return;
    m_active->editor().copySelection(m_clipboard);
    // Other programs get a picture of what was copied; Paste here uses the items themselves.
    QString problem;
    const QImage picture = output::clipboardPicture(m_clipboard.list(), &render::standardEffects(),
                                                    document::screenMetrics(), &problem);
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
    showSelectionState();
}

void TForm1::pasteClipboard()
{
    if (!m_active || !m_clipboard.canPaste())
        return;
    m_active->applyEdit(m_active->editor().paste(m_clipboard, [this] { return drawPictureKey(); }));
    m_active->canvas()->setFocus();
}

std::int32_t TForm1::drawPictureKey() const
{
    const QList<TSandbox*> open = sandboxes();
    return drawIdentifier(1, [this, &open](std::int32_t key) {
        if (m_clipboard.holdsPicture(key))
            return true;
        return std::any_of(open.begin(), open.end(),
                           [key](TSandbox* w) { return w->design().findPictureData(key) != nullptr; });
    });
}

TSandbox* TForm1::openPath(const QString& path)
{
    const QList<TSandbox*> open = sandboxes();
    const std::int32_t id = drawIdentifier(0, [&open](std::int32_t v) {
        return std::any_of(open.begin(), open.end(), [v](const TSandbox* w) { return w->windowId() == v; });
    });

    // An untouched new design in the only window gives way to the file.
    TSandbox* window = nullptr;
    if (open.size() == 1 && open.front()->design().untouched() && !path.isEmpty()) {
        window = open.front();
        removeWindowEntry(window->windowId());
    } else {
        window = createSandbox();
    }
    window->startDesign(path, id, output::newDesignSettings(m_params));
    const auto untitled = [this, window] {
        window->setFileName(QString());
        window->setUntitledNumber(QString::number(++m_untitledCounter));
    };

    bool loaded = false;
    bool newerVersion = false;
    std::optional<qint64> cutAt;
    const bool picture = isPictureFile(path);
    if (picture) {
        untitled();
        m_lastPicture = path;
    } else if (!path.isEmpty()) {
        ReadOptions options;
        options.acceptInvalidFile = [this] {
            return showMessage(this, MessageKind::Warning, QString::fromLatin1(kInvalidFileQuestion),
                               QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes;
        };
        const ReadResult result = readDesign(path, window->design(), options);
        if (result.ok()) {
            window->designLoaded(id);
            loaded = true;
            newerVersion = result.newerVersion();
            if (result.cutShort)
                cutAt = result.cutAt;
        } else {
            // A missing file or a declined one opens nothing; a failed read, or a file that
            // holds no design (empty, cut short at its start, foreign), says why. The window
            // keeps the new design it was started with.
            const FileError::Kind kind = result.error->kind;
            if (kind == FileError::Kind::CannotRead || kind == FileError::Kind::NoDesign)
                showMessage(this, MessageKind::Error,
                            QStringLiteral("Cannot read the file %1.\n%2").arg(path, result.error->message),
                            QMessageBox::Ok);
            untitled();
        }
    } else {
        untitled();
        window->selectTool(m_toolForNextDesign);
    }

    window->refreshTitle();
    showWindowEntry(*window);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    window->markSetUp();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    activateSandbox(window);
    // A reused window was active already, so activating it checked nothing: its entry is new.
    checkWindowEntry();
    if (loaded)
        showZoom(window->zoom());
    refreshCommands();
    window->paintProgressively();
    if (cutAt)
        showMessage(this, MessageKind::Warning, cutShortWarning(path, *cutAt), QMessageBox::Ok);
    if (newerVersion)
        showMessage(this, MessageKind::Warning, QString::fromLatin1(kNewerVersionWarning), QMessageBox::Ok);
    if (picture)
        showHost(HostId::X, kInsertPictureCode, 0, path);
    return window;
}

void TForm1::newDesign() { openPath(QString()); }

void TForm1::insertPicture()
{
    const auto chosen = runFileDialog(this, pictureDialogRequest(m_params, m_lastPicture));
    if (!chosen)
        return;
    if (rememberPictureChoice(m_params, *chosen) == PictureChoice::Design) {
        if (!m_active)
            newDesign();
        pasteDesignFile(*chosen);
        return;
    }
    openPictureInsertion(*chosen);
}

void TForm1::openPictureInsertion(const QString& path)
{
    if (!m_active)
        newDesign();
    m_lastPicture = path;
    showHost(HostId::X, kInsertPictureCode, 0, path);
}

void TForm1::pasteDesignFile(const QString& path)
{
    itemList_t read;
    ReadOptions options;
    options.acceptInvalidFile = [this] {
        return showMessage(this, MessageKind::Warning, QString::fromLatin1(kInvalidFileQuestion),
                           QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    const ReadResult result = readDesign(path, read, options);
    if (!result.ok()) {
        // Whatever the clipboard held is gone either way, so that a later Paste cannot bring in
        // half of this file or something the user no longer expects.
        m_clipboard.clear();
        const FileError::Kind kind = result.error->kind;
        if (kind == FileError::Kind::CannotRead || kind == FileError::Kind::NoDesign)
            showMessage(this, MessageKind::Error,
                        QStringLiteral("Cannot read the file %1.\n%2").arg(path, result.error->message), QMessageBox::Ok);
        showSelectionState();
        return;
    }
    m_clipboard.takeDesign(read);
    m_lastPicture = path;
    pasteClipboard();
    showSelectionState();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && (isDesignFile(path) || isPictureFile(path))) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (openDropped(event->mimeData()->urls()))
        event->acceptProposedAction();
}

bool TForm1::openDropped(const QList<QUrl>& urls)
{
    QStringList designs;
    QString picture;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (isDesignFile(path))
            designs << path;
        else if (isPictureFile(path) && picture.isEmpty())
            picture = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    if (designs.isEmpty() && picture.isEmpty())
        return false;
    // After the drop has returned: opening shows message boxes and windows of its own.
    QTimer::singleShot(0, this, [this, designs, picture] {
        for (const QString& path : designs)
            openRequest(path);
        // One clip editor at a time: of several pictures the first is taken.
        if (!picture.isEmpty())
            openPictureInsertion(picture);
    });
    return true;
}

void TForm1::openWithDialog()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = QStringLiteral("Open");
    request.folder = m_params.docdir;
    request.fileName = m_lastOpenedFile;
    request.defaultSuffix = QStringLiteral("qlmk");
    request.filters = designFileFilters();
    request.selectedFilter = 1;
    const auto chosen = runFileDialog(this, request);
    if (!chosen)
        return;
    m_params.docdir = QFileInfo(*chosen).absolutePath();
    addRecent(*chosen);
    m_lastOpenedFile = *chosen;
    openPath(*chosen);
}

void TForm1::openRequest(const QString& path)
{
    if (!m_params.setupdone) {
        m_pendingRequests << path;
        return;
    }
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    const QString full = QDir::cleanPath(info.absoluteFilePath());
    m_params.docdir = info.absolutePath();
    addRecent(full);
    m_lastOpenedFile = full;
    openPath(full);
}

void TForm1::reopen(int entry)
{
    if (entry < 1 || entry > settings::kReopenCount)
        return;
    const QString path = m_params.reopen[entry - 1].trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(this, MessageKind::Warning, QStringLiteral("Cannot find the file."), QMessageBox::Cancel);
        return;
    }
    openPath(path);
}

void TForm1::clearRecentFilesAsked()
{
    if (showMessage(this, MessageKind::Confirmation, QStringLiteral("Clear the list of recently used files?"),
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    clearRecentFiles(m_params.reopen);
    rebuildReopenMenu();
}

void TForm1::addRecent(const QString& path)
{
    addRecentFile(m_params.reopen, path);
    rebuildReopenMenu();
}

void TForm1::rebuildReopenMenu()
{
    for (int i = 0; i < int(m_reopenActions.size()); ++i) {
        const QString entry = m_params.reopen[i].trimmed();
        m_reopenActions[i]->setText(menuText(displayName(entry)));
        m_reopenActions[i]->setToolTip(entry);
        m_reopenActions[i]->setVisible(!entry.isEmpty());
    }
    m_reopenMenu->setEnabled(!recentFilesEmpty(m_params.reopen));
}

bool TForm1::writeTo(TSandbox& window, const QString& path)
{
    if (const auto error = writeDesign(window.design(), path)) {
        // The old file is as it was and the design stays modified.
        showMessage(this, MessageKind::Error,
                    QStringLiteral("Cannot save the file %1.\n%2").arg(path, error->message), QMessageBox::Ok);
        return false;
    }
    return true;
}

bool TForm1::save(TSandbox& window, bool fromQuestion)
{
    const QString name = window.fileName().trimmed();
    const bool saved = !name.isEmpty() && QFileInfo(name).isFile() ? writeTo(window, name)
                                                                   : saveAs(window, fromQuestion);
    window.refreshTitle();
    showWindowEntry(window);
    checkWindowEntry();
    return saved;
}

bool TForm1::saveAs(TSandbox& window, bool fromQuestion)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save As");
    request.folder = m_params.docdir;
    // From a close or exit question an untitled design suggests the title it shows.
    request.fileName = fromQuestion && window.fileName().trimmed().isEmpty()
        ? window.title()
        : QFileInfo(window.fileName().trimmed()).fileName();
    request.defaultSuffix = QStringLiteral("qlmk");
    request.filters = designFileFilters();
    request.selectedFilter = 1;
    const auto chosen = runFileDialog(this, request);
    if (!chosen)
        return false;
    m_params.docdir = QFileInfo(*chosen).absolutePath();
    if (QFileInfo::exists(*chosen)
        && showMessage(this, MessageKind::Confirmation, QStringLiteral("Replace the existing file?"),
                       QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return false;   // the design keeps its own name, so a later Save cannot hit that file
    if (!writeTo(window, *chosen))
        return false;
    window.setFileName(*chosen);
    addRecent(*chosen);
    window.refreshTitle();
    showWindowEntry(window);
    checkWindowEntry();
    return true;
}

bool TForm1::documentMayClose(TSandbox& window)
{
    bool mayClose = true;
    if (window.design().modified()) {
        const QString name = window.fileName().trimmed();
        const QString question = name.isEmpty()
            ? QStringLiteral("Do you want to save the file?")
            : QStringLiteral("Do you want to save changes to %1?").arg(displayName(name));
        const auto answer = showMessage(this, MessageKind::Confirmation, question,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            mayClose = save(window, true);
        else
            mayClose = answer == QMessageBox::No;
    }
    if (!window.fileName().trimmed().isEmpty())
        addRecent(window.fileName().trimmed());
    return mayClose;
}

void TForm1::documentDestroyed(TSandbox* window, std::int32_t windowId)
{
    if (m_destroying)
        return;
    removeWindowEntry(windowId);
    if (m_active == window)
        m_active = nullptr;
    Timer4->start();
    // Another window takes over once this one is gone.
    QTimer::singleShot(0, this, [this] {
        if (m_active || m_destroying)
            return;
        QMdiSubWindow* sub = m_mdi->currentSubWindow();
        auto* next = sub ? qobject_cast<TSandbox*>(sub->widget()) : nullptr;
        if (!next || next->isClosing()) {
            const QList<TSandbox*> rest = sandboxes();
            next = rest.isEmpty() ? nullptr : rest.back();
        }
        if (next)
            activateSandbox(next);
    });
}

void TForm1::commandsChanged(TSandbox& window)
{
    if (&window == m_active)
        showSelectionState();
}

editing::ToolSettings TForm1::toolSettings() { return toolSettingsOf(m_params); }

bool TForm1::hintEnabled(int page)
{
    const int n = hintSwitchOfPage(page);
    return n == 0 || m_params.hints[n - 1];
}

void TForm1::clipEditorAsked(TSandbox& window)
{
    if (&window != m_active)
        return;
    if (!commandPending())
        deferCommand(code(HostPanel::EditClip));
}

void TForm1::insertClips(const editing::ClipEditor& clipEditor)
{
    TSandbox* window = m_active;
    if (!window || window->isClosing())
        return;
    editing::ClipInsertSettings settings;
    settings.style.clframe = m_params.clframe;
    settings.style.frcolor = m_params.frcolor;
    settings.style.frwidth = m_params.frwidth;
    settings.style.shpict[0] = m_params.shpict.elevation;
    settings.style.shpict[1] = m_params.shpict.fade;
    settings.style.shpict[2] = m_params.shpict.lightness;
    settings.style.frplas = m_params.frplas;
    settings.drawPictureKey = [this] { return drawPictureKey(); };
    settings.hint1077 = hintEnabled(kInsertedClipsHint);
    editing::ClipInsertResult result;
    window->applyEdit(window->editor().insertClips(clipEditor, settings, result));
    if (!result.ok()) {
        // The handles went before the records were looked at: they come back.
        window->repaintDesign();
        return;
    }
    showSelectionState();
    const int page = code(result.page);
    if (result.fullRepaint) {
        if (result.select)
            window->design().selectOnly(result.select);
        window->repaintDesign();
        window->restartSelectionTimer();
        switchPage(page, false, true);
        return;
    }
    // Once the clip editor has gone; a window closed meanwhile takes its timer with it.
    QTimer::singleShot(kInsertedClipsMs, window, [this, window, page] {
        window->repaintDesign();
        if (window == m_active)
            switchPage(page, false, true);
    });
}

void TForm1::pageAsked(TSandbox& window, int page)
{
    if (&window == m_active)
        switchPage(page, false, true);
}

void TForm1::zoomStepAsked(TSandbox& window, bool in)
{
    if (&window != m_active)
        return;
    setZoom(in ? render::zoomIn(m_zoom) : render::zoomOut(m_zoom));
}

void TForm1::subWindowActivated(QMdiSubWindow* sub)
{
    // Nothing active means the program's focus went to another of its windows (a host window,
    // a dialog): the active design stays the one the user last worked on.
    if (!sub)
        return;
    if (auto* window = qobject_cast<TSandbox*>(sub->widget()); window && !window->isClosing())
        activateSandbox(window);
}

void TForm1::activateSandbox(TSandbox* window)
{
    if (!window || window == m_active)
        return;
    if (m_active)
        m_toolForNextDesign = m_active->tool();
    m_active = window;
    if (window->isSetUp()) {
        showZoom(window->zoom());
        if (const itemRec_t* header = window->design().header())
            showGridMenus(header->header.gridFlags);
        m_activationTimer->start();
    }
    checkWindowEntry();
    showSelectionState();
}

void TForm1::showWindowEntry(TSandbox& window)
{
    const std::int32_t id = window.windowId();
    QAction* entry = nullptr;
    for (QAction* a : m_windowMenu->actions())
        if (a->data().toInt() == id)
            entry = a;
    if (!entry) {
        entry = m_windowMenu->addAction(QString());
        entry->setObjectName(QStringLiteral("window%1").arg(id));
        entry->setData(id);
        entry->setCheckable(true);
        m_windowGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, id] {
            if (TSandbox* w = sandboxById(id)) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                    m_mdi->setActiveSubWindow(sub);
                activateSandbox(w);
            }
        });
    }
    entry->setText(menuText(window.title()));
    m_windowMenu->menuAction()->setVisible(true);
}

void TForm1::removeWindowEntry(std::int32_t windowId)
{
    for (QAction* a : m_windowMenu->actions()) {
        if (a->data().toInt() == windowId) {
            m_windowGroup->removeAction(a);
            m_windowMenu->removeAction(a);
            a->deleteLater();
        }
    }
    m_windowMenu->menuAction()->setVisible(!m_windowMenu->actions().isEmpty());
}

void TForm1::checkWindowEntry()
{
    const bool any = m_active != nullptr;
    const std::int32_t id = any ? m_active->windowId() : -1;
    for (QAction* a : m_windowMenu->actions())
        a->setChecked(any && a->data().toInt() == id);
    const QString title = any ? menuText(m_active->title()) : QString();
    for (const char* name : {"pageSetupCurrent", "gridSnapCurrent"}) {
        m_actions[name]->setText(title);
        m_actions[name]->setVisible(any);
    }
    for (QAction* separator : findChildren<QAction*>())
        if (separator->objectName() == QLatin1String("pageSetupSeparator")
            || separator->objectName() == QLatin1String("gridSnapSeparator"))
            separator->setVisible(any);
}

void TForm1::showGridMenus(const std::uint8_t (&flags)[6])
{
    const editing::GridMenuState s = editing::gridMenuState(flags);
    const auto pick = [this](const char* prefix, editing::GridAxes axes) {
        const char* which = axes == editing::GridAxes::Both         ? "Both"
                            : axes == editing::GridAxes::Horizontal ? "Horizontal"
                            : axes == editing::GridAxes::Vertical   ? "Vertical"
                                                                    : "None";
        m_actions[QString::fromLatin1(prefix) + QString::fromLatin1(which)]->setChecked(true);
    };
    pick("grid", s.grid);
    pick("anchors", s.anchors);
    pick("snap", s.snap);
    m_actions["gridReset"]->setEnabled(s.resetEnabled);
    m_actions["anchors"]->setEnabled(s.anchorsEnabled);
    m_actions["resetHorizontal"]->setEnabled(s.resetHorizontalEnabled);
    m_actions["resetVertical"]->setEnabled(s.resetVerticalEnabled);
    m_actions["resetBoth"]->setEnabled(s.resetBothEnabled);
    m_procs->setToggled(TProcs::kGridlines, s.gridButtonOn);
    m_procs->setToggled(TProcs::kSnap, s.snapButtonOn);
}

void TForm1::setGridSwitch(editing::GridSwitch which, editing::GridAxes axes)
{
    if (!m_active || !m_active->design().header())
        return;
    m_active->applyEdit(m_active->editor().setGridSwitch(which, axes));
    showGridMenus(m_active->design().header()->header.gridFlags);
}

void TForm1::printActive()
{
    if (m_active)
        printSandbox(*m_active);
}

void TForm1::printSandbox(TSandbox& window)
{
    if (!window.design().header())
        return;
    // A sheet of several cards asks which of them to print first; its OK prints.
    if (output::isMultiCardLayout(window.design().header()) && m_hostY
        && m_hostY->showCode({code(HostPanel::PrintSelection), window.windowId(), window.title()}))
        return;
    output::ui::printDesign(this, window.design(), window.title(), window.printSelection());
}

void TForm1::previewActive(bool exportWhenShown)
{
    if (!m_active || !m_active->design().header())
        return;
    // The smooth export takes the stored selection as it is, without asking.
    if (!exportWhenShown && output::isMultiCardLayout(m_active->design().header()) && m_hostY
        && m_hostY->showCode({code(HostPanel::PreviewSelection), m_active->windowId(), m_active->title()}))
        return;
    showPreview(*m_active, exportWhenShown);
}

void TForm1::showPreview(TSandbox& window, bool exportWhenShown)
{
    if (m_hostX)
        m_hostX->showCode({code(HostPanel::Preview), window.windowId(), window.title(), exportWhenShown});
}

QString TForm1::printSelection(std::int32_t windowId)
{
    const TSandbox* window = sandboxById(windowId);
    return window ? window->printSelection() : QString();
}

void TForm1::confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview)
{
    TSandbox* window = m_active;
    if (!window || window->windowId() != windowId)
        return;
    window->setPrintSelection(selection);
    if (preview) {
        showPreview(*window, false);
        return;
    }
    // The print starts once the selection window has closed; a window closed meanwhile takes
    // its timer with it.
    QTimer::singleShot(100, window, [this, window] {
        output::ui::printDesign(this, window->design(), window->title(), window->printSelection());
    });
}

void TForm1::printWindow(std::int32_t windowId)
{
    // After the caller (a host button) has returned, so that its host can hide first.
    if (TSandbox* window = sandboxById(windowId))
        QTimer::singleShot(0, window, [this, window] { printSandbox(*window); });
}

void TForm1::exportActive()
{
    if (m_active && m_active->design().header())
        output::ui::exportDesign(this, m_active->design(), m_params);
}

bool TForm1::routeKey(QWindow* window, QKeyEvent& event)
{
    // The clip editor takes every key first, unless a customization window stands above it.
    if (m_hostX && m_hostX->isVisible() && m_hostX->panel() && !(m_hostY && m_hostY->isVisible())) {
        const int shown = m_hostX->code();
        if (shown == kInsertPictureCode || shown == code(HostPanel::EditClip) || shown == code(HostPanel::MultiplyClips))
            return m_hostX->panel()->routeKey(event);
    }
    if (window != windowHandle() || !m_active)
        return false;
    return m_active->routeKey(event);
}

// --- timers ----------------------------------------------------------------------------------------

void TForm1::timer1Fired()
{
    const int code = m_deferred;
    m_deferred = 0;
    if (code)
        runCommand(code);
}

void TForm1::timer2Fired()
{
    const QStringList pending = std::exchange(m_pendingRequests, {});
    for (const QString& path : pending)
        openRequest(path);
    if (sandboxes().isEmpty())
        newDesign();
}

void TForm1::timer4Fired()
{
    if (!sandboxes().isEmpty())
        return;
    setZoom(1.0);
    switchPage(code(PageCode::Pointer), false, true);
    checkWindowEntry();
    const auto flags = settings::gridFlagsFromSetting(m_params.defaults.grid);
    m_procs->setToggled(TProcs::kGridlines, flags[0] || flags[3]);
    m_procs->setToggled(TProcs::kSnap, flags[2] || flags[5]);
    refreshCommands();
}

void TForm1::timer6Fired() { showHost(HostId::X, kFirstTimeSetupCode, 0, QString()); }

void TForm1::timer7Fired()
{
    const std::int32_t light = m_params.lgtdir;
    if (light < 0 || light > 3)
        return;
    for (TSandbox* window : sandboxes()) {
        itemRec_t* header = window->design().header();
        if (!header || header->header.lightDirection == light)
            continue;
        header->header.lightDirection = static_cast<std::uint8_t>(light);
        window->pipeline().discardClipCaches();
        window->repaintDesign();
    }
}

void TForm1::completeFirstTimeSetup(std::int32_t unitCode)
{
    m_params.setApplicationUnits(unitCode);
    const bool unitStored = settings::storeFirstTimeSetup(m_params, *m_env.store, unitCode);
    m_params.setupdone = 1;
    const std::int32_t registration = m_env.registerFileType ? m_env.registerFileType() : 0;
    settings::storeRegistrationResult(m_params, *m_env.store, registration ? registration : (unitStored ? 0 : 1));
}

void TForm1::hostHidden(int code, bool completed)
{
    if (m_panel)
        m_panel->reloadLists();
    const bool clipEditor = code == kInsertPictureCode || code == app::code(HostPanel::EditClip)
        || code == app::code(HostPanel::MultiplyClips);
    if (clipEditor) {
        // Nothing of the clip editor outlives its window but what Insert wrote.
        m_hostX->discardPanel();
    } else if (m_hostX && m_hostX->isVisible() && m_hostX->panel()) {
        // A customization window above the clip editor may have changed its lists.
        m_hostX->panel()->reloadLists();
    }
    if (code == kFirstTimeSetupCode) {
        if (completed) {
            Timer2->start();
        } else if (!m_params.setupdone && m_env.quit) {
            m_exiting = true;
            m_env.quit();
        }
    }
}

// --- shutdown ---------------------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event)
{
    if (m_destroying || m_exiting) {
        event->accept();
        return;
    }
    exitAsked(event);
}

void TForm1::exitAsked(QCloseEvent* event)
{
    const auto firstModified = [this]() -> TSandbox* {
        for (TSandbox* window : sandboxes())
            if (window->design().modified())
                return window;
        return nullptr;
    };
    if (firstModified()) {
        const auto answer = showMessage(
            this, MessageKind::Warning,
            QStringLiteral("One or more files were modified, but the changes have not been saved.\n"
                           "Do you want to save the files?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            while (TSandbox* window = firstModified()) {
                auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
                m_mdi->setActiveSubWindow(sub);
                activateSandbox(window);
                if (!save(*window, true)) {
                    event->ignore();
                    return;
                }
                sub->close();
            }
        }
    }
    m_exiting = true;
    event->accept();
    for (HostWindow* host : {m_hostX, m_hostY})
        if (host)
            host->hide();
    if (m_env.quit)
        m_env.quit();
}

} // namespace quillmark::app
