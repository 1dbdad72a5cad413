/*
 * Builds the application's menu bar as one flat, ordered table of MenuEntry rows and decides from
 * a MenuState whether a row's enabling rule lets it be chosen. Small helpers fill a MenuEntry for
 * each kind of row: a submenu, a plain action, an action that carries an integer code, an Arrange
 * command, a separator, or a list the main window generates. Rows that need fields the helpers
 * take no parameter for, such as checkable or habit, are built by an immediately called lambda
 * that patches the helper's result. The table is built on the first call to menuTable and kept
 * until the program ends. menuText escapes captions that come from titles or file names.
 */
#include "app/MenuTable.h"

#include "editing/Arrange.h"
#include "shell/HostCodes.h"
#include "shell/PageCodes.h"

#include <vector>

namespace quillmark::app {

using namespace quillmark::shell;

// Every rule except Always also needs a design open, so a stale flag cannot enable an entry on its
// own: with designOpen false and canUndo true, CanUndo gives false.
bool menuEntryEnabled(MenuEnabling rule, const MenuState& state)
{
    switch (rule) {
    case MenuEnabling::Always: return true;
    case MenuEnabling::WithDesign: return state.designOpen;
    case MenuEnabling::CanUndo: return state.designOpen && state.canUndo;
    case MenuEnabling::CanRedo: return state.designOpen && state.canRedo;
    case MenuEnabling::WithSelection: return state.designOpen && state.anySelected;
    case MenuEnabling::CanPaste: return state.designOpen && state.canPaste;
    case MenuEnabling::CanJoin: return state.designOpen && state.twoOrMoreUnits;
    case MenuEnabling::CanSplit: return state.designOpen && state.groupedSelected;
    case MenuEnabling::CanDistribute: return state.designOpen && state.threeOrMoreUnits;
    }
    // Reached only by a rule value outside the listed enumerators, for example one cast from an
    // out-of-range int; such an entry is disabled.
    return false;
}

namespace {

using Kind = MenuEntry::Kind;
using C = MenuCommand;
using E = MenuEnabling;

// A submenu row has no shortcut and keeps command None. Its enabling still applies, as File >
// Export shows with WithDesign.
MenuEntry menu(const char* parent, const char* name, const char* caption, E enabling = E::Always)
{
    // The braces fill MenuEntry in declaration order: kind, parent, name, caption, shortcut,
    // standard, enabling. Command stays None, code 0, checkable false and habit empty.
    return {Kind::Menu, parent, name, caption, {}, QKeySequence::UnknownKey, enabling};
}

// The program's own shortcut comes first and the platform's standard key second, matching the
// field order that MenuEntry documents.
MenuEntry action(const char* parent, const char* name, const char* caption, C command, E enabling = E::Always,
                 QKeySequence shortcut = {}, QKeySequence::StandardKey standard = QKeySequence::UnknownKey)
{
    // The command is the eighth field, so it follows enabling in this initializer list.
    return {Kind::Action, parent, name, caption, shortcut, standard, enabling, command};
}

// Always enabled and without a shortcut. The code is read according to the command: a page code, a
// host panel code, a grid reset axis (1, 2 or 3) or a card side. Callers that need another
// enabling set it afterwards, as Zoom > Front does.
MenuEntry coded(const char* parent, const char* name, const char* caption, C command, int code)
{
    MenuEntry e = action(parent, name, caption, command);
    e.code = code;
    return e;
}

// Every Arrange row lives in the "Arrange1" menu and runs MenuCommand::Arrange. The code holds the
// ArrangeCommand's underlying integer, which the runner has to cast back to the same enum.
MenuEntry arrange(const char* name, const char* caption, editing::ArrangeCommand command, E enabling)
{
    MenuEntry e = action("Arrange1", name, caption, C::Arrange, enabling);
    e.code = static_cast<int>(command);
    return e;
}

// Separators that need a stable object name, such as those inside the Page Setup, Grid and Snap,
// and Export submenus, pass one; the rest stay unnamed.
MenuEntry separator(const char* parent, const char* name = nullptr)
{
    return {Kind::Separator, parent, name};
}

// Only kind, parent and name are set: the command stays None and there is no caption, because the
// main window fills these rows itself.
MenuEntry generated(const char* parent, const char* name) { return {Kind::Generated, parent, name}; }

std::vector<MenuEntry> buildTable()
{
    // The vector's order is the order on screen: each top-level menu row is followed by its
    // children, and a nested submenu's row comes before the rows that name it as their parent.
    return {
        menu(nullptr, "File1", "&File"),
        action("File1", "fileNew", "&New", C::FileNew, E::Always, QKeySequence(Qt::CTRL | Qt::Key_N)),
        action("File1", "fileOpen", "&Open...", C::FileOpen, E::Always, QKeySequence(Qt::CTRL | Qt::Key_O)),
        generated("File1", "fileReopen"),
        action("File1", "fileSave", "&Save", C::FileSave, E::WithDesign, QKeySequence(Qt::CTRL | Qt::Key_S)),
        action("File1", "fileSaveAs", "Save &As...", C::FileSaveAs, E::WithDesign),
        action("File1", "fileClose", "&Close", C::FileClose, E::WithDesign),
        separator("File1"),
        menu("File1", "filePageSetup", "Pa&ge Setup"),
        action("filePageSetup", "pageSetupCurrent", "Current File", C::PageSetupCurrent),
        separator("filePageSetup", "pageSetupSeparator"),
        action("filePageSetup", "pageSetupNew", "New Files", C::PageSetupNew),
        menu("File1", "fileGridSnap", "Gri&d and Snap"),
        action("fileGridSnap", "gridSnapCurrent", "Current File", C::GridSnapCurrent),
        separator("fileGridSnap", "gridSnapSeparator"),
        action("fileGridSnap", "gridSnapNew", "New Files", C::GridSnapNew),
        separator("File1"),
        action("File1", "filePrintPreview", "Print Pre&view", C::PrintPreview, E::WithDesign),
        action("File1", "filePrint", "&Print...", C::Print, E::WithDesign, QKeySequence(Qt::CTRL | Qt::Key_P)),
        action("File1", "filePrinterCalibration", "Printer &Calibration...", C::PrinterCalibration, E::Always),
        menu("File1", "fileExport", "&Export", E::WithDesign),
        action("fileExport", "exportExact", "Exact", C::ExportExact),
        action("fileExport", "exportSmooth", "Smooth", C::ExportSmooth),
        action("fileExport", "exportPrintShop", "For a Print Shop...", C::ExportPrintShop),
        separator("fileExport", "exportSeparator"),
        coded("fileExport", "exportPdfOptions", "PDF Options...", C::HostY, code(HostPanel::PdfOptions)),
        separator("File1"),
        action("File1", "fileExit", "E&xit", C::Exit),

        menu(nullptr, "Insert1", "&Insert"),
        coded("Insert1", "insertPicture", "&Picture", C::Page, code(PageCode::InsertPicture)),
        coded("Insert1", "insertBarcode", "&Barcode", C::Page, code(PageCode::BarcodeTool)),
        coded("Insert1", "insertText", "&Text", C::Page, code(PageCode::TextTool)),
        coded("Insert1", "insertLine", "&Line", C::Page, code(PageCode::LineTool)),
        coded("Insert1", "insertArc", "&Arc", C::Page, code(PageCode::ArcTool)),
        coded("Insert1", "insertSpline", "Sp&line", C::Page, code(PageCode::SplineTool)),
        coded("Insert1", "insertCurve", "C&urve", C::Page, code(PageCode::CurveTool)),
        coded("Insert1", "insertTriangle", "T&riangle", C::Page, code(PageCode::TriangleTool)),
        coded("Insert1", "insertSquare", "&Square", C::Page, code(PageCode::SquareTool)),
        coded("Insert1", "insertRectangle", "R&ectangle", C::Page, code(PageCode::RectangleTool)),
        coded("Insert1", "insertCircle", "&Circle", C::Page, code(PageCode::CircleTool)),
        coded("Insert1", "insertPie", "P&ie", C::Page, code(PageCode::PieTool)),
        coded("Insert1", "insertEllipse", "Elli&pse", C::Page, code(PageCode::EllipseTool)),
        coded("Insert1", "insertPolygon", "Pol&ygon", C::Page, code(PageCode::PolygonTool)),
        coded("Insert1", "insertStar", "St&ar", C::Page, code(PageCode::StarTool)),
        coded("Insert1", "insertSolid", "S&olid", C::Page, code(PageCode::SolidTool)),
        coded("Insert1", "insertOblong", "&Oblong", C::Page, code(PageCode::OblongTool)),
        separator("Insert1"),
        action("Insert1", "insertField", "&Field...", C::InsertField, E::WithDesign),

        menu(nullptr, "Edit1", "&Edit"),
        action("Edit1", "editUndo", "&Undo", C::Undo, E::CanUndo, QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence::Undo),
        [] {
            // Redo carries three bindings: Ctrl+Alt+Z of its own, the platform's standard Redo
            // key, and Ctrl+Y as a habit. The helpers take no habit, so the lambda adds it.
            MenuEntry e = action("Edit1", "editRedo", "&Redo", C::Redo, E::CanRedo,
                                 QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), QKeySequence::Redo);
            e.habit = QKeySequence(Qt::CTRL | Qt::Key_Y);
            return e;
        }(),
        action("Edit1", "editClearUndo", "C&lear Undo and Redo", C::ClearUndo, E::WithDesign),
        separator("Edit1"),
        action("Edit1", "editCut", "Cu&t", C::Erase, E::WithSelection, QKeySequence(Qt::CTRL | Qt::Key_Delete),
               QKeySequence::Cut),
        action("Edit1", "editCopy", "&Copy", C::Copy, E::WithSelection, QKeySequence(Qt::CTRL | Qt::Key_Insert),
               QKeySequence::Copy),
        action("Edit1", "editPaste", "&Paste", C::Paste, E::CanPaste, QKeySequence(Qt::SHIFT | Qt::Key_Insert),
               QKeySequence::Paste),
        // Not the platform's Ctrl+A: that adds points to the end of a selected spline or curve.
        action("Edit1", "editSelectAll", "Select &All", C::SelectAll, E::WithDesign,
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)),
        separator("Edit1"),
        action("Edit1", "editJoin", "&Join Items", C::Join, E::CanJoin),
        action("Edit1", "editSplit", "&Split Group", C::Split, E::CanSplit),

