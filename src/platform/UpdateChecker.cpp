/*
 * Decides at start-up whether to hand the program over to a separate updater, and carries out the
 * hand-over. checkForUpdate compares the release stamps of two description files and asks the
 * operator. It then checks /proc for the updater and starts it if needed, connects to it on
 * localhost with retries until a deadline, waits messageDelayMs and writes ReadyMessage. The flags
 * checkRunning, linkUp and handOverPending are shared between these steps, the socket lambdas and
 * the timers. finishCheck is the single exit: it sets the outcome, stops the timers and quits the
 * nested event loop in which checkForUpdate waits.
 */
#include "platform/UpdateChecker.h"

#include "foundation/LoggingCategories.h"
#include "foundation/UserSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pause between two attempts to reach an updater that does not listen yet.
constexpr int RetryIntervalMs = 250;
// Allowance for writing the message on top of the other waits.
constexpr int WriteTimeoutMs = 3000;

// The kernel keeps at most this many characters of a program name in
// /proc/<pid>/comm.
constexpr int CommLength = 15;

// Returns an empty array when the file cannot be opened, for example after the process has ended
// or when access is denied.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report no size; a program name fits in one page.
    return file.read(4096);
}

// True when the process in /proc/<pid> runs as this user: its real and its
// effective user id are uid. A process that cannot be read does not.
bool processRunsAs(const QString &processFolder, uint uid)
{
    // With no "Uid:" line, including when the file could not be read, the loop finds nothing and
    // the process is not taken as ours.
    const QByteArray status = readProcFile(processFolder + QStringLiteral("/status"));
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // "Uid:" real, effective, saved and file-system user id.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool realOk = false;
        bool effectiveOk = false;
        const uint real = ids.value(0).toUInt(&realOk);
        const uint effective = ids.value(1).toUInt(&effectiveOk);
        // A missing or non-numeric id fails its toUInt check, so the process is not counted as
        // ours.
        return realOk && effectiveOk && real == uid && effective == uid;
    }
    return false;
}

// True when the process in /proc/<pid> runs the program of this file name:
// its short name, the file name of its first argument or of its executable.
bool processRunsProgram(const QString &processFolder, const QString &name)
{
    QByteArray comm = readProcFile(processFolder + QStringLiteral("/comm"));
    if (comm.endsWith('\n'))
        comm.chop(1);
    // The name is compared with comm only when it fits the kernel's 15-character limit; a longer
    // name would be cut off there. For example, "autoUpdate.exe" has 14 characters and is
    // compared.
    if (!comm.isEmpty() && name.size() <= CommLength && QString::fromLocal8Bit(comm) == name)
        return true;

    const QByteArray cmdline = readProcFile(processFolder + QStringLiteral("/cmdline"));
    // Arguments in cmdline are separated by NUL bytes; the first one is the path the program was
    // started with.
    const QByteArray argument0 = cmdline.left(cmdline.indexOf('\0'));
    if (!argument0.isEmpty() && QFileInfo(QString::fromLocal8Bit(argument0)).fileName() == name)
        return true;

    // The exe link usually cannot be resolved for processes this user may not inspect; the empty
    // target then does not match.
    const QString executable = QFileInfo(processFolder + QStringLiteral("/exe")).symLinkTarget();
    return !executable.isEmpty() && QFileInfo(executable).fileName() == name;
}

} // namespace

