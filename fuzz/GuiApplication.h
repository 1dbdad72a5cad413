#pragma once

#include <QGuiApplication>

// Fuzz targets that paint or lay out text need a QGuiApplication; libFuzzer's main has none, the
// replay main makes its own. Call from LLVMFuzzerInitialize.
inline void ensureGuiApplication(int* argc, char*** argv)
{
    if (QCoreApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
}
