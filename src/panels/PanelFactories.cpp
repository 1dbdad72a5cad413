/*
 * Registers the built-in panels and builds them on request. panelFactories holds one lazily built
 * table with two maps: fine-tune factories keyed by PanelKind, and hosted factories keyed by
 * host-panel code. panelOfPage turns a page code into a PanelKind, and createFineTunePanel and
 * createHostedPanel look up the factory and call it. Both return nullptr for an unregistered key,
 * and a hosted factory may return nullptr itself. Each hosted factory receives the request; some
 * read its code, value or text.
 */
#include "panels/PanelFactories.h"

#include "panels/FineTunePanel.h"
#include "panels/HostedPanel.h"
#include "panels/ShellServices.h"
#include "panels/TBarcodebox.h"
#include "panels/TColorbox.h"
#include "panels/TLinebox.h"
#include "panels/TLinehelp.h"
#include "panels/TPolybox.h"
#include "panels/TTextbox.h"
#include "panels/TToolbox.h"
#include "panels/TUnibox.h"
#include "panels/custom/TDirections.h"
#include "panels/custom/TOptions.h"
#include "panels/custom/TPdfOptions.h"
#include "panels/custom/TPrintColours.h"
#include "panels/custom/TPatterns.h"
#include "panels/custom/TShadow.h"
#include "panels/custom/TThickness.h"
#include "panels/custom/Tspeed.h"
#include "panels/preview/TPreview.h"
#include "panels/preview/TPrsel.h"
#include "panels/pagesetup/TPage.h"
#include "panels/picture/TPict.h"
#include "shell/HostCodes.h"
#include "shell/Messages.h"
#include "shell/PageCodes.h"
#include "editing/ClipEditor.h"

