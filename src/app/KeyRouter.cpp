#include "app/KeyRouter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace quillmark::app {

namespace {

bool typingIntoText(const QWidget* focus)
{
    if (!focus)
        return false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(focus))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(focus))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(focus))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

} // namespace

KeyRouter::KeyRouter(std::function<bool(QWindow*, QKeyEvent&)> route, QObject* parent)
    : QObject(parent), m_route(std::move(route))
{
}

bool KeyRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key event passes this filter once for the window and again for every widget it is
    // delivered to on its way up; it is routed once, at the window.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && qobject_cast<QWindow*>(watched)
        && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()
        && !typingIntoText(QApplication::focusWidget())) {
        if (m_route(static_cast<QWindow*>(watched), *static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quillmark::app
