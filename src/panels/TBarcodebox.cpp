/*
 * Fine-tune panel for barcode items, with a Code tab (symbology, data, error correction, a result
 * line) and a Look tab (text, quiet zones, colours). Every control writes into m_options, the
 * barcode options the panel holds, and calls apply(), which hands them with the data to the editor
 * for the selected barcode and then reloads the panel through showSelection(). With no barcode
 * selected, the same options and data become the next barcode the tool draws. Controls are filled
 * under a FillGuard, and each handler returns while filling(), so refilling never feeds back into
 * an edit.
 */
#include "panels/TBarcodebox.h"

#include "document/itemList.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/ShellServices.h"
#include "render/barcode/BarcodeCatalogue.h"
#include "render/barcode/BarcodeDrawing.h"
#include "render/barcode/BarcodeEncoding.h"
#include "render/barcode/QrData.h"
#include "shell/Accessible.h"
#include "shell/PageCodes.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillmark::panels {

using document::itemRec_t;
namespace kind = document::kind;
namespace bc = render::barcode;

namespace {

// A COLORREF keeps red in its low byte: 0x00FF00 is green 255.
QColor colourOf(std::int32_t colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}
std::int32_t colorRefOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void showSwatch(QPushButton* button, std::int32_t colorRef)
{
    // The button face shows the colour as its style-sheet background.
    button->setStyleSheet(QStringLiteral("background-color: %1").arg(colourOf(colorRef).name()));
}

} // namespace

TBarcodebox::TBarcodebox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({QStringLiteral("Code"), QStringLiteral("Look")});
    setTitle(QStringLiteral("Barcode"));
    addTransformButtons({QStringLiteral("Move to the mirror place"), QStringLiteral("Move to the flipped place"),
                         QStringLiteral("Rotate the barcode"), QStringLiteral("Rotate the barcode")});

    auto* code = static_cast<QFormLayout*>(tabPage(0)->layout());
    Symbology = new QComboBox(tabPage(0));
    shell::nameControl(Symbology, QStringLiteral("Symbology"));
    // Items follow the catalogue's order, so a list index is also an index into bc::symbologies(),
    // which both the handler below and showSelection rely on.
    for (const bc::Symbology& s : bc::symbologies())
        Symbology->addItem(s.name);
    Symbology->setMaxVisibleItems(16);
    code->addRow(QStringLiteral("Symbology"), Symbology);
    Data = new QLineEdit(tabPage(0));
    shell::nameControl(Data, QStringLiteral("Data"));
    Data->setMaxLength(document::kMaxBarcodeDataBytes);
    code->addRow(QStringLiteral("Data"), Data);
    Compose = new QPushButton(QStringLiteral("Compose..."), tabPage(0));
    shell::nameControl(Compose, QStringLiteral("Compose"));
    Compose->setToolTip(QStringLiteral("The data of a QR code for a contact card, a web address or a Wi-Fi network"));
    code->addRow(QString(), Compose);
    ErrorCorrection = new QComboBox(tabPage(0));
    shell::nameControl(ErrorCorrection, QStringLiteral("ErrorCorrection"));
    code->addRow(QStringLiteral("Error correction"), ErrorCorrection);
    Result = new QLabel(tabPage(0));
    shell::nameControl(Result, QStringLiteral("Result"));
    Result->setWordWrap(true);
    Result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->addRow(Result);

    auto* look = static_cast<QFormLayout*>(tabPage(1)->layout());
    ShowText = new QCheckBox(QStringLiteral("Text under the bars"), tabPage(1));
    shell::nameControl(ShowText, QStringLiteral("ShowText"));
    look->addRow(ShowText);
    QuietZones = new QCheckBox(QStringLiteral("Keep the quiet zones"), tabPage(1));
    shell::nameControl(QuietZones, QStringLiteral("QuietZones"));
    look->addRow(QuietZones);
    Foreground = new QPushButton(tabPage(1));
    shell::nameControl(Foreground, QStringLiteral("Foreground"));
    look->addRow(QStringLiteral("Bars"), Foreground);
    Background = new QPushButton(tabPage(1));
    shell::nameControl(Background, QStringLiteral("Background"));
    look->addRow(QStringLiteral("Background"), Background);
    NoBackground = new QCheckBox(QStringLiteral("No background"), tabPage(1));
    shell::nameControl(NoBackground, QStringLiteral("NoBackground"));
    look->addRow(NoBackground);

    connect(Symbology, &QComboBox::activated, this, [this](int index) {
        const auto& all = bc::symbologies();
        // Besides filling, an index outside the catalogue is ignored.
        if (filling() || index < 0 || std::size_t(index) >= all.size())
            return;
        m_options.symbology = all[std::size_t(index)].number;
        m_options.variant = all[std::size_t(index)].variant;
        // Levels differ between symbologies, so the choice goes back to the first level.
        m_options.errorCorrection = 0;
        apply();
    });
    // Typing alone does not change a selected barcode; Enter applies the data.
    connect(Data, &QLineEdit::returnPressed, this, [this] { apply(); });
    // On the tool's page the data typed is the next barcode's, Enter or not.
    connect(Data, &QLineEdit::textEdited, this, [this] {
        if (!selectedBarcode())
            showNextBarcode();
    });
    connect(ErrorCorrection, &QComboBox::activated, this, [this](int index) {
        if (filling())
            return;
        m_options.errorCorrection = std::max(index, 0);
        apply();
    });
    connect(ShowText, &QCheckBox::toggled, this, [this](bool on) {
        if (filling())
            return;
        m_options.showText = on ? 1 : 0;
        apply();
    });
    connect(QuietZones, &QCheckBox::toggled, this, [this](bool on) {
        if (filling())
            return;
        m_options.quietZones = on ? 1 : 0;
        apply();
    });
    connect(NoBackground, &QCheckBox::toggled, this, [this](bool on) {
        if (filling())
            return;
        // A negative background means no background; unticking brings back white, not the colour
        // chosen before.
        m_options.background = on ? -1 : 0xFFFFFF;
        apply();
    });
    connect(Foreground, &QPushButton::clicked, this, [this] { pickColour(true); });
    connect(Background, &QPushButton::clicked, this, [this] { pickColour(false); });
    connect(Compose, &QPushButton::clicked, this, [this] { compose(); });
}

