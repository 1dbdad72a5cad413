// The open document windows, the active one, the Window menu, and the reset after the last.
#include "app/WindowList.h"

#include "app/GridMenus.h"
#include "app/MenuTable.h"
#include "app/OneShotTimer.h"
#include "app/PageSwitcher.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "output/PageSetup.h"
#include "render/PaintPipeline.h"
#include "shell/Messages.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;

namespace {

// Timer4 is restarted by each destroyed window, so the last-closed check runs only once, 200 ms
// after the last of several windows has gone.
constexpr int kLastClosedMs = 200;      // Timer4
constexpr int kActivationMs = 200;      // page follows a newly active window's tool

// Where the n-th new document window goes: cascading from the top left by a title bar's height,
// starting again at the top left before a window would leave the workspace.
QRect cascadePlace(QSize area, int n, int step)
{
    // A step of at least 16 pixels keeps the cascade moving when a style reports a tiny or zero
    // title bar height, and room / step never divides by zero.
    step = std::max(step, 16);
    // Windows take 90% of the area but no less than 420x320, then are clipped back to the area.
    // For example, an area of 1000x800 gives 900x720 and room min(100, 80) = 80. With a step of 20
    // there are 5 places, so n = 7 lands at offset (7 % 5) * 20 = 40.
    const QSize size(std::max(420, area.width() * 9 / 10), std::max(320, area.height() * 9 / 10));
    const QSize fitting(std::min(size.width(), std::max(area.width(), 1)), std::min(size.height(), std::max(area.height(), 1)));
    const int room = std::min(area.width() - fitting.width(), area.height() - fitting.height());
    // When the area is narrower than the minimum, room is 0 or -1 and places is 1, so every window
    // goes to the top left.
    const int places = std::max(1, room / step + 1);
    const int offset = (n % places) * step;
    return {QPoint(offset, offset), fitting};
}

} // namespace

// The first design starts with the pointer tool until some window has been active.
WindowList::WindowList(TForm1& form, QMdiArea& area)
    : QObject(&form), m_form(form), m_mdi(area), m_toolForNextDesign(code(PageCode::Pointer))
{
    Timer4 = oneShotTimer(this, "Timer4", kLastClosedMs);
    m_activationTimer = oneShotTimer(this, "activationTimer", kActivationMs);
    connect(Timer4, &QTimer::timeout, this, &WindowList::lastClosed);
    // m_active is read when the timer fires, not when it starts, so a quick run of activations
    // switches the page only for the last window. It is null by then if that window was destroyed.
    // Tools other than the line and text tools leave the page as it is.
    connect(m_activationTimer, &QTimer::timeout, this, [this] {
        if (m_active && (m_active->tool() == code(PageCode::LineTool) || m_active->tool() == code(PageCode::TextTool)))
            m_form.pages().switchPage(m_active->tool(), false, false);
    });
    connect(&m_mdi, &QMdiArea::subWindowActivated, this, &WindowList::subWindowActivated);
}

void WindowList::buildMenu(QMenu* menu)
{
    m_windowMenu = menu;
    m_windowGroup = new QActionGroup(this);
    // The menu stays hidden until showEntry adds the first entry. buildMenu must run before
    // showEntry, removeEntry or checkEntry, because they dereference m_windowMenu.
    m_windowMenu->menuAction()->setVisible(false);
}

QList<TSandbox*> WindowList::sandboxes() const
{
    QList<TSandbox*> list;
    // CreationOrder lists windows in the order they were added, whatever their stacking. Closing
    // windows are left out here, so every lookup built on this list ignores them.
    for (QMdiSubWindow* sub : m_mdi.subWindowList(QMdiArea::CreationOrder))
        if (auto* window = qobject_cast<TSandbox*>(sub->widget()); window && !window->isClosing())
            list << window;
    return list;
}

QStringList WindowList::windowTitles() const
{
    QStringList titles;
    for (const TSandbox* window : sandboxes())
        titles << window->title();
    return titles;
}

TSandbox* WindowList::byId(std::int32_t windowId) const
{
    for (TSandbox* window : sandboxes())
        if (window->windowId() == windowId)
            return window;
    // Null when no open window that is not closing has that id.
    return nullptr;
}

