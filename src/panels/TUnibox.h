#pragma once

#include "panels/FineTunePanel.h"

namespace quillmark::panels {

// The mixed-selection panel (page 59): colour, fill and weight of a selection of different
// kinds or of a group, the transform buttons, the links that join or split it and those that
// arrange it.
class TUnibox : public FineTunePanel
{
public:
    TUnibox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void reloadLists() override;
    // Join, Split and the arrange links follow the selection, whoever changed it (the Edit menu,
    // the tool strip).
    void designStateChanged() override { showJoinAndSplit(); }

private:
    void fillLists();
    void showJoinAndSplit();
    void join();
    void split();

    SampleList* ComboBox1 = nullptr;
    SampleList* ComboBox5 = nullptr;
    SampleList* ComboBox2 = nullptr;
};

} // namespace quillmark::panels
