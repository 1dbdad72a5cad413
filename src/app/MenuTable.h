#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

namespace quillmark::app {

// What a menu entry does. The main window runs each in one place (TForm1::runMenuCommand).
enum class MenuCommand {
    None,                 // a submenu, a separator, or an entry that waits for its panel
    FileNew, FileOpen, FileSave, FileSaveAs, FileClose,
    PageSetupCurrent, PageSetupNew, GridSnapCurrent, GridSnapNew,
    PrintPreview, Print, PrinterCalibration, ExportExact, ExportSmooth, ExportPrintShop, Exit,
    Undo, Redo, ClearUndo,
    Erase,                // Cut: the selection goes, nothing is put on the clipboard
    Copy, Paste, SelectAll, Join, Split,
    ResetGrid,            // Tools > Grid > Reset: `code` 1 horizontal, 2 vertical, 3 both
    Page,                 // switches to the page in `code` (the Insert menu)
    Speed,
    CustomizeColors,      // the colour dialog with the custom colours
    HostX, HostY,         // shows the host window's panel `code` (the Customize menu)
    HintsShowAll, HintsShowNone,
    InsertField,          // a menu of the data file's fields at the caret
    MergeChooseData, MergeOptions, MergeRemove,
    MergeFirst, MergePrevious, MergeNext, MergeLast, MergeShowTokens,
    Arrange,              // the Arrange menu: `code` is an editing::ArrangeCommand
    SmartGuides,          // switches the smart guides of drags on or off
    ShowSide,             // Zoom > Front (`code` 0) and Back (1): the side of the card shown
};

// When an entry can be chosen.
enum class MenuEnabling {
    Always,
    WithDesign,           // some design is open
    CanUndo,
    CanRedo,
    WithSelection,        // the active design has selected items
    CanPaste,             // the clipboard holds an item
    CanJoin,              // two or more units selected, a group counting once
    CanSplit,             // a grouped item selected
    CanDistribute,        // three or more units selected
};

// What the main window's commands depend on.
struct MenuState
{
    bool designOpen = false;
    bool canUndo = false;
    bool canRedo = false;
    bool anySelected = false;
    bool canPaste = false;
    bool twoOrMoreUnits = false;
    bool threeOrMoreUnits = false;
    bool groupedSelected = false;
};
bool menuEntryEnabled(MenuEnabling rule, const MenuState& state);

// One row of the menu bar. A row with `kind` Menu opens a submenu that the rows after it with the
// same `parent` fill; Generated rows stand for a list the main window fills itself (recent
// files, zoom levels, radio sets, windows).
struct MenuEntry
{
    enum class Kind { Menu, Action, Separator, Generated };
    Kind kind = Kind::Action;
    const char* parent = nullptr;     // object name of the menu it is in; null: the menu bar
    const char* name = nullptr;       // object name of the action or menu
    const char* caption = nullptr;
    QKeySequence shortcut;            // the program's own shortcut
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;   // the platform's, added after it
    MenuEnabling enabling = MenuEnabling::Always;
    MenuCommand command = MenuCommand::None;
    int code = 0;                     // page or host panel code
    bool checkable = false;
    QKeySequence habit;               // a desktop habit besides both (Ctrl+Y for Redo)
};

// The menu bar in order, top to bottom.
std::span<const MenuEntry> menuTable();

// A title or file name as a menu caption: its ampersands are shown, not taken for shortcut marks.
QString menuText(const QString& title);

} // namespace quillmark::app
