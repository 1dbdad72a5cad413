#pragma once

#include "app/AppEnvironment.h"
#include "app/DocumentHost.h"
#include "app/MenuTable.h"
#include "app/PageCodes.h"
#include "app/PageHistory.h"
#include "app/PageNavigator.h"
#include "app/TSandbox.h"
#include "document/Clipboard.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>

class QAction;
class QUrl;
class QActionGroup;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTimer;
class QWindow;

namespace quillmark::panels {
class FineTunePanel;
}

namespace quillmark::app {

class HostWindow;
class KeyRouter;
class NextActionPanel;
class TProcs;

// The main window: a multiple-document frame whose children are the document windows. It owns
// the menus, the tool strip, the left column with the panel of the current page and the
// next-action area, the settings and the two host windows, and it decides what every command
// reaches.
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
    void deferCommand(int code) override;
    bool commandPending() const override { return m_deferred != 0; }
    bool openPageSetup() override;
    editing::DesignEditor* activeEditor() override;
    void applyEdit(const editing::EditOutcome& outcome) override;
    void restartPlainLookTimer() override;
    void raiseNextActionButton(int position) override;
    void raiseToolButton(int number) override;
    void flattenButtons() override;
    void runNextActionLater(int action) override;
    void undoActiveDesign() override;
    void pictureEditorToOptions(bool lastOutline) override;
    void showHost(panels::HostId host, int code, int value, const QString& text) override;
    void customListsChanged() override;
    void lightDirectionChanged() override;
    document::itemList_t* designById(std::int32_t windowId) override;
    render::SpeedOptions speedOptions(std::int32_t windowId) override;
    void applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options) override;
    void applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType) override;
    void applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX,
                         double stepY) override;
    QString printSelection(std::int32_t windowId) override;
    void confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview) override;
    void printWindow(std::int32_t windowId) override;
    void insertClips(const editing::ClipEditor& clipEditor) override;

    // --- pages ---------------------------------------------------------------------------------
    void switchPage(int page, bool onlyIfChanged, bool record);
    void runCommand(int command);
    void goBack();
    void goForward();
    // The next-action button in position k (0..3) was chosen.
    void chooseNextAction(int k);
    int currentPage() const { return m_navigator.page(); }
    const NextActionSet& nextActions() const { return m_nextActions; }
    const PageHistory& history() const { return m_navigator.history(); }

    // --- zoom ----------------------------------------------------------------------------------
    // Sets the program's zoom, shows it on the menu, slider and label, applies it to the active
    // design.
    void setZoom(double zoom);
    // The same without applying it: the menu check, slider and label follow a design's zoom.
    void showZoom(double zoom);
    double currentZoom() const { return m_zoom; }

    // --- designs -------------------------------------------------------------------------------
    // Opens a design file, a picture (as a new design with the picture insertion) or, for an
    // empty path, a new design. Returns the window it is in.
    TSandbox* openPath(const QString& path);
    void newDesign();
    void openWithDialog();
    void reopen(int entry);          // 1..16
    void clearRecentFilesAsked();
    // Saves the active design (or `window`). `fromQuestion`: started by a close or exit question.
    bool save(TSandbox& window, bool fromQuestion = false);
    bool saveAs(TSandbox& window, bool fromQuestion = false);
    // File > Print and File > Export > Exact for the active design.
    void printActive();
    void exportActive();
    // File > Print Preview, and File > Export > Smooth, which saves the preview once it is drawn.
    void previewActive(bool exportWhenShown);
    // The Print command for one window: a sheet of several cards asks which to print first.
    void printSandbox(TSandbox& window);
    void showPreview(TSandbox& window, bool exportWhenShown);
    // A path handed over by the desktop (another start of the program): opened as by File ▸
    // Open when it names an existing file, otherwise ignored.
    void openRequest(const QString& path);
    // Insert > Picture: a design file chosen is pasted into the active design, a picture opens
    // in the clip editor.
    void insertPicture();
    // The clip editor on a picture file, in the active design (a new one when none is open).
    void openPictureInsertion(const QString& path);
    // Files dropped onto the window: designs open, the first picture goes into the clip editor.
    // False when none of them is either.
    bool openDropped(const QList<QUrl>& urls);

    TSandbox* activeSandbox() const { return m_active; }
    QList<TSandbox*> sandboxes() const;          // in window order
    QStringList windowTitles() const;
    int toolForNextDesign() const { return m_toolForNextDesign; }
    QString lastOpenedFile() const { return m_lastOpenedFile; }
    QString lastPicture() const { return m_lastPicture; }
    QMdiArea* mdiArea() const { return m_mdi; }
    TProcs* toolStrip() const { return m_procs; }
    NextActionPanel* nextActionPanel() const { return m_nextActionPanel; }
    HostWindow* hostX() const { return m_hostX; }
    HostWindow* hostY() const { return m_hostY; }
    QMenu* reopenMenu() const { return m_reopenMenu; }
    QMenu* windowMenu() const { return m_windowMenu; }
    panels::FineTunePanel* hostedPanel() const { return m_panel; }
    // Offers a key to the picture editor while it is open, else (when the key arrived at the
    // main window) to the active document window.
    bool routeKey(QWindow* window, QKeyEvent& event);

