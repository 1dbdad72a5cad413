/*
 * Builds the Shadows panel over a copy of the twelve custom shadows, plus the light direction
 * shared by every design. Three sliders (0 to 255) and a menu check box write into the selected
 * slot's copy; slidersMoved refreshes the percentage labels and the sample picture, and choosing a
 * light direction redraws the sample. performAction checks each slot, stores the shadows and the
 * light direction, and tells the shell about both.
 */
#include "panels/custom/TShadow.h"

#include "shell/Accessible.h"
#include "panels/ShellServices.h"
#include "panels/custom/ShadowSample.h"
#include "settings/TParams.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillmark::panels {

using shell::nameControl;

namespace {

// The sample label is fixed to this size, and the sample image is drawn at the same size.
constexpr QSize kSampleSize{180, 120};

} // namespace

// Maps a position from 0 to 255 onto a percentage; e.g. 128 gives 128 × 100 / 255 = 50.2, rounded
// to "50%", and 255 gives "100%".
QString TShadow::percentText(int position)
{
    if (position <= 0)
        return QStringLiteral("None");
    return QString::number(std::lround(position * 100.0 / 255.0)) + QLatin1Char('%');
}

TShadow::TShadow(ShellServices& shell, QWidget* parent)
    : CustomListPanel(shell, QStringLiteral("TShadow"), QStringLiteral("Shadows"),
                      QStringLiteral("Click on the shadow name in the left column to make or edit a shadow."), parent),
      m_copy(shell.params().custom.shadows)
{
    addSlotHelp(QStringLiteral("nameHelp"), QStringLiteral("Customize the shadow name and appearance."));

    struct SliderText
    {
        const char* name;
        const char* caption;
        const char* help;
    };
    const SliderText sliders[3] = {
        {"elevation", "Elevation",
         "Imagine that you are lifting the object from the surface. Higher elevation makes a longer shadow."},
        {"fade", "Fade",
         "The shadow edges should fade when the object is elevated from the surface to make a realistic shadow."},
        {"lightness", "Lightness", "You can make the shadow darker or lighter to deepen or soften the shadow."},
    };
    // Rows are built in the order of m_sliders, indexes 0 to 2, which slidersMoved relies on.
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(sliders[i].name);
        const QString caption = QString::fromLatin1(sliders[i].caption);
        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, row);
        nameControl(slider, name + QStringLiteral("Slider"), caption);
        slider->setRange(0, 255);
        auto* percent = new QLabel(row);
        nameControl(percent, name + QStringLiteral("Percent"));
        // Reserving the width of the widest text keeps the slider from resizing as the label
        // changes.
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("None 100%")));
        rowLayout->addWidget(slider, 1);
        rowLayout->addWidget(percent);
        editorRows()->addRow(caption, row);
        auto* help = new QLabel(QString::fromLatin1(sliders[i].help), this);
        nameControl(help, name + QStringLiteral("Help"));
        help->setWordWrap(true);
        editorRows()->addRow(help);
        // Each slider calls slidersMoved, which rewrites all three fields of the slot from the
        // sliders.
        connect(slider, &QSlider::valueChanged, this, &TShadow::slidersMoved);
        m_sliders[i] = slider;
        m_percents[i] = percent;
    }

    m_showInMenu = new QCheckBox(QStringLiteral("Show in the pull-down menus"), this);
    nameControl(m_showInMenu, QStringLiteral("showInMenuBox"));
    editorRows()->addRow(m_showInMenu);
    auto* menuHelp = new QLabel(
        QStringLiteral("Check this option to add the shadow into the pull-down menus in the fine-tune and preview "
                       "screens."),
        this);
    nameControl(menuHelp, QStringLiteral("showInMenuHelp"));
    menuHelp->setWordWrap(true);
    editorRows()->addRow(menuHelp);
    // Stored as 1 or 0, and only when a slot is selected and not loading.
    connect(m_showInMenu, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading() && selectedSlot())
            m_copy[selectedSlot() - 1].showInMenu = on ? 1 : 0;
    });

    m_sample = new QLabel(this);
    nameControl(m_sample, QStringLiteral("sampleImage"), QStringLiteral("Sample"));
    m_sample->setFixedSize(kSampleSize);
    editorRows()->addRow(QStringLiteral("Sample"), m_sample);

    // The light belongs to every design, not to a slot: it shows whichever slot is chosen.
    auto* group = new QGroupBox(QStringLiteral("Direction of Light"), this);
    nameControl(group, QStringLiteral("lightGroup"));
    auto* groupLayout = new QVBoxLayout(group);
    m_light = new QButtonGroup(this);
    // Exclusive, so the check boxes act as one choice of four.
    m_light->setExclusive(true);
    const char* const directions[4][2] = {{"fromTopLeft", "From top left"},
                                          {"fromTopRight", "From top right"},
                                          {"fromBottomLeft", "From bottom left"},
                                          {"fromBottomRight", "From bottom right"}};
    for (int d = 0; d < 4; ++d) {
        auto* box = new QCheckBox(QString::fromLatin1(directions[d][1]), group);
        nameControl(box, QString::fromLatin1(directions[d][0]));
        // The id d is the direction value stored in params.lgtdir.
        m_light->addButton(box, d);
        groupLayout->addWidget(box);
    }
    for (const char* text : {"The source of the imaginary light determines where the shadow casts.",
                             "The light direction applies to all shadows in your design."}) {
        auto* help = new QLabel(QString::fromLatin1(text), group);
        help->setWordWrap(true);
        groupLayout->addWidget(help);
    }
    const std::int32_t light = shell.params().lgtdir;
    // A saved direction outside 0 to 3 is shown as top left, id 0.
    if (QAbstractButton* chosen = m_light->button(light >= 0 && light <= 3 ? light : 0))
        chosen->setChecked(true);
    // Only the newly checked button redraws; the uncheck of the old one is ignored, so each change
    // draws once.
    connect(m_light, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            showSample();
    });
    addColumnWidget(group);

    showSlotNames();
}

