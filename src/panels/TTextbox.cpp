/*
 * Runs the text panel, for the text tool's next text or for the selected texts. fillLists fills
 * every control, from the tool settings in TParams or from the values the selected items share,
 * then calls showOptions and showFit. User changes go through changeSelection or applyEdit on item
 * pages, or into TParams otherwise, and are then shown again. On tool pages italic, underline,
 * strikeout and justification are packed one per byte into toptions; selected items keep them as
 * textOptions[0..3]. A weight is shown three ways at once: the weight list, the 1-9 slider and the
 * bold button.
 */
#include "panels/TTextbox.h"

#include "shell/Accessible.h"
#include "document/TextFit.h"
#include "document/itemRec.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "render/text/FontList.h"
#include "settings/TParams.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillmark::panels {

using document::itemRec_t;
using settings::ListKind;
using settings::ToolList;
namespace kind = document::kind;

namespace {

// Built once: enumerating the installed fonts takes long enough to feel on every panel switch.
const render::text::FontList& installedFonts()
{
    // Built on first use and kept for the program's life, so fonts installed later are not listed
    // until the program restarts.
    static const render::text::FontList fonts = [] {
        render::text::FontList f;
        f.rebuild();
        return f;
    }();
    return fonts;
}

// Byte `option` (0-3) of the packed options; e.g. options 0x03000100 give 0x01 for option 1 and
// 0x03 for option 3.
std::uint8_t optionByte(std::int32_t options, int option) { return std::uint8_t((options >> (8 * option)) & 0xFF); }

// Replaces one byte and keeps the other three. The work is done unsigned so a value in byte 3 does
// not land in a signed sign bit; e.g. options 0, option 3 and value 2 give 0x02000000.
std::int32_t withOptionByte(std::int32_t options, int option, std::uint8_t value)
{
    const auto mask = std::uint32_t(0xFF) << (8 * option);
    return std::int32_t((std::uint32_t(options) & ~mask) | (std::uint32_t(value) << (8 * option)));
}

} // namespace

// Weights come in steps of 100, so weight / 100 is also the slider position 1-9. Built once.
const std::vector<std::pair<const char*, int>>& TTextbox::weights()
{
    static const std::vector<std::pair<const char*, int>> list = {
        {"Thin", 100},   {"Extralight", 200}, {"Light", 300},     {"Normal", 400}, {"Medium", 500},
        {"Semibold", 600}, {"Bold", 700},     {"Extrabold", 800}, {"Heavy", 900},
    };
    return list;
}