void TBarcodebox::showPage(int page)
{
    m_page = page;
    showSelection();
}

void TBarcodebox::designStateChanged() { showSelection(); }

const itemRec_t* TBarcodebox::selectedBarcode()
{
    // The first selected barcode is the one shown; other selected items and further barcodes are
    // passed over.
    for (const itemRec_t* r : selectedItems())
        if (r->item.kind == kind::kBarcode)
            return r;
    return nullptr;
}

void TBarcodebox::showSelection()
{
    // Setting the controls below would fire their toggled signals; the guard makes those handlers
    // return.
    const FillGuard guard;
    const itemRec_t* barcode = selectedBarcode();
    // Only a selected barcode replaces the options and data; without one they keep their last
    // values, which the next barcode then takes.
    if (barcode) {
        m_options = document::barcodeOptions(*barcode);
        Data->setText(document::barcodeData(*barcode));
    }
    const auto& all = bc::symbologies();
    int index = -1;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].number == m_options.symbology && all[i].variant == m_options.variant)
            index = int(i);
    Symbology->setCurrentIndex(index);
    fillErrorCorrection();
    ShowText->setChecked(m_options.showText != 0);
    // The text box is only offered where the symbology shows text; its check mark is kept either
    // way.
    ShowText->setEnabled(bc::showsText(m_options.symbology));
    QuietZones->setChecked(m_options.quietZones != 0);
    NoBackground->setChecked(m_options.background < 0);
    showSwatch(Foreground, m_options.foreground);
    // Without a background the swatch shows white and the button is disabled, so a colour can be
    // picked only after unticking.
    showSwatch(Background, m_options.background < 0 ? 0xFFFFFF : m_options.background);
    Background->setEnabled(m_options.background >= 0);
    setInstructions({barcode ? QStringLiteral("Type the data and press Enter. Drag the corners to size the code.")
                             : QStringLiteral("Drag a box on the canvas for the barcode.")});
    // The tool's next barcode takes the options and data now shown.
    if (!barcode)
        showNextBarcode();
    showResult();
}

void TBarcodebox::fillErrorCorrection()
{
    ErrorCorrection->clear();
    const QStringList levels = bc::errorCorrectionLevels(m_options.symbology);
    ErrorCorrection->addItems(levels);
    // A single level leaves nothing to choose.
    ErrorCorrection->setEnabled(levels.size() > 1);
    // The stored level is clamped to the levels offered: with four levels a stored 7 selects index
    // 3; with no levels nothing is selected.
    ErrorCorrection->setCurrentIndex(levels.isEmpty() ? -1 : std::clamp(m_options.errorCorrection, 0, int(levels.size()) - 1));
}

void TBarcodebox::showResult()
{
    // The result reflects the stored barcode as the editor kept it, not the controls.
    const itemRec_t* barcode = selectedBarcode();
    if (!barcode) {
        Result->clear();
        return;
    }
    if (document::barcodeDataLost(*barcode)) {
        Result->setText(QStringLiteral("The data of this code could not be read from the file."));
        return;
    }
    // The encoder's message and a hint when the box is too small take one line each; with neither,
    // the label is cleared.
    const bc::BarcodeEncoding encoding = bc::encodeBarcode(document::barcodeOptions(*barcode), document::barcodeData(*barcode));
    QStringList lines;
    if (!encoding.message.isEmpty())
        lines << encoding.message;
    const QString hint = bc::boxTooSmallHint(*barcode, encoding, document::screenMetrics());
    if (!hint.isEmpty())
        lines << hint;
    Result->setText(lines.join(u'\n'));
}

