/*
 * Walks the station window through its workflow: start and stop, background learning, standby, a
 * passage reported by fake scanners, results, refusals and failures, often in both local and
 * remote mode. The fixture's fake left, right and front scanners emit their signals from another
 * thread through fromAcquisitionThread. Those signals reach the window queued, so the tests use
 * waitFor before checking. The checks read the info label, the scanner lamps, the gauge, the
 * window's status code, the engine's Status and the serial number. BoxWatcher records every
 * message box and gives it a chosen answer. In remote mode the tests expect no box except the
 * over-speed warning and the platform-mode refusal.
 */
#include "StationWindowFixture.h"

#include "support/TestData.h"

#include "acquisition/sign/RecordingLedSdk.h"
#include "acquisition/sign/SdkLedSign.h"
#include "engine/PassageResult.h"
#include "station/LedSign.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace stationtest;

namespace {

// Lamp values as lamp() reports them for a scanner button.
enum { Red = 0, Green = 1, Blue = 2, Purple = 3 };

class WorkflowTest : public StationWindowTest
{
public:
    QString serialNumber() const { return child<QLineEdit>("le_Serialnumber")->text(); }
    // A serial number is 01, this date as yyyyMMdd, and a four-digit daily counter.
    QString today() const { return QDate::currentDate().toString("yyyyMMdd"); }
    void chooseCategory(const QString &text)
    {
        // Setting the edit text is the category change the window reacts to.
        child<QComboBox>("cb_VehicleType")->setEditText(text);
    }
};

} // namespace

