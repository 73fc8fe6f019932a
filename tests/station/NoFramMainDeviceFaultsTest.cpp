#include "StationWindowFixture.h"

#include "acquisition/leuze/LinkNotifier.h"
#include "engine/DeviceSupervisor.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace stationtest;

namespace devicefaultstest {

enum { LampRed = 0, LampGreen = 1 };

struct LampCase {
    const char *name;
    int device;
    const char *lamp;
    const char *text;
};

const LampCase lampCases[] = {
    { "left", DeviceSupervisor::LeftScanner, "tb_LeftScaner", "左侧雷达" },
    { "right", DeviceSupervisor::RightScanner, "tb_RightScaner", "右侧雷达" },
    { "front", DeviceSupervisor::FrontScanner, "tb_FrontScaner", "前置雷达" },
};

class DeviceFaultsTest : public StationWindowTest
{
public:
    // The driver of a device reports its link as the acquisition thread does.
    void loseLink(int device)
    {
        fromAcquisitionThread([this, device] {
            if (device == DeviceSupervisor::LeftScanner)
                emit left->LinkLost(QStringLiteral("connection closed"));
            else if (device == DeviceSupervisor::RightScanner)
                emit right->LinkLost(QStringLiteral("connection closed"));
            else
                emit front->LinkLost(QStringLiteral("connection closed"));
        });
    }
    void restoreLink(int device)
    {
        fromAcquisitionThread([this, device] {
            if (device == DeviceSupervisor::LeftScanner)
                emit left->LinkRestored();
            else if (device == DeviceSupervisor::RightScanner)
                emit right->LinkRestored();
            else
                emit front->LinkRestored();
        });
    }
};

} // namespace devicefaultstest

using devicefaultstest::DeviceFaultsTest;
using devicefaultstest::LampGreen;
using devicefaultstest::LampRed;

// A running device lost and back, for each scanner, in both control modes: its
// lamp turns red and back to green, the status label names it, the remote host
// gets the fault code and then the all-back code; no box opens; the station
// stays started with its background.
TEST_F(DeviceFaultsTest, LostDeviceTurnsItsLampRedAndNamesItUntilItIsBack)
{
    for (const bool remote : { false, true }) {
        for (const auto &c : devicefaultstest::lampCases) {
            SCOPED_TRACE(std::string(c.name) + (remote ? " remote" : " local"));
            BoxWatcher boxes(QMessageBox::Ok);
            NoFramMain &w = open(remote);
            startAndLearnBackground();
            EXPECT_EQ(lamp(c.lamp), LampGreen);

            loseLink(c.device);
            ASSERT_TRUE(waitFor([&] { return lamp(c.lamp) == LampRed; }));
            EXPECT_EQ(info(), QString::fromUtf8(c.text) + "连接中断，正在重新连接…");
            if (remote) {
                EXPECT_EQ(w.statusCode(), NoFramMain::DeviceFaultStatus);
            }
            for (const char *other : { "tb_LeftScaner", "tb_RightScaner", "tb_FrontScaner" }) {
                if (QString(other) != c.lamp) {
                    EXPECT_EQ(lamp(other), LampGreen) << other;
                }
            }
            // The same fault reported again changes nothing.
            loseLink(c.device);

            restoreLink(c.device);
            ASSERT_TRUE(waitFor([&] { return lamp(c.lamp) == LampGreen; }));
            EXPECT_EQ(info(), QString::fromUtf8(c.text) + "已重新连接");
            if (remote) {
                EXPECT_EQ(w.statusCode(), NoFramMain::DeviceBackStatus);
            }
            EXPECT_TRUE(w.isSystemStarted());
            EXPECT_TRUE(w.isBackgroundReady());
            EXPECT_TRUE(boxes.boxes().isEmpty());
            window.reset();
        }
    }
}

// A passage cut by a lost device: the status label names the device, no
// measured field is filled and 保存 stays disabled.
TEST_F(DeviceFaultsTest, PassageCutByALostDeviceFillsNothingAndCannotBeSaved)
{
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    startAndLearnBackground();
    click("tb_next");
    child<QComboBox>("cb_VehicleType")->setEditText("H11");
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9);
    // The vehicle is in the lane.
    w.engine().SetPresentNow(true);
    w.engine().SetPresentBefore(true);

    loseLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor([&] { return info() == "测量未完成（右侧雷达连接中断），请重新测量"; }));
    EXPECT_EQ(lamp("tb_RightScaner"), LampRed);
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("tb_next")->isEnabled());
    for (const char *field : { "le_length_m", "le_width_m", "le_height_m" })
        EXPECT_TRUE(child<QLineEdit>(field)->text().isEmpty()) << field;
    EXPECT_FALSE(w.engine().PresentNow());
    EXPECT_EQ(left->state(), 8) << "the scanners stand by";

    restoreLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor([&] { return lamp("tb_RightScaner") == LampGreen; }));
    EXPECT_FALSE(child<QToolButton>("tb_save")->isEnabled());
}

