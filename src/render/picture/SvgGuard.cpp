#include "render/picture/SvgGuard.h"

#include "render/picture/SvgPicture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_ADDRESS_SANITIZER 1
#endif
#endif

namespace quillmark::render::picture {

namespace {

constexpr char kWorkerName[] = "quillmark-svg-check";
// What the worker says and the verdict files hold, so that a file of another kind or version is
// never taken for a verdict.
constexpr char kVerdictHeader[] = "quillmark-svg-verdict 1";
// A worker that floods its output is not read further: a verdict is one short line.
constexpr qsizetype kMaxCaptured = 64 * 1024;
// Verdicts held for the session; past this they are forgotten and asked again.
constexpr qsizetype kMaxRemembered = 20000;
// The worker draws the picture whole, at its natural size but no larger than this.
constexpr std::int64_t kWorkerDrawPixels = std::int64_t(1) << 20;

struct Verdict
{
    bool drawn = false;
    QString reason;
    bool keep = true;                // worth keeping between sessions (a time limit is not)
};

struct Guard
{
    std::mutex mutex;                // held while a worker runs: one at a time
    std::optional<SvgGuardOptions> options;
    QHash<QByteArray, Verdict> verdicts;   // by the SHA-256 of the bytes
};

Guard& guard()
{
    static Guard g;
    return g;
}

SvgGuardOptions defaultOptions()
{
    SvgGuardOptions options;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        options.verdictFolder = QDir(cache).filePath(QStringLiteral("svg-verdicts"));
    return options;
}

const SvgGuardOptions& optionsLocked(Guard& g)
{
    if (!g.options)
        g.options = defaultOptions();
    return *g.options;
}

QString workerProgram(const SvgGuardOptions& options)
{
    if (!options.program.isEmpty())
        return options.program;
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kWorkerName));
#ifdef QUILLMARK_SVG_CHECK_BUILD
    candidates << QStringLiteral(QUILLMARK_SVG_CHECK_BUILD);
#endif
    for (const QString& path : candidates)
        if (QFileInfo(path).isExecutable())
            return path;
    return {};
}

QString verdictPath(const SvgGuardOptions& options, const QByteArray& hash)
{
    return options.verdictFolder.isEmpty() ? QString() : QDir(options.verdictFolder).filePath(QString::fromLatin1(hash.toHex()));
}

// The verdict of an answer: the header line, the library's version, "drawn" or "refused" and
// the reason. Anything else is no verdict.
std::optional<Verdict> readVerdict(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines[0] != kVerdictHeader || lines[1] != svgLibraryVersion().toUtf8())
        return std::nullopt;
    if (lines[2] == "drawn")
        return Verdict{true, {}, true};
    if (lines[2] == "refused" && lines.size() >= 4 && !lines[3].trimmed().isEmpty())
        return Verdict{false, QString::fromUtf8(lines[3]).trimmed(), true};
    return std::nullopt;
}

QByteArray answerFor(bool drawn, const QString& reason)
{
    QByteArray text = QByteArray(kVerdictHeader) + '\n' + svgLibraryVersion().toUtf8() + '\n';
    if (drawn)
        return text + "drawn\n";
    QString line = reason.simplified();
    return text + "refused\n" + line.toUtf8() + '\n';
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGABRT: return "it aborted";
    case SIGSEGV: return "a memory fault, such as a stack overflow";
    case SIGBUS: return "a bus error";
    case SIGFPE: return "an arithmetic fault";
    case SIGILL: return "an illegal instruction";
    case SIGKILL: return "it was killed";
    case SIGXCPU: return "it ran out of processor time";
    default: return nullptr;
    }
}

// What the worker's error output says about its end: a panic's message, else its last line.
QString lastWords(const QByteArray& errors)
{
    const QString text = QString::fromUtf8(errors);
    const qsizetype panic = text.lastIndexOf(QLatin1String("panicked at '"));
    if (panic >= 0) {
        const qsizetype from = panic + 13;
        const qsizetype to = text.indexOf(QLatin1Char('\''), from);
        if (to > from)
            return text.mid(from, std::min<qsizetype>(to - from, 200));
    }
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.isEmpty() ? QString() : lines.last().trimmed().left(200);
}

