#pragma once

#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace quillmark::panels {

class FineTunePanel;
class HostedPanel;
class ShellServices;

// The panel classes of the left column, chosen by page code.
enum class PanelKind { None, Toolbox, Unibox, Linebox, Polybox, Textbox, Colorbox, Linehelp, Barcodebox };
PanelKind panelOfPage(int page);

// What a host window is asked to show: its code, a value and a text (a path, a design title).
struct HostedPanelRequest
{
    int code = 0;
    int value = 0;
    QString text;
    bool exportWhenShown = false;       // the print preview saves its picture once it is drawn
};

using FineTuneFactory = std::function<FineTunePanel*(ShellServices& shell, QWidget* parent)>;
using HostedFactory =
    std::function<HostedPanel*(ShellServices& shell, const HostedPanelRequest& request, QWidget* parent)>;

// The panels the program has. A kind or code without a factory shows an empty column or no
// host window; each panel, as it is written, adds its factory in addBuiltInPanels().
struct PanelFactories
{
    std::map<PanelKind, FineTuneFactory> fineTune;
    std::map<int, HostedFactory> hosted;          // by host code
};

PanelFactories& panelFactories();

FineTunePanel* createFineTunePanel(PanelKind kind, ShellServices& shell, QWidget* parent);
HostedPanel* createHostedPanel(const HostedPanelRequest& request, ShellServices& shell, QWidget* parent);

} // namespace quillmark::panels
