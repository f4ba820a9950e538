#include "vireon/shell/SingleInstance.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace vireon {

namespace {

constexpr const char* kRaiseRequest = "raise\n";
// How long a second copy tries to reach the first, which may still be starting.
constexpr int kConnectMs = 3000;
constexpr int kWriteMs = 1000;

}  // namespace

SingleInstance::SingleInstance(QString socketPath)
    : socketPath_(std::move(socketPath)), lock_(socketPath_ + ".lock") {
    // The lock is held for the program's whole life; only a dead holder makes it stale.
    lock_.setStaleLockTime(0);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() {
    server_.close();
    if (lock_.isLocked()) lock_.unlock();
}

QString SingleInstance::DefaultSocketPath() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
    return QDir(dir).filePath(QString("%1-%2").arg(kInstanceName).arg(::getuid()));
}

SingleInstance::Role SingleInstance::Claim() {
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) {
            AskFirstCopyToRaise();
            return Role::Second;
        }
        // The folder does not let us lock: run without the single-copy rule rather
        // than not at all.
        return Role::First;
    }
    // A socket left behind by a copy that crashed would make listen fail.
    QLocalServer::removeServer(socketPath_);
    server_.listen(socketPath_);
    return Role::First;
}

bool SingleInstance::AskFirstCopyToRaise() {
    const QDeadlineTimer deadline(kConnectMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(200, deadline.remainingTime())))) {
            socket.write(kRaiseRequest);
            const bool written = socket.waitForBytesWritten(kWriteMs);
            socket.disconnectFromServer();
            return written;
        }
        // The first copy holds the lock but may not listen yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() == "raise") emit raiseRequested();
            }
        });
    }
}

}  // namespace vireon
