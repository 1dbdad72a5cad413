/*
 * Builds the Print Colours panel, which chooses the file path of the press's colour profile. A
 * text box holds the path; showProfile asks output::pressProfile about the trimmed path and shows
 * the profile's description or the problem, and it runs at construction, after editing ends, when
 * the box is emptied and after a file is chosen. performAction checks a non-empty path with
 * readPressProfile before storing the trimmed path.
 */
#include "panels/custom/TPrintColours.h"

#include "output/PressProfile.h"
#include "panels/ShellServices.h"
#include "settings/TParams.h"
#include "shell/Accessible.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;

TPrintColours::TPrintColours(ShellServices& shell, QWidget* parent) : HostedPanel(parent), m_shell(shell)
{
    nameControl(this, QStringLiteral("TPrintColours"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("A PDF for a print shop has its colours converted into the inks of the "
                                            "shop's press, as its colour profile describes them. Ask the shop for "
                                            "the profile (an .icc file) of the paper you print on."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const QString caption = QStringLiteral("Profile file (empty: the system's)");
    layout->addWidget(new QLabel(caption, this));
    auto* row = new QHBoxLayout;
    // The box starts with the saved path, which may be empty.
    m_path = new QLineEdit(m_shell.params().pressprofile, this);
    nameControl(m_path, QStringLiteral("profilePath"), caption);
    m_path->setClearButtonEnabled(true);
    row->addWidget(m_path, 1);
    auto* browse = new QPushButton(QStringLiteral("Choose..."), this);
    nameControl(browse, QStringLiteral("chooseProfile"));
    row->addWidget(browse);
    layout->addLayout(row);

    m_profile = new QLabel(this);
    nameControl(m_profile, QStringLiteral("profileName"));
    m_profile->setWordWrap(true);
    layout->addWidget(m_profile);
    layout->addStretch(1);

    connect(browse, &QPushButton::clicked, this, &TPrintColours::choose);
    connect(m_path, &QLineEdit::editingFinished, this, &TPrintColours::showProfile);
    // Emptying the box shows at once that the system's profile applies, without waiting for
    // editing to finish.
    connect(m_path, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            showProfile();
    });
    showProfile();
}

void TPrintColours::choose()
{
    // With no path, the dialog opens in the first colour profile folder; value(0) gives an empty
    // string when there is none.
    const QString start = m_path->text().isEmpty() ? output::colourProfileFolders().value(0) : m_path->text();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Colour Profile of the Press"), start,
                                                        QStringLiteral("Colour profiles (*.icc *.icm *.ICC *.ICM);;All files (*)"));
    // A cancelled dialog returns an empty string and leaves the current path as it is.
    if (chosen.isEmpty())
        return;
    m_path->setText(chosen);
    // setText does not emit editingFinished, so the label is refreshed here.
    showProfile();
}

// What the press file will be made with: the chosen profile's name, or why it will not do; the
// system's when none is chosen.
void TPrintColours::showProfile()
{
    const QString path = m_path->text().trimmed();
    QString problem;
    // An empty path asks for the system's profile; on failure pressProfile fills problem with the
    // reason.
    const std::optional<output::PressProfile> profile = output::pressProfile(path, &problem);
    if (!profile)
        m_profile->setText(path.isEmpty() ? QStringLiteral("No CMYK profile was found on this computer: choose your print shop's.")
                                          : problem);
    else if (path.isEmpty())
        m_profile->setText(QStringLiteral("The system's: %1 (%2)").arg(profile->description, profile->path));
    else
        m_profile->setText(profile->description);
}

bool TPrintColours::performAction()
{
    const QString path = m_path->text().trimmed();
    // An empty path is stored unchecked, since it stands for the system's profile.
    if (!path.isEmpty() && !output::readPressProfile(path)) {
        // Shows why the file was refused before Save is stopped.
        showProfile();
        return false;
    }
    // The trimmed path is stored, so leading and trailing spaces typed in the box are dropped.
    m_shell.params().pressprofile = path;
    return true;
}

} // namespace quillmark::panels
