#pragma once
// One running copy of the program per user. The first copy holds a lock file and
// listens on a local socket, both named after the program's instance name with the
// user's id appended, in $XDG_RUNTIME_DIR (else the temporary folder). A later copy
// finds the lock held, asks the first copy through the socket to bring its window
// to the front, and ends. The lock also settles two copies started at once; a lock
// or socket left by a copy that crashed is taken over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace vireon {

inline constexpr const char* kInstanceName = "7E19A4D2-6B3F-4c81-A5D0-2F8C37B1E964-MERIX-ECG-Only-One";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,   // this copy runs (and listens, when it could)
        Second,  // another copy runs and was asked to come to the front
    };

    // `socketPath`: the local socket; the lock file is the same path + ".lock".
    explicit SingleInstance(QString socketPath);
    ~SingleInstance() override;

    // <$XDG_RUNTIME_DIR or temp>/<kInstanceName>-<uid>
    static QString DefaultSocketPath();

    Role Claim();
    bool Listening() const { return server_.isListening(); }

signals:
    // Another copy asked this one to bring its window to the front.
    void raiseRequested();

private:
    void OnNewConnection();
    bool AskFirstCopyToRaise();

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

}  // namespace vireon