        // One item lines up with the card, several with each other.
        menu(nullptr, "Arrange1", "&Arrange"),
        arrange("alignLeft", "Align &Left", editing::ArrangeCommand::AlignLeft, E::WithSelection),
        arrange("alignCentre", "Align &Centre", editing::ArrangeCommand::AlignCentre, E::WithSelection),
        arrange("alignRight", "Align &Right", editing::ArrangeCommand::AlignRight, E::WithSelection),
        separator("Arrange1"),
        arrange("alignTop", "Align &Top", editing::ArrangeCommand::AlignTop, E::WithSelection),
        arrange("alignMiddle", "Align &Middle", editing::ArrangeCommand::AlignMiddle, E::WithSelection),
        arrange("alignBottom", "Align &Bottom", editing::ArrangeCommand::AlignBottom, E::WithSelection),
        separator("Arrange1"),
        arrange("distributeHorizontally", "Distribute &Horizontally", editing::ArrangeCommand::DistributeHorizontally,
                E::CanDistribute),
        arrange("distributeVertically", "Distribute &Vertically", editing::ArrangeCommand::DistributeVertically,
                E::CanDistribute),
        separator("Arrange1"),
        arrange("centreOnCard", "Centre on C&ard", editing::ArrangeCommand::CentreOnCard, E::WithSelection),
        separator("Arrange1"),
        [] {
            // Smart Guides is a checkable switch that stays enabled with no design open, since it
            // is not tied to a design.
            MenuEntry e = action("Arrange1", "smartGuides", "&Smart Guides", C::SmartGuides);
            e.checkable = true;
            return e;
        }(),

