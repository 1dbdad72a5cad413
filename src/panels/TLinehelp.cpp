/*
 * Runs the hints panel: a bold title, four scrolling instruction texts each with a drawn arrow,
 * and a "Don't show this help page again" box. showPage fetches the page's four texts and layout
 * from the shell, and placeBoxes positions everything from that layout and the panel's width.
 * Hovering is followed through an event filter and mouseMoveEvent into pointAt, which raises the
 * shell button linked to the hovered text and flattens it again on leaving. Clicking a link runs
 * linkClicked, which acts on the page's hint link. Ticking the box switches off the page's hint
 * setting and may move the shell to another page.
 */
#include "panels/TLinehelp.h"

#include "shell/Accessible.h"
#include "shell/PageCodes.h"
#include "document/itemList.h"
#include "panels/InstructionBox.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quillmark::panels {

namespace {

// The arrow's side in device-independent pixels, used to draw it and to place it left of each
// text.
constexpr int kArrowSize = 12;
constexpr int kTitleHeight = 30;

// The small arrow beside each text.
QPixmap arrowPicture(qreal ratio)
{
    // Drawn at the screen's pixel ratio so the arrow stays sharp on high-density displays; the
    // triangle runs from (2,2) to (10,6) to (2,10).
    QPixmap picture(QSize(kArrowSize, kArrowSize) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(2, 2);
    arrow.lineTo(kArrowSize - 2, kArrowSize / 2.0);
    arrow.lineTo(2, kArrowSize - 2);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0, 0, 160));
    return picture;
}

} // namespace

TLinehelp::TLinehelp(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    // Tracking lets mouseMoveEvent see moves over the panel's background without a button held,
    // which is how leaving a text is noticed.
    setMouseTracking(true);
    setMinimumHeight(kTitleHeight);

    Title1 = new QLabel(QStringLiteral("Hints"), this);
    shell::nameControl(Title1, QStringLiteral("Title1"));
    QFont bold = Title1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    Title1->setFont(bold);
    Title1->setGeometry(4, 4, shell::kHintPanelWidth - 8, kTitleHeight);

    static constexpr const char* kNames[4] = {"RichEdit1", "RichEdit2", "RichEdit3", "RichEdit5"};
    const QPixmap arrow = arrowPicture(devicePixelRatioF());
    for (std::size_t i = 0; i < 4; ++i) {
        auto* frame = new QScrollArea(this);
        frame->setFrameShape(QFrame::NoFrame);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Not resizable, so placeBoxes sets each text's size itself and the scroll area scrolls
        // when the text is taller than the frame.
        frame->setWidgetResizable(false);
        frame->viewport()->setAutoFillBackground(false);
        auto* box = new InstructionBox(QString::fromLatin1(kNames[i]), frame->viewport());
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        frame->setWidget(box);
        // The filter receives Enter on each text; the arrows, the checkbox and its label are
        // filtered too, and entering any of them counts as pointing at no text.
        box->installEventFilter(this);
        const int number = int(i) + 1;
        box->setLinkAction([this, number] { linkClicked(number); });
        m_frames[i] = frame;
        m_texts[i] = box;

        auto* image = new QLabel(this);
        shell::nameControl(image, QStringLiteral("Image%1").arg(number));
        image->setPixmap(arrow);
        image->installEventFilter(this);
        m_arrows[i] = image;
    }

    CheckBox1 = new QCheckBox(this);
    shell::nameControl(CheckBox1, QStringLiteral("CheckBox1"));
    CheckBox1->setAccessibleName(QStringLiteral("Don't show this help page again."));
    CheckBox1->installEventFilter(this);
    RichEdit4 = new QLabel(QStringLiteral("Don't show this help page again."), this);
    shell::nameControl(RichEdit4, QStringLiteral("RichEdit4"));
    RichEdit4->setWordWrap(true);
    RichEdit4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    RichEdit4->installEventFilter(this);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool ticked) { tickChanged(ticked); });

    // Starts from page 0's layout so the controls have places before any page is shown.
    m_layout = shell::hintLayout(0);
    placeBoxes();
}

void TLinehelp::showPage(int page)
{
    m_page = page;
    // Resetting to 0 means a text hovered on the new page raises its own button even when it has
    // the same number as before.
    m_pointed = 0;
    const settings::TParams& p = shell().params();
    shell::HintContext context;
    // The hint texts vary with whether the spline and curve tools are open, which these settings
    // mark with 0.
    context.splineToolOpen = p.polyshape == 0;
    context.curveToolOpen = p.bpolyshape == 0;
    const std::array<shell::HintText, 4> texts = shell::hintTexts(page, context);
    for (std::size_t i = 0; i < 4; ++i)
        m_texts[i]->setInstructionWithKeyWords(texts[i].text, texts[i].keyWords, texts[i].link);
    m_layout = shell::hintLayout(page);
    placeBoxes();
}

