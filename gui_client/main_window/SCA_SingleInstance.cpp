/*
 * Makes a start of the client either the owner of a local socket or a caller that hands over to
 * the present owner. The constructor only works out the two paths; HandOver takes the lock, tries
 * to connect and, if nobody answers, listens itself. From then on the owner's event loop brings
 * connections to AcceptConnection, which turns each restore line into a signal and an answer.
 * m_server is set only in the owner, and the destructor goes by it.
 */
#include "SCA_SingleInstance.h"

#include "SCA_DataRoot.h"
#include "SCA_Report.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAnswerWaitMs = 10000;
// Longer than any single wait of the start that holds the lock, which may spend 10 seconds each on
// connecting, on writing and on every wait for the answer.
constexpr int kLockWaitMs = 30000;
constexpr char kRestore[] = "restore\n";
constexpr char kDone[] = "done\n";

} // namespace

SCA_SingleInstance::SCA_SingleInstance(QObject* parent, const char* configName) : QObject(parent)
{
    // The name is hashed: a configuration name may be 259 bytes, a socket
    // path no more than 107.
    QByteArray hash =
        QCryptographicHash::hash(QByteArray(configName ? configName : ""), QCryptographicHash::Sha256).toHex().left(24);
    // For user 1000 the socket is pelmrc-1000- with 24 hash digits and .sock; the lock file
    // differs only in its ending.
    QString base = RuntimeDirectory() + "/pelmrc-" + QString::number(getuid()) + "-" + QString::fromLatin1(hash);
    m_socketPath = base + ".sock";
    m_lockPath = base + ".lock";
}

SCA_SingleInstance::~SCA_SingleInstance()
{
    // A start that handed over has no server here and must not remove the socket, which belongs to
    // the running client.
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(m_socketPath);
    }
}

QString SCA_SingleInstance::RuntimeDirectory()
{
    QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty()) {
        struct stat st {};
        // Only a private directory of this user holds the socket.
        if (stat(xdg.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0)
            return QString::fromLocal8Bit(xdg);
    }
    std::string dir = SCA_GetDataRootPath() + "/run";
    mkdir(dir.c_str(), 0700);
    // mkdir changes nothing when the directory is already there, so the mode is set separately.
    chmod(dir.c_str(), 0700);
    return QString::fromStdString(dir);
}

int SCA_SingleInstance::HandOver()
{
    // Held until HandOver returns, across both the attempt to connect and the takeover. Otherwise
    // two starts could both find nobody, and the second would remove the socket the first had just
    // opened.
    QLockFile lock(m_lockPath);
    if (!lock.tryLock(kLockWaitMs)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SingleInstance::HandOver: cannot lock %s",
                   m_lockPath.toLocal8Bit().constData());
        return 0;
    }
    {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(kAnswerWaitMs)) {
            socket.write(kRestore);
            socket.flush();
            socket.waitForBytesWritten(kAnswerWaitMs);
            // The running client answers once its window is back.
            while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerWaitMs)) {}
            return 1;
        }
    }
    // Nobody answers: whatever socket is there is stale.
    QLocalServer::removeServer(m_socketPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SingleInstance::HandOver: cannot listen on %s - %s",
                   m_socketPath.toLocal8Bit().constData(), server->errorString().toLocal8Bit().constData());
        delete server;
        return 0;
    }
    // Set only once listening works, so IsOwner stays 0 after a failure.
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SCA_SingleInstance::AcceptConnection);
    return 0;
}

void SCA_SingleInstance::AcceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One short line is all a second start sends; anything longer
            // is not ours.
            if (socket->bytesAvailable() > 64 && !socket->canReadLine()) {
                socket->abort();
                return;
            }
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine(64);
                if (line == kRestore) {
                    // Directly connected slots run inside the emit, so the window is dealt with
                    // before the answer leaves.
                    emit RestoreRequested();
                    socket->write(kDone);
                    socket->flush();
                }
            }
        });
    }
}
