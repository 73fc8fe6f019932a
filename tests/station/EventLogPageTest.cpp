// The event log on the calibration page: an administrator sees the counters,
// the logged changes (filtered, exported as CSV) and runs the same check as
// `gantrix-cli verify` in the window.
#include "StationWindowFixture.h"

#include "records/EventCounters.h"
#include "records/EventLog.h"
#include "station/CalibrationPanel.h"
#include "station/EventLogDialog.h"
#include "station/PanelChrome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlQuery>

using namespace stationtest;

namespace {

// An alias of the window fixture that gives these tests their own suite name.
class EventLogPage : public StationWindowTest
{
};

// Returns an empty array when the file cannot be opened, so a missing export shows up as zero
// lines.
QByteArray csvBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(EventLogPage, TheAdministratorSeesFiltersExportsAndChecksTheLog)
{
    NoFramMain &w = open();
    // The status line of an administrator carries the counters.
    EXPECT_TRUE(child<QLabel>("lb_InfoLabel")
                    ->toolTip()
                    .contains("管理员 admin 已登录：标定计数 0 配置计数 0"));
    // Two calibration values and one stored port make three logged changes, which the counter
    // label shows as calibration 2 and configuration 1.
    child<QSpinBox>("sb_LeftScannerHeight")->setValue(3300);
    child<QSpinBox>("sb_RightScannerHeight")->setValue(3310);
    // No station file yet: the port was not stored before.
    auto *port = child<QLineEdit>("edit_ScannerPort");
    port->setText("9011");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(child<QLabel>("lb_EventCounters")->text(), "标定计数 2 配置计数 1");

    auto *calibration = w.findChild<CalibrationPanel *>();
    ASSERT_NE(calibration, nullptr);
    QPointer<EventLogDialog> dialog = calibration->openEventLog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("lb_EventLogCounters")->text(), "标定计数 2 配置计数 1");
    EXPECT_EQ(dialog->visibleRows(), 3);
    // HeightRight matches one entry; admin matches all three, since the administrator made every
    // change.
    dialog->setFilter("HeightRight");
    EXPECT_EQ(dialog->visibleRows(), 1);
    dialog->setFilter("admin");
    EXPECT_EQ(dialog->visibleRows(), 3);

    dialog->setFilter("TCP/");
    const QString csv = root.filePath("log.csv");
    ASSERT_TRUE(dialog->exportCsv(csv));
    // The first three bytes are dropped before decoding; with the TCP/ filter the export holds a
    // header and one row, and that row must end with the hash of the newest log entry.
    const QStringList lines
        = QString::fromUtf8(csvBytes(csv).mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(",admin,TCP/Port,,9011,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(EventLog::entries(QSqlDatabase::database()).last().hash));

    EXPECT_TRUE(dialog->verify());
    EXPECT_TRUE(dialog->verificationText().startsWith("校验通过：事件记录 3 条"));
    QSqlQuery outside;
    // A stored value is changed directly in the table, without the dialog, so verify must fail and
    // name entry 1.
    ASSERT_TRUE(outside.exec("update EVENTLOG set newvalue = '3200' where seq = 1"));
    EXPECT_FALSE(dialog->verify());
    EXPECT_TRUE(
        dialog->verificationText().contains("第 1 条（Calibration/HeightLeft）的内容或链接被改动"))
        << dialog->verificationText().toStdString();
    EXPECT_TRUE(dialog->verificationText().contains("校验发现 1 个问题"));
    dialog->close();
    QApplication::processEvents();
    // Deferred deletes are flushed so the QPointer can show that closing destroyed the dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}