TEST_F(WorkflowTest, ButtonsDriveTheStatesFromStartToResultAndBackToStopped)
{
    // Built without an answer, so every box is recorded. The end of the test fails on any box left
    // unexpected.
    BoxWatcher boxes;
    NoFramMain &w = open();
    // Before the start, the left lamp is red and the background cannot be built.
    EXPECT_EQ(lamp("tb_LeftScaner"), Red);
    EXPECT_FALSE(child<QToolButton>("tb_BuildBackground")->isEnabled());
    EXPECT_EQ(child<QToolButton>("tb_SystemInit")->text(), "系统启动");

    // Stopped -> started, no background.
    click("tb_SystemInit");
    EXPECT_TRUE(w.isSystemStarted());
    // After a successful start, the engine status is 3 and every scanner lamp turns green.
    EXPECT_EQ(w.engine().Status(), 3);
    EXPECT_EQ(info(), "系统启动成功！");
    EXPECT_EQ(child<QToolButton>("tb_SystemInit")->text(), "系统关闭");
    EXPECT_TRUE(child<QToolButton>("tb_BuildBackground")->isEnabled());
    for (const char *name : { "tb_LeftScaner", "tb_FrontScaner", "tb_RightScaner" })
        EXPECT_EQ(lamp(name), Green) << name;

    // Building the background: only one side reporting keeps it not ready.
    click("tb_BuildBackground");
    EXPECT_EQ(info(), "系统正在创建测量环境背景，请稍候...");
    EXPECT_FALSE(child<QToolButton>("tb_next")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("tb_Start")->isEnabled());
    // State 5 is what a scanner reports while it learns the background.
    EXPECT_EQ(left->state(), 5);
    fromAcquisitionThread([this] { left->finishLearning(); });
    // The wait and the event pass let any queued signal arrive, so "not ready" is checked after
    // left's report has been handled.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isBackgroundReady());
    fromAcquisitionThread([this] { right->finishLearning(); });
    // Readiness needs the right scanner's report as well.
    ASSERT_TRUE(waitFor([&] { return w.isBackgroundReady(); }));
    EXPECT_EQ(info(), "创建测量环境背景成功...");
    EXPECT_TRUE(child<QToolButton>("tb_next")->isEnabled());

    // Ready -> new measurement: standby, serial number drawn.
    click("tb_next");
    // The new measurement puts the engine in status 8 and draws counter 0001.
    EXPECT_EQ(w.engine().Status(), 8);
    EXPECT_EQ(info(), "进入待检状态，点击“开始测量”按键测量！");
    EXPECT_EQ(serialNumber(), "01" + today() + "0001");
    EXPECT_TRUE(child<QToolButton>("tb_Start")->isEnabled());

    // Waiting for the vehicle.
    chooseCategory("H11");
    // le_length is the reference length the gauge works from: 10000 here.
    child<QLineEdit>("le_length")->setText("10000");
    click("tb_Start");
    // Starting moves the engine to status 9 and the right lamp to blue.
    EXPECT_EQ(w.engine().Status(), 9);
    EXPECT_EQ(info(), "系统测量中，请耐心等待...");
    EXPECT_FALSE(child<QToolButton>("tb_Start")->isEnabled());
    EXPECT_EQ(lamp("tb_RightScaner"), Blue);

    // The passage: queued signals from the scanner threads.
    const int travelStart = w.engine().FrontTravelStart();
    fromAcquisitionThread([&] {
        emit front->Scanning(23456);
        // The expected gauge values follow 100 - (10000 - travelled) * 80 / 10000, where travelled
        // is how far left has moved from travelStart. At travelStart nothing has moved, so the
        // gauge reads 100 - 80 = 20.
        emit left->Scanning(travelStart); // entering: 20
        emit right->Scanning(0);
    });
    // The front scanner's distance shows in the info label.
    ASSERT_TRUE(waitFor([&] { return info() == "车辆检测中，距离23456mm"; }));
    ASSERT_TRUE(waitFor([&] { return w.gaugeValue() == 20; }));
    EXPECT_EQ(lamp("tb_FrontScaner"), Blue);
    fromAcquisitionThread([&] {
        emit front->Scanning(20000);
        emit left->Scanning(travelStart - 5000); // half way: 100 - 5000*80/10000 = 60
    });
    ASSERT_TRUE(waitFor([&] { return w.gaugeValue() == 60; }));
    // Further scanning turns the front and left lamps purple.
    EXPECT_EQ(lamp("tb_FrontScaner"), Purple);
    EXPECT_EQ(lamp("tb_LeftScaner"), Purple);
    fromAcquisitionThread([&] { emit left->Scanning(travelStart - 3333); });
    // Integer arithmetic truncates: 100 - (6667 * 80) / 10000 = 100 - 53.
    ASSERT_TRUE(waitFor([&] { return w.gaugeValue() == 47; }));
    fromAcquisitionThread([&] {
        // The front scanner going back to waiting turns its lamp green, and the engine's
        // Processing message sets the gauge to 90.
        emit front->Waiting();
        emit w.engine().Processing("准备预处理数据");
    });
    ASSERT_TRUE(waitFor([&] { return w.gaugeValue() == 90; }));
    EXPECT_EQ(lamp("tb_FrontScaner"), Green);

    // Result shown; the vehicle has left and the scanners went to standby.
    fromAcquisitionThread([&] {
        // Both side scanners report standby before the result arrives, as they would after a
        // vehicle has left.
        left->setState(8);
        right->setState(8);
        emit w.engine().ScanComplete(12000, 2500, 3900, 1, 2, 3, 4, "R20240101_1");
    });
    ASSERT_TRUE(waitFor([&] { return info() == "测量完成，请打印报表"; }));
    EXPECT_EQ(child<QLineEdit>("le_length_m")->text(), "12000");
    EXPECT_EQ(child<QLineEdit>("le_width_m")->text(), "2500");
    EXPECT_EQ(child<QLineEdit>("le_height_m")->text(), "3900");
    // The window keeps the image name that came with the result, and the next measurement clears
    // it.
    EXPECT_EQ(w.imageName(), "R20240101_1");
    // A shown result fills the gauge to 100, enables save and print, and locks the category.
    EXPECT_EQ(w.gaugeValue(), 100);
    EXPECT_TRUE(child<QToolButton>("tb_save")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("tb_print")->isEnabled());
    EXPECT_FALSE(child<QComboBox>("cb_VehicleType")->isEnabled());

    // The next measurement clears the result (unsaved: the operator says so)
    // and draws the next number.
    click("tb_next");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("当前测量结果尚未保存，是否放弃？"));
    // Cleared so the final check only sees boxes from the stop and the restart.
    boxes.clear();
    EXPECT_EQ(serialNumber(), "01" + today() + "0002");
    EXPECT_TRUE(child<QLineEdit>("le_length_m")->text().isEmpty());
    EXPECT_TRUE(w.imageName().isEmpty());
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());

    // Stop, then start again from released devices.
    click("tb_SystemInit");
    EXPECT_FALSE(w.isSystemStarted());
    EXPECT_EQ(info(), "系统已关闭！");
    EXPECT_EQ(lamp("tb_FrontScaner"), Red);
    EXPECT_FALSE(child<QToolButton>("tb_BuildBackground")->isEnabled());
    // The background flag survives the stop; the start begins without one,
    // as the engine does.
    EXPECT_TRUE(w.isBackgroundReady());
    click("tb_SystemInit");
    EXPECT_TRUE(w.isSystemStarted());
    EXPECT_EQ(info(), "系统启动成功！");
    // The fresh start clears the background flag that survived the stop.
    EXPECT_FALSE(w.isBackgroundReady());
    for (const auto &box : boxes.boxes())
        ADD_FAILURE() << "unexpected box " << box.title.toStdString() << ": "
                      << box.text.toStdString();
}

