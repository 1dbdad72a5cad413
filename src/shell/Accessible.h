#pragma once

#include <QString>

class QWidget;

namespace quillmark::shell {

// Gives a control its established name as objectName() and as its accessible description, so
// that tests and assistive tools find it by the same name.
void nameControl(QWidget* widget, const QString& name);
// The same for controls that draw themselves (canvas, image buttons), which also need a name
// read out to the user.
void nameControl(QWidget* widget, const QString& name, const QString& accessibleName);

} // namespace quillmark::shell