// The whole lane goes away during a passage: the passage names every lost
// device, not only the one that ended it; each device back is named with
// those still lost, and the last one back leaves no fault named.
TEST_F(DeviceFaultsTest, EveryLostDeviceIsNamedTogetherAndAgainWhenEachIsBack)
{
    BoxWatcher boxes(QMessageBox::Ok);
    NoFramMain &w = open();
    startAndLearnBackground();
    click("tb_next");
    child<QComboBox>("cb_VehicleType")->setEditText("H11");
    click("tb_Start");
    ASSERT_EQ(w.engine().Status(), 9);
    w.engine().SetPresentNow(true);
    w.engine().SetPresentBefore(true);

    loseLink(DeviceSupervisor::FrontScanner);
    loseLink(DeviceSupervisor::LeftScanner);
    loseLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor([&] {
        return info() == "测量未完成（左侧雷达、右侧雷达、前置雷达连接中断），请重新测量";
    }));
    EXPECT_EQ(lamp("tb_LeftScaner"), LampRed);
    EXPECT_EQ(lamp("tb_RightScaner"), LampRed);
    EXPECT_EQ(lamp("tb_FrontScaner"), LampRed);

    restoreLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor(
        [&] { return info() == "右侧雷达已重新连接；左侧雷达、前置雷达连接中断，正在重新连接…"; }));
    restoreLink(DeviceSupervisor::FrontScanner);
    ASSERT_TRUE(
        waitFor([&] { return info() == "前置雷达已重新连接；左侧雷达连接中断，正在重新连接…"; }));
    loseLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor([&] { return info() == "左侧雷达、右侧雷达连接中断，正在重新连接…"; }));
    restoreLink(DeviceSupervisor::LeftScanner);
    restoreLink(DeviceSupervisor::RightScanner);
    ASSERT_TRUE(waitFor([&] { return info() == "右侧雷达已重新连接"; }));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A failed start names each device that did not start; the lamps show exactly
// which devices connected.
TEST_F(DeviceFaultsTest, FailedStartNamesTheDevicesAndLightsOnlyTheConnectedOnes)
{
    for (const bool remote : { false, true }) {
        SCOPED_TRACE(remote ? "remote" : "local");
        BoxWatcher boxes(QMessageBox::Ok);
        NoFramMain &w = open(remote);
        left->connects = false;
        click("tb_SystemInit");
        EXPECT_FALSE(w.isSystemStarted());
        EXPECT_EQ(lamp("tb_LeftScaner"), LampRed);
        EXPECT_EQ(lamp("tb_RightScaner"), LampGreen);
        EXPECT_EQ(lamp("tb_FrontScaner"), LampGreen);
        EXPECT_TRUE(info().contains("左侧雷达")) << info().toStdString();
        EXPECT_FALSE(info().contains("右侧雷达"));
        QTest::qWait(50);
        if (remote) {
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_TRUE(boxes.boxes()[0].text.contains("左侧雷达"));
        }
        window.reset();
    }
}

// The link layer's messages reach the operator once per fault: a box in local
// control mode, the status label in remote-control mode.
TEST_F(DeviceFaultsTest, LinkMessagesReachTheOperatorOncePerFault)
{
    for (const bool remote : { false, true }) {
        SCOPED_TRACE(remote ? "remote" : "local");
        Leuze::LinkNotifier::instance()->forgetShown();
        BoxWatcher boxes(QMessageBox::Ok);
        open(remote);
        fromAcquisitionThread([] {
            for (int retry = 0; retry < 3; ++retry)
                Leuze::LinkNotifier::instance()->notify("TcpSocket", "Could not create socket!");
        });
        if (remote) {
            ASSERT_TRUE(waitFor([&] { return info().contains("Could not create socket!"); }));
            EXPECT_TRUE(boxes.boxes().isEmpty());
        } else {
            ASSERT_TRUE(waitFor([&] { return !boxes.boxes().isEmpty(); }));
            QTest::qWait(100);
            ASSERT_EQ(boxes.boxes().size(), 1);
            EXPECT_EQ(boxes.boxes()[0].title, "TcpSocket");
            EXPECT_EQ(boxes.boxes()[0].text, "Could not create socket!");
        }
        window.reset();
    }
}
