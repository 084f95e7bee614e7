// One client per user and configuration name: a local socket in
// $XDG_RUNTIME_DIR (else a 0700 directory "run" in the data root), taken
// under a lock file so that racing starts leave one owner.
//
// A second start connects, asks the first to restore its window, waits for
// its answer and gives up (HandOver returns 1). A socket left by a client
// that died is removed and taken over.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SCA_SingleInstance : public QObject {
    Q_OBJECT
public:
    SCA_SingleInstance(QObject* parent, const char* configName);
    ~SCA_SingleInstance() override;

    // 1 when a running client took over (this start must end); 0 when this
    // process now owns the name, or when no owner could be set up (the
    // start goes on, reported).
    int HandOver();
    int IsOwner() const { return m_server != nullptr; }
    QString GetSocketPath() const { return m_socketPath; }
    // The directory of the socket and the lock file.
    static QString RuntimeDirectory();

signals:
    // A second start asked for the window.
    void RestoreRequested();

private:
    void AcceptConnection();

    QString m_socketPath;
    QString m_lockPath;
    QLocalServer* m_server = nullptr;
};
