#pragma once

#include "app/AppEnvironment.h"
#include "app/ArrangeCommands.h"
#include "app/CanvasMenu.h"
#include "app/ClipboardCommands.h"
#include "app/DocumentHost.h"
#include "app/FileCommands.h"
#include "app/FirstTimeSetup.h"
#include "app/GridMenus.h"
#include "app/MenuTable.h"
#include "app/MergeCommands.h"
#include "app/PageSwitcher.h"
#include "app/PictureInsertion.h"
#include "app/PrintCommands.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QMainWindow>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QUrl;
class QActionGroup;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QTimer;
class QWindow;

namespace quillmark::editing {
struct CommandState;
}

namespace quillmark::app {

class HostWindow;
class KeyRouter;
class NextActionPanel;
class RecoveryCopies;
class PositionStrip;
class TProcs;

// The main window: a multiple-document frame whose children are the document windows. It builds
// the frame, the menus from the menu table, the tool strip and the left column, owns the
// settings and the two host windows, and wires every command to the part that does it: files,
// the window list, pages, printing, pictures, the clipboard, the grid menus, arranging and the
// first-time setup.
class TForm1 : public QMainWindow, public panels::ShellServices, public DocumentHost
{
    Q_OBJECT

public:
    explicit TForm1(AppEnvironment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- panels::ShellServices -------------------------------------------------------------
    settings::TParams& params() override { return m_params; }
    document::itemList_t* activeDesign() override;
    void repaintActiveDesign() override;
    void deferCommand(int code) override { m_pages->deferCommand(code); }
    void recordPage(int page) override { m_pages->recordPage(page); }
    bool commandPending() const override { return m_pages->commandPending(); }
    bool openPageSetup() override;
    editing::DesignEditor* activeEditor() override;
    void applyEdit(const editing::EditOutcome& outcome) override;
    void restartPlainLookTimer() override;
    void raiseNextActionButton(int position) override;
    void raiseToolButton(int number) override;
    void flattenButtons() override;
    void runNextActionLater(int action) override { m_pages->runNextActionLater(action); }
    void undoActiveDesign() override;
    void redoActiveDesign() override;
    void pictureEditorToOptions(bool lastOutline) override { m_pictures->pictureEditorToOptions(lastOutline); }
    void showHost(shell::HostId host, int code, int value, const QString& text) override;
    void customListsChanged() override { emit listsChanged(); }
    void lightDirectionChanged() override;
    void recoverySettingsChanged() override;
    document::itemList_t* designById(std::int32_t windowId) override { return m_windows->designById(windowId); }
    render::SpeedOptions speedOptions(std::int32_t windowId) override { return m_windows->speedOptions(windowId); }
    void applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options) override
    {
        m_windows->applySpeedOptions(windowId, options);
    }
    void applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType,
                        const std::optional<document::StockRecord>& stock) override
    {
        m_windows->applyPageSetup(windowId, setup, designType, stock);
    }
    void applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX,
                         double stepY) override
    {
        m_gridMenus->applyDesignGrid(windowId, flags, stepX, stepY);
    }
    QString printSelection(std::int32_t windowId) override { return m_printing->printSelection(windowId); }
    output::SidesChoice printSides(std::int32_t windowId) override { return m_printing->printSides(windowId); }
    void confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview,
                               const document::PrintMarks& marks, const output::SidesChoice& sides) override
    {
        m_printing->confirmPrintSelection(windowId, selection, preview, marks, sides);
    }
    void printWindow(std::int32_t windowId) override { m_printing->printWindow(windowId); }
    bool printRun(std::int32_t windowId, std::unique_ptr<output::SheetSeries>& run) override
    {
        return m_printing->printRun(windowId, run);
    }
    editing::ClipInsertResult::Failure insertClips(const editing::ClipEditor& clipEditor) override
    {
        return m_pictures->insertClips(clipEditor);
    }
    void calibratePrinters(std::int32_t windowId) override { m_printing->calibrate(windowId); }
    stock::StockCatalog& stockCatalog() override;
    std::optional<QString> chooseFileToOpen(const QString& title, const QStringList& filters) override;

    // --- DocumentHost ----------------------------------------------------------------------
    bool documentMayClose(TSandbox& window) override { return m_files->mayClose(window); }
    void documentDestroyed(TSandbox* window, std::int32_t windowId) override;
    void designTouched(TSandbox& window) override;
    void zoomStepAsked(TSandbox& window, bool in) override;
    void commandsChanged(TSandbox& window) override;
    void gestureChanged(TSandbox& window) override;
    void pageAsked(TSandbox& window, int page) override;
    editing::ToolSettings toolSettings() override;
    bool hintEnabled(int page) override;
    void clipEditorAsked(TSandbox& window) override { m_pictures->clipEditorAsked(window); }
    void contextMenuAsked(TSandbox& window, QPoint globalPosition) override;
    void pointerMoved(TSandbox& window, const std::optional<QPointF>& position) override;

    // --- the parts that do the commands -----------------------------------------------------
    FileCommands& files() { return *m_files; }
    WindowList& windows() { return *m_windows; }
    PageSwitcher& pages() { return *m_pages; }
    PrintCommands& printing() { return *m_printing; }
    MergeCommands& merging() { return *m_merge; }
    PictureInsertion& pictures() { return *m_pictures; }
    ClipboardCommands& clipboard() { return *m_clipboard; }
    GridMenus& gridMenus() { return *m_gridMenus; }
    ArrangeCommands& arrange() { return *m_arrange; }
    FirstTimeSetup& firstTimeSetup() { return *m_firstTimeSetup; }
    CanvasMenu& canvasMenu() { return *m_canvasMenu; }
    RecoveryCopies& recovery() { return *m_recovery; }

    // --- pages ---------------------------------------------------------------------------------
    void switchPage(int page, bool onlyIfChanged, bool record) { m_pages->switchPage(page, onlyIfChanged, record); }
    void runCommand(int command) { m_pages->runCommand(command); }
    void goBack() { m_pages->goBack(); }
    void goForward() { m_pages->goForward(); }
    // The next-action button in position k (0..3) was chosen.
    void chooseNextAction(int k) { m_pages->chooseNextAction(k); }
    int currentPage() const { return m_pages->currentPage(); }
    const shell::NextActionSet& nextActions() const { return m_pages->nextActions(); }
    const PageHistory& history() const { return m_pages->history(); }

    // --- zoom ----------------------------------------------------------------------------------
    // Sets the program's zoom, shows it on the menu, slider and label, applies it to the active
    // design.
    void setZoom(double zoom);
    // The same without applying it: the menu check, slider and label follow a design's zoom.
    void showZoom(double zoom);
    double currentZoom() const { return m_zoom; }

    // --- designs -------------------------------------------------------------------------------
    void newDesign() { m_files->newDesign(); }
    void openWithDialog() { m_files->openWithDialog(); }
    bool save(TSandbox& window, bool fromQuestion = false) { return m_files->save(window, fromQuestion); }
    void openRequest(const QString& path) { m_files->openRequest(path); }
    bool openDropped(const QList<QUrl>& urls) { return m_files->openDropped(urls); }
    void insertPicture() { m_pictures->insertPicture(); }
    void openPictureInsertion(const QString& path) { m_pictures->openPictureInsertion(path); }
    void previewActive(bool exportWhenShown) { m_printing->previewActive(exportWhenShown); }

    TSandbox* activeSandbox() const { return m_windows->active(); }
    QList<TSandbox*> sandboxes() const { return m_windows->sandboxes(); }
    QStringList windowTitles() const { return m_windows->windowTitles(); }
    int toolForNextDesign() const { return m_windows->toolForNextDesign(); }
    QString lastOpenedFile() const { return m_files->lastOpenedFile(); }
    QString lastPicture() const { return m_files->lastPicture(); }
    QMdiArea* mdiArea() const { return m_mdi; }
    TProcs* toolStrip() const { return m_procs; }
    PositionStrip* positionStrip() const { return m_position; }
    QLabel* pointerPosition() const { return m_pointerPosition; }
    NextActionPanel* nextActionPanel() const { return m_nextActionPanel; }
    HostWindow* hostX() const { return m_hostX; }
    HostWindow* hostY() const { return m_hostY; }
    QMenu* reopenMenu() const { return m_files->reopenMenu(); }
    QMenu* windowMenu() const { return m_windows->menu(); }
    panels::FineTunePanel* hostedPanel() const { return m_pages->panel(); }
    // Offers a key to the picture editor while it is open, else (when the key arrived at the
    // main window) to the active document window.
    bool routeKey(QWindow* window, QKeyEvent& event);

    // --- what the parts ask of the frame ------------------------------------------------------
    // A menu entry by its object name.
    QAction* action(const QString& name) const { return m_actions.at(name); }
    // Enables the menu entries and tool-strip buttons by what the active design allows.
    void refreshCommands();
    // The same, with the selection-dependent tool-strip buttons.
    void showSelectionState();
    // Gives the left column the width of the panel it shows.
    void fitLeftColumn(const QWidget& panel);
    // Undo or redo in a design window, and the left column after it.
    void stepHistory(TSandbox& window, bool forward);

