#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quillmark::app {

// One running program per user: the first instance listens on a local socket, and a later
// start hands its file paths over and ends. This is how the desktop's launcher reaches the
// running program with the files to open.
//
// The conversation is lines of UTF-8: "open<TAB>path" for each path, "windows" to ask for the
// titles of the open designs, then "end"; the server answers the titles (one per line), then "ok".
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The user's channel: a socket in the session's runtime folder, else a per-user name.
    static QString defaultServerName();

    explicit InstanceChannel(const QString& serverName, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening; a socket left behind by a program that ended badly is replaced. False
    // when another instance listens already or the socket cannot be made.
    bool listen();

    // Gives the paths to the running instance. True when it confirmed them; false when none runs.
    static bool handOver(const QString& serverName, const QStringList& paths, int timeoutMs = 5000);
    // The titles of the designs open in the running instance; nothing when none runs.
    static std::optional<QStringList> openWindows(const QString& serverName, int timeoutMs = 5000);

    // Answers the "windows" question.
    std::function<QStringList()> windowTitles;

signals:
    void openRequested(const QString& path);

private:
    void acceptConnection();
    void readLines(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace quillmark::app
