#include "panels/preview/TPreview.h"

#include "shell/Accessible.h"
#include "document/itemList.h"
#include "output/Preview.h"
#include "output/ui/OutputCommands.h"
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
    notes->hide();
    layout->addWidget(notes);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportPreview(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TPreview::render);
    Timer1->start();
}

bool TPreview::performAction()
{
    m_shell.printWindow(m_windowId);
    return true;
}

void TPreview::render()
{
    const document::itemList_t* design = m_shell.designById(m_windowId);
    if (!design || !design->header()) {
        m_state = State::Failed;
        Label1->setText(QStringLiteral("There is no design to preview."));
        return;
    }

    // While the sheet is drawn the rest of the program waits: only Cancel is taken. The window
    // or this panel could still go away through a request from outside, so each band first
    // checks that both are there.
    QPointer<TPreview> self(this);
    QPointer<QProgressDialog> progress =
        new QProgressDialog(QStringLiteral("The print preview is being prepared..."), QStringLiteral("Cancel"), 0, 1, this);
    progress->setObjectName(QStringLiteral("previewProgress"));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->show();
    ShellServices* shell = &m_shell;
    const std::int32_t windowId = m_windowId;
    const auto onBand = [&, shell, windowId](std::int32_t done, std::int32_t total) {
        if (!progress)
            return false;
        progress->setMaximum(std::max(total, 1));
        progress->setValue(std::min(done, total));
        QCoreApplication::processEvents();
        return self && progress && !progress->wasCanceled() && shell->designById(windowId) == design;
    };
    const output::PreviewPicture result = output::renderPreview(
        *design, m_shell.printSelection(m_windowId), &render::standardEffects(), onBand, kBandRows);
    delete progress.data();
    if (!self)
        return;

    switch (result.outcome) {
    case output::PreviewPicture::Outcome::Done: break;
    case output::PreviewPicture::Outcome::Cancelled:
        m_state = State::Cancelled;
        Label1->setText(QStringLiteral("The print preview was cancelled."));
        return;
    case output::PreviewPicture::Outcome::CannotDraw:
        m_state = State::Failed;
        Label1->setText(QStringLiteral("The print preview could not be made: %1.").arg(result.problem));
        return;
    }
    m_picture = result.picture;
    m_state = State::Shown;
    Image3->setPicture(m_picture);
    // Over the picture only: export saves m_picture, which has none of them.
    Image3->setFoldGuides(result.folds);
    Label1->hide();
    notes->show();
    if (m_exportWhenShown)
        exportPreview();
}

bool TPreview::exportPreview()
{
    if (m_picture.isNull() || !m_shell.designById(m_windowId))
        return false;
    return output::ui::exportPicture(this, m_picture, m_shell.params());
}

} // namespace quillmark::panels
