#pragma once

#include "document/BarcodeRecord.h"
#include "panels/FineTunePanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmark::panels {

// The barcode panel (the barcode tool's page and the page of selected barcodes): the
// symbology (`Symbology`), the data (`Data`, applied with Enter), the options, and what the last
// encoding said: the library's reason for refused data, "Check digit added", or that the box is
// too small for a scanner. A helper composes the data of a QR code for a contact card, a web
// address or a Wi-Fi network.
class TBarcodebox : public FineTunePanel
{
public:
    TBarcodebox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void designStateChanged() override;

private:
    const document::itemRec_t* selectedBarcode();
    void showSelection();
    void showResult();
    void fillErrorCorrection();
    // The controls' values onto the selected barcodes, one undo step.
    void apply();
    // Without a barcode selected, the controls are what the tool gives the next one it makes.
    void showNextBarcode();
    void pickColour(bool foreground);
    void compose();

    QComboBox* Symbology = nullptr;
    QLineEdit* Data = nullptr;
    QCheckBox* ShowText = nullptr;
    QCheckBox* QuietZones = nullptr;
    QComboBox* ErrorCorrection = nullptr;
    QPushButton* Foreground = nullptr;
    QPushButton* Background = nullptr;
    QCheckBox* NoBackground = nullptr;
    QPushButton* Compose = nullptr;
    QLabel* Result = nullptr;
    document::BarcodeOptions m_options;
};

} // namespace quillmark::panels
