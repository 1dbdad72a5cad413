#pragma once

#include <QWidget>

namespace quillmark::panels {

class ShellServices;

// A panel of the main window's left column: the pointer panel, the line, shape, text and clip
// fine-tune panels, the mixed-selection panel and the hint pages. The main window creates the
// panel of a page, tells it the page, and frees it when another kind of panel takes the column.
class FineTunePanel : public QWidget
{
public:
    FineTunePanel(ShellServices& shell, QWidget* parent) : QWidget(parent), m_shell(shell) {}

    // The page code this panel now shows (one panel class serves several codes).
    virtual void showPage(int /*page*/) {}
    // The settings lists changed (a customization dialog was closed): fill the lists again.
    virtual void reloadLists() {}

protected:
    ShellServices& shell() { return m_shell; }

private:
    ShellServices& m_shell;
};

} // namespace quillmark::panels