TEST_F(WorkflowTest, FailedStartShowsWhichDevicesAnsweredAndRetries)
{
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    // The right scanner refuses to connect, so the start fails and its lamp stays red.
    right->connects = false;
    click("tb_SystemInit");
    EXPECT_FALSE(w.isSystemStarted());
    // The info label starts and ends with fixed texts and carries the device report between them.
    EXPECT_TRUE(info().startsWith("系统启动遇到问题")) << info().toStdString();
    EXPECT_TRUE(info().endsWith("请再次尝试启动！")) << info().toStdString();
    EXPECT_EQ(child<QToolButton>("tb_SystemInit")->text(), "系统启动");
    EXPECT_FALSE(child<QToolButton>("tb_BuildBackground")->isEnabled());
    EXPECT_EQ(lamp("tb_RightScaner"), Red);

    // A second click starts the system without reopening the window.
    right->connects = true;
    click("tb_SystemInit");
    EXPECT_TRUE(w.isSystemStarted());
    EXPECT_EQ(lamp("tb_RightScaner"), Green);
}

TEST_F(WorkflowTest, BackgroundButtonOnlyUnchecksWhenTheEngineIsNotJustStarted)
{
    BoxWatcher boxes(QMessageBox::No);
    NoFramMain &w = open();
    // startAndLearnBackground leaves the system started with a learned background.
    startAndLearnBackground();
    // The scanners now report 6: a second build is refused without a question.
    auto *button = child<QToolButton>("tb_BuildBackground");
    button->setChecked(true);
    // Called directly with the button checked, the call unchecks the button, keeps the background
    // and asks nothing.
    w.CvSystemBuildBackground();
    EXPECT_FALSE(button->isChecked());
    EXPECT_TRUE(w.isBackgroundReady());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(WorkflowTest, RestartForgetsTheBackgroundSoBuildingNeverOffersAnOldOne)
{
    // Runs once in local mode and once in remote mode.
    for (bool remote : { false, true }) {
        SCOPED_TRACE(remote ? "remote" : "local");
        BoxWatcher boxes(QMessageBox::No);
        NoFramMain &w = open(remote);
        startAndLearnBackground();
        // Stop and start again: the engine has no background any more.
        click("tb_SystemInit");
        click("tb_SystemInit");
        // A stop and start returns the engine to status 3, as after a first start, and the window
        // forgets its background.
        ASSERT_EQ(w.engine().Status(), 3);
        EXPECT_FALSE(w.isBackgroundReady());
        // The next measurement is refused until a background is built.
        w.NewMeasurement();
        // Code 13 is the refusal for a measurement without a background.
        EXPECT_EQ(w.statusCode(), 13);
        boxes.clear();
        // Learning starts at once, with state 5 and no question about an older background.
        w.CvSystemBuildBackground();
        // No question about an earlier background: learning starts at once.
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_FALSE(w.isBackgroundReady());
        EXPECT_EQ(left->state(), 5);
        EXPECT_EQ(info(), "系统正在创建测量环境背景，请稍候...");
        fromAcquisitionThread([this] {
            left->finishLearning();
            right->finishLearning();
        });
        ASSERT_TRUE(waitFor([&] { return w.isBackgroundReady(); }));
        // With both sides learned, the next measurement reaches status 8.
        w.NewMeasurement();
        EXPECT_EQ(w.engine().Status(), 8);
    }
}

TEST_F(WorkflowTest, StoppingWhileMeasuringAsksFirstAndThenSaysStopped)
{
    for (bool remote : { false, true }) {
        SCOPED_TRACE(remote ? "remote" : "local");
        BoxWatcher boxes(QMessageBox::No);
        NoFramMain &w = open(remote);
        // The LED sign is found by object name. Its SDK must be the recording one so the test can
        // read what the sign was sent.
        auto *sign = w.findChild<LedSign *>("ledSign");
        ASSERT_NE(sign, nullptr);
        auto *screen = dynamic_cast<RecordingLedSdk *>(&sign->sdkSign()->sdk());
        ASSERT_NE(screen, nullptr);
        startAndLearnBackground();
        click("tb_next");
        chooseCategory("H11");
        click("tb_Start");
        ASSERT_EQ(w.engine().Status(), 9);
        // Once armed, the sign shows the speed warning.
        ASSERT_EQ(screen->shown(1), QStringList { QString::fromUtf8("\n请控制车速!") });
        auto *button = child<QToolButton>("tb_SystemInit");

        // Only local mode asks. Answering No must leave the passage running, the button checked
        // and the lamps blue, after which the answer becomes Yes.
        if (!remote) {
            // No: the passage goes on as if nothing was pressed.
            boxes.clear();
            button->click();
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, "请确认");
            EXPECT_EQ(boxes.boxes()[0].text, "系统正在测量，是否结束测量并关闭系统？");
            EXPECT_TRUE(w.isSystemStarted());
            EXPECT_EQ(w.engine().Status(), 9);
            EXPECT_TRUE(button->isChecked());
            EXPECT_EQ(button->text(), "系统关闭");
            EXPECT_EQ(info(), "系统测量中，请耐心等待...");
            EXPECT_EQ(lamp("tb_LeftScaner"), Blue);
            boxes.setAnswer(QMessageBox::Yes);
        }
        boxes.clear();
        // Local mode asks once and remote mode not at all. Either way the system stops, with
        // engine status 1 and the button back to its start text.
        button->click();
        EXPECT_EQ(boxes.boxes().size(), remote ? 0 : 1);
        EXPECT_FALSE(w.isSystemStarted());
        EXPECT_EQ(w.engine().Status(), 1);
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(button->text(), "系统启动");
        // Feedback the scanner threads had queued before the stop changes nothing.
        fromAcquisitionThread([&] {
            emit left->Scanning(20000);
            emit front->Scanning(20000);
            emit right->Waiting();
            emit front->Waiting();
        });
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(info(), "系统已关闭！");
        for (const char *name : { "tb_LeftScaner", "tb_FrontScaner", "tb_RightScaner" })
            EXPECT_EQ(lamp(name), Red) << name;
        EXPECT_EQ(screen->shown(1),
            QStringList { QString::fromUtf8("车辆外廓尺寸自动测量系统\n欢迎使用！") });
        // Nothing can be measured until the system is started again.
        w.StartMeasure();
        EXPECT_EQ(w.engine().Status(), 1);
    }
}

