#pragma once

#include "editing/ClipInsert.h"
#include "document/PrintMarks.h"
#include "document/StockRecord.h"
#include "output/SheetSides.h"
#include "shell/HostCodes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::editing {
class ClipEditor;
class DesignEditor;
struct EditOutcome;
}
namespace quillmark::output {
class SheetSeries;
}
namespace quillmark::render {
struct SpeedOptions;
}
namespace quillmark::settings {
struct TParams;
struct pageset_t;
}
namespace quillmark::stock {
class StockCatalog;
}

namespace quillmark::panels {

// What a panel may ask of the main window. A panel never switches the left column from inside
// its own event (it would free itself while running): it defers a page or command, which the
// main window runs 100 ms later.
class ShellServices
{
public:
    virtual ~ShellServices() = default;

    virtual settings::TParams& params() = 0;
    // The design of the active document window, or nullptr.
    virtual document::itemList_t* activeDesign() = 0;
    virtual void repaintActiveDesign() = 0;
    // The editor of the active design, or nullptr: item pages change the selection through it.
    virtual editing::DesignEditor* activeEditor() = 0;
    // What an edit of the active design answered (repaint, commands, a page) is applied by its
    // window.
    virtual void applyEdit(const editing::EditOutcome& outcome) = 0;
    // Runs a page code or command through the deferred-command timer.
    virtual void deferCommand(int code) = 0;
    // A panel changed something on `page` (the page shown): the page is recorded in the page
    // history again, with the tool settings as they are now. Nothing for another page.
    virtual void recordPage(int page) = 0;
    // A deferred page or command has not run yet.
    virtual bool commandPending() const = 0;
    // Page Setup for the active design, or for new files when none is open; nothing while the
    // first-time setup is showing.
    virtual bool openPageSetup() = 0;   // false when refused
    // Returns the next-action buttons and tool-strip buttons to their plain look in 5 s.
    virtual void restartPlainLookTimer() = 0;
    // A link that runs what a button runs shows that button's hover look while it is pointed at
    // (and restarts the 5 s timer): the next-action button in `position` (0..3), or the tool
    // strip's button `number`. Nothing happens for a button that is not shown.
    virtual void raiseNextActionButton(int position) = 0;
    virtual void raiseToolButton(int number) = 0;
    // Every next-action and tool-strip button back to its plain look now.
    virtual void flattenButtons() = 0;
    // Next action `action` (1..53) as its button runs it, except that the page or command it
    // ends with goes through the deferred-command timer: a link in a panel that the page
    // switch frees runs it.
    virtual void runNextActionLater(int action) = 0;
    // One step back (or forward) in the active design's history, shown at once.
    virtual void undoActiveDesign() = 0;
    virtual void redoActiveDesign() = 0;
    // The picture editor, when it is open, returns to its options page shortly after; with
    // `lastOutline` it also takes its pointer tool and selects its last outline.
    virtual void pictureEditorToOptions(bool lastOutline) = 0;
    virtual void showHost(shell::HostId host, int code, int value, const QString& text) = 0;

    // A customization dialog saved the lists: the panels fill theirs again.
    virtual void customListsChanged() = 0;
    // The light direction of the settings changed: every open design takes it and is repainted,
    // shortly after.
    virtual void lightDirectionChanged() = 0;
    // The settings of the recovery copies changed.
    virtual void recoverySettingsChanged() {}

    // Dialogs that belong to one design (grid and snap, speed) find it again by the identifier
    // in its header, because the window may have closed while they were open: the design is
    // then nullptr, and what they hand over is dropped.
    virtual document::itemList_t* designById(std::int32_t windowId) = 0;
    // The speed options of that design's window (every effect shown when there is none).
    virtual render::SpeedOptions speedOptions(std::int32_t windowId) = 0;
    // The window takes the options; nothing is repainted when they equal its own.
    virtual void applySpeedOptions(std::int32_t windowId, const render::SpeedOptions& options) = 0;
    // The design takes grid switches (in header order) and densities (in its unit), lays its
    // gridlines out again at those distances as one undo step, and is repainted.
    virtual void applyDesignGrid(std::int32_t windowId, const std::array<std::uint8_t, 6>& flags, double stepX,
                                 double stepY) = 0;

    // The print selection a document window keeps until it closes (empty when it has none).
    virtual QString printSelection(std::int32_t windowId) = 0;
    // The sides of the cards it prints, kept the same way ("Front" at first), and whether its
    // design has a back at all.
    virtual output::SidesChoice printSides(std::int32_t windowId) = 0;
    // The print-area selection was confirmed for that window: when it is still the active one it
    // keeps the selection, its design the print marks (a change marks it modified), then it
    // prints shortly after (so that the selection window has closed first) or, with `preview`,
    // opens the print preview.
    virtual void confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview,
                                       const document::PrintMarks& marks, const output::SidesChoice& sides) = 0;
    // The Print command for that window's design, run after the caller has returned.
    virtual void printWindow(std::int32_t windowId) = 0;
    // The sheets a print of that window's design walks when they differ (the labels of its
    // merge), in `run`, or null for the design's one sheet. False, after telling the user, when
    // the design cannot be printed (its data file cannot be read, no records are chosen). The run
    // borrows the design: ask again after anything may have changed it.
    virtual bool printRun(std::int32_t windowId, std::unique_ptr<output::SheetSeries>& run) = 0;
    // "Printer Calibration", its test sheet of that window's design.
    virtual void calibratePrinters(std::int32_t windowId) = 0;
    // The clip editor's Insert into the active design, in the editor's mode (a new picture goes
    // into a new design when none is open). New clips are painted shortly after, with the hint
    // about where they went; an edited clip is shown selected on the clip page. What refused the
    // insert comes back, the design untouched: None when it went in.
    virtual editing::ClipInsertResult::Failure insertClips(const editing::ClipEditor& clipEditor) = 0;
    // The design takes a page setup for a design type: its card area, unit and scales change, its
    // window lays out its rulers and scroll range again and is repainted.
    // A card design keeps the stock it is made for (the label guides, the further grids); without
    // one it is made for no stock any more.
    virtual void applyPageSetup(std::int32_t windowId, const settings::pageset_t& setup, std::int32_t designType,
                                const std::optional<document::StockRecord>& stock) = 0;
    // The catalogue of label and card stock the program shares; nothing is read until it is
    // first searched.
    virtual stock::StockCatalog& stockCatalog() = 0;
    // An Open dialog of the program's (which tests answer): the chosen path, or nothing.
    virtual std::optional<QString> chooseFileToOpen(const QString& title, const QStringList& filters) = 0;
};

} // namespace quillmark::panels