signals:
    // A customization dialog saved the custom lists.
    void listsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // DocumentHost
    bool documentMayClose(TSandbox& window) override;
    void documentDestroyed(TSandbox* window, std::int32_t windowId) override;
    void zoomStepAsked(TSandbox& window, bool in) override;
    void commandsChanged(TSandbox& window) override;
    void pageAsked(TSandbox& window, int page) override;
    editing::ToolSettings toolSettings() override;
    bool hintEnabled(int page) override;
    void clipEditorAsked(TSandbox& window) override;

    void fitLeftColumn();   // widens the left column to the hosted panel
    void buildMenus();
    void buildGeneratedMenu(const QString& name, QMenu* parent);
    void runMenuCommand(const MenuEntry& entry);
    // Enables the menu entries and tool-strip buttons by what the active design allows.
    void refreshCommands();
    // Edit > Copy and Paste, the tool strip's buttons 16 and 15.
    void copySelection();
    // Tools > Grid, Anchors and Snap, and the tool strip's Gridlines and Snap buttons.
    void setGridSwitch(editing::GridSwitch which, editing::GridAxes axes);
    void pasteClipboard();
    // A picture key that no open design and nothing on the clipboard uses.
    std::int32_t drawPictureKey() const;
    // A design file read into the program's clipboard and pasted as by Paste; the clipboard is
    // emptied when the file cannot be read.
    void pasteDesignFile(const QString& path);
    void refreshCommands(const editing::CommandState& state);
    void showHintChecks();
    void buildLeftColumn(QWidget* central);
    void buildTimers();
    void rebuildReopenMenu();
    void addRecent(const QString& path);

    TSandbox* createSandbox();
    void activateSandbox(TSandbox* window);
    void subWindowActivated(QMdiSubWindow* window);
    void showWindowEntry(TSandbox& window);
    void removeWindowEntry(std::int32_t windowId);
    void checkWindowEntry();
    void showGridMenus(const std::uint8_t (&flags)[6]);
    void showSelectionState();
    bool writeTo(TSandbox& window, const QString& path);
    void exitAsked(QCloseEvent* event);
    TSandbox* sandboxById(std::int32_t windowId) const;

    // Next action `action` as its button runs it; `later` defers the page or command it ends with.
    void runNextAction(int action, bool later);
    void updateArrows();
    void moveInHistory(bool forward);

    void timer1Fired();
    void timer2Fired();
    void timer4Fired();
    void timer6Fired();
    void timer7Fired();
    void completeFirstTimeSetup(std::int32_t unitCode);
    // Customize > Colors: the colour dialog with the custom colours of the settings.
    void customizeColors();
    void hostHidden(int code, bool completed);

    AppEnvironment m_env;
    settings::TParams m_params;
    // The program's own clipboard: what Copy took, for Paste into any open design.
    document::Clipboard m_clipboard;

    // Layout.
    QWidget* Panel5 = nullptr;
    QSplitter* Splitter3 = nullptr;
    QWidget* Panel3 = nullptr;
    QSplitter* Splitter2 = nullptr;
    NextActionPanel* m_nextActionPanel = nullptr;
    QMdiArea* m_mdi = nullptr;
    TProcs* m_procs = nullptr;
    HostWindow* m_hostX = nullptr;
    HostWindow* m_hostY = nullptr;
    KeyRouter* m_keyRouter = nullptr;

    // Menus.
    std::map<QString, QAction*> m_actions;      // by object name
    std::vector<std::pair<const MenuEntry*, QAction*>> m_menuEntries;
    QMenu* m_reopenMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QActionGroup* m_windowGroup = nullptr;
    QActionGroup* m_zoomGroup = nullptr;
    std::vector<QAction*> m_zoomActions;
    std::vector<QAction*> m_reopenActions;
    QAction* m_clearRecent = nullptr;

    // Timers.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QTimer* Timer4 = nullptr;
    QTimer* Timer5 = nullptr;
    QTimer* Timer6 = nullptr;
    QTimer* Timer7 = nullptr;
    QTimer* m_activationTimer = nullptr;

    // Pages.
    PageNavigator m_navigator;
    int m_deferred = 0;
    NextActionSet m_nextActions;
    panels::FineTunePanel* m_panel = nullptr;
    panels::PanelKind m_panelKind = panels::PanelKind::None;
    panels::FineTunePanel* m_toolbox = nullptr;   // the pointer panel is hidden, never freed
    bool m_switching = false;

    // Designs.
    QPointer<TSandbox> m_active;
    double m_zoom = 1.0;
    int m_untitledCounter = 0;
    int m_toolForNextDesign = code(PageCode::Pointer);
    QString m_lastOpenedFile;
    QString m_lastPicture;
    QStringList m_pendingRequests;               // open requests before the program was ready
    QChar m_decimalSeparator;
    QChar m_thousandSeparator;
    QStringList m_fontFamilies;
    bool m_destroying = false;
    bool m_exiting = false;
};

} // namespace quillmark::app
