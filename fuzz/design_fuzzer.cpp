// The design-file reader on arbitrary bytes: answers Yes to the invalid-file question so that
// every record kind is reached, draws what it read flat into a small picture (whatever the
// coordinates, drawing must cost only what shows), runs through the history the file may keep,
// then writes it and reads that back.
#include "GuiApplication.h"
#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/History.h"
#include "render/OutputRender.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>

using namespace quillmark::document;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ensureGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    itemList_t design;
    ReadOptions options;
    options.metrics = ScreenMetrics{96, 96};
    options.acceptInvalidFile = [] { return true; };
    if (!readDesign(buffer, design, options).ok())
        return 0;
    (void)design.nextRecordId();
    (void)design.selectionCount(true);
    (void)dumpDesign(design);
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(Qt::white);
    quillmark::render::renderDesignForOutput(picture, design, quillmark::render::CanvasMapping::output(1, 1, 0, 0),
                                             nullptr, options.metrics);
    // Each undo leaves one done record fewer and each redo one undone record fewer, so these
    // end by themselves; the bound only keeps a fault from hanging the fuzzer.
    for (std::size_t i = 0; i <= design.size() && undo(design).acted(); ++i) {}
    for (std::size_t i = 0; i <= design.size() && redo(design).acted(); ++i) {}
    undo(design);
    purgeUndone(design);
    clearHistory(design);
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    writeDesign(design, out);
    out.close();
    out.open(QIODevice::ReadOnly);
    itemList_t again;
    readDesign(out, again, options);
    return 0;
}
