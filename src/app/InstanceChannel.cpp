/*
 * Holds both ends of the line conversation. The server side probes for a running instance, removes
 * a stale socket, and then reads complete lines from each connection: "open" emits openRequested,
 * "windows" writes the titles, and "end" writes "ok". The client side connects, writes the whole
 * request at once, and reads lines until "ok", collecting the earlier ones as the answer. Every
 * blocking wait is limited by its own timeout.
 */
#include "app/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace quillmark::app {

namespace {

// A path is never longer than this; a longer line is not from us and ends the conversation.
constexpr qint64 kMaxLine = 64 * 1024;

// True only when "ok" arrives. A short write, or a timeout before "ok", gives false, and
// chopped(1) drops each line's newline.
bool sendAndWait(QLocalSocket& socket, const QByteArray& request, QStringList* answer, int timeoutMs)
{
    if (socket.write(request) != request.size() || !socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray buffer;
    while (true) {
        // It waits only when no full line is buffered. Each wait gets the full timeout, so the
        // total time can exceed timeoutMs.
        if (!socket.canReadLine() && !socket.waitForReadyRead(timeoutMs))
            return false;
        while (socket.canReadLine()) {
            const QString line = QString::fromUtf8(socket.readLine()).chopped(1);
            if (line == QLatin1String("ok"))
                return true;
            if (answer)
                answer->append(line);
        }
    }
}

bool converse(const QString& serverName, const QByteArray& request, QStringList* answer, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const bool ok = sendAndWait(socket, request, answer, timeoutMs);
    socket.disconnectFromServer();
    return ok;
}

} // namespace

QString InstanceChannel::defaultServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("quillmark.socket"));
    // Without a usable runtime folder the name carries the user id: uid 1000 gives
    // "quillmark-1000".
    return QStringLiteral("quillmark-%1").arg(getuid());
}

InstanceChannel::InstanceChannel(const QString& serverName, QObject* parent)
    : QObject(parent), m_name(serverName)
{
}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen()
{
    // Someone answers: that instance stays the one. Ask first, because listening with
    // user-only access puts the new socket in place of an existing one instead of failing.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        // An answer within 500 ms means another instance is running.
        if (probe.waitForConnected(500))
            return false;
    }
    // No one answers: whatever is left under the name is from a program that ended badly.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
    return m_server->listen(m_name);
}

void InstanceChannel::acceptConnection()
{
    // All pending connections are drained; each socket deletes itself on disconnect, and data that
    // arrived before readyRead was connected is read at once.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
        readLines(socket);
    }
}

void InstanceChannel::readLines(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        // The read stops at the cap, and a line cut there has no newline, so it ends the
        // connection.
        const QByteArray raw = socket->readLine(kMaxLine);
        if (!raw.endsWith('\n')) {
            socket->abort();
            return;
        }
        const QString line = QString::fromUtf8(raw).chopped(1);
        if (line.startsWith(QLatin1String("open\t"))) {
            // mid(5) drops the five characters of "open\t".
            emit openRequested(line.mid(5));
        } else if (line == QLatin1String("windows")) {
            // simplified() turns any newline in a title into a space, so one title stays one line.
            // Without windowTitles the reply is only the final "ok".
            const QStringList titles = windowTitles ? windowTitles() : QStringList();
            for (const QString& title : titles)
                socket->write(title.simplified().toUtf8() + '\n');
        } else if (line == QLatin1String("end")) {
            // Only "end" is confirmed; unknown lines are ignored.
            socket->write("ok\n");
            socket->flush();
        }
    }
    // An unfinished line already longer than the cap ends the connection.
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort();
}

bool InstanceChannel::handOver(const QString& serverName, const QStringList& paths, int timeoutMs)
{
    QByteArray request;
    // Paths containing CR or LF would break the line framing and are left out, yet the result is
    // still true when the server confirms the rest.
    for (const QString& path : paths)
        if (!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')))
            request += "open\t" + path.toUtf8() + '\n';
    request += "end\n";
    return converse(serverName, request, nullptr, timeoutMs);
}

std::optional<QStringList> InstanceChannel::openWindows(const QString& serverName, int timeoutMs)
{
    QStringList titles;
    // The titles are the lines the server writes before "ok".
    if (!converse(serverName, "windows\nend\n", &titles, timeoutMs))
        return std::nullopt;
    return titles;
}

} // namespace quillmark::app
