// Takes pictures of the station window in the states an operator meets:
// stopped, a start that failed for one scanner, background built, a scanner
// lost, measuring and with a result, the question before an unsaved result is
// given up, and of each page: settings, calibration
// with the scanners' live profiles, the event log, query, a loaded record, preview, users, a
// job with missing fields. Runs on a real window system (Xvfb);
// scripts/screenshots.sh builds and runs it.
//
//   station_screenshots OUTPUT_FOLDER RECORD BODY_TYPE

#include "../FakeDrivers.h"

#include "acquisition/SyntheticBackground.h"
#include "foundation/BeamTables.h"
#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/LocalDatabase.h"
#include "records/LoginSession.h"
#include "records/SampleMeasurements.h"
#include "station/EventLogDialog.h"
#include "station/NoFramMain.h"
#include "station/ReportPages.h"
#include "station/StartUp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void settle(int ms = 400)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool shoot(NoFramMain &window, const QString &file)
{
    settle();
    const QPixmap picture = window.screen()->grabWindow(window.winId());
    // Quality 0: the PNG writer's strongest compression.
    const bool ok = !picture.isNull() && picture.save(file, "PNG", 0);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

void setText(NoFramMain &window, const char *name, const QString &text)
{
    if (auto *field = window.findChild<QLineEdit *>(name))
        field->setText(text);
}

void press(NoFramMain &window, const char *name)
{
    if (auto *button = window.findChild<QAbstractButton *>(name))
        button->click();
}

// One scan of a telegram's beams: what a scanner sends.
QByteArray telegramOf(const std::vector<int> &ranges)
{
    QByteArray text = "0000000001 001 ";
    for (int r : ranges)
        text += QByteArray::number(std::clamp(r, 0, 99999)).rightJustified(5, '0') + ' ';
    return text;
}

// The scanners see an empty lane: the road, and the lane's edges 6 m out.
void scanEmptyLane(FakeSideScanner *left, FakeSideScanner *right, FakeFrontScanner *front)
{
    for (auto [scanner, offset] : { std::pair { left, -1700 }, std::pair { right, 1700 } }) {
        ScannerGeometry &g = scanner->geometry();
        g.offset = offset;
        g.height = 3200;
        const QByteArray scan
            = telegramOf(SyntheticBackground::compute(6000, 3200, g.firstBeam, g.beamCount, 0));
        scanner->handleTelegram(scan.constData(), int(scan.size()));
    }
    std::vector<int> ranges;
    for (int i = front->firstBeam(); i < front->firstBeam() + front->beamCount(); ++i) {
        const double s = BeamTables::sinOf(i);
        ranges.push_back(s > 0.06 ? int(front->mountingHeight() / s) : 60000);
    }
    const QByteArray scan = telegramOf(ranges);
    front->handleTelegram(scan.constData(), int(scan.size()));
}

// Opens a page, takes its picture and closes it again.
bool shootPage(NoFramMain &window, void (NoFramMain::*toggle)(), const QString &file)
{
    (window.*toggle)();
    settle(NoFramMain::AnimationMs + 200);
    const bool ok = shoot(window, file);
    (window.*toggle)();
    settle(NoFramMain::AnimationMs + 200);
    return ok;
}

// The pages of the administrator and of the records, with the result saved.
bool shootPages(NoFramMain &window, FakeSideScanner *left, FakeSideScanner *right,
    FakeFrontScanner *front, const QString &output)
{
    window.savedata();
    if (auto *url = window.findChild<QLineEdit *>("edit_CameraSnapshotUrl"))
        url->setText(QStringLiteral("http://%1/cgi-bin/snapshot.cgi"));
    bool ok
        = shootPage(window, &NoFramMain::widgetSystemSettingInOut, output + "/page-settings.png");

    scanEmptyLane(left, right, front);
    press(window, "tb_StartCalibration");
    ok &= shootPage(window, &NoFramMain::widgetCalibrationInOut, output + "/page-calibration.png");
    press(window, "tb_StartCalibration");

    // The event log after two calibration changes, checked.
    window.widgetCalibrationInOut();
    settle(NoFramMain::AnimationMs + 200);
    if (auto *height = window.findChild<QSpinBox *>("sb_LeftScannerHeight"))
        height->setValue(height->value() + 10);
    if (auto *offset = window.findChild<QSpinBox *>("sb_RightScannerOffsetX"))
        offset->setValue(offset->value() - 5);
    press(window, "pb_EventLog");
    settle();
    if (auto *log = window.findChild<EventLogDialog *>()) {
        log->verify();
        settle();
        const bool saved = log->grab().save(output + "/dialog-event-log.png", "PNG", 0);
        std::printf(
            "%s %s\n", saved ? "wrote" : "FAILED", qPrintable(output + "/dialog-event-log.png"));
        ok &= saved;
        log->close();
    } else {
        ok = false;
    }
    window.widgetCalibrationInOut();
    settle(NoFramMain::AnimationMs + 200);

    window.widgetReportQueryInOut();
    settle(NoFramMain::AnimationMs + 200);
    window.findChild<QDateEdit *>("datestart")->setDate(QDate(2014, 7, 1));
    press(window, "pb_Query");
    auto *table = window.findChild<QTableView *>("tableView");
    table->selectRow(1);
    ok &= shoot(window, output + "/page-query.png");
    press(window, "pb_Select");
    settle(NoFramMain::AnimationMs + 200);
    ok &= shoot(window, output + "/window-stored-record.png");

    ok &= shootPage(window, &NoFramMain::widgetPrintPreviewInOut, output + "/page-preview.png");
    ok &= shootPage(window, &NoFramMain::widgetUsersInOut, output + "/page-users.png");

    // A new job saved before it is complete (its serial number emptied): the
    // missing fields are framed.
    press(window, "tb_next");
    setText(window, "le_Serialnumber", "");
    setText(window, "le_plateNo", "粤A·D5678");
    setText(window, "le_length", "12000");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                box->accept();
        }
    });
    answer.start(300);
    window.savedata();
    answer.stop();
    ok &= shoot(window, output + "/window-missing-fields.png");
    return ok;
}

