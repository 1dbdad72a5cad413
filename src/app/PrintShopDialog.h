#pragma once

#include "output/SheetSides.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

namespace quillmark::app {

// File ▸ Export ▸ For a print shop: the bleed (in the user's unit), crop marks, and which sides
// of a two-sided design. OK then asks for the PDF's name.
class PrintShopDialog : public QDialog
{
public:
    PrintShopDialog(double bleedMm, bool inches, bool cropMarks, bool hasBack, QWidget* parent);

    double bleedMm() const;
    bool cropMarks() const;
    // PDF/X-4 in the press profile's CMYK, or RGB.
    bool forPress() const;
    output::SidesChoice sides() const;

private:
    bool m_inches;
    QDoubleSpinBox* bleedBox = nullptr;
    QCheckBox* cropMarksBox = nullptr;
    QCheckBox* pdfXBox = nullptr;
    QRadioButton* frontButton = nullptr;
    QRadioButton* backButton = nullptr;
    QRadioButton* bothButton = nullptr;
};

} // namespace quillmark::app