TTextbox::TTextbox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({QStringLiteral("Font"), QStringLiteral("Effects")});

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    const auto toggle = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(row);
        shell::nameControl(b, QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        b->setToolTip(QString::fromLatin1(hint));
        b->setCheckable(true);
        rowLayout->addWidget(b);
        return b;
    };
    b1 = toggle("b1", "B", "Bold");
    i1 = toggle("i1", "I", "Italic");
    u1 = toggle("u1", "U", "Underline");
    t1 = toggle("t1", "S", "Strikeout");
    l1 = toggle("l1", "L", "Left Justified");
    c1 = toggle("c1", "C", "Center Justified");
    r1 = toggle("r1", "R", "Right Justified");
    // The row goes in at index 1 of the frame layout, not at the end.
    frameLayout()->insertWidget(1, row);

    ComboBox1 = addList(0, QStringLiteral("ComboBox1"), QStringLiteral("Color"), ListKind::Colour);
    ComboBox2 = addList(0, QStringLiteral("ComboBox2"), QStringLiteral("Name"), ListKind::FontSize);
    ComboBox3 = addList(0, QStringLiteral("ComboBox3"), QStringLiteral("Character Set"), ListKind::FontSize);
    ComboBox4 = addList(0, QStringLiteral("ComboBox4"), QStringLiteral("Size"), ListKind::FontSize);
    ComboBox5 = addList(0, QStringLiteral("ComboBox5"), QStringLiteral("Weight"), ListKind::FontSize);
    TrackBar1 = new QSlider(Qt::Horizontal, tabPage(0));
    shell::nameControl(TrackBar1, QStringLiteral("TrackBar1"));
    // The slider counts in hundreds of weight: 1 is 100 (Thin), 9 is 900 (Heavy).
    TrackBar1->setRange(1, 9);
    TrackBar1->setValue(9);
    static_cast<QFormLayout*>(tabPage(0)->layout())->addRow(new QLabel(QStringLiteral("Custom"), tabPage(0)), TrackBar1);
    ComboBox6 = addList(0, QStringLiteral("ComboBox6"), QStringLiteral("Angle"), ListKind::TextAngle);
    auto* form = static_cast<QFormLayout*>(tabPage(0)->layout());
    FitMode = new QComboBox(tabPage(0));
    shell::nameControl(FitMode, QStringLiteral("FitMode"));
    FitMode->addItems({QStringLiteral("None"), QStringLiteral("Shrink to width"), QStringLiteral("Wrap in width")});
    form->addRow(new QLabel(QStringLiteral("Fit"), tabPage(0)), FitMode);
    FitSmallest = new QSpinBox(tabPage(0));
    shell::nameControl(FitSmallest, QStringLiteral("FitSmallest"));
    FitSmallest->setRange(1, 999);
    // Starts from TextFit's default smallest size; showFit overwrites it from the selection.
    FitSmallest->setValue(document::TextFit{}.smallestPt);
    FitSmallest->setSuffix(QStringLiteral(" pt"));
    form->addRow(new QLabel(QStringLiteral("Smallest size"), tabPage(0)), FitSmallest);
    FitLines = new QSpinBox(tabPage(0));
    shell::nameControl(FitLines, QStringLiteral("FitLines"));
    FitLines->setRange(0, document::kMaxFitLines);
    // A value of 0 shows as "Any".
    FitLines->setSpecialValueText(QStringLiteral("Any"));
    form->addRow(new QLabel(QStringLiteral("Most lines"), tabPage(0)), FitLines);
    ComboBox7 = addList(1, QStringLiteral("ComboBox7"), QStringLiteral("Surface"), ListKind::Level3D);
    ComboBox40 = addList(1, QStringLiteral("ComboBox40"), QStringLiteral("Shadow"), ListKind::Shadow);

    connect(b1, &QAbstractButton::clicked, this, [this](bool on) {
        // Bold is weight 700 and not bold is 400, so unticking resets any heavier weight to
        // Normal.
        applyWeight(on ? 700 : 400);
        changeRecorded();
    });
    // Italic, underline and strikeout are options 0-2 and take 1 when ticked, 0 when not.
    // Justification is option 3, with 1 left, 2 centre and 3 right, so its three buttons act as
    // one choice and a click never clears it.
    connect(i1, &QAbstractButton::clicked, this, [this](bool on) { optionToggled(0, on); });
    connect(u1, &QAbstractButton::clicked, this, [this](bool on) { optionToggled(1, on); });
    connect(t1, &QAbstractButton::clicked, this, [this](bool on) { optionToggled(2, on); });
    connect(l1, &QAbstractButton::clicked, this, [this] { optionToggled(3, 1); });
    connect(c1, &QAbstractButton::clicked, this, [this] { optionToggled(3, 2); });
    connect(r1, &QAbstractButton::clicked, this, [this] { optionToggled(3, 3); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        if (filling())
            return;
        // E.g. slider position 6 applies 600 (Semibold).
        applyWeight(position * 100);
        // A drag goes into the page history once, where it ends.
        if (!TrackBar1->isSliderDown())
            changeRecorded();
    });
    // Records the end of a drag; e.g. a drag from 4 to 7 applies 500, 600 and 700 but is recorded
    // once, here.
    connect(TrackBar1, &QSlider::sliderReleased, this, [this] { changeRecorded(); });
    // activated and editingFinished come only from the user, not from setCurrentIndex or setValue,
    // so showFit's updates do not apply a fit again.
    connect(FitMode, &QComboBox::activated, this, [this] { applyFit(); });
    for (QSpinBox* box : {FitSmallest, FitLines})
        connect(box, &QSpinBox::editingFinished, this, [this] { applyFit(); });
    settings::TParams& p = shell.params();
    onChoice(ComboBox1, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setTextColor(std::int32_t(v)); });
        else
            p.tcolor = std::int32_t(v);
    });
    onChoice(ComboBox2, [this, &p](double, int index) {
        // Takes the caption, since the font list carries no values.
        const QString family = ComboBox2->itemText(index);
        if (itemPage())
            changeSelection([&](editing::DesignEditor& e) { return e.setTextFont(family); });
        else
            p.tfont = family;
        fillLists();   // the character sets follow the font
    });
    onChoice(ComboBox3, [this, &p](double, int index) {
        // m_charsetCodes is kept parallel to this list's rows by fillLists; a row of -1 or out of
        // range does nothing.
        if (index < 0 || std::size_t(index) >= m_charsetCodes.size())
            return;
        const std::int32_t code = m_charsetCodes[std::size_t(index)];
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setTextCharset(code); });
        else
            p.tcharset = code;
    });
    onChoice(ComboBox4, [this, &p](double v, int index) {
        // Sizes are rounded to whole points, e.g. 10.5 becomes 11, since lround rounds halves away
        // from zero.
        const auto points = std::int32_t(std::lround(v));
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setTextSize(points); });
        } else {
            p.tsize = points;
            p.tsizetab = index;
        }
    });
    onChoice(ComboBox5, [this](double v, int) { applyWeight(int(v)); });
    onChoice(ComboBox6, [this, &p](double v, int index) {
        // Angles are stored in tenths of a degree, e.g. 45 becomes 450. Negative list values are
        // never applied to a selection.
        if (itemPage()) {
            if (v >= 0)
                changeSelection([=](editing::DesignEditor& e) { return e.setTextAngle(std::int32_t(std::lround(10 * v))); });
            return;
        }
        p.tangletab = index;
        // A negative entry stores -10 and -1; otherwise, e.g., 90 stores tangle 900 and tdir 90.
        p.tangle = v < 0 ? -10 : std::int32_t(std::lround(10 * v));
        p.tdir = v < 0 ? -1 : std::int32_t(std::lround(v));
    });
    onChoice(ComboBox7, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setLevel3D(std::int32_t(v)); });
        else
            p.txplas = std::int32_t(v);
    });
    onChoice(ComboBox40, [this, &p](double, int index) {
        chooseShadow(*ComboBox40->entry(index), p.shtext, itemPage(), ShadowTargets::Texts);
    });
}

