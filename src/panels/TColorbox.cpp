/*
 * Runs the picture-clip panel. It has two tabs: Colors holds three adjustment sliders, and Effects
 * holds the frame, frame colour, shadow and 3-D lists plus the picture-from-field controls.
 * showPage reads the selection into every control while a FillGuard is held, and each apply path
 * returns early while filling() is true, so showing values never writes them back. A user change
 * goes to the DesignEditor as one applyEdit followed by changeRecorded. The current tab is kept in
 * a static member across panel instances, and the Edit button and instruction links defer host
 * commands through the shell.
 */
#include "panels/TColorbox.h"

#include "shell/Accessible.h"
#include "shell/HostCodes.h"
#include "document/ClipField.h"
#include "document/itemRec.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace quillmark::panels {

using document::itemRec_t;
using settings::ListKind;
namespace kind = document::kind;

// Maps 0..512 to 0..100 % and -128..0 to -100..0 %. For example, 256 gives 50 → "50%", -64 gives
// -50 → "-50%", and 64 gives 12.5, which rounds to the even 12 → "12%".
QString TColorbox::sliderText(int position)
{
    // Halves go to the even neighbour, as every rounding in the program does.
    const int q = position >= 0 ? int(std::nearbyint(100.0 * position / 512.0))
                                : -int(std::nearbyint(100.0 * position / -128.0));
    return q == 0 ? QStringLiteral("Normal") : QString::number(q) + QStringLiteral("%");
}

TColorbox::TColorbox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({QStringLiteral("Colors"), QStringLiteral("Effects")});
    setTitle(QStringLiteral("Fine-tune"));
    QWidget* transforms = addTransformButtons({QStringLiteral("Mirror the picture"), QStringLiteral("Flip the picture"),
                                               QStringLiteral("Rotate the picture"), QStringLiteral("Rotate the picture")});
    // The Edit button sits in the transform buttons' container and opens the clip editor, the same
    // as the fourth instruction's link.
    m_editButton = new QPushButton(QStringLiteral("Edit"), transforms);
    shell::nameControl(m_editButton, QStringLiteral("EditClip"));
    m_editButton->setToolTip(QStringLiteral("Edit clip boundary"));
    transforms->layout()->addWidget(m_editButton);
    connect(m_editButton, &QPushButton::clicked, this, [this] { editClip(shell::code(shell::HostPanel::EditClip)); });

    // Rows are added through QFormLayout calls, so each tab page's layout has to be a QFormLayout.
    auto* form = static_cast<QFormLayout*>(tabPage(0)->layout());
    const char* captions[] = {"Saturation", "Contrast", "Lightness"};
    for (int i = 0; i < 3; ++i) {
        auto* slider = new QSlider(Qt::Horizontal, tabPage(0));
        shell::nameControl(slider, QStringLiteral("TrackBar%1").arg(i + 1));
        // The range is not symmetric (-128 to 512), so sliderText scales each side by its own end
        // to reach ±100 %.
        slider->setRange(-128, 512);
        slider->setTickInterval(32);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setValue(0);
        auto* value = new QLabel(sliderText(0), tabPage(0));
        shell::nameControl(value, QStringLiteral("LabelTrackBar%1").arg(i + 1));
        form->addRow(new QLabel(QString::fromLatin1(captions[i]), tabPage(0)), slider);
        form->addRow(QString(), value);
        // The label is kept per slider; the first valueChanged connection below keeps its text
        // current even during a drag.
        m_sliderLabels[std::size_t(i)] = value;
        connect(slider, &QSlider::valueChanged, value, [value](int p) { value->setText(sliderText(p)); });
        // A drag changes the clip once, when the handle is let go; keys, the wheel and clicks on
        // the track move the handle without holding it, and each of their steps changes it.
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            if (!slider->isSliderDown())
                applyAdjustments();
        });
        connect(slider, &QSlider::sliderReleased, this, [this] { applyAdjustments(); });
        (i == 0 ? TrackBar1 : i == 1 ? TrackBar2 : TrackBar3) = slider;
    }

    // The Effects lists write to the selection straight away; onChoice hands each callback the
    // entry's value and its index.
    ComboBox1 = addList(1, QStringLiteral("ComboBox1"), QStringLiteral("Frame"), ListKind::LineWeight);
    ComboBox2 = addList(1, QStringLiteral("ComboBox2"), QStringLiteral("Frame Color"), ListKind::Colour);
    ComboBox3 = addList(1, QStringLiteral("ComboBox3"), QStringLiteral("Shadow"), ListKind::Shadow);
    ComboBox5 = addList(1, QStringLiteral("ComboBox5"), QStringLiteral("Frame 3-D"), ListKind::Level3D);
    onChoice(ComboBox1, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setFrameWidth(v); });
    });
    onChoice(ComboBox2, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setFrameColor(std::int32_t(v)); });
    });
    onChoice(ComboBox3, [this](double, int index) {
        // chooseShadow is given a throwaway setting to store into, and true with
        // ShadowTargets::Clips aims it at the selected clips.
        settings::shadowSetting_t notKept;   // the clip panel has no tool page
        chooseShadow(*ComboBox3->entry(index), notKept, true, ShadowTargets::Clips);
    });
    onChoice(ComboBox5, [this](double v, int) {
        changeSelection([=](editing::DesignEditor& e) { return e.setLevel3D(std::int32_t(v)); });
    });

    // A merge may show a picture per label, named by a field of each record, in the clip's place.
    auto* effects = static_cast<QFormLayout*>(tabPage(1)->layout());
    PictureField = new QLineEdit(tabPage(1));
    PictureField->setPlaceholderText(QStringLiteral("its own picture"));
    // The maximum length is in bytes but QLineEdit counts characters, so applyPictureField still
    // probes whether a clip can keep the name.
    PictureField->setMaxLength(document::kMaxPictureFieldBytes);
    PictureField->setToolTip(QStringLiteral("The field of a merge's records that names each label's picture file "
                                            "(beside the data file, or a whole path)"));
    shell::nameControl(PictureField, QStringLiteral("PictureField"), QStringLiteral("Picture from field"));
    effects->addRow(QStringLiteral("Picture from field:"), PictureField);
    PictureFit = new QComboBox(tabPage(1));
    PictureFit->addItems({QStringLiteral("Fit inside the clip"), QStringLiteral("Fill the clip")});
    shell::nameControl(PictureFit, QStringLiteral("PictureFit"), QStringLiteral("Each record's picture"));
    effects->addRow(QStringLiteral("Each record's picture:"), PictureFit);
    // Both the end of editing and a fit choice apply the pair together, because they make up one
    // ClipPictureField.
    connect(PictureField, &QLineEdit::editingFinished, this, [this] { applyPictureField(); });
    connect(PictureFit, &QComboBox::activated, this, [this] { applyPictureField(); });

    instruction(4)->setLinkAction([this] { editClip(shell::code(shell::HostPanel::EditClip)); });
    // On the Colors tab the third instruction has no link text, so the link acts only on the
    // Effects tab, where it reads "Insert new clip".
    instruction(3)->setLinkAction([this] {
        if (tabs()->currentIndex() == 1)
            editClip(shell::code(shell::HostPanel::MultiplyClips));
    });
    // Switching tabs swaps the first three instruction texts; the fourth stays the same on both
    // tabs.
    connect(tabs(), &QTabBar::currentChanged, this, [this](int tab) { setInstructionsOfTab(tab); });
    // Restores the last tab. When it is already 0 no currentChanged fires, but showPage sets the
    // instructions itself anyway.
    tabs()->setCurrentIndex(s_lastTab);
}

