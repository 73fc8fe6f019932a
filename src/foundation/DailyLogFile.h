#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

#include <functional>

// The station's log that stays: every message goes to standard error as
// before and, with its time, level and category, to a file of the day in the
// log folder ("<name>-yyyyMMdd.log"). Files older than the number of days kept
// are removed when a new day's file is opened.
class DailyLogFile
{
public:
    using Clock = std::function<QDateTime()>;

    DailyLogFile(const QString &folder, const QString &name, int keepDays, Clock clock = Clock());
    ~DailyLogFile();

    // Writes one message to the day's file (not to standard error).
    void write(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // The file of the day the last message went to; empty before the first.
    QString currentFileName() const;

    // Makes this process log to the day's files of `folder` as well as to
    // standard error, and lets every station category write its information
    // lines (QT_LOGGING_RULES still decides above that). Once per process.
    static void install(const QString &folder, const QString &name, int keepDays);

    static constexpr int DefaultKeepDays = 30;

private:
    void openFor(const QDate &day);
    void removeOldFiles(const QDate &today);
    QString fileNameFor(const QDate &day) const;

    QString m_folder;
    QString m_name;
    int m_keepDays;
    Clock m_clock;
    mutable QMutex m_mutex;
    QDate m_day;
    QFile m_file;
};