void TTextbox::showPage(int page)
{
    m_page = page;
    setTitle(itemPage() ? QStringLiteral("Fine-tune") : QStringLiteral("Text"));
    fillLists();
    setInstructionsOfPage();
}

void TTextbox::reloadLists() { fillLists(); }

// Refreshes on both page kinds, because item pages show other texts while a text is being edited.
void TTextbox::designStateChanged() { setInstructionsOfPage(); }

void TTextbox::fillLists()
{
    const FillGuard guard;
    settings::TParams& p = shell().params();
    const auto items = selectedItems();
    const itemRec_t* firstText = nullptr;
    // Only the first selected text decides the font shown; other selected items are not compared.
    for (const itemRec_t* r : items)
        if (r->item.kind == kind::kText && !firstText)
            firstText = r;

    QStringList fontNames;
    for (const auto& f : installedFonts().entries())
        fontNames << f.name;
    ComboBox2->fill(captionList(fontNames));
    // On item pages with no selected text, the tool's font is shown.
    const QString named = itemPage() && firstText ? QString::fromStdString(document::fontName(*firstText)) : p.tfont;
    // A font this desktop lacks ("Arial") shows as the family it is drawn with.
    const render::text::FontListEntry* shown = installedFonts().shownFor(named);
    const QString font = shown ? shown->name : named;
    // MatchFixedString compares without case; a font not in the list leaves no row selected.
    ComboBox2->selectIndex(ComboBox2->findText(font, Qt::MatchFixedString));

    const render::text::CharsetChoices sets = installedFonts().charsets(font);
    QStringList setNames;
    // Rebuilt together with the list, so m_charsetCodes[i] is the code of row i.
    m_charsetCodes.clear();
    for (std::size_t i = 0; i < sets.names.size(); ++i) {
        setNames << sets.names[i];
        m_charsetCodes.push_back(sets.codes[i]);
    }
    ComboBox3->fill(captionList(setNames));

    QStringList weightNames;
    std::vector<double> weightValues;
    for (const auto& [name, value] : weights()) {
        weightNames << QString::fromLatin1(name);
        weightValues.push_back(value);
    }
    ComboBox5->fill(captionList(weightNames, weightValues));

    if (!itemPage()) {
        ComboBox1->fill(settings::fillList(ListKind::Colour, p.custom, -1));
        ComboBox1->selectValue(p.tcolor);
        // Selects the stored charset by its code; an empty charset list selects nothing.
        ComboBox3->selectIndex(sets.empty() ? -1 : sets.indexOfCode(p.tcharset));
        ComboBox4->fill(settings::fillToolList(ToolList::FontSize, p));
        ComboBox6->fill(settings::fillToolList(ToolList::TextAngle, p));
        ComboBox7->fill(settings::fillList(ListKind::Level3D, p.custom, -1));
        ComboBox7->selectValue(p.txplas);
        ComboBox40->fill(settings::fillList(ListKind::Shadow, p.custom, -1));
        ComboBox40->selectIndex(settings::matchShadow(p.shtext.elevation, p.shtext.fade, p.shtext.lightness, ComboBox40->list()));
        showWeight(p.tbold);
    } else {
        for (SampleList* list : {ComboBox1, ComboBox4, ComboBox6, ComboBox7, ComboBox40})
            list->fill(settings::fillList(list->kind(), p.custom, -1));
        showCommon(*ComboBox1, [](const itemRec_t& r) { return r.item.textColor; });
        showCommon(*ComboBox4, [](const itemRec_t& r) { return r.item.fontSize; });
        showCommon(*ComboBox7, [](const itemRec_t& r) { return r.item.plastic; });
        showCommonShadow(*ComboBox40);
        const auto charset = commonValue([](const itemRec_t& r) { return r.item.charset; });
        ComboBox3->selectIndex(charset && !sets.empty() ? sets.indexOfCode(std::int32_t(*charset)) : -1);
        const auto angle = commonValue([](const itemRec_t& r) { return r.item.textAngle; });
        // Stored angles are in tenths, so 450 is looked up as list value 45.
        ComboBox6->selectIndex(angle ? ComboBox6->selectValue(*angle / 10.0) : -1);
        const auto weight = commonValue([](const itemRec_t& r) { return r.item.fontWeight; });
        // Differing weights show no weight.
        showWeight(weight ? std::optional<int>(int(*weight)) : std::nullopt);
    }
    showOptions();
    showFit();
}

