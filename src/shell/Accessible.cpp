/*
 * Sets a widget's object name and accessible description to one name, optionally adding a separate
 * accessible name.
 */
#include "shell/Accessible.h"

#include <QWidget>

namespace quillmark::shell {

void nameControl(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
}

void nameControl(QWidget* widget, const QString& name, const QString& accessibleName)
{
    nameControl(widget, name);
    widget->setAccessibleName(accessibleName);
}

} // namespace quillmark::shell
