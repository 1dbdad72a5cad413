#pragma once

#include "document/StockRecord.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render {
struct SpeedOptions;
}
namespace quillmark::settings {
struct pageset_t;
}

namespace quillmark::app {

class TForm1;
class TSandbox;

// The open document windows: which are open and which is active, bringing one to the front,
// the Window menu with an entry per window, and what happens when the last one has closed.
class WindowList : public QObject
{
public:
    WindowList(TForm1& form, QMdiArea& area);

    // The Window menu's entries go into `menu`, which stays hidden while it has none.
    void buildMenu(QMenu* menu);
    QMenu* menu() const { return m_windowMenu; }

    TSandbox* active() const { return m_active; }
    QList<TSandbox*> sandboxes() const;          // in window order, without the closing ones
    QStringList windowTitles() const;
    TSandbox* byId(std::int32_t windowId) const;
    // The window whose design was read from or saved to the file at `path` (the same file on
    // the disk, however the path is written), or null.
    TSandbox* showingFile(const QString& path) const;

    // A new document window, placed as the next of a cascade, not yet shown.
    TSandbox* create();
    // The window becomes the active design: the zoom, the grid menus and the commands follow it.
    void activate(TSandbox* window);
    // The window to the front of the workspace, and active.
    void bringToFront(TSandbox& window);
    // The entry of the window in the Window menu, added or renamed to its title.
    void showEntry(TSandbox& window);
    void removeEntry(std::int32_t windowId);
    // Checks the active window's entry and shows its title in the Current File entries.
    void checkEntry();
    // The main window's title names the design type of the active design (of new designs while
    // none is open or the active one has no type).
    void showProgramTitle();
    // A window is being destroyed: another one takes over, and the program is reset when it
    // was the last.
    void windowDestroyed(TSandbox* window, std::int32_t windowId);

    // The tool a new design starts with: the last active window's, or a tool page's chosen
    // while no design was open.
    int toolForNextDesign() const { return m_toolForNextDesign; }
    void setToolForNextDesign(int tool) { m_toolForNextDesign = tool; }

    // What the panels ask of a window by its identifier.
    document::itemList_t* designById(std::int32_t windowId);
    render::SpeedOptions speedOptions(std::int32_t windowId);
    void applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options);
    void applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType,
                        const std::optional<document::StockRecord>& stock);
    // Every open design takes the light direction of the settings.
    void applyLightDirection();

private:
    void subWindowActivated(QMdiSubWindow* window);
    void lastClosed();   // Timer4

    TForm1& m_form;
    QMdiArea& m_mdi;
    QPointer<TSandbox> m_active;
    QMenu* m_windowMenu = nullptr;
    QActionGroup* m_windowGroup = nullptr;
    QTimer* Timer4 = nullptr;
    QTimer* m_activationTimer = nullptr;
    int m_toolForNextDesign;
};

} // namespace quillmark::app
