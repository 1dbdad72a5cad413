#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;

namespace quillmark::app {

class TForm1;

// The canvas's context menu: Cut, Copy, Paste, Delete, Join Items, Split Group, Place on Top
// and Behind for the active design. Entries of the Edit menu are the Edit menu's own actions;
// the others do what the tool strip's erase and stacking buttons do, enabled as Cut is (when
// something is selected).
class CanvasMenu : public QObject
{
public:
    explicit CanvasMenu(TForm1& form);

    // Shows the menu at a screen position, its entries enabled for the active design as it is now.
    void popup(QPoint globalPosition);
    QMenu* menu() const { return m_menu; }

private:
    QAction* addOwnAction(const char* name, const char* caption, void (CanvasMenu::*run)());
    void deleteSelection();
    void placeOnTop();
    void placeBehind();

    TForm1& m_form;
    QMenu* m_menu = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_onTop = nullptr;
    QAction* m_behind = nullptr;
};

} // namespace quillmark::app
