#include "document/itemList.h"
#include "render/ItemIndex.h"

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
    quillmark::document::itemList_t::verifyCaches = true;
    quillmark::render::ItemIndex::verify = true;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
