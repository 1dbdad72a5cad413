#pragma once

// A design written into memory exactly as a save writes it to disk, for tests that compare or
// read back the bytes.

#include "document/DesignFile.h"
#include "document/itemList.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

namespace quillmark::testing {

inline QByteArray writeToBytes(document::itemList_t& design)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(document::writeDesign(design, buffer));
    return bytes;
}

} // namespace quillmark::testing
