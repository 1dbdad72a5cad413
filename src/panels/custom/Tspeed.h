#pragma once

#include "panels/HostedPanel.h"

#include <cstdint>

class QCheckBox;
class QSpinBox;

namespace quillmark::panels {

class ShellServices;

// Tools ▸ Speed: whether the design window that was active when it opened shows pictures,
// shadows and 3-D effects. The switches belong to the window and are not saved; the window
// repaints only when one of them changed. Below them the program's own setting for recovery
// copies: on or off, and the longest time between two copies.
class Tspeed : public HostedPanel
{
public:
    Tspeed(ShellServices& shell, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {520, 420}; }

private:
    ShellServices& m_shell;
    std::int32_t m_windowId = -1;
    QCheckBox* m_pictures = nullptr;
    QCheckBox* m_shadows = nullptr;
    QCheckBox* m_effects3D = nullptr;
    QCheckBox* m_recovery = nullptr;
    QSpinBox* m_recoveryMinutes = nullptr;
};

} // namespace quillmark::panels