void TBarcodebox::apply()
{
    if (filling())
        return;
    // Without a selection nothing is edited here; showSelection() below hands the options to the
    // next barcode instead.
    if (selectedBarcode())
        changeSelection([this](editing::DesignEditor& e) { return e.setBarcode(m_options, Data->text()); });
    // Reloads from the barcode so the panel shows what the editor stored.
    showSelection();
}

void TBarcodebox::showNextBarcode()
{
    if (editing::DesignEditor* e = editor())
        e->setNextBarcode(m_options, Data->text());
}

void TBarcodebox::pickColour(bool foreground)
{
    // A reference, so the choice writes straight into m_options.
    std::int32_t& colour = foreground ? m_options.foreground : m_options.background;
    // With no background the dialog starts at white.
    const QColor chosen = QColorDialog::getColor(colourOf(colour < 0 ? 0xFFFFFF : colour), this,
                                                 foreground ? QStringLiteral("Bars") : QStringLiteral("Background"));
    // A cancelled dialog returns an invalid colour and leaves the options as they were.
    if (!chosen.isValid())
        return;
    colour = colorRefOf(chosen);
    apply();
}

void TBarcodebox::compose()
{
    // A modal dialog on the stack; its widgets are its children and go with it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Compose QR Code data"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* kindList = new QComboBox(&dialog);
    shell::nameControl(kindList, QStringLiteral("ComposeKind"));
    kindList->addItems({QStringLiteral("Contact card"), QStringLiteral("Web address"), QStringLiteral("Wi-Fi network")});
    layout->addWidget(kindList);
    auto* pages = new QStackedWidget(&dialog);
    layout->addWidget(pages);
    // Wide enough for a whole e-mail or web address, which is typed and checked as one.
    const int fieldWidth = dialog.fontMetrics().horizontalAdvance(QStringLiteral("firstname.lastname@example-company.com"));
    // Makes a named line edit at least that wide as a captioned row of the form and returns it.
    const auto field = [fieldWidth](QFormLayout* form, const QString& name, const QString& caption) {
        auto* edit = new QLineEdit(form->parentWidget());
        shell::nameControl(edit, name);
        edit->setMinimumWidth(fieldWidth);
        form->addRow(caption, edit);
        return edit;
    };
    auto* contact = new QWidget(pages);
    auto* contactForm = new QFormLayout(contact);
    QLineEdit* name = field(contactForm, QStringLiteral("ContactName"), QStringLiteral("Name"));
    QLineEdit* title = field(contactForm, QStringLiteral("ContactTitle"), QStringLiteral("Title"));
    QLineEdit* organisation = field(contactForm, QStringLiteral("ContactOrganisation"), QStringLiteral("Organisation"));
    QLineEdit* phone = field(contactForm, QStringLiteral("ContactPhone"), QStringLiteral("Phone"));
    QLineEdit* email = field(contactForm, QStringLiteral("ContactEmail"), QStringLiteral("E-mail"));
    QLineEdit* web = field(contactForm, QStringLiteral("ContactWeb"), QStringLiteral("Web address"));
    pages->addWidget(contact);
    auto* address = new QWidget(pages);
    auto* addressForm = new QFormLayout(address);
    QLineEdit* url = field(addressForm, QStringLiteral("WebAddress"), QStringLiteral("Web address"));
    pages->addWidget(address);
    auto* wifi = new QWidget(pages);
    auto* wifiForm = new QFormLayout(wifi);
    QLineEdit* network = field(wifiForm, QStringLiteral("WifiName"), QStringLiteral("Network"));
    QLineEdit* password = field(wifiForm, QStringLiteral("WifiPassword"), QStringLiteral("Password"));
    auto* security = new QComboBox(wifi);
    shell::nameControl(security, QStringLiteral("WifiSecurity"));
    security->addItems({QStringLiteral("WPA"), QStringLiteral("WEP")});
    wifiForm->addRow(QStringLiteral("Security"), security);
    auto* hidden = new QCheckBox(QStringLiteral("Hidden network"), wifi);
    shell::nameControl(hidden, QStringLiteral("WifiHidden"));
    wifiForm->addRow(hidden);
    pages->addWidget(wifi);
    // Pages were added in the order of the kinds, so the kind's index is the page's index.
    connect(kindList, &QComboBox::currentIndexChanged, pages, &QStackedWidget::setCurrentIndex);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel leaves the data and options untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    switch (kindList->currentIndex()) {
    case 0:
        // The fields become the Data text, replacing whatever was typed there.
        Data->setText(bc::contactCardData({name->text(), title->text(), organisation->text(), phone->text(),
                                           email->text(), web->text()}));
        break;
    case 1: Data->setText(bc::webAddressData(url->text())); break;
    default:
        Data->setText(bc::wifiData({network->text(), password->text(), security->currentText(), hidden->isChecked()}));
        break;
    }
    // Every one of them is a QR code's data.
    m_options.symbology = document::kQrCodeSymbology;
    m_options.variant = 0;
    apply();
}

} // namespace quillmark::panels
