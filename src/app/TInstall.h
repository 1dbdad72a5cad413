#pragma once

#include "panels/HostedPanel.h"

#include <cstdint>
#include <functional>

class QRadioButton;

namespace quillmark::app {

// The first-time setup: the user picks the measuring unit the program starts with. "Proceed"
// hands the choice to `complete`, which stores it and registers the file type.
class TInstall : public panels::HostedPanel
{
public:
    TInstall(std::function<void(std::int32_t unitCode)> complete, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {420, 260}; }

private:
    std::function<void(std::int32_t)> m_complete;
    QRadioButton* m_millimeters = nullptr;
    QRadioButton* m_inches = nullptr;
};

} // namespace quillmark::app
