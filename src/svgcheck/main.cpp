// The worker that reads and draws a new SVG picture before the program's own process does: the
// picture on standard input, the verdict on standard output. The SVG library may end this
// process; that is what it is for.
#include "render/picture/SvgGuard.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 2;
    // One byte past the most an SVG may have is enough for the scan to refuse a longer one.
    constexpr qsizetype kMostRead = (qsizetype(16) << 20) + 1;
    QByteArray bytes;
    while (bytes.size() < kMostRead) {
        const QByteArray chunk = in.read(std::min<qsizetype>(kMostRead - bytes.size(), 1 << 16));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    const QByteArray answer = quillmark::render::picture::svgWorkerAnswer(bytes);
    return out.write(answer) == answer.size() && out.flush() ? 0 : 2;
}
