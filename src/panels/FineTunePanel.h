#pragma once

#include "settings/DropDownLists.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace quillmark::settings {
struct shadowSetting_t;
}
namespace quillmark::document {
struct itemRec_t;
}
namespace quillmark::editing {
class DesignEditor;
struct EditOutcome;
}

namespace quillmark::panels {

class ArrangeLinks;
class InstructionBox;
class SampleList;
class ShellServices;

// A panel of the main window's left column: the pointer panel, the line, shape, text and clip
// fine-tune panels, the mixed-selection panel and the hint pages. The main window creates the
// panel of a page, tells it the page, and frees it when another kind of panel takes the column.
//
// The fine-tune panels share a frame built here: the title (`Title1`), the tabs (`Tabs1`) over
// the pages `Panel1` and `Panel2`, the lists with their labels, and the instruction boxes
// `RichEdit1`..`RichEdit4` below. On a tool page a list edits the tool settings; on an item page
// it changes the selected items of the active design, one undo step per choice.
class FineTunePanel : public QWidget
{
public:
    FineTunePanel(ShellServices& shell, QWidget* parent);

    // The page code this panel now shows (one panel class serves several codes).
    virtual void showPage(int /*page*/) {}
    // The settings lists changed (a customization dialog was closed): fill the lists again.
    virtual void reloadLists() {}
    // The active design's selection or the gesture under way changed (a click of a tool, an
    // edit begun, items joined): the instructions and links that follow them are set again.
    virtual void designStateChanged() {}

    // Set while a panel fills its lists, so that the changes that makes change nothing else. It
    // is shared by every panel: a list being filled may make another panel's list react.
    static bool filling() { return s_filling; }

protected:
    ShellServices& shell() { return m_shell; }

    int m_page = 0;        // the page last shown

    class FillGuard
    {
    public:
        FillGuard() : m_was(s_filling) { s_filling = true; }
        ~FillGuard() { s_filling = m_was; }
        FillGuard(const FillGuard&) = delete;
        FillGuard& operator=(const FillGuard&) = delete;

    private:
        bool m_was;
    };

    // --- the frame ---------------------------------------------------------------------------
    // Builds the title and, when `tabs` is not empty, the tab strip with one page per tab; with
    // no tabs, Panel1 is the only page.
    void buildFrame(const QStringList& tabs);
    void setTitle(const QString& title);
    QWidget* tabPage(int index) const { return m_pages[std::size_t(index)]; }
    QVBoxLayout* frameLayout() const { return m_layout; }
    QTabBar* tabs() const { return m_tabs; }
    // A labelled list on a tab page; the label is named `Label` + the list's name.
    SampleList* addList(int tabIndex, const QString& name, const QString& label, settings::ListKind kind);
    QLabel* labelOf(const SampleList* list) const;
    void setListShown(SampleList* list, bool shown);
    // The instruction boxes RichEdit1..RichEdit4, below the tabs; empty ones are hidden.
    InstructionBox* instruction(int number) const { return m_instructions[std::size_t(number - 1)]; }
    void setInstructions(const QStringList& texts);

    // --- choosing from a list ------------------------------------------------------------------
    // The value of the entry just chosen. "Customize..." opens the list's customization window
    // (the list is filled again when it closes) and the colour lists' opens the colour dialog;
    // a refused change puts the list back on its previous entry and gives nothing.
    std::optional<double> chosenValue(SampleList& list, int index);
    // Runs `apply` with the value of each choice from the list that is not refused (and none
    // while lists are being filled); the list then keeps the entry to go back to.
    void onChoice(SampleList* list, std::function<void(double value, int index)> apply);
    // A change made from this panel: the page goes into the page history again, with the tool
    // settings it now has, so that Back returns to those before the change.
    void changeRecorded();
    // Item pages: an operation of the active design's editor, applied by its window. Nothing
    // without an active design.
    void changeSelection(const std::function<editing::EditOutcome(editing::DesignEditor&)>& operation);

    // A tool page: the active design's tool has had its first click and waits for the next.
    bool firstClickMade();

    // --- item pages ----------------------------------------------------------------------------
    editing::DesignEditor* editor();
    void applyEdit(const editing::EditOutcome& outcome);
    // The value every selected item (group records aside) has, or nothing when they differ or
    // nothing is selected.
    std::optional<double> commonValue(const std::function<double(const document::itemRec_t&)>& field);
    // Selects in the list the value common to the selection (nothing when it differs).
    void showCommon(SampleList& list, const std::function<double(const document::itemRec_t&)>& field);
    void showCommonShadow(SampleList& list);
    // A shadow entry chosen: into the tool setting, or onto the selected items (all, texts only,
    // clips only).
    enum class ShadowTargets { All, Texts, Clips };
    void chooseShadow(const settings::ListEntry& entry, settings::shadowSetting_t& toolSetting, bool itemPage,
                      ShadowTargets targets = ShadowTargets::All);
    // Mirror, Flip, Rotate and the opposite turn above the tabs, each one step on the
    // selection; `hints` gives their tooltips in that order.
    QWidget* addTransformButtons(const QStringList& hints);
    // The Arrange menu's commands as links below the instructions, each acting on the active
    // design's selection; showArrangeLinks() shows those the selection allows.
    void addArrangeLinks();
    void showArrangeLinks();
    // A list of fixed captions (a shape's kinds, the sides counts) whose values are their indices
    // unless `values` says otherwise.
    static settings::DropDownList captionList(const QStringList& captions, const std::vector<double>& values = {});
    // The selected items, group records aside.
    std::vector<const document::itemRec_t*> selectedItems();

private:
    static inline bool s_filling = false;

    ShellServices& m_shell;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<QWidget*, 2> m_pages{};
    std::array<InstructionBox*, 4> m_instructions{};
    ArrangeLinks* m_arrange = nullptr;
};

} // namespace quillmark::panels