signals:
    // A customization dialog saved the custom lists.
    void listsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildGeneratedMenu(const QString& name, QMenu* parent);
    void runMenuCommand(const MenuEntry& entry);
    void toolStripClicked(int button);
    void refreshCommands(const editing::CommandState& state);
    void showHintChecks();
    // The position strip shows the active design's selection.
    void showPlacement();
    void buildLeftColumn(QWidget* central);
    void buildTimers();
    // Customize > Colors: the colour dialog with the custom colours of the settings.
    void customizeColors();
    void hostHidden(int code, bool completed);

    AppEnvironment m_env;
    settings::TParams m_params;

    // Layout.
    QWidget* Panel5 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QWidget* Panel3 = nullptr;
    QSplitter* Splitter2 = nullptr;
    NextActionPanel* m_nextActionPanel = nullptr;
    QMdiArea* m_mdi = nullptr;
    TProcs* m_procs = nullptr;
    PositionStrip* m_position = nullptr;
    QLabel* m_pointerPosition = nullptr;
    HostWindow* m_hostX = nullptr;
    HostWindow* m_hostY = nullptr;
    KeyRouter* m_keyRouter = nullptr;

    // The parts, children of this window.
    WindowList* m_windows = nullptr;
    FileCommands* m_files = nullptr;
    PageSwitcher* m_pages = nullptr;
    PrintCommands* m_printing = nullptr;
    MergeCommands* m_merge = nullptr;
    PictureInsertion* m_pictures = nullptr;
    ClipboardCommands* m_clipboard = nullptr;
    GridMenus* m_gridMenus = nullptr;
    ArrangeCommands* m_arrange = nullptr;
    FirstTimeSetup* m_firstTimeSetup = nullptr;
    CanvasMenu* m_canvasMenu = nullptr;
    RecoveryCopies* m_recovery = nullptr;
    // Made when first asked for, and read only when first searched.
    std::unique_ptr<stock::StockCatalog> m_stockCatalog;

    // Menus.
    std::map<QString, QAction*> m_actions;      // by object name
    std::vector<std::pair<const MenuEntry*, QAction*>> m_menuEntries;
    QActionGroup* m_zoomGroup = nullptr;
    std::vector<QAction*> m_zoomActions;

    // Timers.
    QTimer* Timer3 = nullptr;
    QTimer* Timer5 = nullptr;
    QTimer* Timer7 = nullptr;

    double m_zoom = 1.0;
    QChar m_decimalSeparator;
    QChar m_thousandSeparator;
    QStringList m_fontFamilies;
    bool m_destroying = false;
    bool m_exiting = false;
};

} // namespace quillmark::app