TEST_F(WorkflowTest, RefusalsSetTheirStatusCodeAndShowBoxesOnlyInLocalMode)
{
    // Each case prepares the window and clicks one button. It then expects a status code and, in
    // local mode, one box with this title and text.
    struct Case {
        const char *name;
        std::function<void(WorkflowTest &)> prepare;
        const char *button;
        int code;
        const char *title;
        const char *text;
    };
    const Case cases[] = {
        { "new measurement before start", [](WorkflowTest &) {}, "tb_next", 13, "提示",
            "设备未启动，或者环境背景未创建？" },
        { "new measurement without background", [](WorkflowTest &t) { t.click("tb_SystemInit"); },
            "tb_next", 13, "提示", "设备未启动，或者环境背景未创建？" },
        { "start without category",
            [](WorkflowTest &t) {
                t.startAndLearnBackground();
                // A category of spaces counts as no category.
                t.chooseCategory("   ");
            },
            "tb_Start", 11, "开始测量", "开始测量前，请选择正确的车型！" },
        { "engine not ready",
            [](WorkflowTest &t) {
                // The system is started without a background. Start is enabled by hand so the
                // click reaches the readiness check.
                t.click("tb_SystemInit");
                t.chooseCategory("K33");
                t.child<QToolButton>("tb_Start")->setEnabled(true);
            },
            "tb_Start", 12, "开始测量",
            "设备没有准备就绪，无法开始测量。\n请确保上次测量已完成，测试背景已建立！" },
    };
    for (bool remote : { false, true }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (local)"));
            BoxWatcher boxes(QMessageBox::Ok);
            NoFramMain &w = open(remote);
            // Each case works on a freshly opened window.
            c.prepare(*this);
            // Any refusal must leave the engine status as it was before the click.
            const int statusBefore = w.engine().Status();
            click(c.button);
            EXPECT_EQ(w.statusCode(), c.code);
            // A refusal never reaches the engine.
            EXPECT_EQ(w.engine().Status(), statusBefore);
            if (remote) {
                EXPECT_TRUE(boxes.boxes().isEmpty());
            } else {
                ASSERT_EQ(boxes.boxes().size(), 1);
                EXPECT_EQ(boxes.boxes()[0].title, c.title);
                EXPECT_EQ(boxes.boxes()[0].text, c.text);
            }
            // Code 12 also writes a retry hint to the info label, and code 13 draws no serial
            // number.
            if (c.code == 12) {
                EXPECT_EQ(info(), "系统测量遇到问题，请再次尝试启动！");
            }
            if (c.code == 13) {
                EXPECT_TRUE(serialNumber().isEmpty());
            }
        }
    }
}