// Saving the tab on destruction lets the next panel of this class open on the same tab.
TColorbox::~TColorbox() { s_lastTab = tabs()->currentIndex(); }

void TColorbox::showPage(int page)
{
    m_page = page;
    fillLists();
    showSliders();
    showPictureField();
    setInstructionsOfTab(tabs()->currentIndex());
    // Only clips decide the caption: one non-round clip gives "Edit ▭", all round gives "Edit ◯",
    // and a selection without clips stays false and shows "Edit ▭".
    bool allRound = false;
    for (const itemRec_t* r : selectedItems()) {
        if (r->item.kind != kind::kPictureClip)
            continue;
        allRound = document::isRoundClip(*r);
        if (!allRound)
            break;
    }
    m_editButton->setText(allRound ? QStringLiteral("Edit ◯") : QStringLiteral("Edit ▭"));
}

void TColorbox::reloadLists() { fillLists(); }

void TColorbox::fillLists()
{
    // The guard keeps the refill and showCommon's selections from reaching the onChoice callbacks
    // as user choices.
    const FillGuard guard;
    settings::TParams& p = shell().params();
    for (SampleList* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox5})
        list->fill(settings::fillList(list->kind(), p.custom, -1));
    const auto isClip = [](const itemRec_t& r) { return r.item.kind == kind::kPictureClip; };
    // An item that is not a clip, or a clip with its frame off, counts as frame width 0, so the
    // list offers no frame for it.
    showCommon(*ComboBox1, [=](const itemRec_t& r) { return isClip(r) && r.item.frameOn ? r.item.lineWeight : 0.0; });
    showCommon(*ComboBox2, [](const itemRec_t& r) { return r.item.lineColor; });
    showCommonShadow(*ComboBox3);
    showCommon(*ComboBox5, [](const itemRec_t& r) { return r.item.plastic; });
}

void TColorbox::showSliders()
{
    const FillGuard guard;
    const auto items = selectedItems();
    // Only the first selected clip supplies the slider positions; with no clip selected, all three
    // show 0 ("Normal").
    const itemRec_t* clip = nullptr;
    for (const itemRec_t* r : items)
        if (r->item.kind == kind::kPictureClip && !clip)
            clip = r;
    // Doubling inverts lightnessOf. For example, lightness 100 sets the handle to 200, which the
    // label shows as 39 % and lightnessOf turns back into 100.
    const int lightness = clip ? clip->item.lightness : 0;
    TrackBar1->setValue(clip ? clip->item.saturation : 0);
    TrackBar2->setValue(clip ? clip->item.contrast : 0);
    // Positions above 0 give half their value: the slider's right half is twice as fine.
    TrackBar3->setValue(lightness > 0 ? 2 * lightness : lightness);
}

