#pragma once

namespace quillmark::shell {

// What a panel shown in a host window may ask of that window, found as the panel's window().
class PanelHost
{
public:
    virtual ~PanelHost() = default;

    // The host's first button, as if clicked: for a panel whose own link does the same.
    virtual void runAction() = 0;
};

} // namespace quillmark::shell
