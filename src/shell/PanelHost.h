#pragma once

namespace quillmark::shell {

// What a panel shown in a host window may ask of that window (its first button), found as the
// panel's window().
class PanelHost
{
public:
    virtual ~PanelHost() = default;

    // The host's first button, as if clicked: for a panel whose own link does the same.
    virtual void runAction() = 0;
    // Turns the first button off while the panel has nothing to do with it, and on again. Each
    // panel the host shows starts with it on.
    virtual void setActionEnabled(bool enabled) = 0;
};

} // namespace quillmark::shell