UpdateChecker::UpdateChecker(Question question, QObject *parent)
    : QObject(parent)
    , askToUpdate(std::move(question))
    , socket(new QTcpSocket(this))
    , timer(new QTimer(this))
    , retryTimer(new QTimer(this))
{
    // Without "V1.0/CurrentPath" the local path stays empty, its stamp reads empty, and the check
    // counts as finding an older release.
    const QString currentPath = UserSettings::value(QStringLiteral("V1.0/CurrentPath")).toString();
    if (!currentPath.isEmpty())
        localDescriptionPath = QDir(currentPath).filePath(QStringLiteral("update.xml"));

    updaterFolder = UserSettings::updaterValue(QStringLiteral("V1.0/UpdaterExePath")).toString();
    programName = UserSettings::optionText("V1.0/UpdaterProgram");
    if (programName.isEmpty())
        programName = QString::fromLatin1(DefaultProgramName);
    // Without a configured folder there is no updater: nothing is looked for
    // in the file system's root or the working folder.
    if (!updaterFolder.isEmpty()) {
        updaterDescriptionPath = QDir(updaterFolder).filePath(QStringLiteral("tmp/update.xml"));
        updaterProgramPath = QDir(updaterFolder).filePath(programName);
    }

    const QString portKey = QStringLiteral("V1.0/UpdaterPort");
    bool portOk = false;
    // For example "70000" converts but exceeds 65535, and "0" or "abc" fail the other tests; each
    // falls back to DefaultPort.
    const uint configuredPort = UserSettings::valueOrDefault(portKey).toString().toUInt(&portOk);
    if (portOk && configuredPort > 0 && configuredPort <= 65535) {
        port = quint16(configuredPort);
    } else {
        qCWarning(lcPlatform) << "unusable updater port" << portKey << "- using" << DefaultPort;
        port = DefaultPort;
    }

    // timer runs the delay before the message and retryTimer the pause before a new connection
    // attempt; both fire once per start.
    timer->setSingleShot(true);
    retryTimer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &UpdateChecker::sendMessage);
    connect(retryTimer, &QTimer::timeout, this, &UpdateChecker::retryConnection);
    // Connections that complete after finishCheck are ignored. A live one starts the message
    // delay, which ends in sendMessage.
    connect(socket, &QTcpSocket::connected, this, [this] {
        if (!checkRunning)
            return;
        qCInfo(lcPlatform) << "connected to the updater on port" << port;
        linkUp = true;
        sleep(messageDelayMs);
    });
    // A failure after the link was up ends the check. Before that, a refused attempt is retried
    // every RetryIntervalMs until connectDeadline expires.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!checkRunning)
            return;
        if (linkUp) {
            qCWarning(lcPlatform) << "the updater closed the connection:" << socket->errorString();
            finishCheck(false);
        } else if (!connectDeadline.hasExpired()) {
            retryTimer->start(RetryIntervalMs);
        } else {
            qCWarning(lcPlatform) << "the updater does not accept a connection on port" << port
                                  << ":" << socket->errorString();
            finishCheck(false);
        }
    });
    // A disconnect before linkUp is left to errorOccurred and its retry logic.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (checkRunning && linkUp) {
            qCWarning(lcPlatform) << "the updater closed the connection";
            finishCheck(false);
        }
    });
}

UpdateChecker::~UpdateChecker()
{
    // Not emitted into a half-destroyed object.
    socket->disconnect(this);
}

bool UpdateChecker::checkForUpdate()
{
    // The flags are cleared first, so every early return below reports no hand-over, even on a
    // repeated call.
    checkRunning = false;
    handOverPending = false;
    linkUp = false;
    qCInfo(lcPlatform).noquote() << "update check: local description" << localDescriptionPath
                                 << "- updater description" << updaterDescriptionPath;

    const QString localStamp = releaseStamp(localDescriptionPath);
    if (localStamp.isEmpty())
        qCInfo(lcPlatform) << "获取本地软件版本号失败";
    const QString updaterStamp = releaseStamp(updaterDescriptionPath);
    // Without the updater's stamp there is nothing to compare, so the check ends here.
    if (updaterStamp.isEmpty()) {
        qCInfo(lcPlatform) << "获取服务器软件版本号失败";
        return false;
    }

    const QDateTime localTime = stampTime(localStamp);
    const QDateTime updaterTime = stampTime(updaterStamp);
    if (!updaterTime.isValid()) {
        qCWarning(lcPlatform) << "the updater's release stamp is not a time:" << updaterStamp;
        return false;
    }
    // A local stamp that is no time counts as older than any release.
    if (localTime.isValid() && localTime >= updaterTime) {
        qCInfo(lcPlatform) << "update check: release is current";
        return false;
    }

    qCInfo(lcPlatform) << "有新版本更新！";
    // A missing question callback counts as the operator declining.
    if (!askToUpdate || !askToUpdate()) {
        qCInfo(lcPlatform) << "update check: the operator declined the update";
        return false;
    }

    qCInfo(lcPlatform) << "可以打开升级程序了";
    // checkRunning is set before chkSoftwareState, because its failure paths call finishCheck
    // synchronously and clear it. The test below then skips the wait.
    checkRunning = true;
    handOverPending = false;
    chkSoftwareState();

    if (checkRunning) {
        QEventLoop loop;
        waitLoop = &loop;
        // Only a guard: every step below ends the check on its own in time.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [this] {
            qCWarning(lcPlatform) << "update hand-over timed out";
            finishCheck(false);
        });
        // With the defaults: 10000 + 500 + 2 * 3000 = 16500 ms.
        guard.start(connectTimeoutMs + messageDelayMs + 2 * WriteTimeoutMs);
        if (checkRunning)
            loop.exec();
        // Cleared before the local loop goes out of scope, so a later finishCheck does not quit a
        // destroyed loop.
        waitLoop = nullptr;
    }
    // Only finishCheck(true), called from sendMessage after a complete write, makes this true.
    return handOverPending;
}

