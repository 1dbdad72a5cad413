#pragma once

#include "panels/FineTunePanel.h"

namespace quillmark::panels {

// The shape panel: a shape tool's settings (pages 100-199) or the selected shapes (200-299).
// The fourth list changes with the page: sides or spikes, the spline or curve shape, or the
// other kind of the shape's family.
class TPolybox : public FineTunePanel
{
public:
    TPolybox(ShellServices& shell, QWidget* parent);

    void showPage(int page) override;
    void reloadLists() override;
    void designStateChanged() override;

    // The counts of the sides and spikes list, by index.
    static const std::vector<int>& sidesCounts();

private:
    bool itemPage() const { return m_page >= 200; }
    void fillLists();
    void fillShapeList();
    bool fillable();
    void setInstructionsOfPage();

    void shapeChosen(double value, int index);

    SampleList* ComboBox1 = nullptr;
    SampleList* ComboBox5 = nullptr;
    SampleList* ComboBox2 = nullptr;
    SampleList* ComboBox7 = nullptr;
    SampleList* ComboBox10 = nullptr;
    SampleList* ComboBox3 = nullptr;
    QWidget* m_transforms = nullptr;
};

} // namespace quillmark::panels
