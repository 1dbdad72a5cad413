/*
 * Builds the print selection panel, where the user leaves cards of a sheet out of the print, sets
 * crop marks and bleed, and chooses the printed sides. m_selection holds the selectable sheet made
 * from the design's header and the window's stored selection. Clicks on Image3, the two links and
 * resizes change it, and each change redraws the picture. Every change to crop marks or bleed
 * checks again whether the sheet has room for the marks, and performAction hands the selection,
 * marks and sides to the shell for this window.
 */
#include "panels/preview/TPrsel.h"

#include "shell/Accessible.h"
#include "shell/HostCodes.h"
#include "document/itemList.h"
#include "panels/PanelFactories.h"
#include "panels/ShellServices.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "output/SheetMarks.h"
#include "panels/preview/CardPicture.h"
#include "render/StandardEffects.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;

namespace {

// Null when the window has no design or the design has no header.
const document::itemRec_t* headerOf(ShellServices& shell, std::int32_t windowId)
{
    const document::itemList_t* design = shell.designById(windowId);
    return design ? design->header() : nullptr;
}

// Without a design the selection shows one card of the window's size.
constexpr QSize kBackground(480, 480);

} // namespace

TPrsel::TPrsel(ShellServices& shell, const HostedPanelRequest& request, QWidget* parent)
    : HostedPanel(parent), m_shell(shell), m_windowId(request.value),
      m_preview(request.code == shell::code(shell::HostPanel::PreviewSelection)),
      m_selection(output::selectionSheet(headerOf(shell, request.value), kBackground), shell.printSelection(request.value))
{
    nameControl(this, QStringLiteral("TPrsel"));
    // Each card shows the design, small, so that the user sees which cards are which.
    if (const document::itemList_t* design = shell.designById(m_windowId))
        m_selection.setCardPicture(output::selectionCardPicture(*design, &render::standardEffects()));
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("Click a card to leave it out of the print; click it again to print it."), this);
    nameControl(help, QStringLiteral("Label1"));
    help->setWordWrap(true);
    layout->addWidget(help);

    ScrollBox1 = CardPicture::centredIn(this, Image3);
    Image3->clicked = [this](QPoint point) { toggleCardAt(point); };
    layout->addWidget(ScrollBox1, 1);

    // The two help texts are the buttons.
    const auto addLink = [&](const char* name, const char* text, void (TPrsel::*run)()) {
        // Each label holds a single link whose target is ignored; activating it calls the member
        // function given.
        auto* label = new QLabel(QStringLiteral("<a href=\"run\">%1</a>").arg(QString::fromLatin1(text)), this);
        nameControl(label, QString::fromLatin1(name));
        connect(label, &QLabel::linkActivated, this, [this, run] { (this->*run)(); });
        layout->addWidget(label);
    };
    addLink("selectAllText", "Print all cards", &TPrsel::selectAll);
    addLink("selectNoneText", "Print no cards", &TPrsel::selectNone);

    // For cards cut from plain paper: where to cut, and a design that runs on past the cut.
    const document::itemList_t* design = shell.designById(m_windowId);
    const document::PrintMarks marks =
        design ? document::designPrintMarks(*design).value_or(document::PrintMarks{}) : document::PrintMarks{};
    auto* plain = new QHBoxLayout;
    cropMarksBox = new QCheckBox(QStringLiteral("Crop marks"), this);
    nameControl(cropMarksBox, QStringLiteral("cropMarksBox"));
    cropMarksBox->setChecked(marks.cropMarks);
    cropMarksBox->setToolTip(QStringLiteral("Short lines outside the corners of every card, where the gaps and "
                                            "margins leave room, to cut the cards from plain paper."));
    auto* bleedLabel = new QLabel(QStringLiteral("Bleed"), this);
    bleedBox = new QDoubleSpinBox(this);
    nameControl(bleedBox, QStringLiteral("bleedBox"));
    bleedBox->setAccessibleName(QStringLiteral("Bleed"));
    bleedLabel->setBuddy(bleedBox);
    // In the user's unit; a bleed is a length on paper, so pixels show it in millimetres.
    m_bleedInches = shell.params().defaults.units == settings::units::kInches;
    // The stored bleed is in millimetres; in inches a 3 mm bleed shows as 0.118 in, with three
    // decimals.
    const double perMm = m_bleedInches ? 1 / 25.4 : 1.0;
    bleedBox->setDecimals(m_bleedInches ? 3 : 2);
    bleedBox->setRange(0, document::kMaxBleedMm * perMm);
    bleedBox->setSingleStep(m_bleedInches ? 0.01 : 0.5);
    bleedBox->setSuffix(m_bleedInches ? QStringLiteral(" in") : QStringLiteral(" mm"));
    bleedBox->setValue(marks.bleedMm * perMm);
    // m_bleedMm keeps the exact stored bleed and m_bleedShown the value the box shows after its
    // rounding; printMarks compares the two.
    m_bleedMm = marks.bleedMm;
    m_bleedShown = bleedBox->value();
    bleedBox->setToolTip(QStringLiteral("What reaches a card's edge is printed this far past it, where the gaps "
                                        "allow, so that no white edge shows when the cut is a little off."));
    plain->addWidget(cropMarksBox);
    plain->addSpacing(16);
    plain->addWidget(bleedLabel);
    plain->addWidget(bleedBox);
    plain->addStretch(1);
    layout->addLayout(plain);
    marksRoomText = new QLabel(this);
    nameControl(marksRoomText, QStringLiteral("marksRoomText"));
    marksRoomText->setWordWrap(true);
    layout->addWidget(marksRoomText);
    connect(cropMarksBox, &QCheckBox::toggled, this, [this] { showMarksRoom(); });
    connect(bleedBox, &QDoubleSpinBox::valueChanged, this, [this] { showMarksRoom(); });
    // Run once so the room text matches the initial box and bleed.
    showMarksRoom();

    // The sides of the cards: the back, where the design has one, lands behind each front when
    // the sheets are turned over the edge chosen.
    const bool back = design && output::hasBack(*design);
    // The stored sides are used only when the design has a back; otherwise a default SidesChoice
    // sets the buttons.
    const output::SidesChoice stored = back ? shell.printSides(m_windowId) : output::SidesChoice{};
    auto* sidesRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const auto addSide = [&](QRadioButton*& button, const char* name, const char* caption, output::PrintedSides side) {
        button = new QRadioButton(QString::fromLatin1(caption), this);
        nameControl(button, QString::fromLatin1(name));
        button->setChecked(stored.sides == side);
        // Without a back only Front stays enabled.
        button->setEnabled(back || side == output::PrintedSides::Front);
        group->addButton(button);
        sidesRow->addWidget(button);
    };
    addSide(frontButton, "sideFront", "Front", output::PrintedSides::Front);
    addSide(backButton, "sideBack", "Back", output::PrintedSides::Back);
    addSide(bothButton, "sideBoth", "Both", output::PrintedSides::Both);
    sidesRow->addSpacing(16);
    shortEdgeBox = new QCheckBox(QStringLiteral("Turn over the short edge"), this);
    nameControl(shortEdgeBox, QStringLiteral("shortEdgeBox"));
    shortEdgeBox->setChecked(stored.turn == output::TurnEdge::Short);
    shortEdgeBox->setEnabled(back);
    shortEdgeBox->setToolTip(QStringLiteral("The backs are laid out for sheets turned over their long edge, as most "
                                            "two-sided printers turn them; check this for sheets turned over their "
                                            "short edge."));
    sidesRow->addWidget(shortEdgeBox);
    sidesRow->addStretch(1);
    layout->addLayout(sidesRow);
    addLink("calibrationText", "Printer calibration...", &TPrsel::calibrate);
}