TEST_F(WorkflowTest, NewMeasurementDuringAPassage)
{
    // Local, answered No: everything stays as it was.
    {
        // Answering No to ending the passage keeps status 9, the serial and the blue lamps, but
        // code 14 is set anyway.
        BoxWatcher boxes(QMessageBox::No);
        NoFramMain &w = open();
        startAndLearnBackground();
        click("tb_next");
        const QString serial = serialNumber();
        chooseCategory("H11");
        click("tb_Start");
        ASSERT_EQ(w.engine().Status(), 9);
        click("tb_next");
        EXPECT_EQ(w.statusCode(), 14);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].text, "当前测量没有完成，是否结束当前测量？");
        EXPECT_EQ(w.engine().Status(), 9);
        EXPECT_EQ(serialNumber(), serial);
        EXPECT_EQ(lamp("tb_LeftScaner"), Blue);
    }
    // Local, answered Yes: the scanners go back to standby.
    {
        // Answering Yes ends the passage: the engine returns to status 8 and the left lamp to
        // green.
        BoxWatcher boxes(QMessageBox::Yes);
        NoFramMain &w = open();
        startAndLearnBackground();
        click("tb_next");
        chooseCategory("H11");
        click("tb_Start");
        click("tb_next");
        EXPECT_EQ(w.statusCode(), 14);
        EXPECT_EQ(w.engine().Status(), 8);
        EXPECT_EQ(lamp("tb_LeftScaner"), Green);
    }
    // Remote: only the code, no box.
    {
        // Remote mode sets code 14 without asking.
        BoxWatcher boxes(QMessageBox::No);
        NoFramMain &w = open(true);
        startAndLearnBackground();
        click("tb_next");
        chooseCategory("H11");
        click("tb_Start");
        click("tb_next");
        EXPECT_EQ(w.statusCode(), 14);
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
}

