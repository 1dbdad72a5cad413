#pragma once

#include "panels/HostedPanel.h"

class QLabel;
class QLineEdit;

namespace quillmark::panels {

class ShellServices;

// Customize ▸ Print Colours: the CMYK profile of the print shop's press, which a PDF for the
// press converts its colours into and names as its printing condition. Empty, the system's first
// CMYK profile is used (shown, with its name, or that there is none). Save refuses a file that is
// no CMYK output profile and says why; it hands the file's path to the settings.
class TPrintColours : public HostedPanel
{
public:
    TPrintColours(ShellServices& shell, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {560, 300}; }

private:
    void choose();
    void showProfile();

    ShellServices& m_shell;
    QLineEdit* m_path = nullptr;
    QLabel* m_profile = nullptr;
};

} // namespace quillmark::panels