void UpdateChecker::chkSoftwareState()
{
    bool listed = false;
    updaterRunning = isProgramRunning(programName, &listed);
    // The outcome is turned into an exit code, 0 for success, for the slot that reacts to it.
    // Finding no process entries at all counts as failure.
    cmdChkSoftwareStateFinished(listed ? 0 : 1);
}

void UpdateChecker::cmdChkSoftwareStateFinished(int exitCode)
{
    if (exitCode != 0) {
        qCInfo(lcPlatform) << "无法查看进程信息列表.";
        finishCheck(false);
        return;
    }
    if (!updaterRunning) {
        qCInfo(lcPlatform) << "升级程序没在运行，打开它";
        openAutoUpdatePro();
        return;
    }
    qCInfo(lcPlatform) << "升级软件已经在运行了";
    connectToUpdater();
}

void UpdateChecker::openAutoUpdatePro()
{
    // Started directly, with the updater's folder as working folder: no shell
    // sees the path.
    qint64 pid = 0;
    // With no updater folder configured the path is empty and nothing is started, so the check
    // fails.
    const bool started = !updaterProgramPath.isEmpty()
        && QProcess::startDetached(updaterProgramPath, {}, updaterFolder, &pid);
    if (started)
        qCInfo(lcPlatform).noquote() << "started" << updaterProgramPath << "as process" << pid;
    else
        qCWarning(lcPlatform).noquote() << "cannot start the updater" << updaterProgramPath;
    // A successful start leads on to connectToUpdater; a failed one ends the check through
    // finishCheck.
    cmdOpenAutoUpdateProFinished(started ? 0 : 1);
}

void UpdateChecker::cmdOpenAutoUpdateProFinished(int exitCode)
{
    if (exitCode != 0) {
        finishCheck(false);
        return;
    }
    qCInfo(lcPlatform) << "已经打开了";
    connectToUpdater();
}

void UpdateChecker::connectToUpdater()
{
    // One deadline covers all retries from this point on. A freshly started updater gets
    // connectTimeoutMs to begin listening.
    connectDeadline.setRemainingTime(connectTimeoutMs);
    retryConnection();
}

void UpdateChecker::retryConnection()
{
    if (!checkRunning)
        return;
    // abort() drops any half-open attempt, so only one connection is ever pending on the socket.
    linkUp = false;
    socket->abort();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

void UpdateChecker::sleep(int msec)
{
    // Does not block: it only starts the single-shot timer, whose timeout calls sendMessage.
    timer->start(msec);
}

void UpdateChecker::sendMessage()
{
    // Stopped in case sendMessage was called directly as a slot while the delay was still running.
    timer->stop();
    if (!checkRunning)
        return;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        qCWarning(lcPlatform) << "the updater closed the connection";
        finishCheck(false);
        return;
    }
    const QByteArray message(ReadyMessage);
    // A short write counts as failure. Otherwise each waitForBytesWritten round blocks up to
    // WriteTimeoutMs until the buffer is empty.
    bool sent = socket->write(message) == message.size();
    socket->flush();
    while (sent && socket->bytesToWrite() > 0)
        sent = socket->waitForBytesWritten(WriteTimeoutMs);
    if (!sent || socket->state() != QAbstractSocket::ConnectedState) {
        qCWarning(lcPlatform) << "cannot send the update command:" << socket->errorString();
        finishCheck(false);
        return;
    }
    qCInfo(lcPlatform) << "已发送更新命令";
    // The socket is not aborted on success, so the written bytes are not discarded by finishCheck.
    finishCheck(true);
}