TEST_F(WorkflowTest, RemoteControlModeStartsWithCodeOneAndNeverAsks)
{
    BoxWatcher boxes(QMessageBox::No);
    NoFramMain &w = open(true);
    EXPECT_TRUE(w.isRemoteControl());
    // A remote-mode window reports code 1 as soon as it is open.
    EXPECT_EQ(w.statusCode(), 1);
    startAndLearnBackground();
    // The exit question takes its yes path: the window closes.
    w.ExitSystem();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isSystemStarted());
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(WorkflowTest, LeavingInLocalModeAsksAndNoKeepsTheWindow)
{
    BoxWatcher boxes(QMessageBox::No);
    NoFramMain &w = open();
    click("tb_SystemInit");
    // In local mode, leaving asks once. Answering No keeps the window, and close() returns false
    // under the same answer.
    click("tb_Exit");
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "您确认要退出本系统吗？");
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    boxes.setAnswer(QMessageBox::Yes);
    // With Yes, close() succeeds and the system is stopped.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isSystemStarted());
}

TEST_F(WorkflowTest, PassageFailuresUnlockTheNextMeasurement)
{
    struct Case {
        const char *name;
        // Each case emits one engine failure and expects an info text and a number of boxes.
        std::function<void(Gantrix &)> emitFailure;
        const char *text;
        int boxes;
    };
    const Case cases[] = {
        { "file read", [](Gantrix &e) { emit e.FileReadFailed(); }, "测量未完成（FE），请重新测量",
            0 },
        { "data error", [](Gantrix &e) { emit e.DataError(); }, "测量未完成（DE），请重新测量", 0 },
        { "over speed", [](Gantrix &e) { emit e.VehicleSpeedIsOverSpeed(); },
            "测量未完成（超过限定车速），请重新测量", 1 },
        { "no vehicle", [](Gantrix &e) { emit e.NoVehicle(); }, "未测到完整车辆，请重新测量", 0 },
        { "several vehicles", [](Gantrix &e) { emit e.SeveralVehicles(); },
            "测量未完成（多辆车辆），请重新测量", 0 },
    };
    for (bool remote : { false, true }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (local)"));
            BoxWatcher boxes(QMessageBox::Ok);
            NoFramMain &w = open(remote);
            // The window does not listen to the engine's DataError; call the slot.
            if (std::string(c.name) == "data error")
                w.DataError();
            else
                fromAcquisitionThread([&] { c.emitFailure(w.engine()); });
            // After any failure, the next measurement is enabled while Start and the category stay
            // locked.
            ASSERT_TRUE(waitFor([&] { return info() == c.text; }));
            EXPECT_TRUE(child<QToolButton>("tb_next")->isEnabled());
            EXPECT_FALSE(child<QToolButton>("tb_Start")->isEnabled());
            EXPECT_FALSE(child<QComboBox>("cb_VehicleType")->isEnabled());
            // The over-speed box is shown in both modes.
            ASSERT_EQ(boxes.boxes().size(), c.boxes);
            if (c.boxes) {
                EXPECT_EQ(boxes.boxes()[0].text, "测量未完成（车辆超过限定车速），请重新测量");
            }
        }
    }
}