        menu(nullptr, "Merge1", "&Merge"),
        action("Merge1", "mergeChooseData", "Choose &Data File...", C::MergeChooseData, E::WithDesign),
        action("Merge1", "mergeOptions", "&Options...", C::MergeOptions, E::WithDesign),
        action("Merge1", "mergeRemove", "&Remove Data File", C::MergeRemove, E::WithDesign),
        separator("Merge1"),
        action("Merge1", "mergeFirst", "F&irst Record", C::MergeFirst, E::WithDesign),
        action("Merge1", "mergePrevious", "&Previous Record", C::MergePrevious, E::WithDesign),
        action("Merge1", "mergeNext", "&Next Record", C::MergeNext, E::WithDesign),
        action("Merge1", "mergeLast", "&Last Record", C::MergeLast, E::WithDesign),
        [] {
            // Show Tokens is checkable. MergeCommands keeps its check in step with the navigator's
            // token button under a signal blocker.
            MenuEntry e = action("Merge1", "mergeShowTokens", "Show &Tokens", C::MergeShowTokens, E::WithDesign);
            e.checkable = true;
            return e;
        }(),

        menu(nullptr, "Zoom1", "&Zoom"),
        generated("Zoom1", "zoomLevels"),
        separator("Zoom1"),
        [] {
            // coded() always gives E::Always, so the enabling is overwritten here. Code 0 selects
            // the front of the card and 1 the back.
            MenuEntry e = coded("Zoom1", "zoomFront", "&Front", C::ShowSide, 0);
            e.enabling = E::WithDesign;
            e.checkable = true;
            return e;
        }(),
        [] {
            // Same pattern as Front, with code 1 for the back side.
            MenuEntry e = coded("Zoom1", "zoomBack", "&Back", C::ShowSide, 1);
            e.enabling = E::WithDesign;
            e.checkable = true;
            return e;
        }(),

