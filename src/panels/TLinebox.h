#pragma once

#include "panels/FineTunePanel.h"

namespace quillmark::panels {

// The line panel: the line tool's settings (page 98) or the selected lines (page 99).
class TLinebox : public FineTunePanel
{
public:
    TLinebox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void reloadLists() override;
    void designStateChanged() override;

    // A line has an interior to fill and outline from this pen width at zoom 1.
    static constexpr std::int32_t kFillableWidthPx = 3;

private:
    bool itemPage() const { return m_page == 99; }
    void fillLists();
    // Fill and outline only for a line wide enough; the instructions make room for them.
    void showFillLists();
    // Page 98: the second text says where the next click goes.
    void setToolInstructions();
    void recolourSamples(std::int32_t color);


    SampleList* ComboBox1 = nullptr;
    SampleList* ComboBox2 = nullptr;
    SampleList* ComboBox3 = nullptr;
    SampleList* ComboBox4 = nullptr;
    SampleList* ComboBox5 = nullptr;
    SampleList* ComboBox6 = nullptr;
    SampleList* ComboBox7 = nullptr;
    SampleList* ComboBox40 = nullptr;
};

} // namespace quillmark::panels
