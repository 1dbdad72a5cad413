#include "document/itemList.h"
#include "render/ItemIndex.h"
#include "render/picture/SvgGuard.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery runs this binary too, so the environment cannot be left to CTest.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QUILLMARK_DPI"))
        qputenv("QUILLMARK_DPI", "96");
    QGuiApplication application(argc, argv);
    // Verdicts on SVG pictures are kept for the run only, never in the user's cache folder.
    quillmark::render::picture::setSvgGuard({});
    quillmark::document::itemList_t::verifyCaches = true;
    quillmark::render::ItemIndex::verify = true;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
