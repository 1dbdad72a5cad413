/*
 * Drives the shape panel, both for a shape tool's next shape (pages below 200) and for the
 * selected shapes (200 and up, per itemPage()). showPage stores the page, fillLists refills the
 * six lists, and setInstructionsOfPage fills the instruction boxes. The lists show either the tool
 * settings in TParams or the values the selection shares. A choice either edits the selection
 * through changeSelection or applyEdit, or writes the tool setting. A choice that turns a shape
 * into another kind asks the shell to defer a page switch, because each kind has its own page.
 */
#include "panels/TPolybox.h"

#include "document/itemRec.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/PanelLists.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"

#include <QLabel>

#include <algorithm>

namespace quillmark::panels {

using document::itemRec_t;
using settings::ListKind;
using settings::ToolList;
namespace kind = document::kind;

namespace {

// A shape tool's caption and the word its instructions use.
struct ToolWords
{
    // The tool page this entry belongs to. Pages without an entry, such as 106 and every item
    // page, get no caption and the word "shape".
    int page;
    const char* caption;
    const char* word;
};

constexpr ToolWords kTools[] = {
    {100, "Triangle", "triangle"}, {101, "Square", "square"},   {102, "Rectangle", "rectangle"},
    {103, "Circle", "circle"},     {104, "Ellipse", "ellipse"}, {105, "Star", "star"},
    {107, "Pie", "pie"},           {108, "Arc", "arc"},         {109, "Spline", "spline"},
    {110, "Solid", "solid"},       {111, "Curve", "curve"},     {112, "Oblong", "oblong"},
    {199, "Polygon", "polygon"},
};

// Linear search of kTools that returns null when the page has no entry; callers then treat the
// page as a generic shape.
const ToolWords* toolOf(int page)
{
    for (const ToolWords& t : kTools)
        if (t.page == page)
            return &t;
    return nullptr;
}

// Fills the %1 of a Latin-1 text with the shape's word, e.g. "Click where you want to place the %1
// center." with "star" gives "...place the star center.".
QString arg(const char* text, const QString& word) { return QString::fromLatin1(text).arg(word); }

// The steps a shape tool shows after "Select how you want the next ... drawn.". The tools that
// begin as the line tool does say, as it does, where the next click goes.
QStringList toolSteps(int page, const QString& word, bool firstClickMade)
{
    // The opening step depends on whether the first click has been made, so this text changes
    // while drawing; designStateChanged refreshes it on tool pages.
    const QString start = startOrEndInstruction(word, firstClickMade);
    const QString drag = QStringLiteral("Hold down the mouse button, move the mouse, and release the button.");
    // Every case returns at most three steps, so with the heading line a tool page never has more
    // than four texts.
    switch (page) {
    case 100: return {start, QStringLiteral("Then, move the mouse and click again to make the third point.")};
    case 101: return {start, drag, QStringLiteral("You can undo your edits by clicking on the Undo button in the upper menu.")};
    case 102: return {start, drag};
    case 103:
        return {QStringLiteral("Click where you want to place the center of the circle."),
                QStringLiteral("Then, move the mouse and click again to set the size of the circle."),
                QStringLiteral("Or, hold down the mouse button, move the mouse, and release the button.")};
    case 104:
        return {start, QStringLiteral("Then, move the mouse and click again to set the length of the ellipse."),
                QStringLiteral("Finally, move the mouse and click again to set the width of the ellipse.")};
    case 105:
        // Three clicks: the centre, the inner radius where the spikes begin, the tip of a spike.
        return {arg("Click where you want to place the %1 center.", word),
                arg("Then, move the mouse and click again to set where the spikes of the %1 begin.", word),
                QStringLiteral("Finally, move the mouse and click again to set the length of the spikes.")};
    case 199: return {arg("Click where you want to place the %1 center.", word), drag};
    case 107:
    case 108:
        return {start, arg("Then, move the mouse and click again at the start of the %1.", word),
                arg("Finally, move the mouse and click again at the end of the %1.", word)};
    case 110:
        return {arg("Click where you want to start the %1.", word),
                QStringLiteral("Then, click where you want to place the edge points."),
                arg("Finally, hold down the Shift key and click where you want to end the %1.", word)};
    // Any page without its own case, such as 106, also gets these steps.
    default:   // splines, curves and oblongs
        return {arg("Click where you want to start the %1.", word),
                QStringLiteral("Then, click where you want to place the turning points."),
                arg("Finally, hold down the Shift key and click where you want to end the %1.", word)};
    }
}

// The spline family's tool and item pages; 111, 112, 211 and 212 are its curve counterparts.
bool isSplinePage(int page) { return page == 109 || page == 110 || page == 209 || page == 210; }

} // namespace

// Function-local static, built on first call and shared. fillShapeList uses it for both the sides
// and the spikes list, so row i of that list is sidesCounts()[i].
const std::vector<int>& TPolybox::sidesCounts()
{
    static const std::vector<int> counts = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 20};
    return counts;
}

