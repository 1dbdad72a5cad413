#pragma once

#include "render/picture/SvgGuard.h"

#include <QGuiApplication>

// Fuzz targets that paint or lay out text need a QGuiApplication; libFuzzer's main has none, the
// replay main makes its own. Call from LLVMFuzzerInitialize. Verdicts on SVG pictures are kept
// for the run only: a million inputs must not each leave a file in the cache folder.
inline void ensureGuiApplication(int* argc, char*** argv)
{
    quillmark::render::picture::setSvgGuard({});
    if (QCoreApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
}
