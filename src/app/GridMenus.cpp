// The grid, anchor and snap switches of the Tools menu and the tool strip, for the active design.
#include "app/GridMenus.h"

#include "app/TForm1.h"
#include "app/TProcs.h"
#include "app/TSandbox.h"
#include "app/WindowList.h"
#include "settings/StoredSettings.h"
#include "shell/Messages.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;

GridMenus::GridMenus(TForm1& form) : QObject(&form), m_form(form) {}

void GridMenus::buildMenu(const QString& name, QMenu* parent)
{
    // Which of the two directions the grid, its anchors or snapping is on for.
    auto* group = new QActionGroup(parent);
    // Any name other than "grid" or "anchors" builds the Snap set.
    const editing::GridSwitch which = name == QLatin1String("grid")      ? editing::GridSwitch::Grid
                                      : name == QLatin1String("anchors") ? editing::GridSwitch::Anchors
                                                                         : editing::GridSwitch::Snap;
    // The captions double as name suffixes: "grid" with "Horizontal" gives the object name and key
    // "gridHorizontal", which show() and showPlain() look up later, so all three sets must be
    // built before either runs.
    const std::pair<const char*, editing::GridAxes> entries[] = {{"None", editing::GridAxes::None},
                                                                 {"Horizontal", editing::GridAxes::Horizontal},
                                                                 {"Vertical", editing::GridAxes::Vertical},
                                                                 {"Both", editing::GridAxes::Both}};
    for (const auto& [caption, axes] : entries) {
        QAction* a = parent->addAction(QString::fromLatin1(caption));
        a->setObjectName(name + QString::fromLatin1(caption));
        a->setCheckable(true);
        // The group makes the four entries exclusive, so checking one clears the others.
        group->addAction(a);
        m_actions[a->objectName()] = a;
        // The axes are captured as a named copy because a structured binding cannot be captured
        // directly before C++20.
        connect(a, &QAction::triggered, this, [this, which, axes = axes] { setGridSwitch(which, axes); });
    }
}

void GridMenus::showPlain()
{
    m_actions["gridNone"]->setChecked(true);
    m_actions["anchorsBoth"]->setChecked(true);
    m_actions["snapNone"]->setChecked(true);
}

void GridMenus::show(const std::uint8_t (&flags)[6])
{
    // The six flags are reduced to one axes value per switch, plus the enabled state of the reset
    // entries and the on state of the two buttons.
    const editing::GridMenuState s = editing::gridMenuState(flags);
    const auto pick = [this](const char* prefix, editing::GridAxes axes) {
        // Any axes value other than the three named checks None.
        const char* which = axes == editing::GridAxes::Both         ? "Both"
                            : axes == editing::GridAxes::Horizontal ? "Horizontal"
                            : axes == editing::GridAxes::Vertical   ? "Vertical"
                                                                    : "None";
        m_actions[QString::fromLatin1(prefix) + QString::fromLatin1(which)]->setChecked(true);
    };
    pick("grid", s.grid);
    pick("anchors", s.anchors);
    pick("snap", s.snap);
    m_form.action("gridReset")->setEnabled(s.resetEnabled);
    m_form.action("anchors")->setEnabled(s.anchorsEnabled);
    m_form.action("resetHorizontal")->setEnabled(s.resetHorizontalEnabled);
    m_form.action("resetVertical")->setEnabled(s.resetVerticalEnabled);
    m_form.action("resetBoth")->setEnabled(s.resetBothEnabled);
    m_form.toolStrip()->setToggled(TProcs::kGridlines, s.gridButtonOn);
    m_form.toolStrip()->setToggled(TProcs::kSnap, s.snapButtonOn);
}

void GridMenus::showNewDesignDefaults()
{
    // The buttons follow the default setting for new designs: Gridlines is lit when flag 0 or 3 is
    // set, Snap when flag 2 or 5 is.
    const auto flags = settings::gridFlagsFromSetting(m_form.params().defaults.grid);
    m_form.toolStrip()->setToggled(TProcs::kGridlines, flags[0] || flags[3]);
    m_form.toolStrip()->setToggled(TProcs::kSnap, flags[2] || flags[5]);
}

void GridMenus::setGridSwitch(editing::GridSwitch which, editing::GridAxes axes)
{
    TSandbox* active = m_form.windows().active();
    // Nothing happens without an active design that has a header.
    if (!active || !active->design().header())
        return;
    active->applyEdit(active->editor().setGridSwitch(which, axes));
    // The flags are read back from the header after the edit, so the menus show what the design
    // now holds.
    show(active->design().header()->header.gridFlags);
}

void GridMenus::toggleButton(int n)
{
    TSandbox* active = m_form.windows().active();
    // The buttons turn both directions on, or off when any is on.
    if (active && active->design().header()) {
        const editing::GridMenuState s = editing::gridMenuState(active->design().header()->header.gridFlags);
        // A lit button turns its switch to None and an unlit one to Both; any button number other
        // than kGridlines acts on Snap.
        const bool on = n == TProcs::kGridlines ? s.gridButtonOn : s.snapButtonOn;
        setGridSwitch(n == TProcs::kGridlines ? editing::GridSwitch::Grid : editing::GridSwitch::Snap,
                      on ? editing::GridAxes::None : editing::GridAxes::Both);
    }
}

void GridMenus::resetAsked(int code)
{
    TSandbox* active = m_form.windows().active();
    // The question is asked only when a design is active, and the grid is reset only on Yes.
    if (active
        && showMessage(&m_form, MessageKind::Confirmation,
                       QStringLiteral("Make the distances between the gridlines equal?\r\n"
                                      "(Use 'Tools|Grid|Customize...' to set the default distance)."),
                       QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes)
        active->applyEdit(active->editor().resetGrid(code == 1   ? editing::GridAxes::Horizontal
                                                     : code == 2 ? editing::GridAxes::Vertical
                                                                 : editing::GridAxes::Both));
}

void GridMenus::applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX,
                                double stepY)
{
    // An unknown window id is ignored.
    TSandbox* window = m_form.windows().byId(windowId);
    if (!window)
        return;
    window->applyGrid(flags, stepX, stepY);
    // The grid goes to its own window even when that window is not active, but the menus change
    // only for the active one, since they always show the active design.
    if (window == m_form.windows().active())
        if (const itemRec_t* header = window->design().header())
            show(header->header.gridFlags);
}

} // namespace quillmark::app
