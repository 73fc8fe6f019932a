#pragma once

// A throw-away installation for the update checker: the station's program
// folder with its release description, the updater's folder (a name no shell
// would take literally) with its copy in "tmp", both settings stores in a
// private folder, and a fake updater: a TCP listener on a free port of
// 127.0.0.1 and, when asked for, a process running under the updater's
// program name.

#include "PlatformTestSupport.h"
#include "platform/UpdateChecker.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace platformtest {

// Runs the event loop until done() or the time is up; true when done.
inline bool waitFor(const std::function<bool()> &done, int msec = 20000)
{
    const QDeadlineTimer deadline(msec);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray description(const QByteArray &stamp)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n  <name>Gantrix</name>\n"
           "  <version>"
        + stamp + "</version>\n  <files/>\n</update>\n";
}

// The updater's listening side, in this process: records what each
// connection sends, or closes every connection at once.
class FakeUpdater : public QObject
{
public:
    enum class Mode { Listen, CloseAtOnce };

    explicit FakeUpdater(Mode mode = Mode::Listen)
        : mode(mode)
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0))
            << server.errorString().toStdString();
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                ++connections;
                if (this->mode == Mode::CloseAtOnce) {
                    peer->close();
                    peer->deleteLater();
                    continue;
                }
                peers.emplace_back(peer);
                connect(peer, &QTcpSocket::readyRead, this,
                    [this, peer] { received += peer->readAll(); });
            }
        });
    }

    quint16 port() const { return server.serverPort(); }

    Mode mode;
    int connections = 0;
    QByteArray received;

private:
    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> peers;
};

// A port of 127.0.0.1 nobody listens on.
inline quint16 closedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

class Installation
{
public:
    Installation()
    {
        EXPECT_TRUE(root.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("config"));
        EXPECT_TRUE(QDir(root.path()).mkpath("station"));
        EXPECT_TRUE(QDir(root.path()).mkpath(updaterFolderName + "/tmp"));
        EXPECT_TRUE(QDir(root.path()).mkpath("running"));
        static int serial = 0;
        // Longer than the kernel's short process names, unique per test.
        programName = QStringLiteral("fakeUpdater-%1-%2.exe")
                          .arg(QCoreApplication::applicationPid())
                          .arg(++serial);
        setStationValue("V1.0/CurrentPath", stationFolder());
        setStationValue("V1.0/UpdaterProgram", programName);
        setUpdaterValue("V1.0/UpdaterExePath", updaterFolder());
    }

    ~Installation()
    {
        if (running) {
            running->kill();
            running->waitForFinished();
        }
    }

    QString stationFolder() const { return root.filePath("station"); }
    QString updaterFolder() const { return root.filePath(updaterFolderName); }
    QString localDescription() const { return root.filePath("station/update.xml"); }
    QString updaterDescription() const { return updaterFolder() + "/tmp/update.xml"; }
    QString startedMarker() const { return updaterFolder() + "/started"; }
    QString path(const QString &relative) const { return root.filePath(relative); }

    void setStationValue(const QString &key, const QVariant &value)
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "Gantrix")
            .setValue(key, value);
    }
    void setUpdaterValue(const QString &key, const QVariant &value)
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvanta", "AutoUpdater")
            .setValue(key, value);
    }
    void usePort(quint16 port) { setStationValue("V1.0/UpdaterPort", port); }

    void writeStamps(const QByteArray &local, const QByteArray &updater)
    {
        EXPECT_TRUE(writeFile(localDescription(), description(local)));
        EXPECT_TRUE(writeFile(updaterDescription(), description(updater)));
    }

    // The updater's program: a script that notes where and how it was
    // started and ends.
    void installUpdaterProgram()
    {
        const QString program = updaterFolder() + "/" + programName;
        EXPECT_TRUE(writeFile(program, "#!/bin/sh\npwd > started\necho \"$#\" >> started\n"));
        EXPECT_TRUE(QFile::setPermissions(
            program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    // A process running under the updater's program name.
    void startRunningUpdater()
    {
        const QString program = root.filePath("running/" + programName);
        EXPECT_TRUE(QFile::link("/bin/sleep", program));
        running = std::make_unique<QProcess>();
        running->start(program, { "600" });
        EXPECT_TRUE(running->waitForStarted()) << running->errorString().toStdString();
    }

    QString programName;
    std::unique_ptr<QProcess> running;

private:
    QTemporaryDir root;
    const QString updaterFolderName = QStringLiteral("auto update; touch pwned $(touch pwned2)");
};

} // namespace platformtest