void TColorbox::setInstructionsOfTab(int tab)
{
    if (tab == 0) {
        instruction(1)->setInstruction(QStringLiteral("Change saturation to fade or intensify color."), QStringLiteral("saturation"));
        instruction(2)->setInstruction(QStringLiteral("Change contrast to adjust the depth of light and dark areas."),
                                       QStringLiteral("contrast"));
        instruction(3)->setInstruction(QStringLiteral("Change lightness to lighten or darken the colors in the clip."),
                                       QStringLiteral("lightness"));
    } else {
        instruction(1)->setInstruction(QStringLiteral("Select the frame width to draw a frame around the clip."),
                                       QStringLiteral("frame"));
        instruction(2)->setInstruction(QStringLiteral("Select the color of the frame to change the frame color."),
                                       QStringLiteral("color"));
        instruction(3)->setInstruction(QStringLiteral("Click on Insert new clip to add a new clip from the original picture."),
                                       {}, QStringLiteral("Insert new clip"));
    }
    instruction(4)->setInstruction(QStringLiteral("Click on Edit this clip to change the clip boundary."), {},
                                   QStringLiteral("Edit this clip"));
    for (int i = 1; i <= 4; ++i)
        instruction(i)->show();
}

void TColorbox::applyAdjustments()
{
    // True while a FillGuard is alive; it stops showSliders' setValue calls from coming back here
    // through valueChanged.
    if (filling())
        return;
    editing::DesignEditor* e = editor();
    if (!e)
        return;
    // Saturation and contrast are taken as the raw positions; only lightness is halved on the
    // slider's positive side.
    const std::int32_t saturation = TrackBar1->value(), contrast = TrackBar2->value();
    const std::int32_t lightness = lightnessOf(TrackBar3->value());
    // A handle let go where it was taken changes nothing and makes no undo step.
    const auto items = selectedItems();
    // Items that are not clips always count as unchanged, so an empty selection or one with no
    // clips returns without an edit.
    const bool unchanged = std::ranges::all_of(items, [&](const itemRec_t* r) {
        return r->item.kind != kind::kPictureClip
            || (r->item.saturation == saturation && r->item.contrast == contrast && r->item.lightness == lightness);
    });
    if (unchanged)
        return;
    // The editor applies all three values together, so moving one slider also writes the other two
    // current positions to every selected clip.
    applyEdit(e->setClipAdjustments(saturation, contrast, lightness));
    changeRecorded();
}

void TColorbox::showPictureField()
{
    const FillGuard guard;
    std::optional<document::ClipPictureField> field;
    // As with the sliders, the first selected clip supplies the field; with none, the name is
    // empty and "Fit inside the clip" is shown.
    for (const itemRec_t* r : selectedItems())
        if (r->item.kind == kind::kPictureClip) {
            field = document::clipPictureField(*r);
            break;
        }
    PictureField->setText(field ? field->name : QString());
    PictureFit->setCurrentIndex(field && field->fill ? 1 : 0);
}

void TColorbox::applyPictureField()
{
    if (filling())
        return;
    editing::DesignEditor* e = editor();
    if (!e)
        return;
    // A name that is blank after trimming becomes no field, which clears the picture-from-field
    // setting on the clips.
    const QString name = PictureField->text().trimmed();
    std::optional<document::ClipPictureField> field;
    if (!name.isEmpty())
        field = document::ClipPictureField{name, PictureFit->currentIndex() == 1};
    // A name the clip cannot keep (too long, or one no field has) is taken back.
    itemRec_t probe;
    // The scratch record lets setClipPictureField decide whether the name is acceptable without
    // touching the design.
    probe.item.kind = kind::kPictureClip;
    if (!document::setClipPictureField(probe, field)) {
        // Puts the controls back to the selection's current field, undoing the user's typing.
        showPictureField();
        return;
    }
    const auto items = selectedItems();
    const bool unchanged = std::ranges::all_of(items, [&](const itemRec_t* r) {
        // Compares the whole optional, so the fit choice counts as well as the name, and clearing
        // a field that is already absent is no change.
        return r->item.kind != kind::kPictureClip || document::clipPictureField(*r) == field;
    });
    if (unchanged)
        return;
    applyEdit(e->setClipPictureField(field));
    changeRecorded();
}

// Takes the host command code for EditClip or MultiplyClips and hands it to the shell to run later
// rather than at once.
void TColorbox::editClip(int hostCode)
{
    // A second click while the first is still on its way would open the editor twice.
    if (shell().commandPending())
        return;
    shell().deferCommand(hostCode);
}

} // namespace quillmark::panels
