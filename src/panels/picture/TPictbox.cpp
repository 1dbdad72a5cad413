/*
 * Builds the clip editor's options panel. The Clips tab holds the insert-mode list, an outline
 * summary and instruction lines; the Effects tab's frame, colour, shadow and 3-D lists write
 * straight into the shared TParams. The owning panel registers callbacks for a mode choice, the
 * Insert and clips links, and the pointer over the clips link. It calls showInsertMode and
 * showOutlineCounts to mirror the editor. The instruction lines are rebuilt on every tab or mode
 * change, and s_lastTab keeps the chosen tab from one instance to the next.
 */
#include "panels/picture/TPictbox.h"

#include "shell/Accessible.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QTabBar>

#include <algorithm>

namespace quillmark::panels {

using settings::ListKind;

namespace {

// Index of the Clips tab in the frame built with the tab names Clips and Effects.
constexpr int kClipsTab = 0;
const QString kFirstLine = QStringLiteral("Select how you want to insert the picture.");
const QString kPointerLine =
    QStringLiteral("Click on the pointer button and then select a clip, if you want to adjust its size or position.");

// Reports the pointer entering and leaving a box, for the "clips" link that raises a button.
class HoverWatch : public QObject
{
public:
    HoverWatch(std::function<void(bool)> handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Enter and Leave are reported, Enter as true. The event is never consumed, so the
        // watched line still handles it.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            m_handler(event->type() == QEvent::Enter);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_handler;
};

} // namespace

QString TPictbox::summaryLine(int count, bool round)
{
    // For example, a count of 3 with round false gives "3   Rectangular clip(s)", with three
    // spaces.
    return QString::number(count) + QStringLiteral("   ")
        + (round ? QStringLiteral("Round clip(s)") : QStringLiteral("Rectangular clip(s)"));
}

TPictbox::TPictbox(ShellServices& services, QWidget* parent) : FineTunePanel(services, parent)
{
    shell::nameControl(this, QStringLiteral("TPictbox"));
    buildFrame({QStringLiteral("Clips"), QStringLiteral("Effects")});
    setTitle(QStringLiteral("Preview"));

    ComboBox4 = addList(0, QStringLiteral("ComboBox4"), QStringLiteral("Insert"), ListKind::FontSize);
    ComboBox4->fill(captionList({QStringLiteral("Entire image"), QStringLiteral("Clips"), QStringLiteral("Round clips")}));
    // activated fires only on the user's choice, so showInsertMode's programmatic selection does
    // not call back into the owner.
    connect(ComboBox4, &QComboBox::activated, this, [this](int index) {
        showClipsInstructions();
        if (m_modeChosen)
            m_modeChosen(index);
    });
    auto* form = static_cast<QFormLayout*>(tabPage(0)->layout());
    Label5 = new QLabel(QStringLiteral("Summary"), tabPage(0));
    shell::nameControl(Label5, QStringLiteral("Label5"));
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Summary1 = new QLabel(tabPage(0));
    shell::nameControl(Summary1, QStringLiteral("Summary1"));
    Summary2 = new QLabel(tabPage(0));
    shell::nameControl(Summary2, QStringLiteral("Summary2"));
    form->addRow(Label5);
    form->addRow(Summary1);
    form->addRow(Summary2);

    ComboBox1 = addList(1, QStringLiteral("ComboBox1"), QStringLiteral("Frame"), ListKind::OutlineWeight);
    ComboBox2 = addList(1, QStringLiteral("ComboBox2"), QStringLiteral("Frame Color"), ListKind::Colour);
    ComboBox3 = addList(1, QStringLiteral("ComboBox3"), QStringLiteral("Shadow"), ListKind::Shadow);
    ComboBox5 = addList(1, QStringLiteral("ComboBox5"), QStringLiteral("Frame 3-D"), ListKind::Level3D);
    // A weight of 0 means no frame, and frwidth is then reset to 0. fillEffects runs again so the
    // colour and 3-D lists are enabled or disabled to match.
    onChoice(ComboBox1, [this](double weight, int) {
        settings::TParams& p = shell().params();
        p.clframe = weight > 0 ? 1 : 0;
        p.frwidth = weight > 0 ? weight : 0;
        fillEffects();
    });
    onChoice(ComboBox2, [this](double color, int) { shell().params().frcolor = std::int32_t(color); });
    onChoice(ComboBox3, [this](double, int index) {
        if (const settings::ListEntry* entry = ComboBox3->entry(index))
            chooseShadow(*entry, shell().params().shpict, false);
    });
    onChoice(ComboBox5, [this](double level, int) { shell().params().frplas = std::int32_t(level); });

    instruction(3)->setLinkAction([this] {
        if (tabs()->currentIndex() == kClipsTab && ComboBox4->currentIndex() == 0 && m_insertLink)
            m_insertLink();
    });
    instruction(4)->setLinkAction([this] {
        if (tabs()->currentIndex() != kClipsTab || ComboBox4->currentIndex() != 0)
            return;
        // The list is switched to Clips before the owner is told, and the owner's handler then
        // applies mode 1 to the editor.
        showInsertMode(1);
        if (m_clipsLink)
            m_clipsLink();
    });
    // The fourth line carries the link only in the entire-image instructions; elsewhere the
    // pointer over it raises nothing.
    instruction(4)->installEventFilter(new HoverWatch(
        [this](bool entered) {
            if (m_clipsHover)
                m_clipsHover(entered && clipsLinkShown());
        },
        this));

    connect(tabs(), &QTabBar::currentChanged, this, [this](int tab) { showInstructionsOfTab(tab); });
    // currentChanged is connected first, so restoring a different tab rebuilds the instructions.
    // The explicit call at the end covers restoring tab 0, which emits nothing.
    tabs()->setCurrentIndex(s_lastTab);
    fillEffects();
    showOutlineCounts(0, 0);
    showInsertMode(0);
    showInstructionsOfTab(tabs()->currentIndex());
}

// The tab open when the panel is destroyed is the one the next panel opens on.
TPictbox::~TPictbox() { s_lastTab = tabs()->currentIndex(); }

void TPictbox::reloadLists() { fillEffects(); }

void TPictbox::fillEffects()
{
    const FillGuard guard;
    settings::TParams& p = shell().params();
    for (SampleList* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox5})
        list->fill(settings::fillList(list->kind(), p.custom, -1));
    // Without a frame, the weight list shows the entry for 0.
    ComboBox1->selectValue(p.clframe == 1 ? p.frwidth : 0.0);
    ComboBox3->selectIndex(settings::matchShadow(p.shpict.elevation, p.shpict.fade, p.shpict.lightness, ComboBox3->list()));
    // Colour and 3-D belong to a frame: without one there is nothing to choose them for.
    const bool framed = p.clframe == 1;
    for (SampleList* list : {ComboBox2, ComboBox5}) {
        list->setEnabled(framed);
        if (QLabel* label = labelOf(list))
            label->setEnabled(framed);
    }
    if (framed) {
        ComboBox2->selectValue(p.frcolor);
        ComboBox5->selectValue(p.frplas);
    } else {
        // Index -1 leaves the disabled lists showing no choice rather than a stale colour or
        // level.
        ComboBox2->selectIndex(-1);
        ComboBox5->selectIndex(-1);
    }
    for (SampleList* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox5})
        list->keepChoice();
}

