/*
 * Copies every Qt log message into one file per day, while still passing it on to the earlier
 * handler or to standard error. install creates a single process-wide instance and routes Qt's
 * handler through handleMessage. write takes the time, locks the mutex, and reopens the file when
 * the date changes or the file is closed. Each reopen also removes files older than the days kept.
 * The clock can be passed in; without one, the current local time is used.
 */
#include "foundation/DailyLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Set once by install; nothing in this file deletes it.
DailyLogFile *s_installed = nullptr;
// The handler that was active before install; each message goes on to it, or to standard error
// when there was none.
QtMessageHandler s_previous = nullptr;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (s_installed)
        s_installed->write(type, context, message);
    if (s_previous) {
        s_previous(type, context, message);
    } else {
        // With no earlier handler, the message is printed in Qt's format and flushed at once.
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

} // namespace

DailyLogFile::DailyLogFile(const QString &folder, const QString &name, int keepDays, Clock clock)
    : m_folder(folder)
    , m_name(name)
    , m_keepDays(qMax(1, keepDays))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{ }

DailyLogFile::~DailyLogFile() = default;

QString DailyLogFile::fileNameFor(const QDate &day) const
{
    return QDir(m_folder).filePath(
        m_name + u'-' + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
}

QString DailyLogFile::currentFileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.fileName();
}

void DailyLogFile::openFor(const QDate &day)
{
    m_file.close();
    m_day = day;
    // Creates the folder when it is missing. An open failure only prints to stderr, because
    // logging through Qt here would call write again while the mutex is held.
    QDir().mkpath(m_folder);
    m_file.setFileName(fileNameFor(day));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "log file %s cannot be written: %s\n", qPrintable(m_file.fileName()),
            qPrintable(m_file.errorString()));
    // Old files are swept on every open, even when this open failed.
    removeOldFiles(day);
}

void DailyLogFile::removeOldFiles(const QDate &today)
{
    static const QRegularExpression dated(QStringLiteral("-(\\d{8})\\.log$"));
    // keepDays 30 keeps today and the 29 days before it; any file dated earlier is removed.
    const QDate oldestKept = today.addDays(1 - m_keepDays);
    const QStringList files
        = QDir(m_folder).entryList({ m_name + QStringLiteral("-????????.log") }, QDir::Files);
    for (const QString &file : files) {
        const auto match = dated.match(file);
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        if (day.isValid() && day < oldestKept)
            QFile::remove(QDir(m_folder).filePath(file));
    }
}

void DailyLogFile::write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The time is taken before locking, and its date decides which file the line goes to.
    const QDateTime now = m_clock();
    QMutexLocker lock(&m_mutex);
    // A file that failed to open is tried again on every message.
    if (now.date() != m_day || !m_file.isOpen())
        openFor(now.date());
    if (!m_file.isOpen())
        return;
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' '
        + QLatin1String(levelName(type)) + u' '
        + QLatin1String(context.category ? context.category : "default") + QStringLiteral(": ")
        + message + u'\n';
    m_file.write(line.toUtf8());
    m_file.flush();
}

void DailyLogFile::install(const QString &folder, const QString &name, int keepDays)
{
    // A second call is ignored, whatever folder it names.
    if (s_installed)
        return;
    s_installed = new DailyLogFile(folder, name, keepDays);
    // Information lines (logins, saves, settings changes, uploads, devices)
    // belong in the log that stays; debug traces stay off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("gantrix.*.info=true"));
    // The previous handler is kept, so every message still reaches it after the file write.
    s_previous = qInstallMessageHandler(handleMessage);
}
