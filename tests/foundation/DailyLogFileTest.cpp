#include "foundation/DailyLogFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QStringList logFiles(const QString &folder)
{
    return QDir(folder).entryList({ "gantrix-*.log" }, QDir::Files, QDir::Name);
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QMessageLogContext context(const char *category)
{
    return QMessageLogContext(nullptr, 0, nullptr, category);
}

} // namespace

// Each line carries its time, level and category; a new day starts a new
// file, and only the days kept stay, counting today.
TEST(DailyLogFileTest, WritesADayAFileAndKeepsTheLastDays)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Log"); // created with the first line
    QDateTime now(QDate(2026, 12, 1), QTime(23, 59, 58, 250));
    DailyLogFile log(folder, "gantrix", 3, [&] { return now; });

    log.write(QtWarningMsg, context("gantrix.acquisition"), QString::fromUtf8("左侧雷达连接中断"));
    EXPECT_EQ(log.currentFileName(), folder + "/gantrix-20261201.log");
    EXPECT_EQ(readText(folder + "/gantrix-20261201.log"),
        QString::fromUtf8(
            "2026-12-01 23:59:58.250 warning gantrix.acquisition: 左侧雷达连接中断\n"));

    for (int day = 2; day <= 5; ++day) {
        now = QDateTime(QDate(2026, 12, day), QTime(0, 0, 1));
        log.write(QtInfoMsg, context("gantrix.station"), QStringLiteral("logged in: admin"));
    }
    EXPECT_EQ(logFiles(folder),
        QStringList({ "gantrix-20261203.log", "gantrix-20261204.log", "gantrix-20261205.log" }));
    EXPECT_EQ(readText(folder + "/gantrix-20261205.log"),
        QStringLiteral("2026-12-05 00:00:01.000 info gantrix.station: logged in: admin\n"));

    // A second line of the same day is appended; other programs' files and
    // files not of this pattern are left alone.
    QFile other(folder + "/gantrix-cli-20261101.log");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    log.write(QtCriticalMsg, context(nullptr), QStringLiteral("second"));
    EXPECT_TRUE(readText(folder + "/gantrix-20261205.log").endsWith("critical default: second\n"));
    EXPECT_TRUE(QFile::exists(other.fileName()));
}

// A restarted program appends to the day's file instead of replacing it.
TEST(DailyLogFileTest, AppendsAfterARestart)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 14), QTime(8, 0));
    {
        DailyLogFile first(dir.path(), "gantrix", 30, [&] { return now; });
        first.write(QtWarningMsg, context("gantrix.station"), "before");
    }
    DailyLogFile second(dir.path(), "gantrix", 30, [&] { return now; });
    second.write(QtWarningMsg, context("gantrix.station"), "after");
    const QString text = readText(dir.filePath("gantrix-20261214.log"));
    EXPECT_TRUE(text.contains("before\n") && text.contains("after\n")) << text.toStdString();
}

// Device threads log at the same time: no line is torn or lost.
TEST(DailyLogFileTest, LinesFromSeveralThreadsStayWhole)
{
    QTemporaryDir dir;
    DailyLogFile log(
        dir.path(), "gantrix", 30, [] { return QDateTime(QDate(2026, 12, 14), QTime(8, 0)); });
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.write(QtWarningMsg, context("gantrix.acquisition"),
                    QStringLiteral("thread %1 line %2").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    const QStringList lines
        = readText(dir.filePath("gantrix-20261214.log")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 800);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith("2026-12-14 08:00:00.000 warning gantrix.acquisition: thread "))
            << line.toStdString();
}