// One run of the worker: the bytes on its standard input, its answer and error output back.
struct WorkerRun
{
    QByteArray output, errors;
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;               // when it exited
    int signal = 0;                  // when a signal ended it
    QString failure;                 // why it could not be run
};

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Runs the worker with fork and exec. The child sets its own limits before exec, so that they
// hold for whatever the worker program is; it gets a process group of its own, so that a
// timeout ends anything it started too.
WorkerRun runWorker(const QString& program, const QStringList& arguments, QByteArrayView input, int timeLimitMs,
                    std::int64_t memoryLimitBytes)
{
    WorkerRun run;
    // Everything the child needs is made before fork: after it, only calls that are safe in a
    // child of a threaded process are made.
    const QByteArray programBytes = QFile::encodeName(program);
    std::vector<QByteArray> argumentBytes{programBytes};
    for (const QString& a : arguments)
        argumentBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A socket for standard input: writing to one whose reader is gone fails with an error
    // (MSG_NOSIGNAL) where a pipe would kill this process with SIGPIPE.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0
        || ::pipe2(err, O_CLOEXEC) != 0) {
        run.failure = QStringLiteral("no pipe for the SVG checker (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            closeQuietly(*fd);
        return run;
    }
    const rlim_t seconds = rlim_t(timeLimitMs / 1000 + 2);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(in[1], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit cpu{seconds, seconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef QUILLMARK_ADDRESS_SANITIZER
        // The address sanitizer reserves terabytes of address space, which a limit would refuse.
        if (memoryLimitBytes > 0) {
            const rlimit memory{rlim_t(memoryLimitBytes), rlim_t(memoryLimitBytes)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
#else
        (void)memoryLimitBytes;
#endif
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    closeQuietly(in[1]);
    closeQuietly(out[1]);
    closeQuietly(err[1]);
    if (pid < 0) {
        run.failure = QStringLiteral("the SVG checker cannot be started (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        closeQuietly(in[0]);
        closeQuietly(out[0]);
        closeQuietly(err[0]);
        return run;
    }
    run.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    const auto remainingMs = [&] {
        return int(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
    };
    qsizetype written = 0;
    if (input.isEmpty())
        closeQuietly(in[0]);
    char buffer[16384];
    while (out[0] >= 0 || err[0] >= 0) {
        pollfd fds[3];
        int count = 0;
        int* watched[3];
        for (int* fd : {&in[0], &out[0], &err[0]}) {
            if (*fd < 0)
                continue;
            fds[count] = pollfd{*fd, short(fd == &in[0] ? POLLOUT : POLLIN), 0};
            watched[count++] = fd;
        }
        const int left = remainingMs();
        if (left == 0) {
            run.timedOut = true;
            break;
        }
        const int ready = ::poll(fds, nfds_t(count), left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            run.timedOut = ready == 0;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (!fds[i].revents)
                continue;
            int& fd = *watched[i];
            if (&fd == &in[0]) {
                const ssize_t n = ::send(fd, input.data() + written, std::size_t(input.size() - written), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0)
                    written += n;
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size()) {
                    ::shutdown(fd, SHUT_WR);
                    closeQuietly(fd);
                }
                continue;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                QByteArray& into = &fd == &out[0] ? run.output : run.errors;
                if (into.size() < kMaxCaptured)
                    into.append(buffer, std::min<qsizetype>(n, kMaxCaptured - into.size()));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeQuietly(fd);
            }
        }
    }
    closeQuietly(in[0]);
    closeQuietly(out[0]);
    closeQuietly(err[0]);

    // Its output has ended; it ends soon after, or is ended at the deadline.
    const auto end = [&] {
        run.timedOut = true;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    };
    if (run.timedOut)
        end();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!run.timedOut && remainingMs() == 0)
            end();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

Verdict judge(const WorkerRun& run, const SvgGuardOptions& options)
{
    if (!run.failure.isEmpty())
        return Verdict{false, run.failure, false};
    if (run.timedOut)
        return Verdict{false,
                       QStringLiteral("the picture takes more than %1 s to read and draw").arg(options.timeLimitMs / 1000.0),
                       false};
    if (run.exitCode == 0)
        if (const std::optional<Verdict> verdict = readVerdict(run.output))
            return *verdict;
    const QString words = lastWords(run.errors);
    const bool memory = words.contains(QLatin1String("memory allocation"), Qt::CaseInsensitive)
                        || words.contains(QLatin1String("failed to allocate"), Qt::CaseInsensitive)
                        || words.contains(QLatin1String("out of memory"), Qt::CaseInsensitive)
                        || words.contains(QLatin1String("bad_alloc"));
    if (memory)
        return Verdict{false,
                       QStringLiteral("the picture needs more than the %1 MiB of memory it may have to be read and drawn")
                           .arg(options.memoryLimitBytes >> 20),
                       true};
    if (run.exitCode == 127 && run.output.isEmpty() && words.isEmpty())
        return Verdict{false, QStringLiteral("the SVG checker %1 cannot be run").arg(QLatin1String(kWorkerName)), false};
    QString how;
    if (run.signal) {
        const char* name = signalName(run.signal);
        how = name ? QString::fromLatin1(name) : QStringLiteral("signal %1").arg(run.signal);
        if (run.signal == SIGXCPU || run.signal == SIGKILL)
            return Verdict{false,
                           QStringLiteral("the picture takes more than %1 s to read and draw").arg(options.timeLimitMs / 1000.0),
                           false};
    } else {
        how = QStringLiteral("exit status %1").arg(run.exitCode);
    }
    return Verdict{false,
                   words.isEmpty() ? QStringLiteral("the SVG library fails on this picture (%1)").arg(how)
                                   : QStringLiteral("the SVG library fails on this picture (%1: %2)").arg(how, words),
                   true};
}

} // namespace

SvgGuardOptions svgGuard()
{
    Guard& g = guard();
    const std::lock_guard lock(g.mutex);
    return optionsLocked(g);
}

void setSvgGuard(const SvgGuardOptions& options)
{
    Guard& g = guard();
    const std::lock_guard lock(g.mutex);
    g.options = options;
    g.verdicts.clear();
}

QString svgWorkerVerdict(QByteArrayView bytes)
{
    Guard& g = guard();
    const std::lock_guard lock(g.mutex);
    const SvgGuardOptions& options = optionsLocked(g);
    if (!options.enabled)
        return {};
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (const auto it = g.verdicts.constFind(hash); it != g.verdicts.cend())
        return it->reason;

    const QString path = verdictPath(options, hash);
    std::optional<Verdict> verdict;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            verdict = readVerdict(file.read(4096));
    }
    if (!verdict) {
        const QString program = workerProgram(options);
        if (program.isEmpty()) {
            verdict = Verdict{false,
                              QStringLiteral("SVG pictures are not drawn: the SVG checker %1 is not beside the program")
                                  .arg(QLatin1String(kWorkerName)),
                              false};
        } else {
            verdict = judge(runWorker(program, options.arguments, bytes, options.timeLimitMs, options.memoryLimitBytes),
                            options);
        }
        if (verdict->keep && !path.isEmpty() && QDir().mkpath(options.verdictFolder)) {
            // A verdict that cannot be kept costs the next session one more run, nothing else.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(answerFor(verdict->drawn, verdict->reason));
                file.commit();
            }
        }
    }
    if (g.verdicts.size() >= kMaxRemembered)
        g.verdicts.clear();
    g.verdicts.insert(hash, *verdict);
    return verdict->reason;
}

QByteArray svgWorkerAnswer(QByteArrayView bytes)
{
    SvgGuardOptions off;
    off.enabled = false;
    setSvgGuard(off);
    QString error;
    const std::shared_ptr<const SvgPicture> picture = SvgPicture::load(bytes, {}, &error);
    if (!picture)
        return answerFor(false, error);
    // What the program's own process will do with it: measure it (the probes draw it small), and
    // draw it whole.
    (void)picture->maxRenderPixels();
    QSize size = picture->size();
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    if (pixels > kWorkerDrawPixels) {
        const double reduce = std::sqrt(double(kWorkerDrawPixels) / double(pixels));
        size = QSize(std::max(1, int(size.width() * reduce)), std::max(1, int(size.height() * reduce)));
    }
    const QTransform scale = QTransform::fromScale(double(size.width()) / picture->exactSize().width(),
                                                   double(size.height()) / picture->exactSize().height());
    // A drawing that ends with an error came through all the same: the program's own draw says
    // why, and a time budget missed on a busy machine is no verdict to keep.
    (void)picture->renderWithin(size, scale, QRectF(QPointF(), picture->exactSize()), &error);
    return answerFor(true, {});
}

} // namespace quillmark::render::picture