void TTextbox::showFit()
{
    const FillGuard guard;
    // Only texts that are there keep within a width.
    for (QWidget* w : std::initializer_list<QWidget*>{FitMode, FitSmallest, FitLines})
        w->setEnabled(itemPage());
    if (!itemPage())
        return;
    // A text without fit settings counts as mode 0 (None). Differing modes leave FitMode at -1,
    // with no row shown.
    const auto mode = commonValue([](const itemRec_t& r) {
        const std::optional<document::TextFit> f = document::textFit(r);
        return double(f ? int(f->mode) : 0);
    });
    FitMode->setCurrentIndex(mode ? int(*mode) : -1);
    // The size and line limits come from the first selected item that has fit settings; other
    // items are not compared.
    for (const itemRec_t* r : selectedItems())
        if (const std::optional<document::TextFit> f = document::textFit(*r)) {
            FitSmallest->setValue(f->smallestPt);
            FitLines->setValue(f->mostLines);
            break;
        }
    // The smallest size applies once any fit mode is set, and the line limit only when wrapping.
    // Differing modes disable both.
    FitSmallest->setEnabled(mode && *mode != 0);
    FitLines->setEnabled(mode && *mode == int(document::FitMode::Wrap));
}

void TTextbox::applyFit()
{
    // Ignored while filling, on tool pages, and while modes differ (no row).
    if (filling() || !itemPage() || FitMode->currentIndex() < 0)
        return;
    // The combo's row order must match document::FitMode's values, because the row is cast
    // straight to the mode.
    const auto mode = static_cast<document::FitMode>(FitMode->currentIndex());
    const std::int32_t smallest = FitSmallest->value(), lines = FitLines->value();
    changeSelection([=](editing::DesignEditor& e) { return e.setTextFit(mode, smallest, lines); });
    // Shown again so the spin boxes' enabled state follows the new mode.
    showFit();
    changeRecorded();
}

