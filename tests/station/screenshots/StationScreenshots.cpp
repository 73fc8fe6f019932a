// Takes pictures of the station window in the states an operator meets:
// stopped, background built, measuring and with a result. Runs on a real
// window system (Xvfb); scripts/screenshots.sh builds and runs it.
//
//   station_screenshots OUTPUT_FOLDER RECORD BODY_TYPE

#include "../FakeDrivers.h"

#include "foundation/UserSettings.h"
#include "records/DailySerialCounter.h"
#include "records/LocalDatabase.h"
#include "records/LoginSession.h"
#include "station/StartUp.h"
#include "station/NoFramMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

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
    const bool ok = !picture.isNull() && picture.save(file);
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
    if (auto *button = window.findChild<QToolButton *>(name))
        button->click();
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
    const QString record = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int bodyType = QString::fromLocal8Bit(argv[3]).toInt();
    QDir().mkpath(output);

    // A station of its own: settings, working folder and database.
    QTemporaryDir root;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath("config"));
    UserSettings::setValue("V1.0/ConnectNetmode", "0");
    UserSettings::setValue("V1.0/CommandNetmode", "0");
    QDir(root.path()).mkpath("database");
    QDir(root.path()).mkpath("station");
    QDir::setCurrent(root.filePath("station"));
    if (!LocalDatabase::open(root.filePath("database/database.db"), {}))
        return 1;
    DailySerialCounter::restore(QDate::currentDate());
    LoginSession::signIn(1001, "admin", LoginSession::administratorRole());

    Gantrix::Devices devices;
    auto left = std::make_unique<FakeSideScanner>(true);
    auto right = std::make_unique<FakeSideScanner>(false);
    auto front = std::make_unique<FakeFrontScanner>();
    FakeSideScanner *l = left.get();
    FakeSideScanner *r = right.get();
    FakeFrontScanner *f = front.get();
    devices.left = std::move(left);
    devices.right = std::move(right);
    devices.front = std::move(front);
    NoFramMain window("admin", std::move(devices));
    window.setFixedPausesEnabled(false);
    window.engine().SetFixedWaitsEnabled(false);
    window.engine().SetImageFolder(root.filePath("images"));
    window.move(0, 0);
    window.show();

    bool ok = shoot(window, output + "/window-stopped.png");

    press(window, "tb_SystemInit");
    press(window, "tb_BuildBackground");
    l->finishLearning();
    r->finishLearning();
    ok &= shoot(window, output + "/window-background-built.png");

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

    LoginSession::signIn(1005, "testg", LoginSession::userRole());
    window.widgetSystemSettingInOut();
    settle(NoFramMain::AnimationMs + 200);
    ok &= shoot(window, output + "/window-change-user.png");
    return ok ? 0 : 1;
}
