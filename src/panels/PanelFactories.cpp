#include "panels/PanelFactories.h"

#include "panels/FineTunePanel.h"
#include "panels/HostedPanel.h"

namespace quillmark::panels {

namespace {

// One line per panel: fineTune[PanelKind::Linebox] = ...; hosted[10] = ...;
void addBuiltInPanels(PanelFactories& /*factories*/) {}

} // namespace

PanelFactories& panelFactories()
{
    static PanelFactories factories = [] {
        PanelFactories f;
        addBuiltInPanels(f);
        return f;
    }();
    return factories;
}

FineTunePanel* createFineTunePanel(PanelKind kind, ShellServices& shell, QWidget* parent)
{
    const auto& table = panelFactories().fineTune;
    const auto it = table.find(kind);
    return it == table.end() ? nullptr : it->second(shell, parent);
}

HostedPanel* createHostedPanel(const HostedPanelRequest& request, ShellServices& shell, QWidget* parent)
{
    const auto& table = panelFactories().hosted;
    const auto it = table.find(request.code);
    return it == table.end() ? nullptr : it->second(shell, request, parent);
}

} // namespace quillmark::panels
