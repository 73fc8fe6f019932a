#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

class QEventLoop;
class QTcpSocket;
class QTimer;

// Hands the program over to the separate updater when the updater holds a
// newer release. The updater keeps the newest release description in its own
// folder; when its release stamp is newer than ours and the operator agrees,
// the updater is started unless it already runs, it is told over a local TCP
// connection ("ReadyUpdate") and the program ends so its files can be
// replaced.
//
// Settings: "V1.0/UpdaterExePath" of the updater's own store (its folder);
// "V1.0/CurrentPath" (the program folder, written at every start),
// "V1.0/UpdaterProgram" (the updater's program name) and "V1.0/UpdaterPort"
// (its local port) of the station's store.
//
// Everything runs on the calling thread: checkForUpdate() blocks, running a
// local event loop, until the hand-over succeeded or failed. Every wait is
// bounded; a failure of any kind leaves the hand-over not pending and the
// program starts normally.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    // Asks the operator whether to update now; true for OK. The question is
    // put by the caller (a message box), so this class stays free of widgets.
    using Question = std::function<bool()>;

    static constexpr const char *DefaultProgramName = "autoUpdate.exe";
    static constexpr quint16 DefaultPort = 6665;
    static constexpr const char *ReadyMessage = "ReadyUpdate";

    explicit UpdateChecker(Question askToUpdate, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Runs once at start-up, before the login dialog. True when the updater
    // has been signalled and the program has to end.
    bool checkForUpdate();

    bool isCheckRunning() const { return checkRunning; }
    bool isHandOverPending() const { return handOverPending; }

    QString localDescription() const { return localDescriptionPath; }
    QString updaterDescription() const { return updaterDescriptionPath; }
    QString updaterProgram() const { return updaterProgramPath; }
    QString updaterProgramName() const { return programName; }
    quint16 updaterPort() const { return port; }

    // How long to keep trying to reach an updater that is not listening yet
    // (a freshly started one needs a moment), and the pause between the
    // connection and the "ReadyUpdate" message.
    void setConnectTimeout(int msec) { connectTimeoutMs = msec; }
    void setMessageDelay(int msec) { messageDelayMs = msec; }

    // The release stamp of a release description: the text of the first
    // element named "version". Empty when the file cannot be read or parsed,
    // or has no such element. Only a regular file is read, without waiting on
    // it (a FIFO under the name is refused), and none larger than this.
    static constexpr qint64 MaxDescriptionSize = 1024 * 1024;
    static QString releaseStamp(const QString &descriptionFile);
    static QString releaseStampOf(const QByteArray &description);
    // A release stamp as a time: twelve digits "yyyyMMddhhmm"; anything else
    // gives an invalid time.
    static QDateTime stampTime(const QString &stamp);
    // True when a process of this program name runs as the station's own
    // user (from /proc). False with ok = false when the process list cannot be
    // read.
    static bool isProgramRunning(const QString &programName, bool *ok = nullptr);
    // The same over the process folders under processRoot, for processes
    // whose real and effective user id are uid.
    static bool isProgramRunning(
        const QString &programName, const QString &processRoot, uint uid, bool *ok = nullptr);

public slots:
    void cmdChkSoftwareStateFinished(int exitCode);
    void cmdOpenAutoUpdateProFinished(int exitCode);
    void sleep(int msec);
    void sendMessage();

private:
    void chkSoftwareState();
    void openAutoUpdatePro();
    void connectToUpdater();
    void retryConnection();
    void finishCheck(bool handedOver);

    Question askToUpdate;
    QString localDescriptionPath;
    QString updaterFolder;
    QString updaterDescriptionPath;
    QString updaterProgramPath;
    QString programName;
    quint16 port = DefaultPort;
    int connectTimeoutMs = 10000;
    int messageDelayMs = 500;

    QTcpSocket *socket = nullptr;
    QTimer *timer = nullptr;
    QTimer *retryTimer = nullptr;
    QEventLoop *waitLoop = nullptr;
    QDeadlineTimer connectDeadline;
    // The updater's process was found in the process list.
    bool updaterRunning = false;
    // The connection to the updater stands and the message is due.
    bool linkUp = false;
    bool checkRunning = false;
    bool handOverPending = false;
};
