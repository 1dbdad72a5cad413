#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillmark::render::picture {

// The SVG library can end the process it runs in: a panic in its text layout aborts, a chain of
// references overflows its stack, on pictures that no scan of ours foresees. So the first time a
// picture is to be drawn it is read and drawn by a worker process, under a time and a memory
// limit, and only a picture that came through is drawn in the program's own process. The verdict
// is kept by the picture's content: for the session, and in the cache folder for later ones.
struct SvgGuardOptions
{
    // The worker: reads an SVG on standard input and answers on standard output (see
    // svgWorkerAnswer). Empty: quillmark-svg-check beside the program, else the one in the build.
    QString program;
    QStringList arguments;
    int timeLimitMs = 15000;
    std::int64_t memoryLimitBytes = std::int64_t(2) << 30;
    // Where verdicts are kept between sessions; empty: kept for the session only.
    QString verdictFolder;
    bool enabled = true;             // off in the worker itself, which is what it guards
};

// The options in effect. The first use without setSvgGuard() takes the defaults with the user's
// cache folder.
SvgGuardOptions svgGuard();
// Sets the options and forgets the verdicts of the session.
void setSvgGuard(const SvgGuardOptions& options);

// Empty when the picture may be drawn in this process, else why not, in words for a message.
// The first call for given bytes runs the worker and waits for it; later ones are answered from
// what was remembered. Safe to call from any thread; workers run one at a time.
QString svgWorkerVerdict(QByteArrayView bytes);

// The worker's side: reads, measures and draws the picture here, with the guard off. What it
// writes to standard output: "drawn", or "refused" and the reason on the next line.
QByteArray svgWorkerAnswer(QByteArrayView bytes);

} // namespace quillmark::render::picture