TSandbox* WindowList::showingFile(const QString& path) const
{
    // encodeName gives the path in the file system's local encoding, so std::filesystem sees the
    // same bytes Qt uses for the file.
    const auto onDisk = [](const QString& p) { return std::filesystem::path(QFile::encodeName(p).toStdString()); };
    const QString wanted = QDir::cleanPath(QFileInfo(path.trimmed()).absoluteFilePath());
    for (TSandbox* window : sandboxes()) {
        const QString name = window->fileName().trimmed();
        if (name.isEmpty())
            continue;
        // The same file by its identity on the disk (links, another spelling of the folder);
        // by name when one of them is not there to be asked.
        std::error_code error;
        // equivalent sets an error when either path does not exist; only then are the cleaned
        // absolute paths compared as text. Windows with no file name (never read or saved) are
        // skipped above.
        if (std::filesystem::equivalent(onDisk(name), onDisk(wanted), error) && !error)
            return window;
        if (error && QDir::cleanPath(QFileInfo(name).absoluteFilePath()) == wanted)
            return window;
    }
    return nullptr;
}

TSandbox* WindowList::create()
{
    // The count is taken before adding, so the first window is place 0 at the top left and the
    // next one a title bar lower.
    const int before = int(m_mdi.subWindowList().size());
    auto* window = new TSandbox(m_form);
    QMdiSubWindow* sub = m_mdi.addSubWindow(window);
    // Closing the sub-window destroys it with its TSandbox; m_active, a QPointer, then becomes
    // null.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(m_form.windowIcon());
    const QRect place = cascadePlace(m_mdi.viewport()->size(), before,
                                     sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    sub->resize(place.size());
    // Placed here, the area leaves it alone: its own placement ignores what is visible.
    sub->move(place.topLeft());
    return window;
}

void WindowList::windowDestroyed(TSandbox* window, std::int32_t windowId)
{
    // The entry is removed and m_active cleared at once, so neither the menu nor the active design
    // refers to the dying window.
    removeEntry(windowId);
    if (m_active == window)
        m_active = nullptr;
    Timer4->start();
    // Another window takes over once this one is gone.
    QTimer::singleShot(0, this, [this] {
        if (m_active)
            return;
        QMdiSubWindow* sub = m_mdi.currentSubWindow();
        auto* next = sub ? qobject_cast<TSandbox*>(sub->widget()) : nullptr;
        if (!next || next->isClosing()) {
            const QList<TSandbox*> rest = sandboxes();
            next = rest.isEmpty() ? nullptr : rest.back();
        }
        if (next)
            activate(next);
    });
}

void WindowList::subWindowActivated(QMdiSubWindow* sub)
{
    // Nothing active means the program's focus went to another of its windows (a host window,
    // a dialog): the active design stays the one the user last worked on.
    if (!sub)
        return;
    if (auto* window = qobject_cast<TSandbox*>(sub->widget()); window && !window->isClosing())
        activate(window);
}

void WindowList::activate(TSandbox* window)
{
    // Activating the same window again does nothing, so repeated activation signals do not reset
    // the zoom or restart the timer.
    if (!window || window == m_active)
        return;
    // The outgoing window's tool is remembered before switching, so a design created later starts
    // with it.
    if (m_active)
        m_toolForNextDesign = m_active->tool();
    m_active = window;
    // A window that is not yet set up still becomes active and is checked in the menu, but its
    // zoom, grid flags and page are not shown.
    if (window->isSetUp()) {
        m_form.showZoom(window->zoom());
        if (const itemRec_t* header = window->design().header())
            m_form.gridMenus().show(header->header.gridFlags);
        m_activationTimer->start();
    }
    checkEntry();
    m_form.showSelectionState();
}

void WindowList::bringToFront(TSandbox& window)
{
    // setActiveSubWindow can itself lead to activate through subWindowActivated; the direct call
    // then returns at once, and it still activates a window whose parent is not a sub-window.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget()))
        m_mdi.setActiveSubWindow(sub);
    activate(&window);
}

void WindowList::showEntry(TSandbox& window)
{
    const std::int32_t id = window.windowId();
    QAction* entry = nullptr;
    // Entries are matched by the window id kept in their data. New entries join the action group,
    // whose default policy lets only one entry be checked.
    for (QAction* a : m_windowMenu->actions())
        if (a->data().toInt() == id)
            entry = a;
    if (!entry) {
        entry = m_windowMenu->addAction(QString());
        entry->setObjectName(QStringLiteral("window%1").arg(id));
        entry->setData(id);
        entry->setCheckable(true);
        m_windowGroup->addAction(entry);
        // The id is captured instead of the window: the window is looked up when the entry is
        // triggered, so an entry left for a destroyed window does nothing.
        connect(entry, &QAction::triggered, this, [this, id] {
            if (TSandbox* w = byId(id))
                bringToFront(*w);
        });
    }
    entry->setText(menuText(window.title()));
    m_windowMenu->menuAction()->setVisible(true);
}

void WindowList::removeEntry(std::int32_t windowId)
{
    for (QAction* a : m_windowMenu->actions()) {
        if (a->data().toInt() == windowId) {
            m_windowGroup->removeAction(a);
            m_windowMenu->removeAction(a);
            // deleteLater defers deletion to the event loop, so the action outlives the current
            // call. The menu hides once its last entry is gone.
            a->deleteLater();
        }
    }
    m_windowMenu->menuAction()->setVisible(!m_windowMenu->actions().isEmpty());
}

void WindowList::checkEntry()
{
    // With no active window the id -1 matches no entry, so none is checked, and the Current File
    // actions and their separators are hidden.
    const bool any = m_active != nullptr;
    const std::int32_t id = any ? m_active->windowId() : -1;
    for (QAction* a : m_windowMenu->actions())
        a->setChecked(any && a->data().toInt() == id);
    const QString title = any ? menuText(m_active->title()) : QString();
    for (const char* name : {"pageSetupCurrent", "gridSnapCurrent"}) {
        m_form.action(name)->setText(title);
        m_form.action(name)->setVisible(any);
    }
    for (QAction* separator : m_form.findChildren<QAction*>())
        if (separator->objectName() == QLatin1String("pageSetupSeparator")
            || separator->objectName() == QLatin1String("gridSnapSeparator"))
            separator->setVisible(any);
    showProgramTitle();
}

void WindowList::showProgramTitle()
{
    // A window that is closing does not give its design type to the title.
    const TSandbox* active = m_active && !m_active->isClosing() ? m_active.data() : nullptr;
    const itemRec_t* header = active ? active->design().header() : nullptr;
    // Negative and positive type values give the same name. If the name is empty (an unknown type,
    // or 0 with no active header), the design type of new designs from the parameters is used
    // instead.
    std::int32_t type = header ? std::abs(header->header.pageSetupType) : 0;
    if (output::designTypeName(type).isEmpty())
        type = m_form.params().pspage;
    const QString title = programTitle(type);
    // Qt ends the title of every window on the desktop with the application's display name,
    // unless the title already ends with it: the same text names the type on the host windows
    // too, and adds nothing to the main window's.
    QGuiApplication::setApplicationDisplayName(title);
    m_form.setWindowTitle(title);
}

void WindowList::lastClosed()
{
    // The reset happens only when no window remains, since Timer4 may fire after a new window has
    // already opened. The reset returns the zoom to 100%, the pointer page, and the grid menus'
    // new-design defaults.
    if (!sandboxes().isEmpty())
        return;
    m_form.setZoom(1.0);
    m_form.pages().switchPage(code(PageCode::Pointer), false, true);
    checkEntry();
    m_form.gridMenus().showNewDesignDefaults();
    m_form.refreshCommands();
}

itemList_t* WindowList::designById(std::int32_t windowId)
{
    TSandbox* window = byId(windowId);
    return window ? &window->design() : nullptr;
}

render::SpeedOptions WindowList::speedOptions(std::int32_t windowId)
{
    TSandbox* window = byId(windowId);
    // An unknown id gives default speed options; the apply methods below do nothing for an unknown
    // id.
    return window ? window->pipeline().speedOptions() : render::SpeedOptions{};
}

void WindowList::applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options)
{
    if (TSandbox* window = byId(windowId))
        window->applySpeedOptions(options);
}

void WindowList::applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType,
                                const std::optional<document::StockRecord>& stock)
{
    if (TSandbox* window = byId(windowId))
        window->applyPageSetup(setup, designType, stock, output::pageSetupContext(m_form.params()));
}

void WindowList::applyLightDirection()
{
    const std::int32_t light = m_form.params().lgtdir;
    // Values outside 0..3 are ignored. Only designs whose header differs are changed, have their
    // clip caches dropped and are repainted, so designs already matching are not repainted.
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

} // namespace quillmark::app