// Armed with a vehicle in the lane: the label says it is waited out (the
// front scanner's distances do not replace that), then that the station
// measures. A passage without a whole vehicle fills no measured field, leaves
// 保存 and 打印 disabled and gives the remote host what over speed gives.
TEST_F(WorkflowTest, AVehicleWaitedOutThenAPassageWithoutAVehicle)
{
    BoxWatcher boxes(QMessageBox::Ok);
    // Remote mode, so neither the wait nor the missing vehicle may show a box.
    NoFramMain &w = open(true);
    startAndLearnBackground();
    click("tb_next");
    chooseCategory("H11");
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9);
    const int statusBefore = w.statusCode();

    // An occupied lane replaces the measuring text, and later front distances leave it as it is.
    fromAcquisitionThread([&] { emit w.engine().LaneOccupied(); });
    ASSERT_TRUE(waitFor([&] { return info() == "车道内有车辆，请等待车辆驶离"; }));
    fromAcquisitionThread([&] { emit front->Scanning(23456); });
    QCoreApplication::processEvents();
    EXPECT_EQ(info(), "车道内有车辆，请等待车辆驶离");
    // LaneEmpty brings the measuring text back.
    fromAcquisitionThread([&] { emit w.engine().LaneEmpty(); });
    ASSERT_TRUE(waitFor([&] { return info() == "系统测量中，请耐心等待..."; }));
    // Once it has left, the vehicle that was waited out is reported; the
    // station stays armed for the next.
    fromAcquisitionThread([&] {
        // The label names the reason and the clock time of the given time. The engine stays armed
        // in status 9, and nothing can be saved.
        emit w.engine().NotMeasured(
            PassageResult::InLaneWhenArmed, QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30)));
    });
    ASSERT_TRUE(
        waitFor([&] { return info() == "车辆未测量（开始测量时车辆已在车道内，10:15:30）"; }));
    EXPECT_EQ(w.engine().Status(), 9);
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());
    // A screenshot is saved only when the environment variable names a folder.
    if (const QByteArray dir = qgetenv("GANTRIX_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(QString::fromLocal8Bit(dir) + "/window-not-measured.png");

    // A whole passage with entry, front distance and exit can still end in NoVehicle.
    fromAcquisitionThread([&] {
        emit w.engine().VehicleIn();
        emit front->Scanning(20000);
        emit w.engine().VehicleOut();
        left->setState(8);
        right->setState(8);
        emit w.engine().NoVehicle();
    });
    ASSERT_TRUE(waitFor([&] { return info() == "未测到完整车辆，请重新测量"; }));
    // No measured field is filled, save and print stay disabled, next is enabled, and the status
    // code is unchanged.
    for (const char *field : { "le_length_m", "le_width_m", "le_height_m", "le_LeftFender_m",
             "le_CargoboxLength_m", "le_AxisDis1_m" })
        EXPECT_TRUE(child<QLineEdit>(field)->text().isEmpty()) << field;
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("tb_print")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("tb_next")->isEnabled());
    EXPECT_EQ(w.statusCode(), statusBefore);
    EXPECT_TRUE(boxes.boxes().empty());
    if (const QByteArray dir = qgetenv("GANTRIX_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(QString::fromLocal8Bit(dir) + "/window-no-vehicle.png");
}

TEST_F(WorkflowTest, GaugeStaysWhereItIsWithoutAUsableReferenceLength)
{
    NoFramMain &w = open();
    startAndLearnBackground();
    click("tb_next");
    chooseCategory("H11");
    click("tb_Start");
    // Empty, zero and non-numeric reference lengths give no usable length. Neither a left-scanner
    // position nor Processing may then move the gauge.
    for (const char *reference : { "", "0", "abc" }) {
        SCOPED_TRACE(reference);
        child<QLineEdit>("le_length")->setText(reference);
        const int before = w.gaugeValue();
        // A position 4000 mm past the travel start, which with a usable reference would move the
        // gauge.
        w.LeftScanning(w.engine().FrontTravelStart() - 4000);
        w.Processing("准备预处理数据");
        EXPECT_EQ(w.gaugeValue(), before);
    }
}

TEST_F(WorkflowTest, SerialNumbersOnlyOutsidePlatformModeAndRestartOnANewDay)
{
    NoFramMain &w = open();
    startAndLearnBackground();
    // Two measurements in a row draw counters 0001 and 0002.
    w.NewMeasurement();
    EXPECT_EQ(serialNumber(), "01" + today() + "0001");
    w.NewMeasurement();
    EXPECT_EQ(serialNumber(), "01" + today() + "0002");

    // The counter was last used yesterday: today starts at 1 again.
    UserSettings::setValue("V1.0/CurrentDate", QDate::currentDate().addDays(-1));
    UserSettings::setValue("V1.0/SerialNumber", 57);
    // With the stored date one day back, the stored counter 57 is not continued, and today's count
    // restarts at 0001.
    w.NewMeasurement();
    EXPECT_EQ(serialNumber(), "01" + today() + "0001");

    // With ConnectNetmode set to 1, the window keeps the serial number already in the field
    // instead of drawing one.
    UserSettings::setValue("V1.0/ConnectNetmode", "1");
    child<QLineEdit>("le_Serialnumber")->setText("FROM-PLATFORM");
    w.NewMeasurement();
    EXPECT_EQ(serialNumber(), "FROM-PLATFORM");
}

TEST_F(WorkflowTest, PlatformModeRefusesToStartWithoutAJobInBothModes)
{
    for (bool remote : { false, true }) {
        BoxWatcher boxes(QMessageBox::Ok);
        NoFramMain &w = open(remote);
        startAndLearnBackground();
        // The serial is drawn before platform mode is switched on.
        w.NewMeasurement();
        UserSettings::setValue("V1.0/ConnectNetmode", "1");
        chooseCategory("H11");
        // Without a job, the start is refused with one box titled 提示, even in remote mode, and the
        // engine is not armed.
        w.StartMeasure();
        EXPECT_NE(w.engine().Status(), 9);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes()[0].title, "提示");
        // Set back to 0, so the next iteration's NewMeasurement, which runs before the setting
        // becomes 1 again, is outside platform mode.
        UserSettings::setValue("V1.0/ConnectNetmode", "0");
    }
}

// A recorded passage measured through the window's offline test: the fields
// show what an independent implementation computes from the records.
TEST_F(WorkflowTest, OfflineTestMeasuresARecordedPassage)
{
    // Three recorded passages: a car, an open-box truck and a coach.
    for (const char *passage : { "car_sedan", "heavy_truck_open_box", "bus_coach" }) {
        SCOPED_TRACE(passage);
        const QString folder = TestData::path(QString("passages/") + passage);
        QFile expectedFile(folder + "/expected.json");
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly)) << qPrintable(expectedFile.fileName());
        const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
        const QString record = folder + "/" + expected["record"].toString();
        const QJsonObject measure = expected["measure"].toObject();

        NoFramMain &w = open();
        // The category's body type: the number of the record's folder.
        w.engine().SetBodyType(QFileInfo(record).dir().dirName().toInt());
        // Images made by the offline test go under the test's root folder.
        w.engine().SetImageFolder(root.filePath("images"));
        // Ctrl+Alt+T must make tb_TestOffline visible.
        QKeyEvent keys(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::sendEvent(&w, &keys);
        auto *offline = child<QToolButton>("tb_TestOffline");
        ASSERT_TRUE(offline->isVisible());

        // The click blocks inside the modal file dialog. The timer polls every 20 ms, checks the
        // dialog's title and picks the record.
        QTimer picker;
        picker.setInterval(20);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFileDialog *>(widget);
                if (dialog && dialog->isVisible()) {
                    EXPECT_EQ(dialog->windowTitle(), "打开离线文件");
                    chooseInFileDialog(dialog, record);
                }
            }
        });
        picker.start();
        offline->click();
        picker.stop();

        // Afterwards the window is in offline mode with the category unlocked, and the engine's
        // PresentBefore is false.
        EXPECT_TRUE(w.isOfflineTest());
        EXPECT_EQ(child<QLineEdit>("le_length_m")->text().toInt(), measure["length"].toInt());
        EXPECT_EQ(child<QLineEdit>("le_width_m")->text().toInt(), measure["width"].toInt());
        EXPECT_EQ(child<QLineEdit>("le_height_m")->text().toInt(), measure["height"].toInt());
        EXPECT_EQ(info(), "计算尺寸完成！");
        EXPECT_TRUE(child<QComboBox>("cb_VehicleType")->isEnabled());
        EXPECT_FALSE(w.engine().PresentBefore());
    }
}
