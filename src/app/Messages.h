#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace quillmark::app {

// The program's title, which every message box carries.
inline const QString kProgramTitle = QStringLiteral("Quillmark Greeting Cards");

enum class MessageKind { Warning, Confirmation, Error, Information };

// Every question and message of the program goes through here: a modal QMessageBox with the
// given text and buttons. Returns the button chosen (Cancel, or the only button, when the box
// was closed otherwise).
QMessageBox::StandardButton showMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons);

// Tests answer the boxes: the responder is given the box, built as it would be shown, and
// returns the button to press instead of showing it. An empty responder restores the real one.
using MessageResponder = std::function<QMessageBox::StandardButton(QMessageBox& box)>;
void setMessageResponder(MessageResponder responder);

// Said when a design file ended early (or held more than a design may) and was opened as far as
// it could be read: in a warning box by the window, on standard error by the command line.
// `cutAt` is the byte offset of the first byte that is not in the design.
QString cutShortWarning(const QString& path, qint64 cutAt);

} // namespace quillmark::app