void TTextbox::showWeight(std::optional<int> weight)
{
    // applyWeight calls this too. Moving the slider here emits valueChanged, whose handler returns
    // while filling() is set.
    const FillGuard guard;
    if (weight) {
        ComboBox5->selectValue(*weight);
        // Integer division: 650 puts the slider at 6, and weights out of range clamp to 1 or 9.
        TrackBar1->setValue(std::clamp(*weight / 100, 1, 9));
    } else {
        // Differing weights clear the list but leave the slider where it was.
        ComboBox5->selectIndex(-1);
    }
    // Ticked only for exactly 700; an empty weight never equals 700.
    b1->setChecked(weight == 700);
}

void TTextbox::showOptions()
{
    // An empty entry stands for an option the selected items do not share.
    std::array<std::optional<int>, 4> options;
    if (!itemPage()) {
        for (int i = 0; i < 4; ++i)
            options[std::size_t(i)] = optionByte(shell().params().toptions, i);
    } else {
        for (int i = 0; i < 4; ++i) {
            const auto v = commonValue([i](const itemRec_t& r) { return r.item.textOptions[i]; });
            if (v)
                options[std::size_t(i)] = int(*v);
        }
    }
    // Unknown options show unticked; justification ticks at most one of its three buttons.
    i1->setChecked(options[0].value_or(0) == 1);
    u1->setChecked(options[1].value_or(0) == 1);
    t1->setChecked(options[2].value_or(0) == 1);
    l1->setChecked(options[3] == 1);
    c1->setChecked(options[3] == 2);
    r1->setChecked(options[3] == 3);
}

void TTextbox::setInstructionsOfPage()
{
    QStringList texts;
    // 302 and 303 are both text entry: the first click was made (302 stands for the hint page
    // that would have said so).
    if (m_page == 300) {
        texts = {QStringLiteral("Click where you want the text start."),
                 QStringLiteral("To make a text box, hold down the mouse button, move the mouse, and release the button.")};
    } else if (m_page == 302 || m_page == 303) {
        texts = {QStringLiteral("Enter the text now."),
                 QStringLiteral("When done, click on the pointer button (the button with the hand picture) in the upper menu.")};
    }
    // Other pages pass an empty list.
    setInstructions(texts);
    if (!itemPage())
        return;
    // Item pages then replace the first two texts according to the edit state. While a text is
    // being edited they say how to end editing; otherwise they say how to edit or move the text.
    const editing::DesignEditor* e = editor();
    if (e && e->editState() == editing::EditState::EditingText) {
        instruction(1)->setInstruction(QStringLiteral("To end edit, click outside the textbox."), QStringLiteral("end edit"));
        instruction(2)->setInstruction(
            QStringLiteral("Or, click on the pointer button (the button with the hand picture) in the upper menu."),
            QStringLiteral("pointer"));
    } else {
        instruction(1)->setInstruction(QStringLiteral("To edit the text, double-click on it."), QStringLiteral("edit"));
        instruction(2)->setInstruction(
            QStringLiteral("To move the text, place the cursor on the center point, hold down the mouse key and move the mouse"),
            QStringLiteral("move"));
    }
    instruction(1)->show();
    instruction(2)->show();
}

void TTextbox::applyWeight(int weight)
{
    // Ignored while filling, so showing a weight never writes it back.
    if (filling())
        return;
    if (itemPage()) {
        if (auto* e = editor())
            applyEdit(e->setTextWeight(weight));
    } else {
        shell().params().tbold = weight;
    }
    // Brings the list, slider and bold button in step with the weight, even on an item page with
    // no editor.
    showWeight(weight);
}

// value is 0 or 1 for the tick options and 1-3 for justification. On tool pages it goes into byte
// `option` of toptions.
void TTextbox::optionToggled(int option, std::uint8_t value)
{
    if (itemPage()) {
        if (auto* e = editor())
            applyEdit(e->setTextOption(option, value));
    } else {
        settings::TParams& p = shell().params();
        p.toptions = withOptionByte(p.toptions, option, value);
    }
    showOptions();
    // Records the change itself, after the buttons have been shown again.
    changeRecorded();
}

} // namespace quillmark::panels