output::SidesChoice TPrsel::sides() const
{
    output::SidesChoice s;
    // Both wins over Back, and anything else, including no button checked, counts as Front.
    s.sides = bothButton->isChecked()   ? output::PrintedSides::Both
              : backButton->isChecked() ? output::PrintedSides::Back
                                        : output::PrintedSides::Front;
    s.turn = shortEdgeBox->isChecked() ? output::TurnEdge::Short : output::TurnEdge::Long;
    return s;
}

void TPrsel::showMarksRoom()
{
    QString problem;
    // Checked only with crop marks on and a header to lay out: the sheet is laid out for the
    // export device at the default PDF resolution, with the marks as now set.
    if (const document::itemRec_t* header = headerOf(m_shell, m_windowId); header && cropMarksBox->isChecked()) {
        output::SheetLayout l = output::layoutSheet(*header, output::exportDevice(*header, output::kDefaultPdfDpi));
        output::applyPrintMarks(l, printMarks());
        problem = output::cropMarksProblem(l, QString());
    }
    // The problem becomes a sentence, with a capital first letter and a full stop; with no problem
    // the label is emptied and hidden.
    if (!problem.isEmpty())
        problem[0] = problem[0].toUpper();
    marksRoomText->setText(problem.isEmpty() ? QString() : problem + QLatin1Char('.'));
    marksRoomText->setVisible(!problem.isEmpty());
}

void TPrsel::calibrate()
{
    m_shell.calibratePrinters(m_windowId);
}

document::PrintMarks TPrsel::printMarks() const
{
    // A bleed shown as it was given stays the design's to the micrometre, whatever the box rounds.
    const double bleedMm = bleedBox->value() == m_bleedShown ? m_bleedMm
                           : m_bleedInches                    ? bleedBox->value() * 25.4
                                                              : bleedBox->value();
    return document::PrintMarks{cropMarksBox->isChecked(), bleedMm};
}

bool TPrsel::performAction()
{
    // Sent on every action, with the preview flag from the request and the marks and sides as the
    // controls now show them.
    m_shell.confirmPrintSelection(m_windowId, m_selection.selection(), m_preview, printMarks(), sides());
    return true;
}

bool TPrsel::toggleCardAt(QPoint point)
{
    // When toggleAt reports that nothing changed, nothing is redrawn and false is returned.
    if (!m_selection.toggleAt(point))
        return false;
    redraw();
    return true;
}

void TPrsel::selectAll()
{
    m_selection.selectAll();
    redraw();
}

void TPrsel::selectNone()
{
    m_selection.selectNone();
    redraw();
}

void TPrsel::resizeEvent(QResizeEvent* event)
{
    HostedPanel::resizeEvent(event);
    // The scale follows the window, so the sheet keeps filling it.
    m_selection.fitTo(ScrollBox1->maximumViewportSize());
    redraw();
}

void TPrsel::redraw()
{
    // setPicture resizes Image3 to the new picture plus its border, and the scroll area centres
    // that size.
    Image3->setPicture(m_selection.picture());
}

} // namespace quillmark::panels
