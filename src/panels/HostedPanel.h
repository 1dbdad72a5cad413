#pragma once

#include <QSize>
#include <QWidget>

class QKeyEvent;

namespace quillmark::panels {

// A panel shown in one of the two host windows (TFormX, TFormY): customization dialogs, page
// setup, print preview and options, picture insertion, first-time setup. The host frames it with
// its two buttons; the first runs performAction(), the second cancels.
class HostedPanel : public QWidget
{
public:
    using QWidget::QWidget;

    // Save, apply, insert, print...: true when done, and the host hides.
    virtual bool performAction() = 0;
    // Keys reach the picture editor first while it is open; true when it used the key.
    virtual bool routeKey(QKeyEvent& /*event*/) { return false; }
    // A customization window saved the lists this panel shows.
    virtual void reloadLists() {}
    // The picture editor's options page again, from a hint page's link or check box; with
    // `lastOutline` also its pointer tool on its last outline. Other panels have no such page.
    virtual void showOptionsPage(bool /*lastOutline*/) {}
    // Size of the host before a placement for this panel kind was remembered.
    virtual QSize defaultSize() const { return {640, 480}; }
};

} // namespace quillmark::panels
