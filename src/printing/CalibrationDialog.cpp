/*
 * Builds the printer calibration dialog: a list of printers, two millimetre offset boxes and a
 * test-sheet button. The dialog edits its own copy of the calibration. Choosing a printer fills
 * the boxes from that copy through showOffset, and editing either box writes both values back
 * under the printer shown through offsetEdited. m_filling stops the filling from being written
 * back as an edit. printTestSheet prints through the print dialog and moves the sheet by the
 * offset, from the copy, of whichever printer the print dialog ended on.
 */
#include "printing/CalibrationDialog.h"

#include "document/itemList.h"
#include "printing/SheetPrinter.h"
#include "shell/Accessible.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark::printing {

using namespace output;

using shell::nameControl;

namespace {

// Both offset boxes get the same range from settings::kCalibrationMm, two decimals and 0.1 mm
// steps, so right and down accept the same values.
QDoubleSpinBox* offsetBox(QWidget* parent, const QString& name, const QString& accessibleName, const QString& tip)
{
    auto* box = new QDoubleSpinBox(parent);
    nameControl(box, name, accessibleName);
    box->setRange(settings::kCalibrationMm.lowest, settings::kCalibrationMm.highest);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setToolTip(tip);
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(const settings::PrinterCalibration& calibration, const document::itemList_t* design,
                                     QWidget* parent)
    : QDialog(parent), m_calibration(calibration), m_design(design)
{
    nameControl(this, QStringLiteral("PrinterCalibration"));
    setWindowTitle(QStringLiteral("Printer Calibration"));
    auto* layout = new QVBoxLayout(this);
    helpText = new QLabel(
        QStringLiteral("Print a test sheet on plain paper and measure where the scales landed: each counts millimetres "
                       "from the nearest edge of the paper. If the 10 mark lies 11.5 mm from the left edge, the printer "
                       "prints 1.5 mm too far right: move its prints right by -1.5 mm. Printing moves the design by "
                       "these offsets, printing to a PDF file by the offset of \"Print to File (PDF)\"; export "
                       "does not."),
        this);
    nameControl(helpText, QStringLiteral("helpText"));
    helpText->setWordWrap(true);
    layout->addWidget(helpText);

    auto* form = new QFormLayout;
    printerBox = new QComboBox(this);
    nameControl(printerBox, QStringLiteral("printerBox"), QStringLiteral("Printer"));
    QStringList printers = QPrinterInfo::availablePrinterNames();
    printers << kPrintToFile;
    // Printers calibrated before that are not set up now keep their offsets and can be seen.
    for (const settings::PrinterOffset& o : m_calibration.offsets())
        if (!printers.contains(o.printer))
            printers << o.printer;
    // Items are added before the signals are connected, so the combo's own index change here does
    // not reach showOffset.
    printerBox->addItems(printers);
    form->addRow(QStringLiteral("Printer"), printerBox);
    offsetXBox = offsetBox(this, QStringLiteral("offsetXBox"), QStringLiteral("Move right"),
                           QStringLiteral("How far this printer's prints are moved right; less than 0 moves them left."));
    offsetYBox = offsetBox(this, QStringLiteral("offsetYBox"), QStringLiteral("Move down"),
                           QStringLiteral("How far this printer's prints are moved down; less than 0 moves them up."));
    form->addRow(QStringLiteral("Move right"), offsetXBox);
    form->addRow(QStringLiteral("Move down"), offsetYBox);
    layout->addLayout(form);

    testSheetButton = new QPushButton(QStringLiteral("Print a test sheet"), this);
    nameControl(testSheetButton, QStringLiteral("testSheetButton"));
    layout->addWidget(testSheetButton, 0, Qt::AlignLeft);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    nameControl(buttons, QStringLiteral("buttons"));
    layout->addWidget(buttons);

    connect(printerBox, &QComboBox::currentIndexChanged, this, [this] { showOffset(); });
    connect(offsetXBox, &QDoubleSpinBox::valueChanged, this, [this] { offsetEdited(); });
    connect(offsetYBox, &QDoubleSpinBox::valueChanged, this, [this] { offsetEdited(); });
    connect(testSheetButton, &QPushButton::clicked, this, [this] { printTestSheet(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QString standard = QPrinterInfo::defaultPrinterName();
    // With no default printer the first entry is shown. A default that is not in the list leaves
    // the combo on its first entry, because showPrinter ignores names it cannot find.
    showPrinter(standard.isEmpty() ? printers.constFirst() : standard);
    // Called directly because showPrinter may not change the index, for instance when the default
    // printer is already the first entry, and then no signal would fill the boxes.
    showOffset();
}

QString CalibrationDialog::printer() const
{
    return printerBox->currentText();
}

void CalibrationDialog::showPrinter(const QString& printer)
{
    // findText gives -1 for a name not in the list, and the shown printer then stays as it was.
    const int index = printerBox->findText(printer);
    if (index >= 0)
        printerBox->setCurrentIndex(index);
}

void CalibrationDialog::setOffset(double rightMm, double downMm)
{
    // Each setValue emits valueChanged, so offsetEdited stores the pair under the printer shown
    // twice: after the first call the stored pair holds the new right value and the old down
    // value.
    offsetXBox->setValue(rightMm);
    offsetYBox->setValue(downMm);
}

void CalibrationDialog::showOffset()
{
    const settings::PrinterOffset o = m_calibration.offsetFor(printer());
    // Without the flag, the first setValue would make offsetEdited store the new printer's x
    // together with the previous printer's y, still in offsetYBox, under the new printer.
    m_filling = true;
    offsetXBox->setValue(o.xMm);
    offsetYBox->setValue(o.yMm);
    m_filling = false;
}

void CalibrationDialog::offsetEdited()
{
    // Both boxes are stored together on every change, so a printer that had no offset gets both
    // values as soon as either is edited.
    if (!m_filling)
        m_calibration.set(printer(), offsetXBox->value(), offsetYBox->value());
}

void CalibrationDialog::printTestSheet()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print-to-file entry is not a system printer name, so the QPrinter keeps its own default
    // in that case.
    if (this->printer() != kPrintToFile)
        printer.setPrinterName(this->printer());
    // With a design, the paper is chosen as printDesign chooses it. Without one, the printer's
    // default paper stays.
    if (m_design)
        choosePaper(printer, *m_design);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print a test sheet"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The offset is looked up by printerKey of the printer the dialog left, not by the combo's
    // text, so another printer chosen there prints with its own offset, including edits not yet
    // confirmed with OK.
    const settings::PrinterOffset offset = m_calibration.offsetFor(printerKey(printer));
    // Qualified with the namespace because the member function of the same name would otherwise
    // hide this free function.
    if (const std::optional<PrintError> error = printing::printTestSheet(printer, m_design, QPointF(offset.xMm, offset.yMm)))
        QMessageBox::critical(this, windowTitle(), QStringLiteral("The test sheet was not printed: %1.").arg(error->message));
}

} // namespace quillmark::printing