TPolybox::TPolybox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({QStringLiteral("Basics"), QStringLiteral("Effects")});
    ComboBox1 = addList(0, QStringLiteral("ComboBox1"), QStringLiteral("Color"), ListKind::Colour);
    ComboBox5 = addList(0, QStringLiteral("ComboBox5"), QStringLiteral("Fill Color"), ListKind::Fill);
    ComboBox2 = addList(0, QStringLiteral("ComboBox2"), QStringLiteral("Outline Weight"), ListKind::LineWeight);
    ComboBox7 = addList(0, QStringLiteral("ComboBox7"), QStringLiteral("Shape"), ListKind::FontSize);
    ComboBox10 = addList(1, QStringLiteral("ComboBox10"), QStringLiteral("Surface"), ListKind::Level3D);
    ComboBox3 = addList(1, QStringLiteral("ComboBox3"), QStringLiteral("Shadow"), ListKind::Shadow);
    // The transform buttons act on selected shapes only; showPage hides them on tool pages.
    m_transforms = addTransformButtons({});

    settings::TParams& p = shell.params();
    // Each handler follows one pattern. On an item page it edits the selection with the chosen
    // value captured by copy. Otherwise it stores the value in the shell's TParams, captured by
    // reference, as the setting for the next shape.
    onChoice(ComboBox1, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setLineColor(std::int32_t(v), false); });
        else
            p.polycolor = std::int32_t(v);
        // Refilled after a colour choice because the other lists draw their samples in the line
        // colour: polycolor on tool pages, the shared line colour on item pages.
        fillLists();
    });
    onChoice(ComboBox5, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setFill(std::int32_t(v)); });
        else
            p.polyfill = std::int32_t(v);
    });
    onChoice(ComboBox2, [this, &p](double v, int index) {
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setLineWeight(v); });
        } else {
            p.polywidth = v;
            // Both the weight and its row are stored; fillLists does not itself select this list
            // from polywidth.
            p.polytab = index;
        }
    });
    onChoice(ComboBox7, [this](double v, int index) { shapeChosen(v, index); });
    onChoice(ComboBox10, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setLevel3D(std::int32_t(v)); });
        else
            p.poplas = std::int32_t(v);
    });
    // Passes the chosen list entry itself, together with the tool's shadow settings p.shpoly and
    // the page kind, to chooseShadow.
    onChoice(ComboBox3, [this, &p](double, int index) { chooseShadow(*ComboBox3->entry(index), p.shpoly, itemPage()); });
}

void TPolybox::showPage(int page)
{
    // Stored first, because itemPage(), toolOf and every fill below read m_page.
    m_page = page;
    const ToolWords* tool = toolOf(page);
    // Tool pages show their caption, e.g. page 105 shows "Star". Item pages, and tool pages
    // missing from kTools, show "Fine-tune".
    setTitle(itemPage() || !tool ? QStringLiteral("Fine-tune") : QString::fromLatin1(tool->caption));
    m_transforms->setVisible(itemPage());
    fillLists();
    setInstructionsOfPage();
}

void TPolybox::reloadLists() { fillLists(); }

void TPolybox::designStateChanged()
{
    // Only tool pages follow the design state, since their step texts depend on firstClickMade().
    if (!itemPage())
        setInstructionsOfPage();
}

