/*
 * Builds every message box of the program and either shows it modally or hands it to a responder
 * installed by tests. The responder lives in a function-local static, so setMessageResponder
 * changes it for all later calls, and an empty one sends showMessage back to exec.
 */
#include "shell/Messages.h"

#include "output/PageSetup.h"

#include <QAbstractButton>

namespace quillmark::shell {

QString programTitle(std::int32_t designType)
{
    const QString name = output::designTypeName(designType);
    // For a type with a name such as "Business Cards" the title is "Quillmark " plus that name; an
    // empty name keeps the program title.
    return name.isEmpty() ? kProgramTitle : QStringLiteral("Quillmark ") + name;
}

namespace {

MessageResponder& responder()
{
    static MessageResponder r;
    return r;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Information: return QMessageBox::Information;
    }
    // A value outside the four kinds gets a box without an icon.
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox::StandardButton showMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& title)
{
    QMessageBox box(iconOf(kind), title.isEmpty() ? kProgramTitle : title, text, buttons, parent);
    box.setObjectName(QStringLiteral("message"));
    // Escape and the close box mean Cancel where there is one, else the only button.
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.testFlag(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    // The responder sees the box fully built (title, icon, text, buttons, escape button), so a
    // test can check what would have been shown.
    if (responder())
        return responder()(box);
    const int result = box.exec();
    // For a box made of standard buttons, exec returns the chosen StandardButton's value.
    return static_cast<QMessageBox::StandardButton>(result);
}

void setMessageResponder(MessageResponder r) { responder() = std::move(r); }

} // namespace quillmark::shell
