/*
 * Asks for the options of a print-shop export: the bleed, crop marks, PDF/X-4 output and which
 * sides to print. The bleed is shown in inches or millimetres, as the caller chooses, but
 * bleedMm() always returns millimetres. The side choices work only for a design with a back. The
 * caller reads the accessors after exec() returns Accepted.
 */
#include "app/PrintShopDialog.h"

#include "output/PrintShop.h"
#include "shell/Accessible.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillmark::app {

using shell::nameControl;

PrintShopDialog::PrintShopDialog(double bleedMm, bool inches, bool cropMarks, bool hasBack, QWidget* parent)
    : QDialog(parent), m_inches(inches)
{
    nameControl(this, QStringLiteral("PrintShopDialog"));
    setWindowTitle(QStringLiteral("Export for a Print Shop"));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("A PDF with one card a page: the card with its bleed on every side, "
                                           "the trim and bleed boxes set, fonts embedded and pictures at their "
                                           "own resolution."),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* form = new QFormLayout;
    bleedBox = new QDoubleSpinBox(this);
    nameControl(bleedBox, QStringLiteral("printShopBleedBox"));
    bleedBox->setAccessibleName(QStringLiteral("Bleed"));
    // The factor turns millimetres into the shown unit: a 3 mm bleed shows as 3 / 25.4 = 0.118 in
    // with 3 decimals; the maximum is scaled the same way.
    const double perMm = inches ? 1 / 25.4 : 1.0;
    bleedBox->setDecimals(inches ? 3 : 2);
    bleedBox->setRange(0, output::kMaxPrintShopBleedMm * perMm);
    // One step is a sixteenth of an inch, or half a millimetre.
    bleedBox->setSingleStep(inches ? 0.0625 : 0.5);
    bleedBox->setSuffix(inches ? QStringLiteral(" in") : QStringLiteral(" mm"));
    // The value is set after range and decimals, so it is clamped to the bleed range and rounded
    // to the unit's decimals.
    bleedBox->setValue(bleedMm * perMm);
    form->addRow(QStringLiteral("&Bleed:"), bleedBox);
    cropMarksBox = new QCheckBox(QStringLiteral("&Crop marks"), this);
    nameControl(cropMarksBox, QStringLiteral("printShopCropMarksBox"));
    cropMarksBox->setChecked(cropMarks);
    form->addRow(QString(), cropMarksBox);
    pdfXBox = new QCheckBox(QStringLiteral("PDF/&X-4 in the press's CMYK (Customize > Print Colours)"), this);
    nameControl(pdfXBox, QStringLiteral("printShopPdfXBox"));
    form->addRow(QString(), pdfXBox);
    layout->addLayout(form);

    auto* sidesRow = new QHBoxLayout;
    // Without a back all three buttons are disabled and Front is checked; with a back, Front and
    // back is checked. The three buttons share one parent, so Qt keeps only one of them checked.
    const auto addSide = [&](QRadioButton*& button, const char* name, const char* caption, bool checked) {
        button = new QRadioButton(QString::fromLatin1(caption), this);
        nameControl(button, QString::fromLatin1(name));
        button->setChecked(checked);
        button->setEnabled(hasBack);
        sidesRow->addWidget(button);
    };
    addSide(frontButton, "printShopFront", "Front", !hasBack);
    addSide(backButton, "printShopBack", "Back", false);
    addSide(bothButton, "printShopBoth", "Front and back", hasBack);
    sidesRow->addStretch(1);
    layout->addLayout(sidesRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    nameControl(buttons->button(QDialogButtonBox::Ok), QStringLiteral("printShopOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Converts back to millimetres; because of the 3-decimal display, a 3 mm bleed shown as 0.118 in
// comes back as 2.9972 mm.
double PrintShopDialog::bleedMm() const
{
    return m_inches ? bleedBox->value() * 25.4 : bleedBox->value();
}

bool PrintShopDialog::cropMarks() const
{
    return cropMarksBox->isChecked();
}

bool PrintShopDialog::forPress() const
{
    return pdfXBox->isChecked();
}

// Front and back is checked first, then Back; if neither is checked the answer is Front.
output::SidesChoice PrintShopDialog::sides() const
{
    output::SidesChoice s;
    s.sides = bothButton->isChecked()   ? output::PrintedSides::Both
              : backButton->isChecked() ? output::PrintedSides::Back
                                        : output::PrintedSides::Front;
    return s;
}

} // namespace quillmark::app
