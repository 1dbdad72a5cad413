/*
 * Builds the PDF options panel: two radio buttons choose between writing every item as it is and
 * writing the sheet as one picture, and a spin box holds the megapixel limit for pictures. The
 * controls start from params.pdfkind and params.pdfpix and are written back only by performAction.
 * A pdfkind of 2 selects the picture kind and any other value the item kind, and the limit is
 * enabled only while the item kind is chosen.
 */
#include "panels/custom/TPdfOptions.h"

#include "output/Export.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"
#include "shell/Accessible.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark::panels {

using shell::nameControl;

namespace {

// The indent, in pixels, lets a help text sit under its radio button.
QLabel* helpLabel(QWidget* parent, const QString& name, const QString& text, int indent = 0)
{
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setWordWrap(true);
    label->setIndent(indent);
    return label;
}

} // namespace

TPdfOptions::TPdfOptions(ShellServices& shell, QWidget* parent) : HostedPanel(parent), m_shell(shell)
{
    nameControl(this, QStringLiteral("TPdfOptions"));
    const settings::TParams& params = shell.params();
    auto* layout = new QVBoxLayout(this);
    // A QButtonGroup is exclusive by default, so checking one kind unchecks the other.
    auto* kinds = new QButtonGroup(this);

    m_vector = new QRadioButton(QStringLiteral("Every item as it is"), this);
    nameControl(m_vector, QStringLiteral("pdfVector"));
    kinds->addButton(m_vector);
    layout->addWidget(m_vector);
    layout->addWidget(helpLabel(this, QStringLiteral("pdfVectorHelp"),
                                QStringLiteral("Text stays text in its fonts, lines and shapes stay sharp at any size "
                                               "and pictures keep their own resolution. Print shops ask for this "
                                               "kind of PDF."),
                                20));

    m_picture = new QRadioButton(QStringLiteral("The sheet as one picture"), this);
    nameControl(m_picture, QStringLiteral("pdfPicture"));
    kinds->addButton(m_picture);
    layout->addWidget(m_picture);
    layout->addWidget(helpLabel(this, QStringLiteral("pdfPictureHelp"),
                                QStringLiteral("For printers that cannot print the other kind: the whole sheet is "
                                               "one picture at the print resolution."),
                                20));

    auto* form = new QFormLayout;
    m_limit = new QSpinBox(this);
    const QString limitCaption = QStringLiteral("Largest picture (megapixels)");
    nameControl(m_limit, QStringLiteral("pdfPictureLimit"), limitCaption);
    // The spin box accepts 1 up to the output module's maximum.
    m_limit->setRange(1, output::kMaxPdfPictureMegapixels);
    // Clamping first means a stored limit out of range, e.g. 0, is shown as the nearest bound, 1.
    m_limit->setValue(std::clamp(params.pdfpix, 1, output::kMaxPdfPictureMegapixels));
    form->addRow(limitCaption, m_limit);
    layout->addLayout(form);
    layout->addWidget(helpLabel(this, QStringLiteral("pdfPictureLimitHelp"),
                                QStringLiteral("A picture with more pixels is scaled down to this size in the PDF; "
                                               "a 24-megapixel photograph keeps all of its pixels from 24 up.")));
    layout->addStretch(1);

    (params.pdfkind == 2 ? m_picture : m_vector)->setChecked(true);
    // The limit belongs to the first kind: the other draws every picture at the print resolution.
    m_limit->setEnabled(m_vector->isChecked());
    // toggled carries the item button's new state, so choosing the picture kind disables the
    // limit; the initial state is set by hand above because connecting fires nothing.
    connect(m_vector, &QRadioButton::toggled, m_limit, &QWidget::setEnabled);
}

bool TPdfOptions::performAction()
{
    settings::TParams& params = m_shell.params();
    // Stored as 2 for the picture kind and 1 for the item kind; any other stored value opened as
    // the item kind and so is saved as 1.
    params.pdfkind = m_picture->isChecked() ? 2 : 1;
    // The limit is saved even while disabled, so it is kept for when the item kind is chosen
    // again.
    params.pdfpix = m_limit->value();
    return true;
}

} // namespace quillmark::panels