// A side scanner that, when told to, starts as the real driver does and so
// fails with the driver's own reason.
class RefusingSideScanner : public FakeSideScanner
{
public:
    using FakeSideScanner::FakeSideScanner;
    bool refuse = false;
    bool initialize(bool isLeft) override
    {
        return refuse ? ROD4Scanner::initialize(isLeft) : FakeSideScanner::initialize(isLeft);
    }
};

// A loopback port where nobody listens.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Presses a button that opens message boxes: the box whose text holds `wanted`
// is pictured together with the window into `file`; every box is closed.
bool pressThroughBoxes(
    NoFramMain &window, const char *button, const QString &wanted, const QString &file)
{
    bool shot = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &window, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!shot && box->text().contains(wanted)) {
            settle(300);
            const QRect area = box->frameGeometry().united(window.frameGeometry());
            const QPixmap picture
                = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            shot = !picture.isNull() && picture.save(file);
            std::printf("%s %s\n", shot ? "wrote" : "FAILED", qPrintable(file));
        }
        box->done(QMessageBox::Ok);
    });
    watcher.start(500);
    press(window, button);
    settle();
    return shot;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartUp::prepareApplication();
    if (argc < 4) {
        std::fprintf(stderr, "usage: station_screenshots OUTPUT_FOLDER RECORD BODY_TYPE\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString sample = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int bodyType = QString::fromLocal8Bit(argv[3]).toInt();
    QDir().mkpath(output);

    // A station of its own: settings, working folder and database.
    QTemporaryDir root;
    // Saving the result writes into its records: the station works on copies.
    QDir(root.path()).mkpath("records");
    const QString samplePrefix = sample.left(sample.size() - 5);
    for (const char *suffix : { "0.rec", "1.rec", "F.rec", "Pin.rec" }) {
        const QString from = samplePrefix + QLatin1String(suffix);
        if (QFile::exists(from)
            && !QFile::copy(from, root.filePath("records/" + QFileInfo(from).fileName())))
            return 1;
    }
    const QString record = root.filePath("records/" + QFileInfo(sample).fileName());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("config"));
    UserSettings::setValue("V1.0/ConnectNetmode", "0");
    UserSettings::setValue("V1.0/CommandNetmode", "0");
    QDir(root.path()).mkpath("database");
    QDir(root.path()).mkpath("station");
    // A station without cameras: nothing to connect to here.
    UserSettings::setValue("V1.0/FrontCameraIP", "");
    UserSettings::setValue("V1.0/RearCameraIP", "");
    QDir::setCurrent(root.filePath("station"));
    if (!LocalDatabase::open(root.filePath("database/database.db"), {}))
        return 1;
    // Stored records of earlier days for the query page.
    if (!testdata::insertSampleMeasurements())
        return 1;
    DailySerialCounter::restore(QDate::currentDate());
    LoginSession::signIn(1001, "admin", LoginSession::administratorRole());

    // The right scanner of the failed start is looked for where nobody answers.
    QFile station(QStringLiteral("VUD4odorOreruv.ini"));
    if (!station.open(QIODevice::WriteOnly))
        return 1;
    station.write("[TCP]\nIPRight=127.0.0.1\nPort=" + QByteArray::number(closedPort())
        + "\n[Connection]\nProtocol=ASCII_POLAR\n");
    station.close();

    Gantrix::Devices devices;
    auto left = std::make_unique<FakeSideScanner>(true);
    auto right = std::make_unique<RefusingSideScanner>(false);
    auto front = std::make_unique<FakeFrontScanner>();
    FakeSideScanner *l = left.get();
    RefusingSideScanner *r = right.get();
    FakeFrontScanner *f = front.get();
    devices.left = std::move(left);
    devices.right = std::move(right);
    devices.front = std::move(front);
    NoFramMain window("admin", std::move(devices));
    window.setFixedPausesEnabled(false);
    window.engine().SetImageFolder(root.filePath("images"));
    ReportPages::attach(&window);
    window.move(0, 0);
    window.show();

    bool ok = shoot(window, output + "/window-stopped.png");

    // The right scanner does not answer: the start fails and says which and why.
    r->refuse = true;
    ok &= pressThroughBoxes(window, "tb_SystemInit", QStringLiteral("以下设备未能启动"),
        output + "/dialog-start-failed.png");
    r->refuse = false;

    press(window, "tb_SystemInit");
    press(window, "tb_BuildBackground");
    l->finishLearning();
    r->finishLearning();
    ok &= shoot(window, output + "/window-background-built.png");

    // The left scanner's link closes; the station reconnects by itself.
    emit l->LinkLost(QStringLiteral("connection closed"));
    ok &= shoot(window, output + "/window-device-lost.png");
    emit l->LinkRestored();

    press(window, "tb_next");
    setText(window, "le_plateNo", "粤A·D1234");
    setText(window, "le_VIN", "LGAX5C359F1234567");
    setText(window, "le_VehicleOwner", "示例物流有限公司");
    setText(window, "le_CheckNo", "0012");
    setText(window, "le_length", "16500");
    setText(window, "le_width", "2550");
    setText(window, "le_height", "4000");
    window.findChild<QComboBox *>("cb_VehicleType")->setEditText("B21 重型厢式半挂车");
    press(window, "tb_Start");
    const int start = window.engine().FrontTravelStart();
    for (int i = 0; i < 7; ++i) {
        if (i < 6)
            emit f->Scanning(start - 1500 * i);
        emit l->Scanning(start - 1500 * i);
        emit r->Scanning(start - 1500 * i);
    }
    ok &= shoot(window, output + "/window-measuring.png");

    // The vehicle has left: the recorded passage is measured as the engine does live.
    emit f->Waiting();
    emit l->Waiting();
    emit r->Waiting();
    l->setState(8);
    r->setState(8);
    window.engine().SetBodyType(bodyType);
    window.engine().SetRecordPrefix(record.left(record.size() - 5));
    window.engine().SetPresentNow(false);
    window.engine().SetPresentBefore(true);
    window.engine().ProcessPassage();
    window.engine().ClearPresence();
    ok &= shoot(window, output + "/window-result.png");
    // 下一次测量 over the unsaved result asks first; the answer keeps it.
    ok &= pressThroughBoxes(window, "tb_next", QStringLiteral("当前测量结果尚未保存"),
        output + "/dialog-discard-result.png");
    ok &= shootPages(window, l, r, f, output);

    // The administrator pages: settings, and the user page asking before a deletion.
    window.widgetSystemSettingInOut();
    settle(NoFramMain::AnimationMs + 200);
    ok &= shoot(window, output + "/window-settings.png");
    window.widgetSystemSettingInOut();
    window.widgetUsersInOut();
    settle(NoFramMain::AnimationMs + 200);
    if (auto *operation = window.findChild<QComboBox *>("combox_select"))
        operation->setCurrentIndex(1);
    setText(window, "edit_id", "1004");
    QTimer::singleShot(800, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            const QRect area = box->frameGeometry().united(window.frameGeometry());
            const QPixmap picture
                = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            ok &= picture.save(output + "/dialog-delete-user.png");
            std::printf("wrote %s\n", qPrintable(output + "/dialog-delete-user.png"));
            box->button(QMessageBox::No)->click();
        }
    });
    if (auto *submit = window.findChild<QPushButton *>("btn_submit"))
        submit->click();

    // Setting a new password asks first, naming the account.
    if (auto *operation = window.findChild<QComboBox *>("combox_select"))
        operation->setCurrentIndex(2);
    setText(window, "edit_id", "1004");
    setText(window, "edit_name", "test");
    setText(window, "edit_pwd", "n3w-pass");
    setText(window, "edit_pwdconfirm", "n3w-pass");
    QTimer::singleShot(800, &window, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            const QRect area = box->frameGeometry().united(window.frameGeometry());
            const QPixmap picture
                = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            ok &= picture.save(output + "/dialog-change-password.png");
            std::printf("wrote %s\n", qPrintable(output + "/dialog-change-password.png"));
            box->button(QMessageBox::No)->click();
        }
    });
    if (auto *submit = window.findChild<QPushButton *>("btn_submit"))
        submit->click();
    window.widgetUsersInOut();
    settle(NoFramMain::AnimationMs + 200);

    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    window.widgetSystemSettingInOut();
    settle(NoFramMain::AnimationMs + 200);
    ok &= shoot(window, output + "/window-change-user.png");
    return ok ? 0 : 1;
}
