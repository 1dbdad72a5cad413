#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace quillmark::app {

// A named one-shot timer, as the main window's deferred work runs on: it switches itself off
// when it fires, and tests find it by its name.
inline QTimer* oneShotTimer(QObject* parent, const char* name, int ms)
{
    auto* t = new QTimer(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

} // namespace quillmark::app