        menu(nullptr, "Tools1", "&Tools"),
        menu("Tools1", "grid", "&Grid"),
        generated("grid", "grid"),
        separator("grid"),
        action("grid", "gridCustomize", "Customize...", C::GridSnapCurrent),
        menu("grid", "gridReset", "Reset"),
        coded("gridReset", "resetHorizontal", "Horizontal", C::ResetGrid, 1),
        coded("gridReset", "resetVertical", "Vertical", C::ResetGrid, 2),
        coded("gridReset", "resetBoth", "Both", C::ResetGrid, 3),
        menu("grid", "anchors", "Anchors"),
        generated("anchors", "anchors"),
        menu("Tools1", "snap", "&Snap"),
        generated("snap", "snap"),
        action("Tools1", "toolsSpeed", "S&peed", C::Speed),

        menu(nullptr, "Customize1", "&Customize"),
        action("Customize1", "customizeColors", "&Colors...", C::CustomizeColors),
        coded("Customize1", "customizeWeights", "Line &Weights...", C::HostY, code(HostPanel::LineWeights)),
        coded("Customize1", "customizePatterns", "Line &Patterns...", C::HostX, code(HostPanel::LinePatterns)),
        coded("Customize1", "customizeAlignments", "&Alignments...", C::HostX, code(HostPanel::Alignments)),
        coded("Customize1", "customizeFontSizes", "&Font sizes...", C::HostX, code(HostPanel::FontSizes)),
        coded("Customize1", "customizeTextAngles", "&Text angles...", C::HostX, code(HostPanel::TextAngles)),
        coded("Customize1", "customizeShadows", "&Shadows...", C::HostY, code(HostPanel::Shadows)),
        coded("Customize1", "customizePrintColours", "P&rint Colours...", C::HostY, code(HostPanel::PrintColours)),

        menu(nullptr, "Window1", "&Window"),
        generated("Window1", "windows"),

        menu(nullptr, "Help1", "&Help"),
        menu("Help1", "helpHints", "&Hints"),
        [] {
            // Hint settings are checkable and stay enabled with or without a design. The lambda is
            // needed only because action() takes no checkable flag.
            MenuEntry e = action("helpHints", "hintsShowAll", "Show All", C::HintsShowAll);
            e.checkable = true;
            return e;
        }(),
        [] {
            // Built the same way as Show All: always enabled and checkable.
            MenuEntry e = action("helpHints", "hintsShowNone", "Show None", C::HintsShowNone);
            e.checkable = true;
            return e;
        }(),
    };
}

} // namespace

// The function-local static is initialised once, on the first call, and the language makes that
// initialisation thread-safe. The returned span views a vector that lives until the program exits,
// so callers may keep it.
std::span<const MenuEntry> menuTable()
{
    static const std::vector<MenuEntry> table = buildTable();
    return table;
}

QString menuText(const QString& title)
{
    QString escaped = title;
    // Each ampersand is doubled so the menu shows it rather than taking it as a mnemonic mark: a
    // title "R&D" becomes "R&&D" and is displayed as "R&D".
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace quillmark::app