void UpdateChecker::finishCheck(bool handedOver)
{
    handOverPending = handedOver;
    checkRunning = false;
    linkUp = false;
    timer->stop();
    retryTimer->stop();
    // Only a failed check drops the connection; a successful one keeps it.
    if (!handedOver)
        socket->abort();
    if (waitLoop)
        waitLoop->quit();
}

QString UpdateChecker::releaseStamp(const QString &descriptionFile)
{
    // Opened without blocking and checked on the open handle: a FIFO or a
    // device under the name cannot hold the start, nor grow without end.
    const int fd = descriptionFile.isEmpty()
        ? -1
        : ::open(QFile::encodeName(descriptionFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCInfo(lcPlatform).noquote() << "can not open the file" << descriptionFile;
        return {};
    }
    struct stat info {
    };
    // Anything that is not a regular file is refused before a single byte is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        qCWarning(lcPlatform).noquote()
            << "update description is not a regular file, not read:" << descriptionFile;
        return {};
    }
    QFile file;
    // With AutoCloseHandle the QFile owns fd after a successful open. Only a failed open needs the
    // manual close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // Reading one byte more than the limit exposes an oversized file: 1048577 bytes returned means
    // it is larger than 1 MiB.
    const QByteArray description = file.read(MaxDescriptionSize + 1);
    if (description.size() > MaxDescriptionSize) {
        qCWarning(lcPlatform).noquote()
            << "update description too large, not read:" << descriptionFile;
        return {};
    }
    return releaseStampOf(description);
}

QString UpdateChecker::releaseStampOf(const QByteArray &description)
{
    QXmlStreamReader reader(description);
    reader.setNamespaceProcessing(true);
    QString stamp;
    bool found = false;
    // Parsing continues after the first "version" element, so that a later error still rejects the
    // whole description.
    while (!reader.atEnd()) {
        reader.readNext();
        // qualifiedName keeps any prefix, so only an unprefixed "version" element matches.
        if (!found && reader.isStartElement() && reader.qualifiedName() == u"version") {
            found = true;
            // IncludeChildElements joins the text of nested elements into the stamp instead of
            // raising an error.
            stamp = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // The whole document has to be well-formed, not only its first part.
    if (reader.hasError()) {
        qCInfo(lcPlatform).noquote().nospace()
            << "error:" << reader.errorString() << "\t row:" << reader.lineNumber()
            << "\t col:" << reader.columnNumber();
        return {};
    }
    if (found)
        qCInfo(lcPlatform).noquote() << "release stamp" << stamp;
    // Empty when no element was found.
    return stamp;
}

QDateTime UpdateChecker::stampTime(const QString &stamp)
{
    static const QRegularExpression twelveDigits(QStringLiteral("^[0-9]{12}$"));
    if (!twelveDigits.match(stamp).hasMatch())
        return {};
    // Compared as plain clock readings, free of time-zone changes.
    const QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(stamp.mid(8), QStringLiteral("hhmm"));
    if (!date.isValid() || !time.isValid())
        return {};
    // Both stamps are read the same way, so comparing them as UTC keeps the order of their digits.
    return QDateTime(date, time, Qt::UTC);
}

bool UpdateChecker::isProgramRunning(const QString &programName, bool *ok)
{
    // The effective user id of this program is the one a process must run as to count as the
    // updater.
    return isProgramRunning(programName, QStringLiteral("/proc"), uint(::geteuid()), ok);
}

bool UpdateChecker::isProgramRunning(
    const QString &programName, const QString &processRoot, uint uid, bool *ok)
{
    // Only the file name is compared, so a configured path loses its folder part.
    const QString name = QFileInfo(programName).fileName();
    const QDir proc(processRoot);
    bool listed = false;
    bool running = false;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        // Only entries with an all-numeric name are process folders; the others, such as "self",
        // are skipped.
        entry.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        listed = true;
        // With an empty name, listed is still worked out but no process can match.
        if (name.isEmpty())
            continue;
        const QString folder = proc.filePath(entry);
        if (!processRunsProgram(folder, name))
            continue;
        // Another user's process of that name is not our updater: whoever
        // could start it must not be able to end the station.
        if (!processRunsAs(folder, uid)) {
            qCWarning(lcPlatform).noquote()
                << "process" << entry << "is named" << name
                << "but runs as another user; it is not taken for the updater";
            continue;
        }
        running = true;
        break;
    }
    // ok is false only when not a single process folder was found under processRoot.
    if (ok)
        *ok = listed;
    return running;
}