// checkedId is -1 when nothing is checked, which is read as top left, 0.
int TShadow::lightDirection() const { return std::max(m_light->checkedId(), 0); }

void TShadow::showSlot(int slot)
{
    const settings::custShadowRec_t& s = m_copy[slot - 1];
    const int values[3] = {s.elevation, s.fade, s.lightness};
    for (int i = 0; i < 3; ++i)
        m_sliders[i]->setValue(std::clamp(values[i], 0, 255));
    m_showInMenu->setChecked(s.showInMenu != 0);
    // Called directly because setValue emits nothing when a slider already holds the value, and
    // the labels and sample must still follow the new slot.
    slidersMoved();
}

void TShadow::slidersMoved()
{
    for (int i = 0; i < 3; ++i)
        m_percents[i]->setText(percentText(m_sliders[i]->value()));
    // With no slot selected, only the labels update; nothing is stored or drawn.
    if (!selectedSlot())
        return;
    // While a slot is loading, the copy already holds what the sliders show, so only the sample is
    // redrawn.
    if (!loading()) {
        settings::custShadowRec_t& s = m_copy[selectedSlot() - 1];
        s.elevation = m_sliders[0]->value();
        s.fade = m_sliders[1]->value();
        s.lightness = m_sliders[2]->value();
    }
    showSample();
}

void TShadow::showSample()
{
    if (!selectedSlot())
        return;
    const settings::custShadowRec_t& s = m_copy[selectedSlot() - 1];
    m_sample->setPixmap(QPixmap::fromImage(
        shadowSample(kSampleSize, s.elevation, s.fade, s.lightness, lightDirection(), shell().params().metrics)));
}

bool TShadow::performAction()
{
    // Any slot with a problem stops Save before the settings are touched.
    if (!everySlotSaves([&](int slot) { return settings::editedShadowProblem(m_copy[slot - 1]); }))
        return false;
    settings::TParams& params = shell().params();
    params.custom.shadows = m_copy;
    params.lgtdir = lightDirection();
    shell().customListsChanged();
    // The light direction is announced apart from the lists, since it applies to every design.
    shell().lightDirectionChanged();
    return true;
}

} // namespace quillmark::panels
