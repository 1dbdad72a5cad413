#pragma once

#include "panels/FineTunePanel.h"

#include <vector>

namespace quillmark::app {
class ImageButton;
}

namespace quillmark::panels {

// The pointer panel (page 20): a button per tool, which starts the tool through the main
// window's deferred command, the way to Page Setup, and the arrange links while items are
// selected.
class TToolbox : public FineTunePanel
{
public:
    TToolbox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void designStateChanged() override { showArrangeLinks(); }

    struct Tool
    {
        const char* caption;
        int command;
    };
    static const std::vector<Tool>& tools();

private:
    void toolClicked(int command);
    void pageSetupClicked();
};

} // namespace quillmark::panels
