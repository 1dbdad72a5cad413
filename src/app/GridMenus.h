#pragma once

#include "editing/Grid.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>

class QAction;
class QMenu;

namespace quillmark::app {

class TForm1;

// The Tools menu's Grid, Anchors and Snap entries and the tool strip's Gridlines and Snap
// buttons: they show the grid switches of the active design and change them.
class GridMenus : public QObject
{
public:
    explicit GridMenus(TForm1& form);

    // Fills the generated radio set "grid", "anchors" or "snap" with None, Horizontal,
    // Vertical and Both.
    void buildMenu(const QString& name, QMenu* parent);
    // Without a design: Grid None, Anchors Both, Snap None.
    void showPlain();
    // The menus and buttons follow a design's grid flags.
    void show(const std::uint8_t (&flags)[6]);
    // The buttons show what a new design would start with.
    void showNewDesignDefaults();
    // Tools > Grid, Anchors and Snap for the active design.
    void setGridSwitch(editing::GridSwitch which, editing::GridAxes axes);
    // The tool strip's Gridlines or Snap button: both directions on, or off when any is on.
    void toggleButton(int button);
    // Tools > Grid > Reset, asked first: `code` 1 horizontal, 2 vertical, 3 both.
    void resetAsked(int code);
    // Grid and Snap saved for a design.
    void applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX, double stepY);

private:
    TForm1& m_form;
    std::map<QString, QAction*> m_actions;      // the radio entries, by object name
};

} // namespace quillmark::app
