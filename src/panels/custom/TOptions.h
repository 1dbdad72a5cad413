#pragma once

#include "panels/HostedPanel.h"
#include "settings/TParams.h"

#include <cstdint>

class QCheckBox;
class QLineEdit;

namespace quillmark::panels {

class ShellServices;

// Grid and Snap: the six grid switches and the two grid densities, either of new designs (the
// settings) or of the design that was active when it opened. It edits a copy; Save reads the
// densities (a text that is not a positive number keeps the old one) and hands everything over.
class TOptions : public HostedPanel
{
public:
    enum class Mode { NewDesigns, ActiveDesign };

    TOptions(ShellServices& shell, Mode mode, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {600, 420}; }

    Mode mode() const { return m_mode; }
    const settings::defaults_t& edited() const { return m_copy; }

private:
    ShellServices& m_shell;
    Mode m_mode;
    std::int32_t m_windowId = -1;     // the design of ActiveDesign
    settings::defaults_t m_copy;
};

} // namespace quillmark::panels
