#include "app/Windows.h"

#include <QApplication>
#include <QMainWindow>

namespace quillmark::app {

int runWindows(QApplication& application)
{
    QMainWindow window;
    window.setObjectName(QStringLiteral("TForm1"));
    window.setWindowTitle(QStringLiteral("Quillmark"));
    window.resize(1024, 720);
    window.show();
    return application.exec();
}

} // namespace quillmark::app
