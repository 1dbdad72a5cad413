#pragma once

#include "settings/PrinterCalibration.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::printing {

// "Printer Calibration": a printer, how far its prints are moved right and down, and "Print a
// test sheet" to measure that on plain paper. Edits go to a copy of the offsets, which OK hands
// back (calibration()); every printer keeps its own.
class CalibrationDialog : public QDialog
{
public:
    CalibrationDialog(const settings::PrinterCalibration& calibration, const document::itemList_t* design,
                      QWidget* parent);

    const settings::PrinterCalibration& calibration() const { return m_calibration; }
    // The printer shown; its name as offsets are kept under it.
    QString printer() const;
    void showPrinter(const QString& printer);
    // Sets the offset of the printer shown, as typing would.
    void setOffset(double rightMm, double downMm);
    // Prints the test sheet through the print dialog, on the printer shown to begin with; the
    // printer chosen there is moved by its offset as edited here.
    void printTestSheet();

private:
    void showOffset();
    void offsetEdited();

    settings::PrinterCalibration m_calibration;
    const document::itemList_t* m_design;
    bool m_filling = false;
    QComboBox* printerBox = nullptr;
    QDoubleSpinBox* offsetXBox = nullptr;
    QDoubleSpinBox* offsetYBox = nullptr;
    QPushButton* testSheetButton = nullptr;
    QLabel* helpText = nullptr;
};

} // namespace quillmark::printing