namespace quillmark::panels {

namespace {

// The factory takes only the shell and parent, which go straight to the panel's constructor.
template<typename Panel>
FineTuneFactory fineTunePanel()
{
    return [](ShellServices& shell, QWidget* parent) -> FineTunePanel* { return new Panel(shell, parent); };
}

// Extra constructor arguments are captured by value when the table is built and placed between
// shell and parent on every call; the request itself is ignored.
template<typename Panel, typename... Args>
HostedFactory hostedPanel(Args... args)
{
    return [=](ShellServices& shell, const HostedPanelRequest&, QWidget* parent) -> HostedPanel* {
        return new Panel(shell, args..., parent);
    };
}

// One line per panel: fineTune[PanelKind::Linebox] = ...; hosted[10] = ...;
void addBuiltInPanels(PanelFactories& factories)
{
    using shell::HostPanel;
    using shell::code;
    auto& fineTune = factories.fineTune;
    fineTune[PanelKind::Toolbox] = fineTunePanel<TToolbox>();
    fineTune[PanelKind::Linebox] = fineTunePanel<TLinebox>();
    fineTune[PanelKind::Polybox] = fineTunePanel<TPolybox>();
    fineTune[PanelKind::Unibox] = fineTunePanel<TUnibox>();
    fineTune[PanelKind::Textbox] = fineTunePanel<TTextbox>();
    fineTune[PanelKind::Colorbox] = fineTunePanel<TColorbox>();
    fineTune[PanelKind::Linehelp] = fineTunePanel<TLinehelp>();
    fineTune[PanelKind::Barcodebox] = fineTunePanel<TBarcodebox>();
    auto& hosted = factories.hosted;
    hosted[code(HostPanel::LineWeights)] = hostedPanel<TThickness>();
    hosted[code(HostPanel::LinePatterns)] = hostedPanel<TPatterns>();
    hosted[code(HostPanel::Alignments)] = hostedPanel<TDirections>(TDirections::Mode::LineDirections);
    hosted[code(HostPanel::TextAngles)] = hostedPanel<TDirections>(TDirections::Mode::TextAngles);
    hosted[code(HostPanel::FontSizes)] = hostedPanel<TDirections>(TDirections::Mode::FontSizes);
    hosted[code(HostPanel::Shadows)] = hostedPanel<TShadow>();
    hosted[code(HostPanel::GridSnapCurrent)] = hostedPanel<TOptions>(TOptions::Mode::ActiveDesign);
    hosted[code(HostPanel::GridSnapNew)] = hostedPanel<TOptions>(TOptions::Mode::NewDesigns);
    hosted[code(HostPanel::Speed)] = hostedPanel<Tspeed>();
    hosted[code(HostPanel::PdfOptions)] = hostedPanel<TPdfOptions>();
    hosted[code(HostPanel::PrintColours)] = hostedPanel<TPrintColours>();
    // A single factory serves three codes: Preview builds TPreview and the other two build TPrsel.
    // The cast gives both branches of the conditional a common type.
    const HostedFactory withRequest = [](ShellServices& shell, const HostedPanelRequest& request, QWidget* parent) {
        return request.code == code(HostPanel::Preview) ? static_cast<HostedPanel*>(new TPreview(shell, request, parent))
                                                        : new TPrsel(shell, request, parent);
    };
    hosted[code(HostPanel::Preview)] = withRequest;
    hosted[code(HostPanel::PrintSelection)] = withRequest;
    hosted[code(HostPanel::PreviewSelection)] = withRequest;
    hosted[code(HostPanel::PageSetup)] = [](ShellServices& shell, const HostedPanelRequest& request,
                                            QWidget* parent) -> HostedPanel* {
        // The panel is told whether the request's value asks for the active design's page setup.
        return new TPage(shell, request.value == shell::kPageSetupOfActiveDesign, parent);
    };
    hosted[code(HostPanel::InsertPicture)] = [](ShellServices& shell, const HostedPanelRequest& request,
                                                QWidget* parent) -> HostedPanel* {
        // The request's text is handed to the new clip editor.
        return new TPict(shell, std::make_unique<editing::ClipEditor>(request.text), parent);
    };
    // On the selected clip: nothing opens when it is no clip of a stored picture.
    const HostedFactory onClip = [](ShellServices& shell, const HostedPanelRequest& request,
                                    QWidget* parent) -> HostedPanel* {
        const document::itemList_t* design = shell.activeDesign();
        if (!design)
            return nullptr;
        editing::ClipReadResult failure;
        // The request's host code is converted to the editor mode, so EditClip and MultiplyClips
        // select different modes.
        auto editor = editing::ClipEditor::forClip(static_cast<editing::ClipEditorMode>(request.code), *design, &failure);
        if (!editor) {
            // A warning appears only when the failure asks for one; either way nothing opens.
            if (failure.showsMessage())
                shell::showMessage(parent, shell::MessageKind::Warning, editing::kInvalidPictureMessage, QMessageBox::Ok);
            return nullptr;
        }
        return new TPict(shell, std::move(editor), parent);
    };
    hosted[code(HostPanel::EditClip)] = onClip;
    hosted[code(HostPanel::MultiplyClips)] = onClip;
}

} // namespace

PanelKind panelOfPage(int page)
{
    using shell::PageCode;
    using shell::code;
    // Checks run in order and the first match wins; both ends of each range are included.
    const auto in = [page](int low, int high) { return page >= low && page <= high; };
    if (page == code(PageCode::Pointer))
        return PanelKind::Toolbox;
    if (page == code(PageCode::Mixed))
        return PanelKind::Unibox;
    if (page == code(PageCode::LineTool) || page == code(PageCode::SelectedLine))
        return PanelKind::Linebox;
    // Codes 100 through 299 take the Polybox panel, and 300 through 303 take the Textbox panel.
    if (in(100, 299))
        return PanelKind::Polybox;
    if (in(300, 303))
        return PanelKind::Textbox;
    if (page == code(PageCode::SelectedClip))
        return PanelKind::Colorbox;
    if (page == code(PageCode::BarcodeTool) || page == code(PageCode::SelectedBarcode))
        return PanelKind::Barcodebox;
    if (shell::isHintPage(page))
        return PanelKind::Linehelp;
    return PanelKind::None;
}

PanelFactories& panelFactories()
{
    // The lambda runs once, on the first call. The reference returned is not const, so callers can
    // add or replace factories.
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
    // An unregistered kind gives nullptr rather than an error.
    return it == table.end() ? nullptr : it->second(shell, parent);
}

HostedPanel* createHostedPanel(const HostedPanelRequest& request, ShellServices& shell, QWidget* parent)
{
    const auto& table = panelFactories().hosted;
    const auto it = table.find(request.code);
    // Lookup is by the request's code alone; the factory sees the whole request.
    return it == table.end() ? nullptr : it->second(shell, request, parent);
}

} // namespace quillmark::panels
