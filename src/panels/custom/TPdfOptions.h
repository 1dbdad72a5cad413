#pragma once

#include "panels/HostedPanel.h"

class QRadioButton;
class QSpinBox;

namespace quillmark::panels {

class ShellServices;

// File ▸ Export ▸ PDF Options: how PDF export and printing to a PDF file write the sheet (every
// item as what it is, or the sheet as one picture for printers that need it), and the most
// megapixels a picture keeps in the first kind. Save hands both to the settings.
class TPdfOptions : public HostedPanel
{
public:
    TPdfOptions(ShellServices& shell, QWidget* parent);

    bool performAction() override;
    QSize defaultSize() const override { return {560, 380}; }

private:
    ShellServices& m_shell;
    QRadioButton* m_vector = nullptr;
    QRadioButton* m_picture = nullptr;
    QSpinBox* m_limit = nullptr;
};

} // namespace quillmark::panels