void TPictbox::showInsertMode(int index)
{
    // Out-of-range indexes are clamped to the three entries; for example, 7 shows Round clips.
    ComboBox4->selectIndex(std::clamp(index, 0, 2));
    ComboBox4->keepChoice();
    if (tabs()->currentIndex() == kClipsTab)
        showClipsInstructions();
}

int TPictbox::insertModeShown() const { return ComboBox4->currentIndex(); }

void TPictbox::showOutlineCounts(int rectangular, int round)
{
    // Any outline, rectangular or round, hides the insert list and shows the summary. With 2 and
    // 0, both lines show, the second as "0   Round clip(s)".
    m_outlines = rectangular + round > 0;
    setListShown(ComboBox4, !m_outlines);
    for (QLabel* label : {Label5, Summary1, Summary2})
        label->setVisible(m_outlines);
    Summary1->setText(summaryLine(rectangular, false));
    Summary2->setText(summaryLine(round, true));
}

void TPictbox::showInstructionsOfTab(int tab)
{
    if (tab == kClipsTab)
        showClipsInstructions();
    else
        showEffectsInstructions();
}

bool TPictbox::clipsLinkShown() const
{
    return tabs()->currentIndex() == kClipsTab && ComboBox4->currentIndex() == 0 && instruction(4)->hasLink();
}

void TPictbox::linkMayHaveGone()
{
    // The pointer may still rest on the line, but what it raised has nothing to point at now.
    if (m_clipsHover && !clipsLinkShown())
        m_clipsHover(false);
}

void TPictbox::showClipsInstructions()
{
    switch (ComboBox4->currentIndex()) {
    case 1:
        setInstructions({kFirstLine,
                         QStringLiteral("Click on the picture where you want to start a clip, move the mouse, and click again."),
                         QStringLiteral("Or, hold down the mouse button, move the mouse, and release the button."),
                         kPointerLine});
        break;
    case 2:
        setInstructions({kFirstLine, QStringLiteral("Click at the center of a round clip, move the mouse, and click again."),
                         QStringLiteral("Or, hold down the mouse button, move the mouse, and release the button."),
                         kPointerLine});
        break;
    default:
        setInstructions({kFirstLine,
                         QStringLiteral("To adjust the size of the picture, use the zoom scale in the upper right corner."),
                         {}, {}});
        instruction(3)->setInstruction(QStringLiteral("Then, click on the Insert button to add the image into your design."),
                                       {}, QStringLiteral("Insert"));
        instruction(4)->setInstruction(
            QStringLiteral("Or, outline one or more clips from this picture to be inserted as separate images."), {},
            QStringLiteral("clips"));
        instruction(3)->show();
        instruction(4)->show();
        break;
    }
    linkMayHaveGone();
}

void TPictbox::showEffectsInstructions()
{
    // Every line is cleared first; the four lines are then set and shown, each with its
    // highlighted word.
    setInstructions({});
    instruction(1)->setInstruction(QStringLiteral("The frame will appear after you insert the clips."), QStringLiteral("after"));
    instruction(2)->setInstruction(
        QStringLiteral("You will be able to adjust the frame width and color after you insert the clips."));
    instruction(3)->setInstruction(QStringLiteral("Select the frame width to draw a frame around the clip."),
                                   QStringLiteral("frame"));
    instruction(4)->setInstruction(QStringLiteral("Select the color of the frame to change the frame color."),
                                   QStringLiteral("color"));
    for (int i = 1; i <= 4; ++i)
        instruction(i)->show();
    linkMayHaveGone();
}

} // namespace quillmark::panels
