/*
 * Builds the next-action column and turns its clicks into signals: a bold prompt, four hidden
 * button holders, and a row with the Back arrow, a clickable Back caption and the Forward arrow.
 * showActions fills the holders from a set and keeps the action ids it shows in m_shown, so that a
 * click on button k emits the action that button displays. Holders past the end of that list stay
 * hidden. showArrows rebuilds an arrow's picture only when its colour state changes, and
 * flattenButtons resets every action button's raised look.
 */
#include "app/NextActionPanel.h"

#include "shell/Accessible.h"
#include "shell/ImageButton.h"
#include "app/ToolPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillmark::app {

using namespace quillmark::shell;

NextActionPanel::NextActionPanel(QWidget* parent) : QWidget(parent)
{
    nameControl(this, QStringLiteral("Panel1"));
    setFixedHeight(142);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 2);
    layout->setSpacing(1);

    RichEdit4 = new QLabel(QStringLiteral("Select what you want to do next..."), this);
    nameControl(RichEdit4, QStringLiteral("RichEdit4"));
    RichEdit4->setWordWrap(true);
    QFont bold = RichEdit4->font();
    bold.setBold(true);
    RichEdit4->setFont(bold);
    layout->addWidget(RichEdit4);

    for (int k = 0; k < 4; ++k) {
        m_panels[k] = new QWidget(this);
        // Holder names step by ten from the loop index: k = 0 gives Panel10 and k = 3 gives
        // Panel40.
        nameControl(m_panels[k], QStringLiteral("Panel%1").arg((k + 1) * 10));
        auto* holder = new QHBoxLayout(m_panels[k]);
        holder->setContentsMargins(0, 0, 0, 0);
        m_buttons[k] = new ImageButton(QStringLiteral("Image%1").arg(k + 1), QString(), m_panels[k]);
        holder->addWidget(m_buttons[k]);
        layout->addWidget(m_panels[k]);
        // k is captured by value, so each button reports its own slot. The size test means a click
        // before showActions has filled m_shown, or on a slot past its end, emits nothing.
        connect(m_buttons[k], &ImageButton::clicked, this, [this, k] {
            if (k < int(m_shown.size()))
                emit actionChosen(m_shown[k]);
        });
        connect(m_buttons[k], &ImageButton::raisedByPointer, this, &NextActionPanel::buttonRaised);
        m_panels[k]->hide();
    }
    layout->addStretch(1);

    Panel2 = new QWidget(this);
    nameControl(Panel2, QStringLiteral("Panel2"));
    auto* arrows = new QHBoxLayout(Panel2);
    arrows->setContentsMargins(0, 0, 0, 0);
    back1button = new ImageButton(QStringLiteral("back1button"), QStringLiteral("Back"),
                                  arrowPicture(false, false, devicePixelRatioF()), Panel2);
    // Label1 is an ImageButton with a caption and no picture. It is wired to backChosen below, so
    // clicking the word does what clicking the arrow does.
    Label1 = new ImageButton(QStringLiteral("Label1"), QStringLiteral("Back"), Panel2);
    forward1button = new ImageButton(QStringLiteral("forward1button"), QStringLiteral("Forward"),
                                     arrowPicture(true, false, devicePixelRatioF()), Panel2);
    arrows->addWidget(back1button);
    arrows->addWidget(Label1);
    arrows->addStretch(1);
    arrows->addWidget(forward1button);
    layout->addWidget(Panel2);
    connect(back1button, &ImageButton::clicked, this, &NextActionPanel::backChosen);
    connect(Label1, &ImageButton::clicked, this, &NextActionPanel::backChosen);
    connect(forward1button, &ImageButton::clicked, this, &NextActionPanel::forwardChosen);
}

void NextActionPanel::showActions(const NextActionSet& set)
{
    // m_shown is the only record of which action each button shows. The click lambdas read it, so
    // it must be replaced before any caption changes.
    m_shown = visibleNextActions(set, 4);
    for (int k = 0; k < 4; ++k) {
        const bool shown = k < int(m_shown.size());
        if (shown)
            m_buttons[k]->setCaption(nextActionCaption(m_shown[k]));
        // Every button is flattened, not only the shown ones, so a button the pointer raised under
        // the old set does not stay raised under a new caption.
        m_buttons[k]->setRaised(false);
        m_panels[k]->setVisible(shown);
    }
}

void NextActionPanel::showArrows(bool backInColour, bool forwardInColour)
{
    // The stored flags start false, which matches the grey pictures the constructor built.
    // Comparing against them skips rebuilding a picture whose colour has not changed.
    if (backInColour != m_backInColour)
        back1button->setPicture(arrowPicture(false, backInColour, devicePixelRatioF()));
    if (forwardInColour != m_forwardInColour)
        forward1button->setPicture(arrowPicture(true, forwardInColour, devicePixelRatioF()));
    m_backInColour = backInColour;
    m_forwardInColour = forwardInColour;
}

void NextActionPanel::showBackLabel(bool shown) { Label1->setVisible(shown); }

void NextActionPanel::flattenButtons()
{
    for (ImageButton* b : m_buttons)
        b->setRaised(false);
}

} // namespace quillmark::app