void TPolybox::fillLists()
{
    const FillGuard guard;
    settings::TParams& p = shell().params();
    // Tool page: each list shows the stored setting for the next shape.
    if (!itemPage()) {
        ComboBox1->fill(settings::fillList(ListKind::Colour, p.custom, -1));
        ComboBox1->selectValue(p.polycolor);
        ComboBox5->fill(settings::fillList(ListKind::Fill, p.custom, -1));
        ComboBox5->selectValue(p.polyfill);
        ComboBox2->fill(settings::fillToolList(ToolList::ShapeWeight, p));
        ComboBox10->fill(settings::fillList(ListKind::Level3D, p.custom, -1));
        ComboBox10->selectValue(p.poplas);
        ComboBox3->fill(settings::fillList(ListKind::Shadow, p.custom, -1));
        // The shadow row is found by matching elevation, fade and lightness against the list, not
        // from a stored index.
        ComboBox3->selectIndex(settings::matchShadow(p.shpoly.elevation, p.shpoly.fade, p.shpoly.lightness, ComboBox3->list()));
        for (SampleList* list : {ComboBox5, ComboBox2, ComboBox10, ComboBox3})
            list->setSampleColor(p.polycolor);
    } else {
        for (SampleList* list : {ComboBox1, ComboBox5, ComboBox2, ComboBox10, ComboBox3})
            list->fill(settings::fillList(list->kind(), p.custom, -1));
        showCommon(*ComboBox1, [](const itemRec_t& r) { return r.item.lineColor; });
        showCommon(*ComboBox5, [](const itemRec_t& r) { return r.item.fill; });
        showCommon(*ComboBox2, [](const itemRec_t& r) { return r.item.lineWeight; });
        showCommon(*ComboBox10, [](const itemRec_t& r) { return r.item.plastic; });
        showCommonShadow(*ComboBox3);
        const auto colour = commonValue([](const itemRec_t& r) { return r.item.lineColor; });
        for (SampleList* list : {ComboBox5, ComboBox2, ComboBox10, ComboBox3})
            list->setSampleColor(colour ? std::int32_t(*colour) : 0);
    }
    // The shape list is filled after the others, and the fill list is enabled last, because
    // fillable() depends on the page, the shape settings and the selection.
    fillShapeList();
    // Without an area to fill, the fill list is off and drawn in the panel's colour.
    ComboBox5->setEnabled(fillable());
}

// Rebuilds the fourth list for the page. It holds counts of sides or spikes, spline or curve
// shapes, or the two kinds of the selected shape's family. Pages with none of these get an empty
// list, which is hidden.
void TPolybox::fillShapeList()
{
    settings::TParams& p = shell().params();
    QString label = QStringLiteral("Shape");
    QStringList captions;
    std::vector<double> values;
    int selected = -1;
    const auto sidesList = [&] {
        for (int n : sidesCounts()) {
            captions << QString::number(n);
            values.push_back(n);
        }
    };
    // Row shared by the whole selection, or -1 when the selected items disagree.
    const auto commonSelected = [&](const std::function<double(const itemRec_t&)>& field) {
        const auto v = commonValue(field);
        return v ? int(*v) : -1;
    };
    const QStringList splineShapes = {QStringLiteral("Open Spline"), QStringLiteral("Closed Spline"), QStringLiteral("Solid Shape")};
    const QStringList curveShapes = {QStringLiteral("Open Curve"), QStringLiteral("Closed Curve"), QStringLiteral("Oblong Shape")};
    switch (m_page) {
    case 105:
    case 199:
    case 206:
    case 299: {
        label = m_page == 105 || m_page == 206 ? QStringLiteral("Spikes") : QStringLiteral("Sides");
        sidesList();
        // Tool pages read p.polysides, item pages the sides count every selected shape shares.
        // E.g. 8 sides selects row 5 of sidesCounts(). A count missing from the list, or differing
        // counts, leave nothing selected.
        const auto sides = m_page < 200 ? std::optional<double>(p.polysides)
                                        : commonValue([](const itemRec_t& r) { return r.item.sides; });
        selected = -1;
        for (std::size_t i = 0; sides && i < values.size(); ++i)
            if (values[i] == *sides)
                selected = int(i);
        break;
    }
    case 109:
    // The stored shape index doubles as the row: 0 open, 1 closed, 2 solid, in splineShapes'
    // order.
    case 110: captions = splineShapes; selected = p.polyshape; break;
    case 111:
    case 112: captions = curveShapes; selected = p.bpolyshape; break;
    case 209:
    case 210:
    case 211:
    case 212:
        // 209 and 210 get the spline names, 211 and 212 the curve names.
        captions = isSplinePage(m_page) ? splineShapes : curveShapes;
        selected = commonSelected([](const itemRec_t& r) { return r.item.shapeState; });
        break;
    case 201:
    case 202:
        captions = {QStringLiteral("Square"), QStringLiteral("Rectangle")};
        values = {double(kind::kSquare), double(kind::kRectangle)};
        break;
    case 203:
    case 204:
        captions = {QStringLiteral("Circle"), QStringLiteral("Ellipse")};
        values = {double(kind::kCircle), double(kind::kEllipse)};
        break;
    case 207:
    case 208:
        captions = {QStringLiteral("Arc"), QStringLiteral("Pie")};
        values = {double(kind::kArc), double(kind::kPie)};
        break;
    default: break;
    }
    ComboBox7->fill(captionList(captions, values));
    // Family pages select by the shared shape kind. Page 206 lies in that range, but its values
    // are side counts, so it uses the row found above.
    if (!values.empty() && (m_page >= 201 && m_page <= 208 && m_page != 206)) {
        const auto k = commonValue([](const itemRec_t& r) { return r.item.kind; });
        ComboBox7->selectIndex(k ? ComboBox7->selectValue(*k) : -1);
    } else {
        ComboBox7->selectIndex(selected);
    }
    ComboBox7->setEnabled(true);
    // Hidden when the page offers no shape choice, e.g. pages 100-104, 107 and 108.
    setListShown(ComboBox7, !captions.isEmpty());
    if (QLabel* caption = labelOf(ComboBox7))
        caption->setText(label);
}

