#pragma once

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace quillmark::shell {

// The program's title, which every message box carries.
inline const QString kProgramTitle = QStringLiteral("Quillmark Greeting Cards");

// The main window's title while it works on a design type: "Quillmark Business Cards"; the
// program's title for a value outside 1..11.
QString programTitle(std::int32_t designType);

enum class MessageKind { Warning, Confirmation, Error, Information };

// Every question and message of the program goes through here: a modal QMessageBox with the
// given text and buttons, titled `title` (the program's title when empty). Returns the button
// chosen (Cancel, or the only button, when the box was closed otherwise).
QMessageBox::StandardButton showMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& title = {});

// Tests answer the boxes: the responder is given the box, built as it would be shown, and
// returns the button to press instead of showing it. An empty responder restores the real one.
using MessageResponder = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setMessageResponder(MessageResponder responder);

} // namespace quillmark::shell
