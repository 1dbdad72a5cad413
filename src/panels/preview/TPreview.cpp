/*
 * Builds the print preview panel: a status label, a pager for runs of several sheets, a centred
 * CardPicture, and notes with an Export button. A single-shot timer starts render 200 ms after
 * construction. render plans the run, feeds it live copies of the design's sides, draws the chosen
 * sheet in bands under an application-modal progress dialog that can cancel, and then either shows
 * the picture or stops with a message. showSheet draws another sheet through render, and
 * exportPreview hands the stored picture, which has no guides, to the export code; all three share
 * m_state, m_sheet and m_sheets.
 */
#include "panels/preview/TPreview.h"

#include "shell/Accessible.h"
#include "document/itemList.h"
#include "output/Preview.h"
#include "output/SheetSeries.h"
#include "printing/OutputCommands.h"
#include "panels/PanelFactories.h"
#include "panels/ShellServices.h"
#include "panels/preview/CardPicture.h"
#include "render/StandardEffects.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace quillmark::panels {

using shell::nameControl;

TPreview::TPreview(ShellServices& shell, const HostedPanelRequest& request, QWidget* parent)
    : HostedPanel(parent), m_shell(shell), m_windowId(request.value), m_exportWhenShown(request.exportWhenShown)
{
    nameControl(this, QStringLiteral("TPreview"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("The print preview is being prepared..."), this);
    nameControl(Label1, QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    pager = new QWidget(this);
    nameControl(pager, QStringLiteral("pager"));
    auto* pagerLayout = new QHBoxLayout(pager);
    pagerLayout->setContentsMargins(0, 0, 0, 0);
    previousSheet = new QPushButton(QStringLiteral("Previous Sheet"), pager);
    nameControl(previousSheet, QStringLiteral("previousSheet"));
    sheetNumber = new QLabel(pager);
    nameControl(sheetNumber, QStringLiteral("sheetNumber"));
    sheetNumber->setAlignment(Qt::AlignCenter);
    sheetNumber->setMinimumWidth(120);
    nextSheet = new QPushButton(QStringLiteral("Next Sheet"), pager);
    nameControl(nextSheet, QStringLiteral("nextSheet"));
    pagerLayout->addStretch(1);
    pagerLayout->addWidget(previousSheet);
    pagerLayout->addWidget(sheetNumber);
    pagerLayout->addWidget(nextSheet);
    pagerLayout->addStretch(1);
    // Hidden until render finds more than one sheet; updatePager sets its visibility.
    pager->hide();
    layout->addWidget(pager);
    // showSheet clamps the index, and updatePager also disables each button at its end.
    connect(previousSheet, &QPushButton::clicked, this, [this] { showSheet(m_sheet - 1); });
    connect(nextSheet, &QPushButton::clicked, this, [this] { showSheet(m_sheet + 1); });

    ScrollBox1 = CardPicture::centredIn(this, Image3);
    layout->addWidget(ScrollBox1, 1);

    notes = new QWidget(this);
    nameControl(notes, QStringLiteral("notes"));
    auto* notesLayout = new QHBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QLabel(
        QStringLiteral("The preview shows the sheet at its real size on your screen.\n"
                       "Your printer will make a sharper print than what you can see on your screen, so verify only "
                       "the layout, not the quality of the print preview.\n"
                       "Most printers cannot print on the edges of the paper and leave some small margins blank. The "
                       "preview shows the entire image, including the margins."),
        notes);
    nameControl(texts, QStringLiteral("Label2"));
    texts->setWordWrap(true);
    notesLayout->addWidget(texts, 1);
    // Print is the window's own first button, beside Cancel.
    exportButton = new QPushButton(QStringLiteral("Export"), notes);
    nameControl(exportButton, QStringLiteral("exportButton"));
    exportButton->setToolTip(QStringLiteral("You can <b>export</b> the preview into a file that you can display in "
                                            "the Web browser or show in an email message."));
    notesLayout->addWidget(exportButton);
    // render shows the notes, and with them Export, once a sheet has been drawn.
    notes->hide();
    layout->addWidget(notes);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportPreview(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TPreview::render);
    // The drawing blocks while it runs, so starting it from the timer lets the panel first appear
    // with its "being prepared" text.
    Timer1->start();
}

bool TPreview::performAction()
{
    // The action counts as done in every case; the printing itself is the shell's for this window.
    m_shell.printWindow(m_windowId);
    return true;
}

void TPreview::render()
{
    // What stopped the drawing: the picture of another sheet goes with it.
    const auto stop = [this](State state, const QString& text) {
        m_state = state;
        Label1->setText(text);
        Label1->show();
        m_picture = QImage();
        Image3->setPicture(m_picture);
        Image3->setFoldGuides({});
    };
    const document::itemList_t* design = m_shell.designById(m_windowId);
    // Nothing can be planned without a design or its header; unlike stop, this leaves any picture
    // shown in place.
    if (!design || !design->header()) {
        m_state = State::Failed;
        Label1->setText(QStringLiteral("There is no design to preview."));
        return;
    }

    // While the sheet is drawn the rest of the program waits: only Cancel is taken. The window
    // or this panel could still go away through a request from outside, so each band first
    // checks that both are there.
    // A merge's sheets differ: this one shows its own labels. The run is planned afresh for every
    // sheet shown, as the design may have changed since the last.
    std::unique_ptr<output::SheetSeries> run;
    // printRun can succeed and still leave run null; the preview is then drawn without sheet cards
    // and counts as one sheet.
    if (!m_shell.printRun(m_windowId, run)) {
        stop(State::Failed, QStringLiteral("The print preview could not be made."));
        return;
    }
    // The labels stand in for the texts of both sides where both are shown: drawn from copies,
    // the front where the design shows the back, the back always.
    const output::SidesChoice sides = m_shell.printSides(m_windowId);
    const bool backs = sides.sides != output::PrintedSides::Front;
    std::optional<document::itemList_t> frontCopy;
    if (design->shownSide() != document::Side::Front)
        frontCopy.emplace(document::liveCopy(*design));
    const document::itemList_t& front = frontCopy ? *frontCopy : *design;
    // Copied only when backs are printed; otherwise it stays an empty list and renderPreview
    // receives null for it.
    const document::itemList_t back = backs ? document::liveCopy(*design, document::Side::Back) : document::itemList_t();
    if (run) {
        run->drawFrom(front);
        if (backs)
            run->drawBackFrom(back);
    }
    // At least one sheet even when the run reports none. With 2 sheets, a stored m_sheet of 3 is
    // clamped to 1.
    m_sheets = run ? std::max<std::int64_t>(1, run->sheetCount()) : 1;
    m_sheet = std::clamp<std::int64_t>(m_sheet, 0, m_sheets - 1);
    // Runs before the drawing, so the pager already names the sheet being drawn.
    updatePager();
    std::optional<output::SheetCards> cards;
    if (run) {
        QString problem;
        cards.emplace();
        // Fills the cards of sheet m_sheet only; a failure shows the problem text it returns.
        if (!run->sheetCards(m_sheet, *cards, problem)) {
            stop(State::Failed, QStringLiteral("The print preview could not be made: %1.").arg(problem));
            return;
        }
    }

    // self turns null if the panel is deleted during the events processed between bands, and the
    // code after the drawing checks it before touching any member.
    QPointer<TPreview> self(this);
    QPointer<QProgressDialog> progress =
        new QProgressDialog(QStringLiteral("The print preview is being prepared..."), QStringLiteral("Cancel"), 0, 1, this);
    progress->setObjectName(QStringLiteral("previewProgress"));
    // Application-modal, so while events are processed between bands only the dialog, with its
    // Cancel, takes input.
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    // Neither closing nor resetting automatically: reaching the maximum must not hide the dialog
    // before the drawing returns, and it is deleted explicitly below.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->show();
    ShellServices* shell = &m_shell;
    const std::int32_t windowId = m_windowId;
    // Returns false to stop the drawing: when the dialog or panel is gone, Cancel was pressed, or
    // the window now holds another design or none. shell and windowId are copied so the check
    // reads no member of a deleted panel.
    const auto onBand = [&, shell, windowId](std::int32_t done, std::int32_t total) {
        if (!progress)
            return false;
        // A total of 0 still gives a maximum of 1, and done is capped at the total: 5 of 3 shows
        // as 3.
        progress->setMaximum(std::max(total, 1));
        progress->setValue(std::min(done, total));
        QCoreApplication::processEvents();
        return self && progress && !progress->wasCanceled() && shell->designById(windowId) == design;
    };
    // kBandRows is how many rows are drawn between two calls of onBand.
    const output::PreviewPicture result = output::renderPreview(
        front, m_shell.printSelection(m_windowId), &render::standardEffects(), onBand, kBandRows,
        document::screenMetrics(), cards ? &*cards : nullptr, sides, backs ? &back : nullptr);
    // Deleted on every outcome; if the dialog is already gone, data() is null and deleting it does
    // nothing.
    delete progress.data();
    // The panel was deleted during the drawing, so no member may be touched.
    if (!self)
        return;

    switch (result.outcome) {
    case output::PreviewPicture::Outcome::Done: break;
    case output::PreviewPicture::Outcome::Cancelled:
        stop(State::Cancelled, QStringLiteral("The print preview was cancelled."));
        return;
    case output::PreviewPicture::Outcome::CannotDraw:
        stop(State::Failed, QStringLiteral("The print preview could not be made: %1.").arg(result.problem));
        return;
    }
    // The plain picture is kept for export; only the copy on screen gets the guides.
    m_picture = result.picture;
    m_state = State::Shown;
    // Over the picture only: export saves m_picture, which has none of the guides.
    Image3->setPicture(output::previewWithGuides(m_picture, *design->header()));
    Image3->setFoldGuides(result.folds);
    Label1->hide();
    notes->show();
    // Export > Smooth saves the first sheet drawn, not every sheet paged to.
    if (std::exchange(m_exportWhenShown, false))
        exportPreview();
}

void TPreview::showSheet(std::int64_t index)
{
    // Ignored while Preparing, which is also the state before the first drawing ends, and when
    // there is only one sheet; render then moves the state on to Shown, Cancelled or Failed.
    if (m_state == State::Preparing || m_sheets <= 1)
        return;
    m_sheet = std::clamp<std::int64_t>(index, 0, m_sheets - 1);
    m_state = State::Preparing;
    Label1->setText(QStringLiteral("The print preview is being prepared..."));
    Label1->show();
    render();
}

void TPreview::updatePager()
{
    pager->setVisible(m_sheets > 1);
    // Sheets count from 0 inside and from 1 on screen: m_sheet 1 of 5 reads "Sheet 2 of 5".
    const QString text = QStringLiteral("Sheet %1 of %2").arg(m_sheet + 1).arg(m_sheets);
    sheetNumber->setText(text);
    sheetNumber->setAccessibleName(text);
    previousSheet->setEnabled(m_sheet > 0);
    // At m_sheet 4 of 5 there is no later sheet, so Next is disabled.
    nextSheet->setEnabled(m_sheet + 1 < m_sheets);
}

bool TPreview::exportPreview()
{
    const document::itemList_t* design = m_shell.designById(m_windowId);
    // Nothing to export before a sheet was drawn, or once the window has no design.
    if (m_picture.isNull() || !design)
        return false;
    std::unique_ptr<output::SheetSeries> run;
    // The run is planned again, as in render, and passed on with the window's sides; it may be
    // null.
    if (!m_shell.printRun(m_windowId, run))
        return false;
    return printing::exportPreview(this, m_picture, *design, m_shell.params(), run.get(), m_shell.printSides(m_windowId));
}

} // namespace quillmark::panels