void TLinehelp::placeBoxes()
{
    for (std::size_t i = 0; i < 4; ++i) {
        const shell::HintBoxPlace& place = m_layout.texts[i];
        QScrollArea* frame = m_frames[i];
        // The width follows the panel, the height is the page's.
        const int width = std::max(24, this->width() - place.x - 1);
        frame->setGeometry(place.x, place.y, width, place.height);
        InstructionBox* box = m_texts[i];
        int textWidth = width;
        // A text taller than its frame is narrowed by the scroll bar's width so the bar does not
        // cover it; it is then laid out again at the narrower width.
        if (box->heightForWidth(textWidth) > place.height)
            textWidth -= frame->verticalScrollBar()->sizeHint().width();
        // The text is at least as tall as its frame, so the top alignment leaves it starting at
        // the frame's top.
        box->resize(textWidth, std::max(place.height, box->heightForWidth(textWidth)));
        frame->setVisible(place.shown);
        // The arrow sits 4 pixels left of its text and 2 pixels below the text's top.
        m_arrows[i]->setGeometry(place.x - kArrowSize - 4, place.y + 2, kArrowSize, kArrowSize);
        m_arrows[i]->setVisible(place.shown);
    }
    CheckBox1->adjustSize();
    CheckBox1->move(shell::kHintCheckX, m_layout.checkY);
    RichEdit4->setGeometry(shell::kHintCheckTextX, m_layout.checkY + 2,
                           std::max(24, width() - shell::kHintCheckTextX - 1), m_layout.checkTextHeight);
    // Keeps the panel tall enough to show the checkbox text at this page's position.
    setMinimumHeight(m_layout.checkY + m_layout.checkTextHeight);
}

void TLinehelp::resizeEvent(QResizeEvent* event)
{
    FineTunePanel::resizeEvent(event);
    // Widths follow the panel, so each resize lays the boxes out again.
    placeBoxes();
}

void TLinehelp::mouseMoveEvent(QMouseEvent* event)
{
    // A child that tracks the pointer passes on the moves it does not use: only the
    // background counts as leaving a link.
    QWidget* under = childAt(event->position().toPoint());
    const bool overText = std::any_of(m_frames.begin(), m_frames.end(), [under](QScrollArea* f) {
        return under && (under == f || f->isAncestorOf(under));
    });
    if (!overText)
        pointAt(0);
    FineTunePanel::mouseMoveEvent(event);
}

bool TLinehelp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const auto text = std::find(m_texts.begin(), m_texts.end(), watched);
        // Entering one of the four texts points at its number from 1 to 4; entering any other
        // watched widget points at none.
        pointAt(text == m_texts.end() ? 0 : int(text - m_texts.begin()) + 1);
    } else if (watched == RichEdit4 && event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The text ticks the box; only the box itself unticks it.
        CheckBox1->setChecked(true);
    }
    return FineTunePanel::eventFilter(watched, event);
}

void TLinehelp::pointAt(int box)
{
    // Entering a text highlights its own link (InstructionBox does that); the others go plain.
    for (std::size_t i = 0; i < 4; ++i)
        if (int(i) + 1 != box)
            m_texts[i]->setHighlighted(false);
    // A text without a link counts as pointing at nothing, so it raises no button.
    if (box > 0 && !m_texts[std::size_t(box - 1)]->hasLink())
        box = 0;
    if (box == m_pointed)
        return;
    // The button raised for the previous text is flattened before another one is raised or none
    // is.
    if (m_pointed)
        shell().flattenButtons();
    m_pointed = box;
    if (!box)
        return;
    const shell::HintLink link = shell::hintLink(m_page, box);
    if (link.toolButton)
        shell().raiseToolButton(link.toolButton);
    else
        shell().raiseNextActionButton(box - 1);
}

void TLinehelp::linkClicked(int box)
{
    const shell::HintLink link = shell::hintLink(m_page, box);
    using Kind = shell::HintLink::Kind;
    switch (link.kind) {
    case Kind::None: break;
    case Kind::NextAction:
        // The clicked text's frame is hidden at once, and the action runs later through the shell.
        m_frames[std::size_t(box - 1)]->hide();
        shell().runNextActionLater(link.nextAction);
        break;
    case Kind::UndoThenPointer:
        // The redo text would offer what the page switch is about to take away.
        m_frames[2]->hide();
        shell().undoActiveDesign();
        shell().deferCommand(shell::code(shell::PageCode::Pointer));
        break;
    case Kind::Redo:
        // Only steps undone since the erase are there to redo (Edit > Undo leaves this page up);
        // the page stays, so the Undo text can take the step back again.
        shell().redoActiveDesign();
        break;
    case Kind::LastOutline: shell().pictureEditorToOptions(true); break;
    }
}

void TLinehelp::tickChanged(bool ticked)
{
    // Pages with a hint switch number it from 1, and the ticked box stores false in that switch;
    // pages with 0 keep no switch.
    if (const int n = shell::hintSwitchOfPage(m_page); n > 0)
        shell().params().hints[std::size_t(n - 1)] = !ticked;
    // Unticking only turns the page's hint back on and moves nowhere.
    if (!ticked)
        return;
    const shell::HintMoveOn next = shell::hintMoveOn(m_page);
    using Kind = shell::HintMoveOn::Kind;
    switch (next.kind) {
    case Kind::Stay: break;
    case Kind::Command: shell().deferCommand(next.command); break;
    case Kind::ItemPageOrPointer: {
        // The pointer page also ends a text being typed.
        const document::itemList_t* design = shell().activeDesign();
        // With a design whose selection is not empty, the command in next is deferred; otherwise
        // the pointer page is deferred.
        shell().deferCommand(design && design->firstSelected() ? next.command : shell::code(shell::PageCode::Pointer));
        break;
    }
    case Kind::PictureOptions: shell().pictureEditorToOptions(false); break;
    }
}

} // namespace quillmark::panels