// Whether the fill list applies. Tool pages answer from the stored shape choice; e.g. on page 109
// only Solid Shape (polyshape 2) has an area. Item pages of the spline and arc families ask the
// selected shapes. Every other page counts as fillable.
bool TPolybox::fillable()
{
    const settings::TParams& p = shell().params();
    switch (m_page) {
    case 109: return p.polyshape == 2;
    case 110: return true;
    case 111: return p.bpolyshape == 2;
    case 112: return true;
    case 108: return false;
    // Selected shapes by what they are, not by the page: a solid shown among closed splines on
    // the spline page still has an area, an arc turned pie has one at once.
    case 209:
    case 210:
    case 211:
    case 212:
        return std::ranges::any_of(selectedItems(),
                                   [](const itemRec_t* r) { return r->item.shapeState == 2; });
    case 207:
    case 208:
        return std::ranges::any_of(selectedItems(),
                                   [](const itemRec_t* r) { return r->item.kind == kind::kPie; });
    default: return true;
    }
}

void TPolybox::setInstructionsOfPage()
{
    // Point-editing pages of splines and curves get fixed shortcut texts, whatever the drawing
    // state.
    if (m_page >= 209 && m_page <= 212) {
        setInstructions({QStringLiteral("Drag the points on the perimeter to change the shape."),
                         QStringLiteral("Press Ctrl-A to add more points at the end of the perimeter."),
                         QStringLiteral("Or, place the cursor over an edge point and press Ctrl-D to delete the point."),
                         QStringLiteral("Or, place the cursor on the edge line and press Ctrl-I to insert a point.")});
    } else if (itemPage()) {
        setInstructions(selectionInstructions());
    } else {
        const ToolWords* tool = toolOf(m_page);
        const QString word = tool ? QString::fromLatin1(tool->word) : QStringLiteral("shape");
        // Tool pages get a heading naming the shape, then its steps. E.g. page 101 gives the
        // heading and three steps, four texts in all.
        QStringList texts{arg("Select how you want the next %1 drawn.", word)};
        texts << toolSteps(m_page, word, firstClickMade());
        // Passes at most the first four texts.
        setInstructions(texts.mid(0, 4));
    }
}

// Applies a choice in the fourth list. Tool pages store it and return; item pages need an editor
// and change the selected shapes. A change that moves the shape to another page is deferred
// through the shell rather than done now, since a page switch can free this panel.
void TPolybox::shapeChosen(double value, int index)
{
    settings::TParams& p = shell().params();
    switch (m_page) {
    case 105:
    case 199: p.polysides = std::int32_t(value); return;
    case 109:
    case 110:
        p.polyshape = index;
        // Choosing Solid (index 2) leaves the previous open or closed choice in polystate.
        if (index < 2)
            p.polystate = index;
        // Solid Shape has its own tool page, 110; Open and Closed Spline use 109.
        shell().deferCommand(index == 2 ? 110 : 109);
        return;
    case 111:
    case 112:
        p.bpolyshape = index;
        if (index < 2)
            p.bpolystate = index;
        shell().deferCommand(index == 2 ? 112 : 111);
        return;
    default: break;
    }
    auto* e = editor();
    if (!e)
        return;
    // Polygon and star item pages take the chosen count.
    if (m_page == 206 || m_page == 299) {
        applyEdit(e->setSides(std::int32_t(value)));
    } else if (m_page >= 209 && m_page <= 212) {
        applyEdit(e->setShapeState(index));
        // A spline that became solid (or stopped being) belongs to another page.
        const bool solid = index == 2;
        // E.g. making a spline solid on page 209 moves to 210; curve pages go to 211 or 212 in the
        // same way.
        shell().deferCommand(isSplinePage(m_page) ? (solid ? 210 : 209) : (solid ? 212 : 211));
    } else if (m_page >= 201 && m_page <= 208) {
        const auto k = std::int32_t(value);
        applyEdit(e->setShapeKind(k));
        // Maps the new kind to its page, e.g. choosing Pie on page 208 moves to 207. Any kind not
        // listed goes to 208.
        const int page = k == kind::kSquare ? 201 : k == kind::kRectangle ? 202 : k == kind::kCircle ? 203
                         : k == kind::kEllipse ? 204 : k == kind::kPie ? 207 : 208;
        shell().deferCommand(page);
    }
}

} // namespace quillmark::panels
