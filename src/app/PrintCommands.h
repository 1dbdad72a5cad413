#pragma once

#include "document/PrintMarks.h"
#include "output/SheetSides.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace quillmark::output {
class SheetSeries;
}

namespace quillmark::app {

class TForm1;
class TSandbox;

// File ▸ Print, Print Preview and Export of the active design, with the print-area selection
// that a sheet of several cards asks for first.
class PrintCommands : public QObject
{
public:
    explicit PrintCommands(TForm1& form);

    // File > Print and File > Export > Exact for the active design.
    void printActive();
    void exportActive();
    // File > Export > For a Print Shop: one card a page with its bleed and boxes, as a PDF.
    void exportForPrintShop();
    // File > Print Preview, and File > Export > Smooth, which saves the preview once it is drawn.
    void previewActive(bool exportWhenShown);
    // The Print command for one window: a sheet of several cards asks which to print first.
    void printSandbox(TSandbox& window);
    void showPreview(TSandbox& window, bool exportWhenShown);

    // What the print-area selection and the preview windows ask.
    QString printSelection(std::int32_t windowId);
    output::SidesChoice printSides(std::int32_t windowId);
    void confirmPrintSelection(std::int32_t windowId, const QString& selection, bool preview,
                               const document::PrintMarks& marks, const output::SidesChoice& sides);
    void printWindow(std::int32_t windowId);
    // The sheets a print of that window walks (the labels of its merge), or null for its one
    // sheet; false, after telling the user, when it cannot print.
    bool printRun(std::int32_t windowId, std::unique_ptr<output::SheetSeries>& run);
    // "Printer Calibration" with the test sheet of that window's design (scales alone for -1 or a
    // window that has gone); OK keeps the offsets in the settings.
    void calibrate(std::int32_t windowId);

private:
    // Prints with the selection the window keeps, the records of its merge included.
    void printNow(TSandbox& window);
    // The print-area selection comes first: several cards on the sheet, or a card with a back.
    static bool asksWhatToPrint(const TSandbox& window);

    TForm1& m_form;
};

} // namespace quillmark::app
